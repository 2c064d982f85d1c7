// The store page's summary and buttons and the WAN test page's skip box, offscreen; the
// sequences behind Next run in the lab's end-to-end tests.

#include <gtest/gtest.h>
#include <cmath>
#include <QLabel>

#include <QCheckBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextDocument>

#include "app/access_keys.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/static_text.h"
#include "pages/store_page.h"
#include "pages/test_wan_page.h"
#include "router/settings.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

// Each test fills the global g_settings, moves a real wizard sheet to a page and compares what its
// controls then show or where a click leads. The fixture opens the sheet before the test body
// runs, so a page sees later changes to g_settings only once it is made active again. For the
// summary, Runs flattens the rich text into strings tagged by colour, and Line builds the expected
// strings with the same convention for line breaks, so the two must change together.
const QColor kBlue(0, 0, 255), kBlack(0, 0, 0);

// The summary as runs of one colour, "B:" before blue text and "K:" before black. A line
// break belongs to the text that follows it, as it was appended.
QStringList Runs(const QTextDocument* document) {
    // Neighbouring fragments of one colour merge even across blocks, so several black lines come
    // back as one string. A blue heading "A" followed by black blocks "b" and "c" gives "B:A" and
    // "K:\nb\nc". Every colour other than pure blue is tagged "K:".
    QStringList runs;
    QString text, breaks;
    QColor colour;
    for (QTextBlock block = document->begin(); block.isValid(); block = block.next()) {
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            const QColor c = fragment.charFormat().foreground().color();
            // The first fragment always differs from the initial invalid colour, and the test for
            // empty text keeps that from adding an empty run.
            if (c != colour && !text.isEmpty()) {
                runs << (colour == kBlue ? "B:" : "K:") + text;
                text.clear();
            }
            colour = c;
            // The pending breaks are added after the old run is flushed, which puts them at the
            // head of the new one.
            text += breaks + fragment.text();
            breaks.clear();
        }
        // An empty block has no fragments but still adds its break, so a blank line before a
        // heading shows up as "\n\n". The last block adds none.
        if (block.next().isValid()) breaks += "\n";
    }
    if (!text.isEmpty()) runs << (colour == kBlue ? "B:" : "K:") + text;
    return runs;
}

class StorePages : public test::GuiTest {
  protected:
    void SetUp() override {
        GuiTest::SetUp();
        g_settings.wirelessPagesEnabled = 1;
        m_sheet = OpenSheet();
    }
    void TearDown() override {
        m_sheet.reset();
        GuiTest::TearDown();
    }
    // SummaryTellsWhatWillBeWritten calls this repeatedly with the store page already active and
    // expects new text each time, so it relies on activation rebuilding the summary.
    CPspStore* ShowStore() {
        m_sheet->SetActivePage(m_sheet->Page(PageId::Store));
        return m_sheet->PageAs<CPspStore>(PageId::Store);
    }
    QStringList Summary() {
        return Runs(ShowStore()->Control<CHTRichEditCtrl>(CPspStore::kSummary)->document());
    }
    bool On(PageId id) const { return m_sheet->GetActivePage() == m_sheet->Page(id); }

    std::unique_ptr<CPshMain> m_sheet;
};

// The break leads the line instead of ending it, as in Runs: a label "L" with value "6" gives
// "\nL: 6".
QString Line(uint32_t label, const QString& value) {
    return "\n" + Text(label) + ": " + value;
}

