#pragma once
// The application: one copy per user, the profile, the settings record, the language
// module, and the sheet, run again after every language switch.

#include <QLocalServer>
#include <QString>
#include <memory>

namespace qarvel {

class CPshMain;

// Lets the core's waits keep the windows alive (WaitWithMessages runs pending events).
void InstallMessagePump();

class CWizardApp {
  public:
    static constexpr const char* kProductTitle = "Qarvel for Wireless Broadband Router";
    static constexpr const char* kOtherWirelessLock = "???";

    // The whole life of the process; the exit code.
    int Run();

    // The start language: the system's on a first start (and then stored), the stored choice
    // afterwards.
    static int ChooseStartLanguage();
    // Folder of the raise socket and the locks.
    static QString RaiseSocketPath();
    // Asks the running copy to raise its window; false when none answers.
    static bool AskRunningCopyToRaise();

  private:
    void ListenForRaiseRequests();
    void RaiseSheet();

    std::unique_ptr<QLocalServer> m_raiseServer;
    CPshMain* m_sheet = nullptr;
};

}  // namespace qarvel
