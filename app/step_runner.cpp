#include "app/step_runner.h"

#include "app/controls/static_text.h"
#include "app/text.h"
#include "router/wait.h"

namespace qarvel {

void CStepRunner::ShowText(const QString& text) {
    m_text = text;
    if (!m_status) return;
    m_status->setText(m_text);
    m_status->repaint();
}

void CStepRunner::ShowResult(uint32_t textId) {
    ShowText(Text(textId));
}

void CStepRunner::ShowStep(uint32_t textId) {
    ShowResult(textId);
    WaitWithMessages(kStepPauseMs);
}

void CStepRunner::AppendStatus(uint32_t textId) {
    ShowText(m_text + "\n\n" + Text(textId));
}

}  // namespace qarvel
