/*
 * Sends every status message through ShowText, which remembers it and paints it in the attached
 * control; Hooks offers the same path to a sequence.
 */
#include "app/step_runner.h"

#include "app/controls/static_text.h"
#include "app/text.h"
#include "pcnet/ping.h"
#include "router/wait.h"

namespace qarvel {

void CStepRunner::ShowText(const QString& text) {
    m_text = text;
    // The text is already stored, so AppendStatus and CurrentText work without a control, also
    // after the control was destroyed and the QPointer became null.
    if (!m_status) return;
    m_status->setText(m_text);
    // Paints now instead of at the next turn of the event loop, which a running sequence may
    // delay.
    m_status->repaint();
}

void CStepRunner::ShowResult(uint32_t textId) {
    ShowText(Text(textId));
}

void CStepRunner::ShowStep(uint32_t textId) {
    ShowResult(textId);
    WaitWithMessages(kStepPauseMs);
}

void CStepRunner::ShowCountdown(uint32_t textId, int secondsLeft) {
    ShowText(QString("%1.....%2").arg(Text(textId)).arg(secondsLeft));
}

SequenceHooks CStepRunner::Hooks() {
    // The lambdas capture this, so the hooks must not outlive the runner.
    return {.step = [this](uint32_t textId) { ShowStep(textId); },
            .countdown = [this](uint32_t textId,
                                int secondsLeft) { ShowCountdown(textId, secondsLeft); },
            .ping = Ping,
            .reached = {}};
}

void CStepRunner::AppendStatus(uint32_t textId) {
    ShowText(m_text + "\n\n" + Text(textId));
}

}  // namespace qarvel
