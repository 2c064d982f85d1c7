#include <gtest/gtest.h>

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QSettings>
#include <QTest>
#include <QTimer>

#include "app/about_dlg.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/static_text.h"
#include "app/finish_page.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "app/profile.h"
#include "app/psh_main.h"
#include "app/psp_ex.h"
#include "app/text.h"
#include "app/welcome_page.h"
#include "platform/language_module.h"
#include "program/page_set.h"
#include "program/wizard_app.h"
#include "router/settings.h"
#include "tests/support/gui_test.h"

using namespace qarvel;

namespace {

using Frame = test::GuiTest;

}  // namespace

TEST_F(Frame, TitleIconCaptionsAndVersion) {
    CPshMain sheet(BuildPageSet(g_settings));
    EXPECT_EQ(sheet.windowTitle(), Text(10009) + "  V1.0.0.1");
    EXPECT_FALSE(sheet.windowIcon().isNull());
    EXPECT_EQ(sheet.Button(kCmdBack)->text(), "< " + Text(10002));
    EXPECT_EQ(sheet.Button(kCmdNext)->text(), Text(10003) + " >");
    EXPECT_EQ(sheet.Button(kCmdCancel)->text(), Text(10004));
    EXPECT_EQ(sheet.Button(kCmdFinish)->text(), Text(10005));
    EXPECT_EQ(sheet.Button(kCmdHelp)->text(), Text(10006));

    QString version = "unchanged";
    EXPECT_TRUE(GetVersionText(version, ""));
    EXPECT_EQ(version, "V1.0.0.1");
    CAbout about;
    EXPECT_EQ(about.VersionText(), "V1.0.0.1");
    EXPECT_EQ(about.windowTitle(), "Version");
}

TEST_F(Frame, LayoutButtonsRule) {
    CPshMain sheet(BuildPageSet(g_settings));
    std::map<int, QRect> before;
    for (int c : {kCmdBack, kCmdNext, kCmdCancel, kCmdFinish, kCmdHelp})
        before[c] = sheet.Button(c)->geometry();
    sheet.LayoutButtons();
    for (int c : {kCmdBack, kCmdNext, kCmdCancel}) {
        const QRect r = sheet.Button(c)->geometry();
        EXPECT_EQ(r.left(), before[c].right() + 1 + 15) << c;
        EXPECT_EQ(r.top(), before[c].top()) << c;
        EXPECT_EQ(r.width(), before[c].width()) << c;
        EXPECT_EQ(r.height(), before[c].height() + 5) << c;
    }
    const QRect finish = sheet.Button(kCmdFinish)->geometry();
    EXPECT_EQ(finish.left(), sheet.width() / 2 - finish.width() / 2);
    EXPECT_EQ(finish.height(), before[kCmdFinish].height() + 5);
    const QRect help = sheet.Button(kCmdHelp)->geometry();
    EXPECT_EQ(help.left(), 15);
    EXPECT_EQ(help.height(), before[kCmdHelp].height() + 5);

    // As the wizard shows them: everything inside the window.
    for (int c : {kCmdBack, kCmdNext, kCmdCancel, kCmdFinish, kCmdHelp})
        EXPECT_TRUE(QRect(QPoint(), sheet.size()).contains(before[c])) << c;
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
            EXPECT_EQ(shown.flags, 0x43u);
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
        EXPECT_EQ(box->text(), Text(150008));
        box->setChecked(c.ticked);
        QTest::mouseClick(sheet.Button(kCmdFinish), Qt::LeftButton);
        EXPECT_FALSE(sheet.isVisible());
        EXPECT_EQ(sheet.result(), QDialog::Accepted);
        EXPECT_EQ(opened, c.opened);
    }
    SetOpenUrlHandler([](const QString&) {});
}

TEST_F(Frame, HelpFollowsThePageType) {
    CPshMain sheet(BuildPageSet(g_settings));
    sheet.show();
    OnHelpCommand();  // welcome page: nothing
    EXPECT_EQ(g_pHelpDlg, nullptr);
    sheet.SetActivePage(sheet.Page(PageId::SetupType));
    OnHelpCommand();
    EXPECT_EQ(g_pHelpDlg, nullptr);

    sheet.SetActivePage(sheet.Page(PageId::Finish));
    OnHelpCommand();
    ASSERT_NE(g_pHelpDlg, nullptr);
    EXPECT_TRUE(g_pHelpDlg->isVisible());
    EXPECT_EQ(g_pHelpDlg->windowTitle(), Text(10017) + " - " + Text(220024));
    EXPECT_EQ(g_pHelpDlg->TextArea()->toPlainText(), Text(220025));

    CHelpDlg* first = g_pHelpDlg;
    QTest::keyClick(g_pHelpDlg, Qt::Key_Escape);  // hides, keeps the window
    EXPECT_FALSE(first->isVisible());
    g_nPageType = 20;
    OnHelpCommand();
    EXPECT_EQ(g_pHelpDlg, first);
    EXPECT_EQ(g_pHelpDlg->windowTitle(), Text(10017) + " - " + Text(220004));
    g_nPageType = 99;  // a code without help: the window shows, title alone
    OnHelpCommand();
    EXPECT_EQ(g_pHelpDlg->windowTitle(), Text(10017));
    EXPECT_TRUE(g_pHelpDlg->TextArea()->toPlainText().isEmpty());

    sheet.SetActivePage(sheet.Page(PageId::Welcome));  // another page hides it
    EXPECT_FALSE(g_pHelpDlg->isVisible());
    // The window goes with the sheet (the fixture checks that nothing is left).
}

TEST_F(Frame, VersionMenuOnTheRightClick) {
    CPshMain sheet(BuildPageSet(g_settings));
    const auto menu = sheet.Page(PageId::Welcome)->CreateVersionMenu();
    ASSERT_EQ(menu->actions().size(), 1);
    EXPECT_EQ(menu->actions().first()->text(), "Version");
    EXPECT_EQ(menu->actions().first()->data().toInt(), 30001);
}

TEST_F(Frame, MarkLabelColours) {
    CStaticText label;
    CPspEx::MarkLabel(&label, false);
    EXPECT_EQ(label.TextColor(), QColor(255, 0, 0));
    CPspEx::MarkLabel(&label, true);
    EXPECT_EQ(label.TextColor(), QColor(0, 0, 0));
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
