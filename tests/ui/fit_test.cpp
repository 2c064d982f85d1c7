// Every text the wizard shows fits the control that shows it: the font's measure of the text
// against the room the control gives it, on every page and dialog, in every language. CTest
// runs it at the screen scales 1, 1.5 and 2, where rounding moves the measures.

#include <gtest/gtest.h>

#include <QAbstractScrollArea>
#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QFontMetrics>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTextLayout>
#include <string>

#include "app/controls/image_button.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "platform/language_module.h"
#include "router/settings.h"
#include "setup/settings_check.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

std::string Size(QSize size) {
    return std::to_string(size.width()) + "x" + std::to_string(size.height());
}

// The width a push button's text and icon need with the style's padding, without the
// style's minimum width.
int PushButtonNeeds(const QPushButton* button) {
    QStyleOptionButton option;
    option.initFrom(button);
    option.icon = button->icon();
    option.iconSize = button->iconSize();
    option.features = button->autoDefault() ? QStyleOptionButton::AutoDefaultButton
                                            : QStyleOptionButton::None;
    QSize contents = button->fontMetrics().size(Qt::TextShowMnemonic, button->text());
    if (!option.icon.isNull()) contents.rwidth() += option.iconSize.width() + 4;
    return button->style()->sizeFromContents(QStyle::CT_PushButton, &option, contents, button)
        .width();
}

// What of text, laid out in room as flags say, falls outside it: wider lines, or ink above
// or below. Lines are as tall as the tallest font they use; a Chinese font's generous line
// height does not cut anything, its glyphs' ink would.
std::string InkCut(const QFont& font, QString text, const QRect& room, int flags, QRect bounds = {}) {
    // Ink may reach into the margins around room, up to the control's own edges (bounds).
    if (bounds.isNull()) bounds = room;
    if (flags & Qt::TextShowMnemonic)
        text.replace("&&", QString(QChar(1))).remove('&').replace(QChar(1), '&');
    text.replace('\n', QChar::LineSeparator);
    const QFontMetricsF metrics(font);
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode((flags & Qt::TextWordWrap) ? QTextOption::WordWrap : QTextOption::NoWrap);
    layout.setTextOption(option);
    layout.beginLayout();
    qreal height = 0, widest = 0, inkTop = 0, inkBottom = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(room.width());
        line.setPosition({0, height});
        const QString part = text.mid(line.textStart(), line.textLength()).trimmed();
        if (!part.isEmpty()) {
            const QRectF ink = metrics.tightBoundingRect(part);
            if (inkBottom == 0) inkTop = height + line.ascent() + ink.top();
            inkBottom = std::max(inkBottom, height + line.ascent() + ink.bottom());
            widest = std::max(widest, line.naturalTextWidth());
        }
        height += line.height();
    }
    layout.endLayout();
    const qreal offset = (flags & Qt::AlignBottom)    ? room.height() - height
                         : (flags & Qt::AlignVCenter) ? (room.height() - height) / 2
                                                      : 0;
    constexpr qreal kRounding = 0.5;
    if (widest <= room.width() + kRounding && offset + inkTop >= bounds.top() - room.top() - kRounding &&
        offset + inkBottom <= bounds.bottom() - room.top() + 1 + kRounding)
        return {};
    return "text " + std::to_string(qRound(widest)) + " wide with ink from " +
           std::to_string(qRound(offset + inkTop)) + " to " +
           std::to_string(qRound(offset + inkBottom)) + " in " + Size(room.size());
}

