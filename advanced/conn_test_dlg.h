#pragma once
// The connection test: the router's WAN gateway, its DNS servers and a public web host by
// name, one line each with a green or red verdict. It runs 300 ms after it opens and on
// Refresh.

#include <QDialog>
#include <QTimer>

namespace qarvel {

class CHTRichEditCtrl;

class CConnTestDlg : public QDialog {
    Q_OBJECT

  public:
    // Controls of template 4037 and the report created beside them.
    enum ControlId : int { kGroup = 6131, kRefresh = 6135, kClose = 6136, kReport = 10000 };

    explicit CConnTestDlg(QWidget* parent = nullptr);
    void OnRefresh();

    CHTRichEditCtrl* Report() const { return m_report; }
    bool IsTesting() const { return m_testing; }

  private:
    CHTRichEditCtrl* m_report = nullptr;
    QTimer m_timer;
    bool m_testing = false;
};

}  // namespace qarvel
