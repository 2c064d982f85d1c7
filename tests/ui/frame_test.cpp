#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QContextMenuEvent>
#include <QFontDatabase>
#include <QGlyphRun>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QRegularExpression>
#include <QSettings>
#include <QStyleOption>
#include <QTest>
#include <QWindow>
#include <QTextLayout>
#include <QTimer>
#include <algorithm>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <set>

#include "app/access_keys.h"
#include "app/about_dlg.h"
#include "app/artwork.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/finish_page.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "pages/test_wan_page.h"
#include "app/page_template.h"
#include "app/profile.h"
#include "app/psh_main.h"
#include "app/psp_ex.h"
#include "app/setup_type_page.h"
#include "app/text.h"
#include "app/welcome_page.h"
#include "app/wifi_code_dlg.h"
#include "platform/language_module.h"
#include "program/page_set.h"
#include "program/wizard_app.h"
#include "router/settings.h"
#include "setup/wan_types.h"
#include "setup/wifi_code.h"
#include "tests/support/gui_test.h"
#include "tests/support/lab.h"

using namespace qarvel;

namespace {

using Frame = test::GuiTest;

}  // namespace

TEST_F(Frame, TitleIconCaptionsAndVersion) {
    CPshMain sheet(BuildPageSet(g_settings));
    EXPECT_EQ(sheet.windowTitle(), Text(10009) + "  V1.0.0.1");
    EXPECT_FALSE(sheet.windowIcon().isNull());
    EXPECT_EQ(sheet.Button(kCmdBack)->text(), "< &" + Text(10002));
    EXPECT_EQ(sheet.Button(kCmdNext)->text(), "&" + Text(10003) + " >");
    EXPECT_EQ(sheet.Button(kCmdCancel)->text(), "&" + Text(10004));
    EXPECT_EQ(sheet.Button(kCmdFinish)->text(), "&" + Text(10005));
    EXPECT_EQ(sheet.Button(kCmdHelp)->text(), "&" + Text(10006));

    EXPECT_EQ(VersionText(), "V1.0.0.1");
    CAbout about;
    EXPECT_EQ(about.VersionText(), "V1.0.0.1");
    EXPECT_EQ(about.windowTitle(), "Version");
}

// Chinese text, in the Traditional Chinese interface and in every language's list ("繁中"), is
// drawn with the Traditional forms of Noto Sans CJK TC, not with whatever CJK font fontconfig
// falls back to.
TEST_F(Frame, ChineseTextTakesTheTraditionalForms) {
    ASSERT_TRUE(
        QFontDatabase::families(QFontDatabase::TraditionalChinese).contains("Noto Sans CJK TC"))
        << "fonts-noto-cjk is missing (scripts/setup-deps)";
    QTextLayout layout(QString::fromUtf8("繁中，設定"), WizardFont());
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    const QList<QGlyphRun> runs = layout.glyphRuns();
    ASSERT_FALSE(runs.isEmpty());
    for (const QGlyphRun& run : runs) EXPECT_EQ(run.rawFont().familyName(), "Noto Sans CJK TC");
}

// The setup type's two big buttons show their picture and, below it, their caption, whatever
// the screen's scale (CTest runs this test at scales 1 and 2): a picture drawn for a screen of
// ratio 2 holds two pixels per point and must not be drawn twice as large.
TEST_F(Frame, TheChoiceButtonsShowTheirCaptions) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    sheet.SetActivePage(sheet.Page(PageId::SetupType));
    for (const int id : {CPspSetupType::kGuidedButton, CPspSetupType::kAdvancedButton}) {
        const auto* button = sheet.Page(PageId::SetupType)->Control<CImageButton>(id);
        EXPECT_EQ(button->ImageSize(),
                  ArtworkSize(id == CPspSetupType::kGuidedButton ? 4040 : 202));
        EXPECT_LE(6 + button->ImageSize().height() + button->fontMetrics().height(),
                  button->height())
            << button->text().toStdString();
    }
}

// A second start brings the wizard back from the task bar, and hands the compositor the
// launcher's activation token without leaving it to any program the wizard starts later.
TEST_F(Frame, ASecondStartRestoresTheMinimisedWizard) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    sheet.setWindowState(Qt::WindowMinimized);
    ASSERT_TRUE(sheet.isMinimized());
    CWizardApp::BringToFront(&sheet, "launcher-token");
    EXPECT_FALSE(sheet.isMinimized());
    EXPECT_TRUE(sheet.isVisible());
    EXPECT_FALSE(qEnvironmentVariableIsSet("XDG_ACTIVATION_TOKEN"));
}

