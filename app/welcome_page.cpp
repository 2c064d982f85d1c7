/*
 * Fills the wizard's first page and lets the user change the language the wizard runs in.
 * OnInitDialog fills the list and connects it; a choice then arrives through the combo box's
 * activated signal or through eventFilter, and both end in OnLanguageChanged, which stores it and
 * ends the sheet. m_browsing links the two paths: while it is set, the signal is ignored, because
 * the arrow keys make the combo box emit it too.
 */
#include "app/welcome_page.h"

#include <QComboBox>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QLabel>
#include <algorithm>
#include <iterator>

#include "app/artwork.h"
#include "app/text.h"
#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/profile.h"
#include "app/psh_main.h"
#include "platform/language_module.h"

namespace qarvel {
namespace {

using C = CPspWelcome;

// Texts of this page.
enum : uint32_t {
    kWelcomeToThe = 20002,
    kIntroText = 20003,
    kLanguageCaption = 20004,
    kProductName = 10018,
    kSpanish = 310004,
    kGerman = 310002,
};

// The picture must stay the first entry, since SidePictureSize reads kTemplate[0].
constexpr ControlSpec kTemplate[] = {
    {C::kPicture, ControlKind::Static, 0, 0, 127, 193},
    {C::kTitle, ControlKind::StaticText, 138, 10, 172, 36},
    {C::kIntro, ControlKind::StaticText, 138, 50, 172, 100},
    {C::kLanguageLabel, ControlKind::StaticText, 138, 158, 60, 10},
    {C::kLanguageList, ControlKind::DropList, 200, 156, 100, 60, "", false, C::kLanguageLabel},
    {C::kBottomLine, ControlKind::EtchedLine, 0, 192, 317, 1, "", true},
};

// Back is shown but left out of enable: this is the first page, and OnWizardBack stays on it.
constexpr PageActivation kActivation = {.enable = {.next = true, .cancel = true},
                                        .show = {.back = true, .next = true, .cancel = true},
                                        .pageType = 0};

}  // namespace

// Needs no page: the template entry and the wizard font give the size in pixels.
QSize CPspWelcome::SidePictureSize() {
    const ControlSpec& picture = kTemplate[0];
    return DialogUnits(WizardFont()).Size(picture.w, picture.h);
}

CPspWelcome::CPspWelcome() : CPspEx(8001, kTemplate, /*hideHeader=*/true) {
    // The side picture's page has a text box's colours, as a welcome page has: white and
    // black in a light theme.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, pal.color(QPalette::Base));
    pal.setColor(QPalette::WindowText, pal.color(QPalette::Text));
    setPalette(pal);
}

void CPspWelcome::OnInitDialog() {
    auto* picture = Control<QLabel>(kPicture);
    picture->setPixmap(LoadBitmapCovering(kSideBitmap, picture->size()));
    picture->setAccessibleName(Text(ArtworkNameText(kSideBitmap)));

    auto* title = Control<CStaticText>(kTitle);
    QFont bold = title->font();
    bold.setPixelSize(15);
    bold.setBold(true);
    title->setFont(bold);
    title->setText(Text(kWelcomeToThe) + " " + Text(kProductName));
    Control<CStaticText>(kIntro)->setText(Text(kIntroText));
    Control<CStaticText>(kLanguageLabel)->setText(Text(kLanguageCaption));

    auto* list = Control<QComboBox>(kLanguageList);
    list->clear();
    // A language's number is its position here: g_nLanguage selects by it and the profile stores
    // it, so reordering the entries would change what a saved number means.
    list->addItems({"English", QString::fromUtf8("繁中"), Text(kSpanish), Text(kGerman)});
    list->setCurrentIndex(g_nLanguage);
    // A choice from the open list, or Enter, restarts in the new language; the arrow keys on
    // the closed list only move through it (a restart at every key would lose the list).
    connect(list, &QComboBox::activated, this, [this](int index) {
        if (!m_browsing) OnLanguageChanged(index);
    });
    list->installEventFilter(this);
    Control<CStaticText>(kLanguageLabel)->show();
    list->show();
}

bool CPspWelcome::OnSetActive() {
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

PageStep CPspWelcome::OnWizardNext() {
    return LeaveWith();
}

void CPspWelcome::paintEvent(QPaintEvent* event) {
    CPspEx::paintEvent(event);
    // The start-up benchmark measures the time to this moment.
    if (!m_painted) modal_seam::Report("welcome-painted");
    m_painted = true;
}

// Runs before the list handles the event, so m_browsing is already right when an arrow key makes
// the list emit activated.
bool CPspWelcome::eventFilter(QObject* watched, QEvent* event) {
    auto* list = qobject_cast<QComboBox*>(watched);
    if (!list) return CPspEx::eventFilter(watched, event);
    if (event->type() == QEvent::KeyPress) {
        const auto* press = static_cast<QKeyEvent*>(event);
        const int key = press->key();
        constexpr int kMoves[] = {Qt::Key_Up, Qt::Key_Down, Qt::Key_PageUp, Qt::Key_PageDown,
                                  Qt::Key_Home, Qt::Key_End};
        // Alt+Down opens the list: a choice there is a choice.
        m_browsing = !(press->modifiers() & Qt::AltModifier) &&
                     std::find(std::begin(kMoves), std::end(kMoves), key) != std::end(kMoves);
        // With language 0 running, two presses of Down bring the closed list to index 2 without a
        // restart, and Enter then commits 2. Enter on the running language goes on to the list as
        // usual.
        if ((key == Qt::Key_Return || key == Qt::Key_Enter) &&
            list->currentIndex() != g_nLanguage) {
            OnLanguageChanged(list->currentIndex());
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && m_browsing &&
               static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason) {
        m_browsing = false;
        OnLanguageChanged(list->currentIndex());
    } else if (event->type() == QEvent::MouseButtonPress) {
        // A press of the mouse opens the list, and what is picked there counts as a choice again.
        m_browsing = false;
    }
    return CPspEx::eventFilter(watched, event);
}

// An index of -1 is a combo box without a selection. The globals and the profile are written
// before the sheet ends, so the new language is in place by then; without a sheet the choice is
// still stored.
void CPspWelcome::OnLanguageChanged(int index) {
    if (index == g_nLanguage || index < 0) return;
    g_bRestart = 1;
    g_nLanguage = index;
    WriteProfileInt("Global", "LangSel", index);
    if (m_pSheet) m_pSheet->EndSheet(0);
}

}  // namespace qarvel
