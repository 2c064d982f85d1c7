#include "app/welcome_page.h"

#include <QComboBox>
#include <QLabel>

#include "app/artwork.h"
#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/profile.h"
#include "app/psh_main.h"
#include "platform/language_module.h"

namespace qarvel {
namespace {

constexpr ControlSpec kTemplate[] = {
    {6002, ControlKind::Static, 0, 0, 127, 193},
    {2000, ControlKind::StaticText, 138, 10, 172, 36},
    {2002, ControlKind::StaticText, 138, 50, 172, 100},
    {6037, ControlKind::StaticText, 138, 158, 60, 10},
    {6038, ControlKind::DropList, 200, 156, 100, 60},
    {6039, ControlKind::EtchedLine, 0, 192, 317, 1, "", true},
};

constexpr PageActivation kActivation = {
    {false, true, true, false}, {true, true, true, false}, false, false, 0};

}  // namespace

CPspWelcome::CPspWelcome() : CPspEx(8001, kTemplate, /*hideHeader=*/true) {
    // The side picture's page is white, as a welcome page is.
    setAutoFillBackground(true);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
}

void CPspWelcome::OnInitDialog() {
    auto* picture = Control<QLabel>(6002);
    picture->setPixmap(LoadBitmapCovering(510, picture->size()));

    auto* title = Control<CStaticText>(2000);
    QFont bold = title->font();
    bold.setPixelSize(15);
    bold.setBold(true);
    title->setFont(bold);
    title->setText(QString::fromStdString(LoadText(20002) + " " + LoadText(10018)));
    Control<CStaticText>(2002)->setText(QString::fromStdString(LoadText(20003)));
    Control<CStaticText>(6037)->setText(QString::fromStdString(LoadText(20004)));

    auto* list = Control<QComboBox>(6038);
    list->clear();
    list->addItems({"English", QString::fromUtf8("繁中"), QString::fromStdString(LoadText(310004)),
                    QString::fromStdString(LoadText(310002))});
    list->setCurrentIndex(g_nLanguage);
    connect(list, &QComboBox::activated, this, &CPspWelcome::OnLanguageChanged);
    Control<CStaticText>(6037)->show();
    list->show();
}

bool CPspWelcome::OnSetActive() {
    BeginActivation(kActivation);
    return CPspEx::OnSetActive();
}

int CPspWelcome::OnWizardNext() {
    m_pSheet->SetActivePage(m_pSheet->Page(PageId::SetupType));
    return -1;
}

void CPspWelcome::paintEvent(QPaintEvent* event) {
    CPspEx::paintEvent(event);
    // The start-up benchmark measures the time to this moment.
    if (!m_painted) modal_seam::Report("welcome-painted");
    m_painted = true;
}

void CPspWelcome::OnLanguageChanged(int index) {
    if (index == g_nLanguage || index < 0) return;
    g_bRestart = 1;
    g_nLanguage = index;
    WriteProfileInt("Global", "LangSel", index);
    if (m_pSheet) m_pSheet->EndSheet(0);
}

}  // namespace qarvel
