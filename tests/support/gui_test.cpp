#include "tests/support/gui_test.h"

#include <QApplication>
#include <QDir>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "app/page_template.h"
#include "platform/language_module.h"
#include "program/page_set.h"
#include "program/wizard_app.h"
#include "router/settings.h"
#include "tests/support/lab.h"

namespace qarvel::test {

QString PrepareUiEnvironment() {
    static std::string folder;
    char pattern[] = "/tmp/qarvel-ui-XXXXXX";
    folder = mkdtemp(pattern);
    // The profile and the locks of one test binary go with it.
    std::atexit([] { std::filesystem::remove_all(folder); });
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    QDir().mkpath(QString::fromStdString(folder + "/config"));
    return QString::fromStdString(folder);
}

bool UseLanguage(int language) {
    g_nLanguage = language;
    return LoadLanguageModule() != nullptr;
}

int RunGuiTests(int argc, char** argv, bool inLab) {
    if (inLab) RequireLab();
    PrepareUiEnvironment();
    QApplication app(argc, argv);
    InstallMessagePump();
    QApplication::setFont(WizardFont());
    ::testing::InitGoogleTest(&argc, argv);
    if (!UseLanguage(0)) return 2;
    return RUN_ALL_TESTS();
}

void GuiTest::SetUp() {
    modal_seam::Clear();
    ResetSettings();
    g_nPageType = 0;
}

void GuiTest::TearDown() {
    EXPECT_FALSE(modal_seam::HasAnswers()) << "a queued answer was never asked for";
    modal_seam::Clear();
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window leaked";
    UseLanguage(0);
}

std::unique_ptr<CPshMain> GuiTest::OpenSheet() {
    auto sheet = std::make_unique<CPshMain>(BuildPageSet(g_settings));
    sheet->show();
    return sheet;
}

}  // namespace qarvel::test
