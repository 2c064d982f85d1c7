#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/page_template.h"
#include "platform/non_dumpable.h"
#include "platform/version.h"
#include "program/wizard_app.h"

namespace {

// --help and --version print and end, as every desktop program does, without a window (and
// without a display).
bool AnswerWithoutWindow(int argc, char** argv) {
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--version") == 0 || std::strcmp(argv[i], "-V") == 0) {
            const auto& v = qarvel::kProgramVersion;
            std::printf("qarvel-wizard %u.%u.%u.%u\n", v[0], v[1], v[2], v[3]);
            return true;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf(
                "Usage: qarvel-wizard [--help] [--version]\n"
                "Sets up a wireless broadband router step by step, from a PC on its LAN.\n"
                "From a terminal, without windows: qarvel-cli --help. More: man qarvel-wizard.\n");
            return true;
        }
    }
    return false;
}

}  // namespace

int main(int argc, char** argv) {
    if (AnswerWithoutWindow(argc, argv)) {
        // An answer that did not reach its reader (a full disk, a closed pipe) is a failure.
        errno = 0;
        if (std::fflush(stdout) == 0 && !std::ferror(stdout)) return 0;
        std::fprintf(stderr, "qarvel-wizard: standard output cannot be written: %s\n",
                     std::strerror(errno ? errno : EIO));
        return 1;
    }
    qarvel::MakeNonDumpable();  // before any secret is read
    QApplication application(argc, argv);
    // The desktop entry the window belongs to (Wayland's app id, X11's startup class).
    QGuiApplication::setDesktopFileName("org.qarvel.wizard");
    QApplication::setFont(qarvel::WizardFont());
    qarvel::CWizardApp wizard;
    // --tour FOLDER: the demo's headless walk, pictures into FOLDER (see program/tour.h).
    const QStringList arguments = QApplication::arguments();
    const qsizetype tour = arguments.indexOf("--tour");
    if (tour > 0 && tour + 1 < arguments.size()) wizard.SetTourFolder(arguments[tour + 1]);
    return wizard.Run();
}
