#include <QApplication>

#include "app/page_template.h"
#include "program/wizard_app.h"

int main(int argc, char** argv) {
    QApplication application(argc, argv);
    QApplication::setFont(qarvel::WizardFont());
    qarvel::CWizardApp wizard;
    return wizard.Run();
}
