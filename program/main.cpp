#include <QApplication>
#include <cerrno>
#include <cstdio>
#include <cstring>

#include "app/wizard_look.h"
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
    qarvel::ApplyWizardLook();
    qarvel::CWizardApp wizard;
    // --tour FOLDER: the demo's headless walk, pictures into FOLDER (see program/tour.h).
    const QStringList arguments = QApplication::arguments();
    // What Qt did not take as its own (-platform, -style, ...) must be ours: an option the
    // wizard does not know is refused as --help describes, not passed over in silence.
    for (qsizetype i = 1; i < arguments.size(); ++i) {
        if (arguments[i] == "--tour" && i + 1 < arguments.size()) {
            wizard.SetTourFolder(arguments[++i]);
            continue;
        }
        std::fprintf(stderr, "qarvel-wizard: unknown option or argument: %s\nUsage: qarvel-wizard [--help] [--version]\n",
                     arguments[i].toLocal8Bit().constData());
        return 2;
    }
    return wizard.Run();
}