// Alt and a letter reach every button and box: each has an access key, distinct within its
// window (a page with the wizard's own buttons, or a dialog), in every language.
TEST_F(Frame, EveryButtonHasItsOwnAccessKeyInEveryLanguage) {
    const auto expectDistinctKeys = [](const QList<QAbstractButton*>& buttons,
                                       const std::string& where) {
        std::map<QChar, QString> keys;
        for (const QAbstractButton* button : buttons) {
            if (button->text().isEmpty()) continue;  // a picture without a caption
            const QString text = button->text();
            const qsizetype at = text.indexOf(QRegularExpression("&[^&]"));
            EXPECT_GE(at, 0) << where << ": no access key on \"" << text.toStdString() << "\"";
            if (at < 0) continue;
            const QChar key = text[at + 1].toUpper();
            const auto [other, fresh] = keys.emplace(key, text);
            EXPECT_TRUE(fresh) << where << ": \"" << text.toStdString() << "\" and \""
                               << other->second.toStdString() << "\" share Alt+"
                               << QString(key).toStdString();
        }
    };
    for (int language = 0; language < kLanguageCount; ++language) {
        ASSERT_TRUE(test::UseLanguage(language));
        CPshMain sheet(BuildPageSet(g_settings));
        for (int id = 0; id < static_cast<int>(PageId::Count); ++id) {
            CPspEx* page = sheet.Page(static_cast<PageId>(id));
            if (!page) continue;
            page->EnsureCreated();
            // The page's controls and the wizard's buttons share one window; a template's
            // buttons that no page ever shows take no key.
            QList<QAbstractButton*> buttons = page->findChildren<QAbstractButton*>();
            buttons.removeIf([](const QAbstractButton* b) {
                return std::set<int>{6009, 6010, 6011, 6044}.contains(b->objectName().toInt());
            });
            for (const int command : {kCmdBack, kCmdNext, kCmdCancel, kCmdFinish, kCmdHelp})
                buttons.append(sheet.Button(command));
            expectDistinctKeys(buttons, "language " + std::to_string(language) + ", page " +
                                            std::to_string(id));
        }
        test::ForEachDialog([language, &expectDistinctKeys](QWidget* dialog, const std::string& name) {
            expectDistinctKeys(dialog->findChildren<QAbstractButton*>(),
                               "language " + std::to_string(language) + ", " + name);
        });
    }
    ASSERT_TRUE(test::UseLanguage(0));
}

// Alt and a choice's key press it as a click would: the setup type's picture buttons too.
TEST_F(Frame, AnAccessKeyPressesItsButton) {
    for (const int language : {0, 3}) {  // English Alt+A, German Alt+E
        SCOPED_TRACE(language);
        ASSERT_TRUE(test::UseLanguage(language));
        CPshMain sheet(BuildPageSet(g_settings));
        sheet.show();
        QApplication::setActiveWindow(&sheet);
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        sheet.SetActivePage(sheet.Page(PageId::SetupType));
        const QString caption =
            sheet.Page(PageId::SetupType)->Control<CImageButton>(CPspSetupType::kAdvancedButton)->text();
        const QChar key = caption[caption.indexOf('&') + 1].toUpper();
        QTest::keyClick(&sheet, static_cast<Qt::Key>(key.unicode()), Qt::AltModifier);
        EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.GetActivePage() == sheet.Page(PageId::Advanced); }, 2000))
            << caption.toStdString();
    }
    ASSERT_TRUE(test::UseLanguage(0));
}

// A window shows where its keyboard focus is from the start, before any Tab: the style is
// told to draw it, on the wizard and on every dialog.
TEST_F(Frame, AFreshWindowDrawsItsFocus) {
    const auto expectFocusDrawn = [](QWidget* window, const std::string& name) {
        QApplication::setActiveWindow(window);
        QWidget* focus = window->focusWidget();
        if (!focus) {  // a box of texts alone (the version) has nothing to show it on
            for (const QWidget* child : window->findChildren<QWidget*>())
                EXPECT_EQ(child->focusPolicy(), Qt::NoFocus)
                    << name << ": " << child->metaObject()->className() << " could take the keyboard";
            return;
        }
        QStyleOption option;
        option.initFrom(focus);
        EXPECT_TRUE(option.state & QStyle::State_KeyboardFocusChange)
            << name << ": the focus on " << focus->metaObject()->className() << " is not drawn";
    };
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    expectFocusDrawn(&sheet, "the wizard");
    test::ForEachDialog(expectFocusDrawn);
}

// By keyboard alone: a page change puts the focus on the page (its first control, or Next
// where it has none), Tab goes through the page before the buttons, and Enter goes on.
TEST_F(Frame, TheKeyboardStartsOnThePageAndEnterGoesOn) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    QApplication::setActiveWindow(&sheet);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
    for (const PageId id :
         {PageId::Welcome, PageId::SetupType, PageId::StaticWan, PageId::Finish}) {
        SCOPED_TRACE(static_cast<int>(id));
        sheet.SetActivePage(sheet.Page(id));
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr);
        EXPECT_TRUE(sheet.Page(id)->isAncestorOf(focus) || focus == sheet.Button(kCmdNext) ||
                    focus == sheet.Button(kCmdFinish))
            << focus->metaObject()->className();
        // Tab all the way round: the page's controls first, then the buttons (Next among them
        // where the page shows it).
        std::vector<QWidget*> visited = {focus};
        for (int i = 0; i < 40; ++i) {
            QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
            if (QApplication::focusWidget() == focus) break;
            visited.push_back(QApplication::focusWidget());
        }
        EXPECT_EQ(QApplication::focusWidget(), focus) << "Tab does not come round";
        bool buttons = false;
        for (QWidget* w : visited) {
            const bool button = w->parentWidget() == &sheet;
            EXPECT_FALSE(buttons && !button)
                << "a page control after the buttons: " << w->objectName().toStdString();
            buttons = buttons || button;
        }
        const QPushButton* on = sheet.Button(id == PageId::Finish ? kCmdFinish : kCmdNext);
        if (on->isVisible() && on->isEnabled()) {  // the setup-type page goes on by its choices
            EXPECT_NE(std::find(visited.begin(), visited.end(), on), visited.end());
        }
        // The default button is the one that goes on.
        const bool finishing = id == PageId::Finish;
        EXPECT_EQ(sheet.Button(kCmdNext)->isDefault(), !finishing);
        EXPECT_EQ(sheet.Button(kCmdFinish)->isDefault(), finishing);
    }
    // Enter on the welcome page's language list goes on to the setup type.
    sheet.SetActivePage(sheet.Page(PageId::Welcome));
    QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    EXPECT_EQ(sheet.GetActivePage(), sheet.Page(PageId::SetupType));
    // Enter on a focused picture button presses it, as Space does: the first setup type.
    QWidget* choice = QApplication::focusWidget();
    ASSERT_TRUE(qobject_cast<CImageButton*>(choice));
    QTest::keyClick(choice, Qt::Key_Return);
    EXPECT_TRUE(QTest::qWaitFor([&] { return sheet.GetActivePage() != sheet.Page(PageId::SetupType); }, 2000));
}

