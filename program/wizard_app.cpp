#include "program/wizard_app.h"

#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <cstdio>
#include <cstdlib>

#include "app/msg_dlg.h"
#include "app/profile.h"
#include "app/psh_main.h"
#include "platform/language_module.h"
#include "platform/message_pump.h"
#include "platform/named_lock.h"
#include "program/page_set.h"
#include "program/tour.h"
#include "router/defaults.h"
#include "router/outside_text.h"
#include "router/settings.h"

namespace qarvel {

namespace {
constexpr const char kFileMissing[] = "File missing to load up.\n\nPlease re-install this utility.";
}  // namespace

namespace {

bool CanCreateIpv4Socket() {
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    close(fd);
    return true;
}

void PumpMessages() {
    QCoreApplication::processEvents();
}

}  // namespace

void InstallMessagePump() {
    SetMessagePumpHook(&PumpMessages);
}

QString CWizardApp::RaiseSocketPath() {
    const std::string folder = UserRuntimeDirectory();
    return folder.empty() ? QString() : QString::fromStdString(folder) + "/qarvel-wizard.raise";
}

bool CWizardApp::AskRunningCopyToRaise() {
    // The launcher's permission to take the front, for the window that will take it.
    const char* token = getenv("XDG_ACTIVATION_TOKEN");
    return RaiseChannel::Ask(RaiseSocketPath().toStdString(), token ? token : "");
}

void CWizardApp::ListenForRaiseRequests() {
    // We hold the single-instance lock, so a socket file left there is a dead copy's.
    if (!m_raiseChannel.Listen(RaiseSocketPath().toStdString())) return;
    m_raiseNotifier = std::make_unique<QSocketNotifier>(m_raiseChannel.Fd(), QSocketNotifier::Read);
    QObject::connect(m_raiseNotifier.get(), &QSocketNotifier::activated, [this] {
        std::string token;
        if (m_raiseChannel.TakeRequests(&token) > 0) RaiseSheet(token);
    });
}

void CWizardApp::RaiseSheet(const std::string& token) {
    if (!m_sheet) return;
    modal_seam::Report(token.empty() ? "raised" : "raised with an activation token");
    BringToFront(m_sheet, token);
}

void CWizardApp::BringToFront(QWidget* window, const std::string& token) {
    window->setWindowState(window->windowState() & ~Qt::WindowMinimized);
    window->show();
    window->raise();
    // Qt's Wayland platform hands XDG_ACTIVATION_TOKEN to the compositor with the activation
    // and drops it; elsewhere it is dropped here, so that no program started later inherits it.
    if (!token.empty()) qputenv("XDG_ACTIVATION_TOKEN", QByteArray::fromStdString(token));
    window->activateWindow();
    qunsetenv("XDG_ACTIVATION_TOKEN");
    // Without a token the compositor may refuse the activation: asking for attention is what
    // the protocol leaves (a task bar or window list then marks the wizard).
    if (token.empty()) QApplication::alert(window);
}

int CWizardApp::ChooseStartLanguage() {
    int language = 0;
    if (ReadProfileInt("Global", "FirstRun", 0) == 0) {
        WriteProfileInt("Global", "FirstRun", 1);
        language = DetectLanguage();
        WriteProfileInt("Global", "LangSel", language);
    } else {
        language = ReadProfileInt("Global", "LangSel", DetectLanguage());
    }
    // A stored value outside the list counts as English.
    return language >= 0 && language < kLanguageCount ? language : 0;
}

int CWizardApp::Run() {
    modal_seam::QueueFromEnvironment();
    if (!CanCreateIpv4Socket()) {
        ShowMessage("Error",
                    "Windows socket service is not working.\n\nPlease contact your supplier for "
                    "help.",
                    kIconStop);
        return 1;
    }

    NamedLock single;
    if (single.Acquire(kProductTitle) == NamedLock::Result::HeldElsewhere) {
        const bool asked = AskRunningCopyToRaise();
        // On Wayland only the compositor brings a window forward, and only with the launcher's
        // activation token; without one the running wizard can but ask, and a window that was
        // minimised may stay where it is (the program cannot tell: Wayland does not say).
        const char* token = getenv("XDG_ACTIVATION_TOKEN");
        if (asked && (!token || !*token) &&
            QGuiApplication::platformName().startsWith("wayland"))
            std::fputs("qarvel-wizard: the wizard is already running. It was asked to come to the "
                       "front, but without an activation token from the launcher the compositor "
                       "may leave it minimised: look for it in your window list.\n",
                       stderr);
        return 0;
    }
    NamedLock other;
    if (other.Acquire(kOtherWirelessLock) == NamedLock::Result::HeldElsewhere) {
        ShowMessage("Warning...", "Please terminate ??? wireless application befer the setup!",
                    kIconStop);
        return 1;
    }
    ListenForRaiseRequests();

    // Without the factory defaults the wizard would log in with empty credentials and ask
    // for a password the user never set: the same start-up error as a missing module.
    if (!GetRouterDefaults().loaded) {
        ShowMessage("Error", kFileMissing, kIconStop);
        return 1;
    }
    g_nLanguage = ChooseStartLanguage();
    ResetSettings();
    // The code page of a router whose texts are not UTF-8, where the user named one that the
    // system knows; else the language's.
    if (const std::string encoding = ReadProfileText("Global", "RouterEncoding").toStdString();
        IsKnownEncoding(encoding))
        g_settings.routerEncoding = encoding;
    InstallMessagePump();

    int exitCode = 0;
    do {
        if (!LoadLanguageModule()) {
            ShowMessage("Error", kFileMissing, kIconStop);
            exitCode = 1;
            break;
        }
        StartTourIfAsked(m_tourFolder, [this] { return m_sheet; });
        {
            CPshMain sheet(BuildPageSet(g_settings));
            m_sheet = &sheet;
            sheet.exec();
            m_sheet = nullptr;
        }
        FreeLanguageModule();
    } while (g_bRestart);

    SetMessagePumpHook(nullptr);
    m_raiseNotifier.reset();
    m_raiseChannel.Close();  // the socket file goes with it
    return exitCode;
}

}  // namespace qarvel