// Under a dark theme's palette the summary's text and the header band's titles stand out from
// their backgrounds: their colours come from the palette, as the backgrounds do.
TEST_F(StorePages, ADarkThemeKeepsTheSummaryAndTheHeaderReadable) {
    const QPalette light = QApplication::palette();
    const QPalette dark = test::DarkPalette();
    QApplication::setPalette(dark);
    // The sheet from SetUp was built under the earlier palette, so a new one replaces it now that
    // the dark palette is set.
    m_sheet = OpenSheet();
    g_settings.storeWireless = 1;
    g_settings.wireless.ssid = "Home";
    g_settings.storeWan = 1;
    SetWanType(g_settings, kWanPppoe);
    g_settings.pppoeWan = {"alice@isp", "s3cret", "svc"};
    const auto* summary = ShowStore()->Control<CHTRichEditCtrl>(CPspStore::kSummary);
    const QColor background = summary->palette().color(QPalette::Base);
    int runs = 0;
    for (QTextBlock block = summary->document()->begin(); block.isValid(); block = block.next())
        for (auto it = block.begin(); !it.atEnd(); ++it) {
            const QTextFragment fragment = it.fragment();
            if (fragment.text().trimmed().isEmpty()) continue;
            ++runs;
            // 4.5 to 1 is the WCAG AA minimum contrast for normal text.
            EXPECT_GE(test::Contrast(fragment.charFormat().foreground().color(), background), 4.5)
                << fragment.text().toStdString();
        }
    // Guards against the loop passing because the summary was empty or nearly so.
    EXPECT_GT(runs, 4);
    int titles = 0;
    for (QWidget* band : m_sheet->findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
        // Among the sheet's direct children, only those that paint their own background count as a
        // header band; the total of two titles below confirms that the right one was found.
        if (!band->autoFillBackground()) continue;
        for (const QLabel* title : band->findChildren<QLabel*>()) {
            ++titles;
            EXPECT_GE(test::Contrast(title->palette().color(title->foregroundRole()),
                               band->palette().color(band->backgroundRole())),
                      4.5)
                << title->text().toStdString();
        }
    }
    EXPECT_EQ(titles, 2);
    // EXPECT failures do not leave the function, so the palette is restored even after one. An
    // ASSERT above would skip this.
    m_sheet.reset();
    QApplication::setPalette(light);
}

TEST_F(StorePages, SummaryTellsWhatWillBeWritten) {
    g_settings.storeWireless = 1;
    g_settings.wireless.ssid = "Home";
    g_settings.wireless.channel = "6";
    g_settings.wireless.security = kSecurityWep;
    g_settings.wireless.wepKeySize = kWepKey128;
    g_settings.storeWan = 1;
    SetWanType(g_settings, kWanPppoe);
    g_settings.pppoeWan = {"alice@isp", "s3cret", "svc"};
    // Four runs are expected, a heading and its lines for each part. The six characters of
    // "s3cret" appear as six asterisks.
    EXPECT_EQ(Summary(),
              QStringList(
                  {"B:" + Text(50002),
                   "K:" + Line(50011, "Home") + Line(50012, "6") + Line(50013, Text(50018)),
                   "B:\n\n" + Text(90002) + "  (" + Text(90003) + ")",
                   "K:" + Line(90006, "alice@isp") + Line(90007, "******") + Line(90008, "svc")}));

    // Every type's lines, passwords masked; dynamic IP has a heading only, no type none.
    g_settings.storeWireless = 0;
    // All the types are filled in before the loop with differing values, so a summary that read
    // another type's fields would not match.
    g_settings.staticWan = {"203.0.113.7", "255.255.255.0", "203.0.113.1", "192.0.2.1", ""};
    g_settings.pptpWan = {"0.0.0.0", "0.0.0.0", "0.0.0.0", "vpn.example", "carol", "pw"};
    g_settings.l2tpWan = {"10.0.0.2", "255.0.0.0", "10.0.0.1", "l2tp.example", "dave", "pass"};
    g_settings.bigPondWan = {"bob", "bp", "login"};
    // The text before the bar ends the WAN heading and the text after it is the black lines below.
    // Without a bar there are no lines, and an empty string still splits into one empty part, so
    // parts[0] exists for kWanNone.
    struct Case {
        int32_t wanType;
        QString lines;
    } cases[] = {
        {kWanNone, ""},
        {kWanDynamic, "(" + Text(270002) + ")"},
        {kWanStatic, "(" + Text(80003) + ")|" + Line(80006, "203.0.113.7") +
                         Line(80007, "255.255.255.0") + Line(80008, "203.0.113.1") +
                         Line(80009, "192.0.2.1") + Line(80010, "")},
        {kWanPptp, "(" + Text(110003) + ")|" + Line(110006, "0.0.0.0") + Line(110007, "0.0.0.0") +
                       Line(110008, "0.0.0.0") + Line(110009, "vpn.example") +
                       Line(110010, "carol") + Line(110011, "**")},
        {kWanL2tp, "(" + Text(120003) + ")|" + Line(120006, "10.0.0.2") +
                       Line(120007, "255.0.0.0") + Line(120008, "10.0.0.1") +
                       Line(120009, "l2tp.example") + Line(120010, "dave") + Line(120011, "****")},
        {kWanBigPond, "(" + Text(125003) + ")|" + Line(125006, "bob") + Line(125007, "**") +
                          Line(125008, "login")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.wanType);
        SetWanType(g_settings, c.wanType);
        // Pins the field to the case's value, whatever SetWanType left there.
        g_settings.wanType = c.wanType;
        const QStringList parts = c.lines.split('|');
        QStringList expected = {"B:" + Text(50002), "K:\n" + Text(50010),
                                "B:\n\n" + Text(90002) + "  " + parts[0]};
        // Runs never returns an empty run, so a type with a heading only must not expect a "K:"
        // entry.
        if (parts.size() > 1) expected << "K:" + parts[1];
        EXPECT_EQ(Summary(), expected);
    }

    // Without the WAN part only the wireless part is there.
    g_settings.storeWan = 0;
    // The last case's WAN type and fields are still set, so storeWan alone has to hide that part.
    EXPECT_EQ(Summary(), QStringList({"B:" + Text(50002), "K:\n" + Text(50010)}));
}