// The arrow keys move through the closed language list without restarting the wizard at every
// step; Enter takes the language shown.
TEST_F(Frame, ArrowKeysBrowseTheLanguagesAndEnterChooses) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    auto* list = sheet.Page(PageId::Welcome)->Control<QComboBox>(CPspWelcome::kLanguageList);
    QTest::keyClick(list, Qt::Key_Down);
    QTest::keyClick(list, Qt::Key_Down);
    EXPECT_EQ(list->currentIndex(), 2);
    EXPECT_EQ(g_bRestart, 0);
    EXPECT_EQ(g_nLanguage, 0);
    EXPECT_TRUE(sheet.isVisible());
    QTest::keyClick(list, Qt::Key_Return);
    EXPECT_EQ(g_bRestart, 1);
    EXPECT_EQ(g_nLanguage, 2);
    EXPECT_FALSE(sheet.isVisible());
    WriteProfileInt("Global", "LangSel", 0);
    ASSERT_TRUE(test::UseLanguage(0));
}

// The buttons as the user sees them: Back and Next side by side, Cancel at the right margin,
// Help at the left edge, Finish in the middle, all the same height, none over another.
TEST_F(Frame, ButtonsStandWhereTheWizardPutsThem) {
    CPshMain sheet(BuildPageSet(g_settings));
    const auto place = [&](int c) { return sheet.Button(c)->geometry(); };
    const QRect back = place(kCmdBack), next = place(kCmdNext), cancel = place(kCmdCancel),
                finish = place(kCmdFinish), help = place(kCmdHelp);
    EXPECT_EQ(back.right() + 1, next.left());
    EXPECT_EQ(back.top(), next.top());
    EXPECT_EQ(sheet.width() - 1 - cancel.right(), DialogUnits(sheet.font()).X(7));
    EXPECT_GT(cancel.left(), next.right() + 1) << "a gap between Next and Cancel";
    EXPECT_EQ(help.left(), 15);
    EXPECT_LE(std::abs(finish.center().x() - sheet.width() / 2), 1);
    for (const QRect& r : {back, next, cancel, finish, help}) {
        EXPECT_EQ(r.height(), back.height());
        EXPECT_EQ(r.top(), back.top());
        EXPECT_TRUE(QRect(QPoint(), sheet.size()).contains(r));
    }
    const QRect apart[] = {help, back, next, cancel};
    for (std::size_t i = 0; i < std::size(apart); ++i)
        for (std::size_t j = i + 1; j < std::size(apart); ++j)
            EXPECT_FALSE(apart[i].intersects(apart[j])) << i << " over " << j;
    EXPECT_FALSE(finish.intersects(cancel));
    EXPECT_FALSE(finish.intersects(help));
}

// The pages in sheet order, with and without the wireless page; Next on the connectivity page
// goes to the page after it.
TEST_F(Frame, PageOrderFollowsTheWirelessSetting) {
    const auto order = [](const CPshMain& sheet) {
        std::vector<PageId> ids;
        for (CPspEx* page = sheet.Page(PageId::Welcome); page; page = sheet.PageAfter(page))
            for (int id = 0; id < static_cast<int>(PageId::Count); ++id)
                if (sheet.Page(static_cast<PageId>(id)) == page) ids.push_back(PageId(id));
        return ids;
    };
    using P = PageId;
    // The WAN settings pages stand in the WAN-type table's order.
    std::vector<PageId> expected = {P::Welcome, P::SetupType, P::Advanced,         P::Connectivity,
                                    P::WLan,    P::DetectWan, P::SelectEthernetWan};
    for (const WanTypeRow& type : WanTypes())
        if (!type.fields.empty()) expected.push_back(type.page);
    expected.insert(expected.end(), {P::Store, P::TestWan, P::Finish});
    g_settings.wirelessPagesEnabled = 1;
    EXPECT_EQ(order(CPshMain(BuildPageSet(g_settings))), expected);

    g_settings.wirelessPagesEnabled = 0;
    CPshMain sheet(BuildPageSet(g_settings));
    std::erase(expected, P::WLan);
    EXPECT_EQ(order(sheet), expected);
    EXPECT_EQ(sheet.Page(P::WLan), nullptr);
    EXPECT_EQ(sheet.PageAfter(sheet.Page(P::Connectivity)), sheet.Page(P::DetectWan));
}

namespace {

// A page that is left as the test says.
class PlainPage : public CPspEx {
  public:
    PlainPage() : CPspEx(0, {}) {}
    bool OnSetActive() override {
        BeginActivation({});
        return CPspEx::OnSetActive();
    }
    PageStep OnWizardNext() override { return next; }
    void Pick(PageOutcome outcome) { Choose(outcome); }
    PageStep next = LeaveWith();
};

}  // namespace

