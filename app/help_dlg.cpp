#include "app/help_dlg.h"

#include <algorithm>

#include <QPushButton>
#include <QResizeEvent>
#include <QScreen>

#include "app/artwork.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/page_template.h"
#include "app/text.h"
#include "platform/language_module.h"
#include "setup/wan_types.h"

namespace qarvel {

int32_t g_nPageType = 0;
CHelpDlg* g_pHelpDlg = nullptr;

namespace {

struct HelpEntry {
    int32_t pageType;
    uint32_t title;
    uint32_t body;
};
// The pages other than the WAN settings pages, whose help is in their WAN-type rows.
constexpr HelpEntry kHelpTable[] = {
    {11, 220002, 220003}, {20, 220004, 220005}, {21, 220006, 220007}, {22, 220008, 220009},
    {23, 220010, 220011}, {40, 220020, 220021}, {50, 220022, 220023}, {60, 220024, 220025},
};

HelpEntry HelpOf(int32_t pageType) {
    for (const auto& entry : kHelpTable)
        if (entry.pageType == pageType) return entry;
    if (const WanTypeRow* type = WanTypeOfPageType(pageType))
        return {pageType, type->texts.helpTitle, type->texts.helpBody};
    return {pageType, 0, 0};
}

// The welcome and setup-type pages have no help.
constexpr int32_t kWelcomePage = 0;
constexpr int32_t kSetupTypePage = 10;

}  // namespace

CHelpDlg::CHelpDlg(QWidget* parent)
    : QDialog(parent, Qt::Tool | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint) {
    setFont(WizardFont());
    setWindowIcon(LoadIconById(101));
    const DialogUnits units(font());
    resize(units.Size(248, 137));

    const double s = logicalDpiX() / 96.0;
    m_text = new CHTRichEditCtrl(this);
    m_text->setObjectName("10000");
    m_text->setGeometry(QRect(QPoint(int(s), int(s)), QPoint(int(372 * s) - 1, int(206 * s) - 1)));
    m_text->setFrameShape(QFrame::StyledPanel);
    m_text->document()->setDocumentMargin(3);
    m_text->setLineWrapMode(QTextEdit::WidgetWidth);
    m_text->setPlainText({});
    // The window is as wide as the text area plus one frame on the right.
    resize(m_text->geometry().right() + 1 + int(s), height());
}

void CHelpDlg::SetBody(const QString& body) {
    m_text->setPlainText(body);
}

void CHelpDlg::resizeEvent(QResizeEvent* event) {
    QDialog::resizeEvent(event);
    if (m_text) {
        m_text->setGeometry(1, 1, event->size().width() - 1, event->size().height() - 1);
        m_text->show();
    }
}

QRect HelpPlaceBeside(const QRect& wizard, int buttonsTop, QSize help, const QRect& screen) {
    constexpr int kGap = 8;
    // Beside it, right or left, where the screen has the room.
    if (wizard.right() + 1 + kGap + help.width() <= screen.right() + 1)
        return {QPoint(wizard.right() + 1 + kGap, std::max(wizard.top(), screen.top())), help};
    if (wizard.left() - kGap - help.width() >= screen.left())
        return {QPoint(wizard.left() - kGap - help.width(), std::max(wizard.top(), screen.top())), help};
    // Else over its upper part at the screen's right, ending above its buttons.
    const int bottom = std::max(screen.top() + help.height() / 3, buttonsTop - kGap);
    help.setHeight(std::min(help.height(), bottom - screen.top()));
    return {QPoint(screen.right() - help.width() + 1, std::max(screen.top(), bottom - help.height())), help};
}

void SetPageType(int32_t code) {
    g_nPageType = code;
}

void OnHelpCommand(QWidget* owner) {
    if (g_nPageType == kWelcomePage || g_nPageType == kSetupTypePage) return;
    // A window of another owner's (a wizard started again in another language) goes first.
    if (g_pHelpDlg && g_pHelpDlg->parentWidget() != owner) DestroyHelpWindow();
    if (!g_pHelpDlg) g_pHelpDlg = new CHelpDlg(owner);

    const HelpEntry help = HelpOf(g_nPageType);
    const std::string title = help.title ? LoadText(help.title) : std::string();
    const std::string body = help.body ? LoadText(help.body) : std::string();
    QString caption = Text(10017);
    if (!title.empty()) caption += " - " + QString::fromStdString(title);
    g_pHelpDlg->setWindowTitle(caption);
    g_pHelpDlg->TextArea()->setAccessibleName(caption);
    g_pHelpDlg->SetBody(QString::fromStdString(body));
    if (owner && !g_pHelpDlg->isVisible()) {
        // Beside the wizard, never over its Back, Next and Cancel (a compositor that places
        // windows itself, as Wayland's do, keeps it at least its child).
        int buttonsTop = owner->frameGeometry().bottom();
        for (const QPushButton* button : owner->findChildren<QPushButton*>(Qt::FindDirectChildrenOnly))
            if (button->isVisible()) buttonsTop = std::min(buttonsTop, button->mapToGlobal(QPoint()).y());
        // Its frame, not known before it is first shown, taken as wide as the wizard's.
        const QSize frame = owner->frameGeometry().size() - owner->geometry().size();
        const QScreen* screen = owner->screen();
        const QRect place = HelpPlaceBeside(owner->frameGeometry(), buttonsTop, g_pHelpDlg->size() + frame,
                                            screen ? screen->availableGeometry() : QRect(0, 0, 1024, 768));
        g_pHelpDlg->resize(place.size() - frame);
        g_pHelpDlg->move(place.topLeft());
    }
    g_pHelpDlg->show();
    g_pHelpDlg->raise();
    g_pHelpDlg->activateWindow();
}

void HideHelpWindow() {
    if (g_pHelpDlg) g_pHelpDlg->hide();
}

void DestroyHelpWindow() {
    delete g_pHelpDlg;
    g_pHelpDlg = nullptr;
}

}  // namespace qarvel
