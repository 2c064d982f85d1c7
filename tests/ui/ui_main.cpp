/*
 * Runs the linked tests in one QApplication; the environment comes first because Qt picks its
 * platform when the application is built.
 */
#include <gtest/gtest.h>

#include <QApplication>

#include "app/page_template.h"
#include "app/wizard_app.h"
#include "tests/ui/ui_env.h"

int main(int argc, char** argv) {
    qarvel::test::PrepareUiEnvironment();
    QApplication app(argc, argv);
    qarvel::InstallMessagePump();
    QApplication::setFont(qarvel::WizardFont());
    ::testing::InitGoogleTest(&argc, argv);
    if (!qarvel::test::UseLanguage(0)) return 2;
    return RUN_ALL_TESTS();
}