// A page that is left goes where the navigation says: not to the page before or after it, to
// nowhere when the sheet does not hold the page named, and on in page order without a route.
TEST_F(Frame, PagesGoWhereTheNavigationSays) {
    PageSet pages;
    for (PageId id : {PageId::Welcome, PageId::SetupType, PageId::Connectivity})
        pages.pages.push_back({id, std::make_unique<PlainPage>()});
    pages.navigation = [](PageId from, PageMove move,
                          PageOutcome outcome) -> std::optional<PageId> {
        if (from == PageId::Connectivity && move == PageMove::Back) return PageId::Welcome;
        if (from == PageId::Welcome && move == PageMove::Choice &&
            outcome == PageOutcome::ReSetting)
            return PageId::WLan;
        if (from == PageId::Welcome && move == PageMove::Choice) return PageId::Connectivity;
        return std::nullopt;
    };
    CPshMain sheet(std::move(pages));
    sheet.show();
    const auto page = [&](PageId id) { return sheet.PageAs<PlainPage>(id); };

    sheet.SetActivePage(page(PageId::Connectivity));
    sheet.PressBack();
    EXPECT_EQ(sheet.GetActivePage(), page(PageId::Welcome)) << "not the page before it";
    sheet.PressNext();
    EXPECT_EQ(sheet.GetActivePage(), page(PageId::SetupType)) << "no route: page order";
    page(PageId::SetupType)->next = kStay;
    sheet.PressNext();
    EXPECT_EQ(sheet.GetActivePage(), page(PageId::SetupType));

    sheet.SetActivePage(page(PageId::Welcome));
    page(PageId::Welcome)->Pick(PageOutcome::ReSetting);
    EXPECT_EQ(sheet.GetActivePage(), page(PageId::Welcome)) << "a page the sheet does not hold";
    page(PageId::Welcome)->Pick(PageOutcome::Done);
    EXPECT_EQ(sheet.GetActivePage(), page(PageId::Connectivity));
}

// The exit question's buttons carry texts 10012 to 10014 with their keys; a caption the caller
// leaves empty shows an empty label, and only a box given no captions takes the button set's own.
TEST_F(Frame, ExitQuestionCaptionsAndTheEmptyCaptionRule) {
    CPshMain sheet(BuildPageSet(g_settings));  // loads the exit texts
    modal_seam::QueueAnswer(kIdNo);
    EXPECT_FALSE(ConfirmExit());
    modal_seam::QueueAnswer(kIdYes);
    EXPECT_TRUE(ConfirmExit());
    modal_seam::QueueAnswer(kIdCancel);
    ShowMessageEx("Caption", "Text", 0x43, "", "", "");
    modal_seam::QueueAnswer(kIdCancel);
    ShowMessage("Caption", "Text", 0x43);
    const auto& shown = modal_seam::Answered();
    ASSERT_EQ(shown.size(), 4u);
    const std::vector<QString> exitButtons = {"&Yes", "&No", "&Cancel"};
    EXPECT_EQ(shown[0].buttons, exitButtons);
    EXPECT_EQ(shown[1].buttons, exitButtons);
    EXPECT_EQ(shown[0].flags & kDefaultMask, kDefaultSecond) << "the exit question opens on No";
    EXPECT_EQ(shown[2].buttons, std::vector<QString>({"", "", ""}));
    EXPECT_EQ(shown[3].buttons, std::vector<QString>({"&Yes", "&No", "&Cancel"}));
    modal_seam::Clear();
}

TEST_F(Frame, NavigationAndButtonStates) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    auto* welcome = sheet.Page(PageId::Welcome);
    auto* setupType = sheet.Page(PageId::SetupType);
    ASSERT_EQ(sheet.GetActivePage(), welcome);
    EXPECT_FALSE(sheet.Button(kCmdBack)->isEnabled());
    EXPECT_TRUE(sheet.Button(kCmdNext)->isEnabled());
    EXPECT_FALSE(sheet.Button(kCmdFinish)->isVisible());
    EXPECT_FALSE(sheet.Button(kCmdHelp)->isVisible());
    EXPECT_EQ(g_nPageType, 0);

    QTest::mouseClick(sheet.Button(kCmdNext), Qt::LeftButton);
    ASSERT_EQ(sheet.GetActivePage(), setupType);
    EXPECT_EQ(g_nPageType, 10);
    EXPECT_TRUE(sheet.Button(kCmdBack)->isEnabled());
    EXPECT_TRUE(sheet.Button(kCmdNext)->isVisible());
    EXPECT_FALSE(sheet.Button(kCmdNext)->isEnabled());  // only the two big buttons move on

    // The advanced page; its Back is the sheet's own, to the page before it.
    QTest::mouseClick(setupType->Control<QWidget>(2101), Qt::LeftButton);
    EXPECT_EQ(sheet.GetActivePage(), sheet.Page(PageId::Advanced));
    EXPECT_EQ(g_nPageType, 11);
    EXPECT_FALSE(sheet.Button(kCmdNext)->isEnabled());
    QTest::mouseClick(sheet.Button(kCmdBack), Qt::LeftButton);
    EXPECT_EQ(sheet.GetActivePage(), setupType);
    QTest::mouseClick(setupType->Control<QWidget>(2100), Qt::LeftButton);
    EXPECT_EQ(sheet.GetActivePage(), sheet.Page(PageId::Connectivity));
    EXPECT_EQ(g_nPageType, 20);
    EXPECT_TRUE(sheet.Button(kCmdHelp)->isVisible());
    QTest::mouseClick(sheet.Button(kCmdBack), Qt::LeftButton);
    EXPECT_EQ(sheet.GetActivePage(), setupType);

    QTest::mouseClick(sheet.Button(kCmdBack), Qt::LeftButton);
    EXPECT_EQ(sheet.GetActivePage(), welcome);

    // No page keeps the page where it is.
    sheet.SetActivePage(nullptr);
    EXPECT_EQ(sheet.GetActivePage(), welcome);
}

