#include "app/finish_page.h"

#include <QCheckBox>
#include <QDesktopServices>
#include <QUrl>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "platform/language_module.h"
#include "router/settings.h"

namespace qarvel {
namespace {

constexpr ControlSpec kTemplate[] = {
    {2600, ControlKind::StaticText, 21, 6, 280, 48},
    {6001, ControlKind::CheckBox, 21, 58, 280, 12, "Run Application..."},
    {6104, ControlKind::Static, 260, 6, 35, 35, "", true},
    {6130, ControlKind::ImageButton, 71, 86, 175, 41},
};

constexpr PageActivation kActivation = {
    {false, false, false, true}, {false, false, false, true}, false, false, 60};

OpenUrlHandler& Handler() {
    static OpenUrlHandler handler = [](const QString& url) {
        QDesktopServices::openUrl(QUrl(url));
    };
    return handler;
}

}  // namespace

void SetOpenUrlHandler(OpenUrlHandler handler) {
    Handler() = std::move(handler);
}
void OpenWebAddress(const QString& url) {
    Handler()(url);
}

CPspFinish::CPspFinish() : CPspEx(8007, kTemplate) {
    SetHeaderTexts(150002, 150003);
}

void CPspFinish::OnInitDialog() {
    auto* picture = Control<CImageButton>(6130);
    picture->show();
    picture->SetBitmaps(4034, QColor(255, 255, 255));
    picture->SetFlat(true);
    picture->SetDrawBorder(false);
    picture->DrawTransparent();
    picture->SetInactive(true);
    picture->SetPressedStyle(9);

    auto* box = Control<QCheckBox>(6001);
    box->setText(QString::fromStdString(LoadText(150008)));
    box->show();
    box->setChecked(true);
}

bool CPspFinish::OnSetActive() {
    BeginActivation(kActivation);
    Control<CStaticText>(2600)->setText(
        QString::fromStdString(LoadText(g_settings.wanTestSkipped ? 150005 : 150004)));
    return CPspEx::OnSetActive();
}

bool CPspFinish::OnWizardFinish() {
    if (Control<QCheckBox>(6001)->isChecked() && !g_settings.routerAddress.empty())
        OpenWebAddress("http://" + QString::fromLocal8Bit(g_settings.routerAddress.c_str()));
    return true;
}

}  // namespace qarvel
