// The wizard under a dark desktop theme: every text it shows stands out from what it stands
// on, its colours coming from the palette like the backgrounds do, and the colours that repeat
// a verdict or a refusal stay readable there too.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <string>

#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/tone.h"
#include "pages/wan_settings_pages.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

constexpr double kReadable = 4.5;  // WCAG AA for text

// The colour a widget is drawn on: its own or the nearest ancestor's that paints one.
QColor BackgroundOf(const QWidget* widget) {
    for (const QWidget* at = widget; at; at = at->parentWidget())
        if (at->autoFillBackground() || at->isWindow())
            return at->palette().color(at->backgroundRole());
    return QApplication::palette().color(QPalette::Window);
}

bool InsideAView(const QWidget* control) {
    for (const QWidget* at = control->parentWidget(); at; at = at->parentWidget())
        if (qobject_cast<const QComboBox*>(at) || qobject_cast<const QLineEdit*>(at) ||
            qobject_cast<const QAbstractScrollArea*>(at))
            return true;
    return false;
}

// Every shown label's, box's and picture button's text of window against its background.
void ExpectReadable(const QWidget* window, const std::string& where) {
    int texts = 0;
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (!control->isVisibleTo(window) || InsideAView(control)) continue;
        QString text;
        QColor ink, back = BackgroundOf(control);
        if (const auto* image = qobject_cast<const CImageButton*>(control)) {
            text = image->text();
            ink = image->CurrentTextColor();
            if (!image->IsFlat()) back = image->CurrentBackColor();
        } else if (const auto* label = qobject_cast<const QLabel*>(control)) {
            if (!label->pixmap().isNull()) continue;
            text = label->text();
            ink = label->palette().color(label->foregroundRole());
        } else if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
            text = box->text();
            ink = box->palette().color(QPalette::WindowText);
        } else if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
            text = group->title();
            ink = group->palette().color(QPalette::WindowText);
        }
        if (text.trimmed().isEmpty()) continue;
        ++texts;
        EXPECT_GE(test::Contrast(ink, back), kReadable)
            << where << ": " << control->metaObject()->className() << " '"
            << control->objectName().toStdString() << "' \"" << text.toStdString() << "\" in "
            << ink.name().toStdString() << " on " << back.name().toStdString();
    }
    EXPECT_GT(texts, 0) << where;
}

class Theme : public test::GuiTest {
  protected:
    void SetUp() override {
        test::GuiTest::SetUp();
        m_light = QApplication::palette();
        QApplication::setPalette(test::DarkPalette());
    }
    void TearDown() override {
        QApplication::setPalette(m_light);
        test::GuiTest::TearDown();
    }
    // Every page of sheet, each shown in turn, in the palette set now.
    static void ExpectEveryPageReadable(CPshMain& sheet, const std::string& theme) {
        for (int id = 0; id < static_cast<int>(PageId::Count); ++id) {
            CPspEx* page = sheet.Page(static_cast<PageId>(id));
            if (!page) continue;
            sheet.SetActivePage(page);
            ExpectReadable(&sheet, theme + ", page " + std::to_string(page->TemplateId()));
        }
    }
    QPalette m_light;
};

}  // namespace

TEST_F(Theme, EveryPageReadsInADarkTheme) {
    auto sheet = OpenSheet();
    ExpectEveryPageReadable(*sheet, "dark");
    // A refused field's label turns red, a red that shows on a dark page.
    sheet->SetActivePage(sheet->Page(PageId::StaticWan));
    CPspEx* page = sheet->Page(PageId::StaticWan);
    page->Control<QLineEdit>(CPspStaticWan::kMask)->setText("255.0.255.0");
    sheet->PressNext();
    auto* label = page->Control<CStaticText>(CPspStaticWan::kMaskLabel);
    EXPECT_EQ(label->TextColor(), ToneColour(Tone::Bad, page->palette()));
    ExpectReadable(sheet.get(), "refused mask");
}

TEST_F(Theme, EveryDialogReadsInADarkTheme) {
    test::ForEachDialog(ExpectReadable);
}

// The colours that repeat a verdict stand out on the pages and in the text boxes of a light
// and of a dark theme.
TEST_F(Theme, VerdictColoursFollowTheBackground) {
    for (const QPalette& palette : {m_light, QApplication::palette()})
        for (const QPalette::ColorRole role : {QPalette::Window, QPalette::Base})
            for (const Tone tone : {Tone::Plain, Tone::Good, Tone::Bad, Tone::Accent})
                EXPECT_GE(test::Contrast(ToneColour(tone, palette, role), palette.color(role)), kReadable)
                    << static_cast<int>(tone) << " on " << palette.color(role).name().toStdString();
    EXPECT_EQ(ToneColour(Tone::Plain, m_light), m_light.color(QPalette::WindowText));
}

// Every page and dialog in the light theme, as a refused field and the verdicts colour them.
TEST_F(Theme, EveryPageAndDialogReadsInALightTheme) {
    QApplication::setPalette(m_light);
    ExpectEveryPageReadable(*OpenSheet(), "light");
    test::ForEachDialog([](QWidget* dialog, const std::string& name) { ExpectReadable(dialog, "light, " + name); });
}

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv);
}