TEST_F(Frame, CancelAsksOnEveryPageButTheLast) {
    for (PageId id : {PageId::Welcome, PageId::SetupType, PageId::Connectivity}) {
        CPshMain sheet(BuildPageSet(g_settings));
        sheet.show();
        sheet.SetActivePage(sheet.Page(id));
        modal_seam::QueueAnswer(kIdNo);
        sheet.PressCancel();
        EXPECT_TRUE(sheet.isVisible());
        modal_seam::QueueAnswer(kIdCancel);
        sheet.close();  // the close box goes the same way
        EXPECT_TRUE(sheet.isVisible());
        modal_seam::QueueAnswer(kIdYes);
        QTest::keyClick(&sheet, Qt::Key_Escape);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Rejected);
        ASSERT_EQ(modal_seam::Answered().size(), 3u);
        for (const auto& shown : modal_seam::Answered()) {
            EXPECT_EQ(shown.caption, Text(10010));
            EXPECT_EQ(shown.text, Text(10011));
            EXPECT_EQ(shown.flags, 0x143u);
        }
        modal_seam::Clear();
    }
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    sheet.SetActivePage(sheet.Page(PageId::Finish));
    sheet.close();
    EXPECT_FALSE(sheet.isVisible());
    EXPECT_TRUE(modal_seam::Answered().empty());
}

TEST_F(Frame, FinishPageOpensTheRouterPageWhenAsked) {
    struct Case {
        bool ticked;
        const char* address;
        uint8_t skipped;
        const char* opened;
    } cases[] = {
        {true, "192.168.123.254", 0, "http://192.168.123.254"},
        {false, "192.168.123.254", 1, ""},
        {true, "", 0, ""},
    };
    for (const auto& c : cases) {
        QString opened;
        SetOpenUrlHandler([&](const QString& url) { opened = url; });
        g_settings.routerAddress = c.address;
        g_settings.wanTestSkipped = c.skipped;
        CPshMain sheet(BuildPageSet(g_settings));
        sheet.show();
        sheet.SetActivePage(sheet.Page(PageId::Finish));
        auto* finish = sheet.Page(PageId::Finish);
        EXPECT_EQ(finish->Control<CStaticText>(2600)->text(), Text(c.skipped ? 150005 : 150004));
        EXPECT_TRUE(sheet.Button(kCmdFinish)->isVisible());
        for (int b : {kCmdBack, kCmdNext, kCmdCancel, kCmdHelp})
            EXPECT_FALSE(sheet.Button(b)->isVisible()) << b;
        auto* box = finish->Control<QCheckBox>(6001);
        EXPECT_EQ(box->text(), Caption(150008));
        box->setChecked(c.ticked);
        QTest::mouseClick(sheet.Button(kCmdFinish), Qt::LeftButton);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(opened, c.opened);
    }
    SetOpenUrlHandler([](const QString&) {});
}

// After a test that read a private or shared WAN address the page says what it means; after new
// wireless settings it offers the network's QR code. Either takes the picture's place.
TEST_F(Frame, FinishPageTellsTheAddressesMeaningAndOffersTheWifiCode) {
    const struct {
        const char* wanAddress;
        uint8_t skipped, storeWireless;
        uint32_t note;  // 0: none shown
    } cases[] = {
        {"10.0.0.2", 0, 1, 910050}, {"100.72.14.9", 0, 0, 910051},
        {"100.72.14.9", 1, 0, 0},  // a skipped test read no address
        {"198.51.100.2", 0, 1, 0},  {"198.51.100.2", 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.wanAddress) + (c.skipped ? " skipped" : "") +
                     (c.storeWireless ? " wireless" : ""));
        g_settings.wanAddress = c.wanAddress;
        g_settings.wanTestSkipped = c.skipped;
        g_settings.wirelessPagesEnabled = 1;
        g_settings.storeWireless = c.storeWireless;
        CPshMain sheet(BuildPageSet(g_settings));
        sheet.show();
        sheet.SetActivePage(sheet.Page(PageId::Finish));
        auto* finish = sheet.Page(PageId::Finish);
        auto* note = finish->Control<CStaticText>(CPspFinish::kAddressNote);
        EXPECT_EQ(note->isVisible(), c.note != 0);
        if (c.note) {
            EXPECT_EQ(note->text(), Text(c.note).replace("%1", c.wanAddress));
        }
        auto* join = finish->Control<QPushButton>(CPspFinish::kJoinByPhone);
        EXPECT_EQ(join->isVisible(), c.storeWireless != 0);
        EXPECT_EQ(join->text(), Caption(910060));
        EXPECT_EQ(finish->Control<QWidget>(CPspFinish::kPicture)->isVisible(),
                  !c.note && !c.storeWireless);
    }
}