// What is cut of control's text, in words; empty when it all shows.
std::string Cut(const QWidget* control) {
    if (!control->isWindow() && !control->parentWidget()->rect().contains(control->geometry()))
        return "at " + Size(QSize(control->x(), control->y())) + " sized " +
               Size(control->size()) + " lies partly outside " +
               Size(control->parentWidget()->size());
    constexpr int kCentred = Qt::AlignHCenter | Qt::AlignVCenter | Qt::TextShowMnemonic;
    if (const auto* image = qobject_cast<const CImageButton*>(control)) {
        if (image->text().isEmpty()) return {};
        return InkCut(image->font(), image->text(), image->TextRect(), CImageButton::kTextFlags);
    }
    if (const auto* button = qobject_cast<const QPushButton*>(control)) {
        if (button->text().isEmpty()) return {};
        if (const int needs = PushButtonNeeds(button); needs > button->width())
            return "needs " + std::to_string(needs) + " wide, has " +
                   std::to_string(button->width());
        return InkCut(button->font(), button->text(), button->rect().adjusted(0, 2, 0, -2),
                      kCentred);
    }
    if (const auto* box = qobject_cast<const QCheckBox*>(control)) {
        if (box->text().isEmpty()) return {};
        if (const int needs = box->sizeHint().width(); needs > box->width())
            return "needs " + std::to_string(needs) + " wide, has " + std::to_string(box->width());
        return InkCut(box->font(), box->text(), box->rect(), kCentred);
    }
    if (const auto* label = qobject_cast<const QLabel*>(control)) {
        if (label->text().isEmpty() || !label->pixmap().isNull()) return {};
        if (label->textFormat() != Qt::PlainText && Qt::mightBeRichText(label->text())) {
            const int needs = label->heightForWidth(label->width());
            if (needs <= label->height()) return {};
            return "needs " + std::to_string(needs) + " high, has " +
                   std::to_string(label->height());
        }
        const int flags = static_cast<int>(label->alignment()) |
                          (label->wordWrap() ? Qt::TextWordWrap : 0) |
                          (label->buddy() ? Qt::TextShowMnemonic : 0);
        return InkCut(label->font(), label->text(), label->contentsRect(), flags, label->rect());
    }
    if (const auto* group = qobject_cast<const QGroupBox*>(control)) {
        if (group->title().isEmpty()) return {};
        const int needs = group->fontMetrics().horizontalAdvance(group->title()) + 8;
        if (needs <= group->width()) return {};
        return "title needs " + std::to_string(needs) + " wide, has " +
               std::to_string(group->width());
    }
    return {};
}

// Parts of lists, fields and scrolling views show what they hold, not a caption of theirs.
bool InsideAView(const QWidget* control, const QWidget* window) {
    for (const QWidget* at = control->parentWidget(); at && at != window; at = at->parentWidget())
        if (qobject_cast<const QComboBox*>(at) || qobject_cast<const QLineEdit*>(at) ||
            qobject_cast<const QAbstractScrollArea*>(at))
            return true;
    return false;
}

bool OnPageOtherThan(const CPspEx* active, const QWidget* control) {
    for (const QWidget* at = control; at; at = at->parentWidget())
        if (const auto* page = qobject_cast<const CPspEx*>(at)) return page != active;
    return false;
}

// Every control of window whose text does not fit, shown or waiting to be shown; of a sheet,
// its own controls and the active page's.
void ExpectAllFits(const QWidget* window, const std::string& where) {
    const auto* sheet = qobject_cast<const CPshMain*>(window);
    for (const QWidget* control : window->findChildren<QWidget*>()) {
        if (InsideAView(control, window)) continue;
        // A template's spare control that nothing ever shows.
        if (control->isHidden() && !qobject_cast<const QLabel*>(control) &&
            !qobject_cast<const QAbstractButton*>(control))
            continue;
        if (const auto* button = qobject_cast<const QAbstractButton*>(control);
            button && control->isHidden() && button->text().isEmpty())
            continue;
        if (sheet && OnPageOtherThan(sheet->GetActivePage(), control)) continue;
        const std::string cut = Cut(control);
        if (cut.empty()) continue;
        QString text;
        if (const auto* label = qobject_cast<const QLabel*>(control)) text = label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(control))
            text = button->text();
        if (const auto* group = qobject_cast<const QGroupBox*>(control)) text = group->title();
        ADD_FAILURE() << where << ": " << control->metaObject()->className() << " '"
                      << control->objectName().toStdString() << "' \"" << text.toStdString()
                      << "\" " << cut;
    }
}

