#pragma once
// The help window: one modeless window that shows the help of the page the user is on,
// found by the page-type code every page stores when it becomes active.

#include <QDialog>
#include <QRect>
#include <cstdint>

namespace qarvel {

class CHTRichEditCtrl;

extern int32_t g_nPageType;

class CHelpDlg : public QDialog {
    Q_OBJECT

  public:
    // The wizard's window as parent: a tool window of its (transient for it), which the modal
    // wizard does not block and which stays over it.
    explicit CHelpDlg(QWidget* parent);
    CHTRichEditCtrl* TextArea() const { return m_text; }
    void SetBody(const QString& body);

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    CHTRichEditCtrl* m_text = nullptr;
};

extern CHelpDlg* g_pHelpDlg;

// Where the help window of that size (its frame's) goes: beside the wizard where the screen
// has room, else at the screen's right ending above buttonsTop, the top of the wizard's buttons.
QRect HelpPlaceBeside(const QRect& wizard, int buttonsTop, QSize help, const QRect& screen);

void SetPageType(int32_t code);
// The sheet's Help button: shows the help of g_nPageType (nothing for the welcome and
// setup-type pages) in a window of owner's.
void OnHelpCommand(QWidget* owner);
void HideHelpWindow();
// The sheet takes the help window with it when it goes.
void DestroyHelpWindow();

}  // namespace qarvel