// The code a phone reads from the dialog is the network's join text; the key shows only when
// asked for, and the picture has a name a screen reader says.
TEST_F(Frame, WifiCodeDialogShowsACodeAPhoneReads) {
    WirelessSettings wireless;
    wireless.ssid = "Qarvel; Home";
    wireless.security = kSecurityWpa2Psk;
    wireless.key = "a pass phrase";
    CWifiCodeDlg dialog(wireless);
    dialog.show();
    auto* picture = FindControl<QLabel>(&dialog, CWifiCodeDlg::kPicture);
    EXPECT_EQ(picture->accessibleName(), Text(910064).replace("%1", "Qarvel; Home"));
    const std::string file = "/tmp/qarvel-wifi-code-" + std::to_string(getpid()) + ".png";
    ASSERT_TRUE(picture->grab().save(QString::fromStdString(file)));
    std::string decoded;
    ASSERT_EQ(test::RunProgram({"zbarimg", "--quiet", "--raw", "-Sbinary", file}, &decoded), 0);
    unlink(file.c_str());
    EXPECT_EQ(decoded, WifiJoinText(wireless));

    auto* key = FindControl<QLineEdit>(&dialog, CWifiCodeDlg::kKey);
    EXPECT_EQ(FindControl<QLineEdit>(&dialog, CWifiCodeDlg::kSsid)->text(), "Qarvel; Home");
    EXPECT_EQ(key->echoMode(), QLineEdit::Password);
    QTest::mouseClick(FindControl<QPushButton>(&dialog, CWifiCodeDlg::kShowKey), Qt::LeftButton);
    EXPECT_EQ(key->echoMode(), QLineEdit::Normal);
    EXPECT_EQ(key->text(), "a pass phrase");

    WirelessSettings open;
    open.ssid = "Cafe";
    open.security = kSecurityNone;
    CWifiCodeDlg openDialog(open);
    EXPECT_EQ(FindControl<QLineEdit>(&openDialog, CWifiCodeDlg::kKey)->text(), Text(910065));
    EXPECT_TRUE(FindControl<QPushButton>(&openDialog, CWifiCodeDlg::kShowKey)->isHidden());
}

// Run as root, the browser starts as the user who asked for the program (SUDO_UID), never as
// root; with nobody to start it for, a box shows the address. A stand-in xdg-open tells who
// ran it and for which address.
TEST_F(Frame, BrowserNeverRunsAsRoot) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root, as in the lab";
    char pattern[] = "/tmp/qarvel-browser-XXXXXX";
    const std::string folder = mkdtemp(pattern);
    chmod(folder.c_str(), 0777);
    const std::string seen = folder + "/seen";
    {
        std::ofstream opener(folder + "/xdg-open");
        opener << "#!/bin/sh\necho \"$(id -u) $HOME $1\" > " << seen << "\n";
    }
    chmod((folder + "/xdg-open").c_str(), 0755);
    const std::string path = std::getenv("PATH") ? std::getenv("PATH") : "";
    setenv("PATH", (folder + ":" + path).c_str(), 1);

    setenv("SUDO_UID", "65534", 1);
    OpenInDesktopBrowser("http://192.168.123.254");
    std::string line;
    for (int i = 0; i < 100 && line.empty(); ++i) {
        QTest::qWait(20);
        std::ifstream file(seen);
        std::getline(file, line);
    }
    EXPECT_EQ(line, "65534 /nonexistent http://192.168.123.254");
    EXPECT_TRUE(modal_seam::Answered().empty());

    unsetenv("SUDO_UID");
    modal_seam::QueueAnswer(kIdOk);
    OpenInDesktopBrowser("http://192.168.123.254:8080");
    ASSERT_EQ(modal_seam::Answered().size(), 1u);
    EXPECT_TRUE(modal_seam::Answered()[0].text.contains("http://192.168.123.254:8080"));
    EXPECT_EQ(modal_seam::Answered()[0].text,
              Text(910021).replace("%s", "http://192.168.123.254:8080"));
    modal_seam::Clear();
    setenv("PATH", path.c_str(), 1);
    std::filesystem::remove_all(folder);
}

// Help opens a window of the wizard's own: the wizard runs modal, and a window without it as
// parent would open behind it and take no input.
TEST_F(Frame, HelpFollowsThePageType) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.setWindowModality(Qt::ApplicationModal);
    sheet.show();
    const auto help = [&] { OnHelpCommand(&sheet); };  // what the Help button does
    help();                                            // welcome page: nothing
    EXPECT_EQ(g_pHelpDlg, nullptr);
    sheet.SetActivePage(sheet.Page(PageId::SetupType));
    help();
    EXPECT_EQ(g_pHelpDlg, nullptr);

    sheet.SetActivePage(sheet.Page(PageId::Finish));
    help();
    ASSERT_NE(g_pHelpDlg, nullptr);
    EXPECT_TRUE(g_pHelpDlg->isVisible());
    EXPECT_EQ(g_pHelpDlg->parentWidget(), &sheet);
    EXPECT_EQ(QApplication::activeModalWidget(), &sheet);
    EXPECT_EQ(g_pHelpDlg->windowTitle(), Text(10017) + " - " + Text(220024));
    EXPECT_EQ(g_pHelpDlg->TextArea()->toPlainText(), Text(220025));
    // A tool window of the wizard's (transient for it on X11, its child on Wayland), never
    // over its buttons.
    EXPECT_EQ(g_pHelpDlg->windowType(), Qt::Tool);
    ASSERT_TRUE(g_pHelpDlg->windowHandle());
    EXPECT_EQ(g_pHelpDlg->windowHandle()->transientParent(), sheet.windowHandle());
    for (const int command : {kCmdBack, kCmdNext, kCmdCancel, kCmdFinish}) {
        if (const QPushButton* button = sheet.Button(command); button && button->isVisible()) {
            EXPECT_FALSE(g_pHelpDlg->frameGeometry().intersects(QRect(button->mapToGlobal(QPoint()), button->size())))
                << command;
        }
    }

    CHelpDlg* first = g_pHelpDlg;
    QTest::keyClick(g_pHelpDlg, Qt::Key_Escape);  // hides, keeps the window
    EXPECT_FALSE(first->isVisible());
    g_nPageType = 20;
    help();
    EXPECT_EQ(g_pHelpDlg, first);
    EXPECT_EQ(g_pHelpDlg->windowTitle(), Text(10017) + " - " + Text(220004));
    g_nPageType = 99;  // a code without help: the window shows, title alone
    help();
    EXPECT_EQ(g_pHelpDlg->windowTitle(), Text(10017));
    EXPECT_TRUE(g_pHelpDlg->TextArea()->toPlainText().isEmpty());

    sheet.SetActivePage(sheet.Page(PageId::Welcome));  // another page hides it
    EXPECT_FALSE(g_pHelpDlg->isVisible());
    // The window goes with the sheet (the fixture checks that nothing is left).
}