TEST_F(StorePages, StorePageButtons) {
    CPspStore* page = ShowStore();
    EXPECT_EQ(page->Control<CStaticText>(CPspStore::kStatus)->text(), Text(130003));
    auto* resetting = page->Control<QPushButton>(CPspStore::kResetting);
    EXPECT_EQ(resetting->text(), Caption(130007));
    EXPECT_FALSE(page->Control<QCheckBox>(CPspStore::kUnused)->isVisible());
    EXPECT_FALSE(page->Control<QCheckBox>(CPspStore::kUnused)->isEnabled());
    for (int command : {kCmdBack, kCmdNext, kCmdCancel, kCmdHelp})
        EXPECT_TRUE(m_sheet->Button(command)->isEnabled()) << command;
    EXPECT_FALSE(m_sheet->Button(kCmdFinish)->isVisible());

    // Re-Setting: the wireless page when the wizard has one, else the connectivity check.
    QTest::mouseClick(resetting, Qt::LeftButton);
    EXPECT_TRUE(On(PageId::WLan));
    // The flag changes while the same sheet is open, so the button's target cannot be fixed when
    // the sheet is built.
    g_settings.wirelessPagesEnabled = 0;
    QTest::mouseClick(ShowStore()->Control<QPushButton>(CPspStore::kResetting), Qt::LeftButton);
    EXPECT_TRUE(On(PageId::Connectivity));

    // Back: the type page, wherever the user came from.
    m_sheet->SetActivePage(m_sheet->Page(PageId::PPPoEWan));
    ShowStore();
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_TRUE(On(PageId::SelectEthernetWan));
}

TEST_F(StorePages, TestPageSkipBoxGoesStraightToTheFinish) {
    m_sheet->SetActivePage(m_sheet->Page(PageId::TestWan));
    auto* page = m_sheet->PageAs<CPspTestWan>(PageId::TestWan);
    EXPECT_EQ(page->Control<CStaticText>(CPspTestWan::kStatus)->text(), Text(140004));
    auto* skip = page->Control<QCheckBox>(CPspTestWan::kSkip);
    EXPECT_EQ(skip->text(), Text(140013));
    EXPECT_TRUE(skip->isVisible());
    EXPECT_FALSE(page->Control<QPushButton>(CPspTestWan::kIgnore)->isVisible());

    // Ticked, Next sends nothing (no router here to answer) and notes the skip.
    skip->setChecked(true);
    QTest::mouseClick(m_sheet->Button(kCmdNext), Qt::LeftButton);
    EXPECT_TRUE(On(PageId::Finish));
    EXPECT_EQ(g_settings.wanTestSkipped, 1);
    EXPECT_EQ(m_sheet->Page(PageId::Finish)->Control<CStaticText>(2600)->text(), Text(150005));

    // The sheet comes here from the finish page, yet Back must lead to the detection page, so the
    // target again does not depend on the order of visits.
    m_sheet->SetActivePage(page);
    QTest::mouseClick(m_sheet->Button(kCmdBack), Qt::LeftButton);
    EXPECT_TRUE(On(PageId::DetectWan));
}

}  // namespace

int main(int argc, char** argv) {
    return qarvel::test::RunGuiTests(argc, argv);
}
