#include <QApplication>

#include "app/page_template.h"
#include "platform/non_dumpable.h"
#include "program/wizard_app.h"

int main(int argc, char** argv) {
    qarvel::MakeNonDumpable();  // before any secret is read
    QApplication application(argc, argv);
    QApplication::setFont(qarvel::WizardFont());
    qarvel::CWizardApp wizard;
    // --tour FOLDER: the demo's headless walk, pictures into FOLDER (see program/tour.h).
    const QStringList arguments = QApplication::arguments();
    const qsizetype tour = arguments.indexOf("--tour");
    if (tour > 0 && tour + 1 < arguments.size()) wizard.SetTourFolder(arguments[tour + 1]);
    return wizard.Run();
}