// F1 opens a page's help in every language, whatever letter the Help button underlines there.
TEST_F(Frame, FOneIsHelpInEveryLanguage) {
    for (int language = 0; language < kLanguageCount; ++language) {
        ASSERT_TRUE(test::UseLanguage(language));
        CPshMain sheet(BuildPageSet(g_settings));
        sheet.show();
        sheet.activateWindow();
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        sheet.SetActivePage(sheet.Page(PageId::Connectivity));
        ASSERT_TRUE(sheet.Button(kCmdHelp)->isVisible());
        QTest::keyClick(QApplication::focusWidget() ? QApplication::focusWidget() : &sheet, Qt::Key_F1);
        ASSERT_NE(g_pHelpDlg, nullptr) << language;
        EXPECT_TRUE(g_pHelpDlg->isVisible()) << language;
    }
    ASSERT_TRUE(test::UseLanguage(0));
}

// Beside the wizard where the screen has room, right before left; else at the screen's right,
// ending above the wizard's buttons.
TEST(HelpPlace, BesideTheWizardNeverOverItsButtons) {
    const QRect screen(0, 0, 1920, 1080);
    const QSize help(400, 300);
    const struct {
        QRect wizard;
        QPoint at;
        int height;
    } cases[] = {
        {{100, 100, 700, 500}, {808, 100}, 300},   // right
        {{1100, 100, 700, 500}, {692, 100}, 300},  // left
        {{400, 0, 1200, 1040}, {1520, 680}, 300},  // over its upper part, above the buttons at 988
        {{400, 0, 1200, 200}, {1520, 0}, 140},     // little room above the buttons: shorter
    };
    for (const auto& c : cases) {
        const int buttonsTop = c.wizard.bottom() - 51;
        const QRect place = HelpPlaceBeside(c.wizard, buttonsTop, help, screen);
        EXPECT_EQ(place.topLeft(), c.at) << c.wizard.x();
        EXPECT_EQ(place.height(), c.height) << c.wizard.x();
        EXPECT_TRUE(screen.contains(place)) << c.wizard.x();
        if (place.intersects(c.wizard)) {
            EXPECT_LT(place.bottom(), buttonsTop) << c.wizard.x();
        }
    }
}

// The Internet test page shows no picture of a working connection before a test says so.
TEST_F(Frame, TheInternetTestShowsNoVerdictBeforeItRuns) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    sheet.SetActivePage(sheet.Page(PageId::TestWan));
    EXPECT_FALSE(sheet.Page(PageId::TestWan)->Control<QWidget>(CPspTestWan::kPicture)->isVisible());
}

// A right click on a page opens a menu with one entry, "Version", which opens the version box;
// so do the menu key and Shift+F10 on every page, the advanced one too, from a page's control
// or from the wizard's own buttons.
TEST_F(Frame, VersionMenuByMouseAndByKeyboard) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    enum class How { RightClick, MenuKey, ShiftF10 };
    const struct {
        PageId page;
        How how;
        bool onNext;  // the keyboard on Next rather than on the page
    } cases[] = {
        {PageId::Welcome, How::RightClick, false}, {PageId::Advanced, How::RightClick, false},
        {PageId::Welcome, How::MenuKey, false},    {PageId::Advanced, How::MenuKey, false},
        {PageId::SetupType, How::ShiftF10, false}, {PageId::Advanced, How::ShiftF10, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << static_cast<int>(c.page) << " by " << static_cast<int>(c.how));
        CPspEx* page = sheet.Page(c.page);
        sheet.SetActivePage(page);
        QApplication::setActiveWindow(&sheet);  // back from the box of the case before
        ASSERT_TRUE(QTest::qWaitForWindowActive(&sheet));
        if (c.onNext) sheet.Button(kCmdNext)->setFocus();
        QStringList entries;
        QString boxTitle;
        // The menu and then the box run their own loops: look at each from a timer and close it.
        int tries = 0;
        std::function<void()> look = [&] {
            QMenu* menu = nullptr;
            for (QMenu* m : page->findChildren<QMenu*>())
                if (m->isVisible()) menu = m;
            CAbout* box = nullptr;
            for (QWidget* w : QApplication::topLevelWidgets())
                if (auto* about = qobject_cast<CAbout*>(w); about && about->isVisible()) box = about;
            if (box) {
                boxTitle = box->windowTitle();
                box->reject();
                return;
            }
            if (++tries < 300) QTimer::singleShot(10, look);  // before the box's loop starts
            if (menu) {
                for (QAction* action : menu->actions()) entries << action->text();
                QAction* first = menu->actions().value(0);
                menu->close();
                if (first) first->trigger();  // opens the box; the timer goes on inside its loop
            }
        };
        QTimer::singleShot(10, look);
        QWidget* focus = sheet.focusWidget();
        ASSERT_NE(focus, nullptr);
        switch (c.how) {
            case How::RightClick:
                QTest::mouseClick(page, Qt::RightButton, {}, QPoint(page->width() - 2, 2));
                break;
            case How::MenuKey: {
                // What the window system hands the control with the keyboard for the menu key.
                const QPoint at = focus->rect().center();
                QContextMenuEvent request(QContextMenuEvent::Keyboard, at, focus->mapToGlobal(at));
                QApplication::sendEvent(focus, &request);
                break;
            }
            case How::ShiftF10:
                QTest::keyClick(focus, Qt::Key_F10, Qt::ShiftModifier);
                break;
        }
        // No look may stay queued past this case: it ends once the box is seen or the tries run out.
        (void)QTest::qWaitFor([&] { return !boxTitle.isEmpty() || tries >= 300; }, 10000);
        EXPECT_EQ(entries, QStringList({"Version"}));
        EXPECT_EQ(boxTitle, "Version");
    }
}

