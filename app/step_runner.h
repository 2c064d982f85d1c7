#pragma once
// How a page or dialog shows a running sequence: every step's text in one status control,
// painted at once, with a pause that lets the user read it; the outcome without the pause.

#include <QPointer>
#include <QString>
#include <cstdint>

#include "app/controls/static_text.h"
#include "setup/sequence_hooks.h"

namespace qarvel {

class CStepRunner {
  public:
    static constexpr uint32_t kStepPauseMs = 500;

    // The status control the steps are shown in; nothing is shown before one is set.
    void Attach(CStaticText* status) { m_status = status; }

    // The text, painted now, then a 500 ms pause that keeps the windows alive.
    void ShowStep(uint32_t textId);
    // The text, painted now.
    void ShowResult(uint32_t textId);
    // "\n\n" and the text after what is shown.
    void AppendStatus(uint32_t textId);
    // Any text, painted now.
    void ShowText(const QString& text);
    // "<text>.....<seconds>", painted now.
    void ShowCountdown(uint32_t textId, int secondsLeft);
    // A core sequence's hooks, shown here: its steps, its countdown, and real pings.
    SequenceHooks Hooks();
    const QString& CurrentText() const { return m_text; }

  private:
    QPointer<CStaticText> m_status;
    QString m_text;
};

}  // namespace qarvel