// The record as a whole setup leaves it: a PPPoE link and a new secured wireless network,
// tested over a private WAN address, so that every optional part of a page is filled.
void FillSettings() {
    g_settings.storeWireless = g_settings.storeWan = 1;
    g_settings.wireless.ssid = "Qarvel Home";
    g_settings.wireless.channel = "6";
    g_settings.wireless.security = kSecurityWpa2Psk;
    g_settings.wireless.key = "a pass phrase";
    SetWanType(g_settings, kWanPppoe);
    g_settings.pppoeWan = {"alice@isp", "pppoe-secret", ""};
    g_settings.wanAddress = "10.0.0.2";
}

class Fit : public test::GuiTest {
  protected:
    void TearDown() override {
        FreeLanguageModule();
        test::GuiTest::TearDown();
    }
};

}  // namespace

TEST_F(Fit, EveryPageInEveryLanguage) {
    for (int language = 0; language < kLanguageCount; ++language) {
        ASSERT_TRUE(test::UseLanguage(language));
        ResetSettings();
        FillSettings();
        auto sheet = OpenSheet();
        for (int id = 0; id < static_cast<int>(PageId::Count); ++id) {
            CPspEx* page = sheet->Page(static_cast<PageId>(id));
            if (!page) continue;
            sheet->SetActivePage(page);
            const std::string where = "language " + std::to_string(language) + ", page " + std::to_string(page->TemplateId());
            ExpectAllFits(sheet.get(), where);
            // And with each text its status line may show: rules, failures, what to do next.
            for (const StatusText& status : page->StatusTexts()) {
                page->ShowStatus(status.text);
                ExpectAllFits(sheet.get(), where + ", text " + std::to_string(status.id));
            }
        }
    }
}

// The finish page's longest verdicts, with the fields the router's pages do not show listed as
// the language lists them: after a store the down link left unconfirmed and a skipped test, and
// after a test that passed.
TEST_F(Fit, TheFinishWithFieldsNotCheckedInEveryLanguage) {
    for (int language = 0; language < kLanguageCount; ++language) {
        ASSERT_TRUE(test::UseLanguage(language));
        ReadBack readBack;
        for (const uint32_t label : {90006u, 90007u, 90008u})
            readBack.fields.push_back({.field = "wan.field", .label = label, .written = "x", .read = std::nullopt});
        const std::string labels = readBack.UncheckedLabels();
        EXPECT_EQ(labels.find(language == 1 ? ", " : "、"), std::string::npos) << labels;
        for (const bool unconfirmed : {true, false}) {
            ResetSettings();
            FillSettings();
            g_settings.wanTestSkipped = unconfirmed;
            g_settings.storedUnconfirmed = unconfirmed;
            g_settings.notCheckedLabels = labels;
            auto sheet = OpenSheet();
            sheet->SetActivePage(sheet->Page(PageId::Finish));
            ExpectAllFits(sheet.get(), "language " + std::to_string(language) +
                                           (unconfirmed ? ", unconfirmed finish" : ", finish with fields not checked"));
        }
    }
}

TEST_F(Fit, EveryDialogInEveryLanguage) {
    for (int language = 0; language < kLanguageCount; ++language) {
        ASSERT_TRUE(test::UseLanguage(language));
        test::ForEachDialog([language](QWidget* dialog, const std::string& name) {
            ExpectAllFits(dialog, "language " + std::to_string(language) + ", " + name);
        });
        SetPageType(20);
        OnHelpCommand(nullptr);
        ASSERT_TRUE(g_pHelpDlg);
        ExpectAllFits(g_pHelpDlg, "language " + std::to_string(language) + ", help");
        DestroyHelpWindow();
    }
}

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv);
}