// A field's label turns red when its value is refused and says why to a screen reader and in
// its tooltip; accepted, it is drawn black again and the reason goes.
TEST_F(Frame, MarkLabelPaintsAndTellsTheVerdict) {
    CStaticText label;
    label.setText("Address");
    label.resize(80, 16);
    const auto redPixels = [&] {
        const QImage image = label.grab().toImage();
        int red = 0;
        for (int y = 0; y < image.height(); ++y)
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                red += c.red() > 150 && c.green() < 80 && c.blue() < 80;
            }
        return red;
    };
    EXPECT_EQ(redPixels(), 0);
    CPspEx::MarkLabel(&label, false, 910010);
    EXPECT_GT(redPixels(), 0);
    EXPECT_EQ(label.toolTip(), Text(910010));
    EXPECT_EQ(label.accessibleDescription(), Text(910010));
    CPspEx::MarkLabel(&label, true, 910010);
    EXPECT_EQ(redPixels(), 0);
    EXPECT_EQ(label.toolTip(), "");
    EXPECT_EQ(label.accessibleDescription(), "");
}

// The restart loop of the real application: switch to Traditional Chinese on the welcome
// page, come back on the welcome page in that language with the settings kept, then leave.
TEST_F(Frame, LanguageSwitchRestartsTheSheet) {
    FreeLanguageModule();
    QSettings("QV", "KXT410").clear();
    WriteProfileInt("Global", "FirstRun", 1);
    WriteProfileInt("Global", "LangSel", 0);
    std::vector<QString> seen;
    bool settingsKept = false;
    int sheetsSeen = 0;
    std::function<void()> step = [&] {
        auto* sheet = qobject_cast<CPshMain*>(QApplication::activeModalWidget());
        if (!sheet) {
            QTimer::singleShot(20, step);
            return;
        }
        ++sheetsSeen;
        auto* welcome = sheet->PageAs<CPspWelcome>(PageId::Welcome);
        seen.push_back(welcome->Control<CStaticText>(2002)->text());
        auto* list = welcome->Control<QComboBox>(6038);
        if (sheetsSeen == 1) {
            g_settings.routerAddress = "192.168.123.254";
            welcome->OnLanguageChanged(0);  // the active language: nothing happens
            EXPECT_TRUE(sheet->isVisible());
            list->setCurrentIndex(1);
            welcome->OnLanguageChanged(1);
            QTimer::singleShot(20, step);
        } else {
            EXPECT_EQ(list->currentIndex(), 1);
            EXPECT_EQ(sheet->GetActivePage(), static_cast<CPspEx*>(welcome));
            settingsKept = g_settings.routerAddress == "192.168.123.254";
            modal_seam::QueueAnswer(kIdYes);
            sheet->PressCancel();
        }
    };
    QTimer::singleShot(0, step);
    CWizardApp app;
    EXPECT_EQ(app.Run(), 0);
    ASSERT_EQ(sheetsSeen, 2);
    EXPECT_NE(seen[0], seen[1]);
    EXPECT_EQ(g_nLanguage, 1);
    EXPECT_EQ(ReadProfileInt("Global", "LangSel", -1), 1);
    EXPECT_TRUE(settingsKept);
    test::UseLanguage(1);
    EXPECT_EQ(seen[1], Text(20003));
}

TEST_F(Frame, StartLanguage) {
    QSettings("QV", "KXT410").clear();
    setenv("LANGUAGE", "de_DE", 1);
    EXPECT_EQ(CWizardApp::ChooseStartLanguage(), 3);  // first start: the system's
    EXPECT_EQ(ReadProfileInt("Global", "FirstRun", 0), 1);
    EXPECT_EQ(ReadProfileInt("Global", "LangSel", -1), 3);
    WriteProfileInt("Global", "LangSel", 2);
    EXPECT_EQ(CWizardApp::ChooseStartLanguage(), 2);  // afterwards: the stored choice
    WriteProfileInt("Global", "LangSel", 17);
    EXPECT_EQ(CWizardApp::ChooseStartLanguage(), 0);  // a broken value: English
    unsetenv("LANGUAGE");
}

int main(int argc, char** argv) {
    return qarvel::test::RunGuiTests(argc, argv);
}
