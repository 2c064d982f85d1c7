#include "app/psh_main.h"

#include <algorithm>

#include <QAbstractButton>
#include <QApplication>
#include <QContextMenuEvent>
#include <QFrame>
#include <QLabel>
#include <QPushButton>
#include <QShortcut>
#include <QShowEvent>
#include <QStackedWidget>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "app/page_template.h"
#include "app/psp_ex.h"
#include "app/text.h"
#include "platform/language_module.h"
#include "router/settings.h"

namespace qarvel {

namespace {

// Sheet geometry in dialog units: the page area, the header above interior pages, and the
// button row under a line.
constexpr int kPageWidth = 317;
constexpr int kPageAreaHeight = 193;
constexpr int kHeaderHeight = 36;
constexpr int kInteriorTop = 43;
constexpr int kButtonWidth = 50;
constexpr int kButtonHeight = 14;
constexpr int kButtonGap = 4;
constexpr int kMargin = 7;
constexpr int kLayoutGap = 15;    // pixels: buttons move by their width plus this
constexpr int kLayoutTaller = 5;  // pixels: every button grows by this

// Each button's text and what surrounds it; its access key comes from app/access_keys.cpp.
struct ButtonInfo {
    int command;
    uint32_t textId;
    const char* before;
    const char* after;
};
constexpr ButtonInfo kButtons[] = {
    {kCmdBack, 10002, "< ", ""},  {kCmdNext, 10003, "", " >"}, {kCmdCancel, 10004, "", ""},
    {kCmdFinish, 10005, "", ""}, {kCmdHelp, 10006, "", ""},
};

// The buttons in the order Tab reaches them, after the page.
constexpr int kTabOrder[] = {kCmdBack, kCmdNext, kCmdFinish, kCmdCancel, kCmdHelp};

}  // namespace

CPshMain::CPshMain(PageSet pages)
    : QDialog(nullptr, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint | Qt::WindowMinimizeButtonHint) {
    setFont(WizardFont());
    const DialogUnits units(font());
    const int width = units.X(kPageWidth);
    const int areaHeight = units.Y(kPageAreaHeight);

    m_header = new QWidget(this);
    m_header->setGeometry(0, 0, width, units.Y(kHeaderHeight));
    m_header->setAutoFillBackground(true);
    // The band takes the colours of a text field, both from the palette (white and black in a
    // light theme): never a fixed background under a theme's text colour.
    QPalette headerPalette = m_header->palette();
    headerPalette.setColor(QPalette::Window, headerPalette.color(QPalette::Base));
    headerPalette.setColor(QPalette::WindowText, headerPalette.color(QPalette::Text));
    m_header->setPalette(headerPalette);
    m_headerTitle = new QLabel(m_header);
    QFont bold = font();
    bold.setBold(true);
    m_headerTitle->setFont(bold);
    m_headerTitle->setGeometry(units.X(14), units.Y(6), width - units.X(28), units.Y(10));
    m_headerSubTitle = new QLabel(m_header);
    m_headerSubTitle->setWordWrap(true);
    m_headerSubTitle->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    m_headerSubTitle->setGeometry(units.X(24), units.Y(17), width - units.X(38), units.Y(18));
    m_headerLine = new QFrame(this);
    m_headerLine->setFrameShape(QFrame::HLine);
    m_headerLine->setFrameShadow(QFrame::Sunken);
    m_headerLine->setGeometry(0, units.Y(kHeaderHeight), width, 2);

    m_stack = new QStackedWidget(this);
    auto* bottomLine = new QFrame(this);
    bottomLine->setFrameShape(QFrame::HLine);
    bottomLine->setFrameShadow(QFrame::Sunken);
    bottomLine->setGeometry(0, areaHeight, width, 2);

    // The buttons as a wizard template has them, right-aligned; LayoutButtons then moves
    // them where this wizard wants them.
    const int buttonTop = areaHeight + units.Y(kMargin);
    const int w = units.X(kButtonWidth);
    const int h = units.Y(kButtonHeight);
    const int cancelLeft = width - units.X(kMargin) - w - (w + kLayoutGap);
    const int nextLeft = cancelLeft - units.X(kMargin) - w;
    const std::pair<int, int> places[] = {{kCmdBack, nextLeft - w},
                                          {kCmdNext, nextLeft},
                                          {kCmdFinish, nextLeft},
                                          {kCmdCancel, cancelLeft},
                                          {kCmdHelp, cancelLeft + w + units.X(kButtonGap)}};
    for (const auto& [command, left] : places) {
        auto* button = new QPushButton(this);
        button->setObjectName(QString::number(command));
        button->setGeometry(left, buttonTop, w, h);
        // Enter presses a focused button; in a field it presses the default one.
        button->setAutoDefault(true);
    }
    connect(Button(kCmdBack), &QPushButton::clicked, this, &CPshMain::PressBack);
    connect(Button(kCmdNext), &QPushButton::clicked, this, &CPshMain::PressNext);
    connect(Button(kCmdFinish), &QPushButton::clicked, this, &CPshMain::PressFinish);
    connect(Button(kCmdCancel), &QPushButton::clicked, this, &CPshMain::reject);
    connect(Button(kCmdHelp), &QPushButton::clicked, this, [this] { OnHelpCommand(this); });
    // F1 is Help in every language, whatever letter its caption underlines there.
    connect(new QShortcut(QKeySequence::HelpContents, this), &QShortcut::activated, this, [this] {
        if (QPushButton* help = Button(kCmdHelp); help && help->isVisible() && help->isEnabled()) help->click();
    });
    // Shift+F10 is the menu key of a keyboard without one: the control with the keyboard gets
    // the request (a field shows its edit menu; anywhere else the page's Version menu opens).
    connect(new QShortcut(QKeySequence(Qt::SHIFT | Qt::Key_F10), this), &QShortcut::activated, this,
            [this] {
                QWidget* focus = QApplication::focusWidget();
                if (!focus || focus->window() != this) focus = this;
                const QPoint at = focus->rect().center();
                QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
                QApplication::sendEvent(focus, &request);
            });
    setFixedSize(width, buttonTop + h + kLayoutTaller + units.Y(kMargin));

    for (SheetPage& entry : pages.pages) AddPage(entry.id, std::move(entry.page));
    m_navigation = std::move(pages.navigation);

    // Window icon, title, captions, layout, and the exit question's texts.
    setWindowIcon(LoadIconById(100));  // the big and the small icon alike
    setWindowTitle(Text(10009) + "  " + VersionText());
    SetButtonCaptions();
    LayoutButtons();
    LoadExitTexts();

    if (!m_order.empty()) SetActivePage(m_order.front());
}

CPshMain::~CPshMain() {
    DestroyHelpWindow();
}

void CPshMain::AddPage(PageId id, std::unique_ptr<CPspEx> page) {
    m_pages[static_cast<std::size_t>(id)] = page.get();
    m_order.push_back(page.get());
    m_stack->addWidget(page.release());
}

CPspEx* CPshMain::Page(PageId id) const {
    return m_pages[static_cast<std::size_t>(id)];
}

CPspEx* CPshMain::GetActivePage() const {
    return qobject_cast<CPspEx*>(m_stack->currentWidget());
}

QPushButton* CPshMain::Button(int command) const {
    return findChild<QPushButton*>(QString::number(command), Qt::FindDirectChildrenOnly);
}

void CPshMain::SetButtonCaptions() {
    for (const auto& b : kButtons) {
        if (QPushButton* button = Button(b.command))
            button->setText(QString(b.before) + Caption(b.textId) + QString(b.after));
    }
}

void CPshMain::LayoutButtons() {
    for (int command : {kCmdBack, kCmdNext, kCmdCancel}) {
        QPushButton* button = Button(command);
        if (!button) continue;
        const QRect r = button->geometry();
        button->setGeometry(r.right() + 1 + kLayoutGap, r.top(), r.width(),
                            r.height() + kLayoutTaller);
    }
    if (QPushButton* finish = Button(kCmdFinish)) {
        const QRect r = finish->geometry();
        finish->setGeometry(width() / 2 - r.width() / 2, r.top(), r.width(),
                            r.height() + kLayoutTaller);
    }
    if (QPushButton* help = Button(kCmdHelp)) {
        const QRect r = help->geometry();
        help->setGeometry(kLayoutGap, r.top(), r.width(), r.height() + kLayoutTaller);
    }
}

void CPshMain::ShowHeaderOf(CPspEx* page) {
    const DialogUnits units(font());
    const bool header = !page->HidesHeader();
    m_header->setVisible(header);
    m_headerLine->setVisible(header);
    m_headerTitle->setText(page->HeaderTitle());
    m_headerSubTitle->setText(page->HeaderSubTitle());
    m_stack->setGeometry(0, header ? units.Y(kInteriorTop) : 0, units.X(kPageWidth),
                         header ? units.Y(143) : units.Y(kPageAreaHeight));
}

void CPshMain::SetActivePage(CPspEx* page) {
    if (!page || std::find(m_order.begin(), m_order.end(), page) == m_order.end()) return;
    page->EnsureCreated();
    m_stack->setCurrentWidget(page);
    ShowHeaderOf(page);
    page->OnSetActive();
    // A page may word its header by what it found on activation (the finish page's verdict).
    ShowHeaderOf(page);
    FocusPage();
}

namespace {

bool TakesFocus(const QWidget* w) {
    return (w->focusPolicy() & Qt::TabFocus) && w->isVisibleTo(w->window()) && w->isEnabled();
}

}  // namespace

std::vector<QWidget*> CPshMain::TabChain() const {
    std::vector<QWidget*> chain;
    if (CPspEx* page = GetActivePage())
        for (QWidget* w = page->nextInFocusChain(); w != page && w != this; w = w->nextInFocusChain())
            if (page->isAncestorOf(w) && TakesFocus(w)) chain.push_back(w);
    for (const int command : kTabOrder)
        if (QPushButton* button = Button(command); button && TakesFocus(button))
            chain.push_back(button);
    return chain;
}

void CPshMain::contextMenuEvent(QContextMenuEvent* event) {
    CPspEx* page = GetActivePage();
    if (event->reason() != QContextMenuEvent::Keyboard || !page) {
        QDialog::contextMenuEvent(event);
        return;
    }
    page->ShowVersionMenu(event->globalPos());
}

bool CPshMain::focusNextPrevChild(bool next) {
    // The pages' controls are made when a page is first shown, after the buttons: the focus
    // chain alone would put the buttons first.
    const std::vector<QWidget*> chain = TabChain();
    if (chain.empty()) return QDialog::focusNextPrevChild(next);
    QWidget* focus = QApplication::focusWidget();
    auto at = std::find_if(chain.begin(), chain.end(), [&](QWidget* w) {
        return w == focus || (focus && w->isAncestorOf(focus));
    });
    const auto n = static_cast<long>(chain.size());
    const long index = at == chain.end() ? (next ? -1 : 0) : at - chain.begin();
    QWidget* target = chain[static_cast<std::size_t>(((index + (next ? 1 : -1)) % n + n) % n)];
    target->setFocus(next ? Qt::TabFocusReason : Qt::BacktabFocusReason);
    return true;
}

void CPshMain::FocusPage() {
    ChooseDefaultButton();
    const std::vector<QWidget*> chain = TabChain();
    // The page's first field (an entry, a list, a box to tick), so that Enter still goes on;
    // else Finish or Next; else, where the page goes on by its own buttons, the first of them.
    const auto field = [this](const QWidget* w) {
        const auto* button = qobject_cast<const QAbstractButton*>(w);
        return w->parentWidget() != this && (!button || button->isCheckable());
    };
    QWidget* first = nullptr;
    if (const auto it = std::find_if(chain.begin(), chain.end(), field); it != chain.end())
        first = *it;
    for (const int command : {kCmdFinish, kCmdNext})
        if (QPushButton* button = Button(command); !first && button && TakesFocus(button))
            first = button;
    if (!first && !chain.empty()) first = chain.front();
    if (first) first->setFocus(Qt::TabFocusReason);
}

void CPshMain::KeepFocusOnPage() {
    const QWidget* focus = focusWidget();
    if (!focus || !focus->isEnabled() || !focus->isVisibleTo(this)) FocusPage();
}

void CPshMain::ChooseDefaultButton() {
    QPushButton* finish = Button(kCmdFinish);
    const bool finishing = finish && finish->isVisibleTo(this);
    if (QPushButton* next = Button(kCmdNext)) next->setDefault(!finishing);
    if (finish) finish->setDefault(finishing);
}

CPspEx* CPshMain::PageAfter(CPspEx* page) const {
    const auto it = std::find(m_order.begin(), m_order.end(), page);
    return it == m_order.end() || it + 1 == m_order.end() ? nullptr : *(it + 1);
}

void CPshMain::MoveBy(int step) {
    const auto it = std::find(m_order.begin(), m_order.end(), GetActivePage());
    if (it == m_order.end()) return;
    const auto index = (it - m_order.begin()) + step;
    if (index >= 0 && index < static_cast<long>(m_order.size()))
        SetActivePage(m_order[static_cast<std::size_t>(index)]);
}

void CPshMain::Leave(CPspEx* page, PageMove move, PageOutcome outcome) {
    for (std::size_t id = 0; id < m_pages.size(); ++id) {
        if (m_pages[id] != page || !m_navigation) continue;
        if (const auto to = m_navigation(static_cast<PageId>(id), move, outcome)) {
            SetActivePage(Page(*to));
            return;
        }
    }
    if (move != PageMove::Choice && page == GetActivePage()) MoveBy(move == PageMove::Next ? 1 : -1);
}

void CPshMain::PressBack() {
    if (CPspEx* page = GetActivePage())
        if (const PageStep step = page->OnWizardBack(); step.leave)
            Leave(page, PageMove::Back, step.outcome);
}

void CPshMain::PressNext() {
    if (CPspEx* page = GetActivePage())
        if (const PageStep step = page->OnWizardNext(); step.leave)
            Leave(page, PageMove::Next, step.outcome);
}

void CPshMain::PressFinish() {
    if (CPspEx* page = GetActivePage(); page && page->OnWizardFinish()) accept();
}

void CPshMain::reject() {
    // Cancel, Esc and the close box all ask the page first.
    CPspEx* page = GetActivePage();
    if (!page || page->OnQueryCancel()) QDialog::reject();
}

void CPshMain::ShowWizardButtons(bool back, bool next, bool cancel, bool finish) {
    const std::pair<int, bool> states[] = {
        {kCmdBack, back}, {kCmdNext, next}, {kCmdCancel, cancel}, {kCmdFinish, finish}};
    for (const auto& [command, on] : states)
        if (QPushButton* button = Button(command)) button->setVisible(on);
    ChooseDefaultButton();
}

void CPshMain::EnableWizardButtons(bool back, bool next, bool cancel, bool finish) {
    const std::pair<int, bool> states[] = {
        {kCmdBack, back}, {kCmdNext, next}, {kCmdCancel, cancel}, {kCmdFinish, finish}};
    for (const auto& [command, on] : states)
        if (QPushButton* button = Button(command)) button->setEnabled(on);
}

void CPshMain::ShowHelpButton(bool show) {
    if (QPushButton* help = Button(kCmdHelp)) help->setVisible(show);
}

void CPshMain::EnableHelpButton(bool enable) {
    if (QPushButton* help = Button(kCmdHelp)) help->setEnabled(enable);
}

void CPshMain::ShowAndEnableHelpButton(bool show, bool enable) {
    ShowHelpButton(show);
    EnableHelpButton(enable);
}

}  // namespace qarvel
