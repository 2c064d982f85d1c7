/*
 * A small fixed dialog with one centred version label; the text in its template only holds the
 * place until the constructor replaces it.
 */
#include "app/about_dlg.h"

#include <QLabel>

#include "app/page_template.h"
#include "app/psp_ex.h"

namespace qarvel {
namespace {
constexpr int kVersionText = 6065;
constexpr ControlSpec kAboutTemplate[] = {
    {kVersionText, ControlKind::Static, 10, 14, 120, 10, "V1.0.0.1"},
};
}  // namespace

CAbout::CAbout(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint |
                           Qt::WindowCloseButtonHint) {
    setFont(WizardFont());
    setWindowTitle("Version");
    BuildControls(this, kAboutTemplate);
    setFixedSize(DialogUnits(font()).Size(140, 41));
    auto* label = FindControl<QLabel>(this, kVersionText);
    label->setAlignment(Qt::AlignCenter);
    // Qualified, because the member of the same name would be found first, and that one only reads
    // this label.
    label->setText(qarvel::VersionText());
}

QString CAbout::VersionText() const {
    return FindControl<QLabel>(this, kVersionText)->text();
}

}  // namespace qarvel
