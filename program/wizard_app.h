#pragma once
// The application: one copy per user, the profile, the settings record, the language
// module, and the sheet, run again after every language switch.

#include <QSocketNotifier>
#include <QString>
#include <memory>
#include <string>

class QWidget;

#include "platform/raise_channel.h"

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
    // The demo's tour into folder (the command line's --tour FOLDER).
    void SetTourFolder(const QString& folder) { m_tourFolder = folder; }

    // The start language: the system's on a first start (and then stored), the stored choice
    // afterwards.
    static int ChooseStartLanguage();
    // Folder of the raise socket and the locks.
    static QString RaiseSocketPath();
    // Asks the running copy to raise its window; false when none answers.
    static bool AskRunningCopyToRaise();
    // Brings window to the front, restored when minimised; token: the activation token the
    // second start was launched with, handed to the compositor and not kept.
    static void BringToFront(QWidget* window, const std::string& token);

  private:
    void ListenForRaiseRequests();
    void RaiseSheet(const std::string& token);

    RaiseChannel m_raiseChannel;
    std::unique_ptr<QSocketNotifier> m_raiseNotifier;
    CPshMain* m_sheet = nullptr;
    QString m_tourFolder;
};

}  // namespace qarvel
