#pragma once
// The advanced mode: the chain PC → router → Internet as three picture buttons joined by two
// lines, green where a link works and red where it breaks, checked when the page is entered
// and on Refresh; under them the cause of a break and what to do. A router of another make is
// shown with what it let be read. The buttons open the PC's IP information, the router's web page and the
// connection test; History... the connection history the monitor keeps.

#include <QTimer>

#include "app/psp_ex.h"
#include "setup/chain_check.h"
#include "setup/diagnosis.h"

namespace qarvel {

class CPspAdvanced : public CPspEx {
    Q_OBJECT

  public:
    // Controls of template 4021.
    enum ControlId : int {
        kMessage = 6057,
        kPc = 6058,
        kRouter = 6059,
        kWan = 6060,
        kRefresh = 6061,
        kStatusLine = 6062,
        kAddressNote = 6063,  // ours: what the router's WAN address means, when it says much
        kFix = 6064,          // ours: what to do about the cause the diagnosis found
        kHistory = 6065,      // ours: the connection history the monitor keeps
    };

    CPspAdvanced();
    void OnInitDialog() override;
    bool OnSetActive() override;

    void RefreshChain();
    void OnPc();
    void OnRouter();
    void OnWan();
    void OnHistory();

    bool IsPcOk() const { return m_bPcOk; }
    bool IsRouterOk() const { return m_bRouterOk; }
    bool IsInternetOk() const { return m_bInternetOk; }
    // The colour each line is drawn in now.
    QColor LineColor(int line) const;

  protected:
    void paintEvent(QPaintEvent* event) override;

  private:
    void OnTimer();
    void UpdateStatusLine(bool result, uint32_t messageId);
    // The cause the diagnosis found and what to do, under the links; false when it found none
    // to tell.
    bool ShowCause(const Diagnosis& diagnosis);
    // Says what the router's WAN address means where it means a second translation.
    void ShowAddressNote(const std::string& wanAddress);
    void SetTooltip(int button, uint32_t textId);
    void EnableControls(bool on);

    QTimer m_timer;
    bool m_bPcOk = false;
    bool m_bRouterOk = false;       // found and logged in to
    bool m_bRouterReached = false;  // it answered, if only to refuse the login
    bool m_bInternetOk = false;
    // Every link beyond the router works (the second line's colour).
    bool m_bBeyondOk = false;
    // The address whose web page the Router button opens: this model's, or another make's.
    std::string m_routerWeb;
    ChainLoginMemory m_login;  // m_bHttpAuth and m_bLoginDone of this visit
};

}  // namespace qarvel
