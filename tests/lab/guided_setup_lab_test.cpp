// The whole guided setup, end to end in the lab: the wizard's pages driven with Qt Test from
// the connectivity check to the finish page against the simulated router, one row per WAN
// type, and the store and WAN test pages' failures. The router's log proves what was sent,
// its state after the reboot what it holds.

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>
#include <QApplication>
#include <sys/stat.h>

#include <QCheckBox>
#include <QComboBox>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <QTimer>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <map>
#include <memory>

#include "app/controls/auto_width_combo_box.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/finish_page.h"
#include "app/msg_dlg.h"
#include "pages/detect_wan_page.h"
#include "pages/select_ethernet_wan_page.h"
#include "pages/store_page.h"
#include "pages/test_wan_page.h"
#include "setup/setup_lock.h"
#include "pages/wan_settings_pages.h"
#include "pages/wlan_page.h"
#include "router/router_request.h"
#include "router/settings.h"
#include "router/status_readers.h"
#include "tests/support/gui_test.h"
#include "tests/support/lab.h"
#include "tests/support/sim_process.h"
#include "tests/support/wan_setups.h"

using namespace qarvel;
using Strings = std::vector<std::string>;
using Clock = std::chrono::steady_clock;

namespace {

using test::WanSetup;

// The wireless page's security list: none, WEP, WPA, WPA2, mixed.
constexpr int kWpa2Index = 3;

QString Q(std::string_view text) {
    return QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
}

class GuidedSetup : public test::GuiTest {
  protected:
    void Enter(const std::string& scenario) {
        ASSERT_TRUE(test::UseScenario(scenario)) << scenario;
        ResetSettings();
        modal_seam::Clear();
        m_sheet = OpenSheet();
        m_sheet->SetActivePage(m_sheet->Page(PageId::Connectivity));
    }
    void TearDown() override {
        m_sheet.reset();
        modal_seam::Clear();
        GuiTest::TearDown();
    }
    void Next() { QTest::mouseClick(m_sheet->Button(kCmdNext), Qt::LeftButton); }
    bool On(PageId id) const { return m_sheet->GetActivePage() == m_sheet->Page(id); }
    template <class Page>
    Page* PageOf(PageId id) const {
        return m_sheet->PageAs<Page>(id);
    }
    QString Status(PageId id, int control) const {
        return m_sheet->Page(id)->Control<CStaticText>(control)->text();
    }
    std::size_t RequestCount() const { return test::LabRequestTargets().size(); }
    Strings RequestsSince(std::size_t from) const {
        const Strings all = test::LabRequestTargets();
        return Strings(all.begin() + static_cast<std::ptrdiff_t>(std::min(from, all.size())),
                       all.end());
    }

    // The connectivity check, which finds the router and logs in.
    void Connect() {
        Next();
        ASSERT_TRUE(On(PageId::WLan)) << Status(PageId::Connectivity, 6006).toStdString();
    }

    // The router's wireless settings kept, or a new WPA2 network.
    void Wireless(bool newNetwork) {
        auto* page = PageOf<CPspWLan>(PageId::WLan);
        if (!newNetwork) {
            page->Control<QCheckBox>(CPspWLan::kKeepSettings)->setChecked(true);
        } else {
            Next();  // reads what the router has
            ASSERT_TRUE(page->IsLoaded());
            page->Control<QLineEdit>(CPspWLan::kSsid)->setText(Q(test::kNewSsid));
            page->Control<QComboBox>(CPspWLan::kSecurity)->setCurrentIndex(kWpa2Index);
            page->OnSecurityChanged();
            page->Control<QLineEdit>(CPspWLan::kKey)->setText(Q(test::kNewKey));
        }
        Next();
        ASSERT_TRUE(On(PageId::DetectWan));
    }

    // Detection, or the type chosen by hand; then the settings page filled in.
    void ChooseWan(const WanSetup& row) {
        auto* detect = PageOf<CPspDetectWan>(PageId::DetectWan);
        const WanTypeRow& type = *WanTypeNamed(row.type);
        if (!row.detected) {
            detect->Control<QCheckBox>(CPspDetectWan::kChooseMyself)->setChecked(true);
            Next();
            ASSERT_TRUE(On(PageId::SelectEthernetWan));
            auto* select = PageOf<CPspSelectEthernetWan>(PageId::SelectEthernetWan);
            QTest::mouseClick(
                select->Control<CImageButton>(CPspSelectEthernetWan::ButtonOf(type.code)),
                Qt::LeftButton);
        } else {
            Next();  // detects
            ASSERT_TRUE(detect->IsDetected()) << Status(PageId::DetectWan, 6008).toStdString();
            Next();
        }
        ASSERT_TRUE(On(type.page));
        if (type.page == PageId::Store) return;
        auto* page = PageOf<CPspWanSettings>(type.page);
        if (row.ipMode >= 0) {
            page->Control<QComboBox>(page->Spec().ipMode.list)->setCurrentIndex(row.ipMode);
            page->OnIpModeChanged(row.ipMode);
        }
        for (const auto& [key, text] : row.fields) page->Edit(key)->setText(Q(text));
        Next();
        ASSERT_TRUE(On(PageId::Store)) << Status(type.page, page->Spec().message).toStdString();
    }

    std::unique_ptr<CPshMain> m_sheet;
};

const char kWlap[] =
    "/cgi-bin/wlap?RC=@&rf=1000&Xf=1&KM0=x&ZW0=o&rd=wpa&ZN=Qarvel%20Home&ZC=11&KM%23=00FF&KM4=o"
    "&CS=4&KM5=x&PK=a%20pass%20phrase";
const char kStatusCommand[] = "/cgi-bin/want?rc=&rf=&UB=0001&rd=status";
const char kReboot[] = "/cgi-bin/rebo?";
// After the restart: what the router holds now, read back to compare.
const char kReadWireless[] = "/zero.htm?rc=&rf=0010";
const char kReadLink[] = "/zero.htm?rc=&rf=0004";
const char kReadAddresses[] = "/zero.htm?rc=&rf=0020";

// What the store page sends, in order: the wireless settings, the WAN's, the restart, and the
// read-back (a static WAN's addresses too, which the router's pages show).
Strings StoreRequests(const WanSetup& row) {
    Strings requests;
    if (row.newWireless) requests.push_back(kWlap);
    requests.insert(requests.end(), row.wanRequests.begin(), row.wanRequests.end());
    requests.insert(requests.end(), {kStatusCommand, kReboot});
    if (row.newWireless) requests.push_back(kReadWireless);
    requests.push_back(kReadLink);
    if (row.type == "static") requests.push_back(kReadAddresses);
    return requests;
}

class EveryWanType : public GuidedSetup, public ::testing::WithParamInterface<WanSetup> {};

}  // namespace

TEST_P(EveryWanType, SetsTheRouterUpFromStartToFinish) {
    const WanSetup& row = GetParam();
    Enter(row.scenario);
    Connect();
    Wireless(row.newWireless);
    ChooseWan(row);
    if (::testing::Test::HasFatalFailure()) return;

    const std::size_t beforeStore = RequestCount();
    Next();
    ASSERT_TRUE(On(PageId::TestWan)) << Status(PageId::Store, CPspStore::kStatus).toStdString();
    EXPECT_EQ(RequestsSince(beforeStore), StoreRequests(row));

    const std::size_t beforeTest = RequestCount();
    Next();
    ASSERT_TRUE(On(PageId::Finish)) << Status(PageId::TestWan, CPspTestWan::kStatus).toStdString();
    EXPECT_EQ(RequestsSince(beforeTest),
              Strings({"/zero.htm?rc=&rf=0004", "/zero.htm?rc=&rf=0020"}));
    EXPECT_EQ(g_settings.wanTestSkipped, 0);
    // The fields the router's pages do not show (an account, a tunnel's) are named with the
    // verdict, as part of it; a static WAN's are all read back.
    const QString verdict = Status(PageId::Finish, 2600);
    EXPECT_TRUE(verdict.startsWith(Text(150004))) << verdict.toStdString();
    const QString notChecked = Text(910044).left(Text(910044).indexOf("%1"));
    const bool allShown = g_settings.wanType == kWanDynamic || g_settings.wanType == kWanStatic;
    EXPECT_EQ(verdict.contains(notChecked), !allShown) << verdict.toStdString();

    const auto state = test::SimState(AccessOf(g_settings));
    for (const auto& [name, value] : row.routerHolds) {
        const auto it = state.find(name);
        EXPECT_TRUE(it != state.end() && it->second == value) << name << " should be " << value;
    }
    if (row.newWireless) {
        // Read back as the wizard itself reads it.
        WirelessStatus status;
        int32_t security = -1;
        ASSERT_TRUE(ReadWirelessStatus(AccessOf(g_settings), status, security));
        EXPECT_EQ(status.ssid.view(), test::kNewSsid);
        EXPECT_EQ(status.key.view(), test::kNewKey);
        EXPECT_EQ(security, kSecurityWpa2Psk);
    }
}

// By keyboard alone, as a user without a mouse sets the router up: Enter goes on, Space
// presses the focused button or ticks the focused box, Alt and a letter press a sheet button,
// Escape asks to cancel and the question's own access key answers it. Every key goes where
// the keyboard focus is, as a real key does.
TEST_F(GuidedSetup, ByKeyboardAloneFromWelcomeToFinish) {
    ASSERT_TRUE(test::UseScenario("isp-dynamic"));
    m_sheet = OpenSheet();
    QApplication::setActiveWindow(m_sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));
    const auto press = [](Qt::Key key, Qt::KeyboardModifiers modifiers = Qt::NoModifier) {
        QWidget* focus = QApplication::focusWidget();
        ASSERT_NE(focus, nullptr) << "no control has the keyboard";
        QTest::keyClick(focus, key, modifiers);
    };
    const auto focused = [] {
        QWidget* focus = QApplication::focusWidget();
        return focus ? focus->objectName().toInt() : -1;
    };
    ASSERT_TRUE(On(PageId::Welcome));
    press(Qt::Key_Return);
    ASSERT_TRUE(On(PageId::SetupType));
    press(Qt::Key_Space);  // the guided setup, the page's first button
    ASSERT_TRUE(On(PageId::Connectivity));
    // An access key presses its button as a click does, a moment later (the button shows it
    // pressed meanwhile).
    const auto pressButton = [&](Qt::Key key, PageId leaving) {
        press(key, Qt::AltModifier);
        return QTest::qWaitFor([&] { return !On(leaving); }, 1000);
    };
    ASSERT_TRUE(pressButton(Qt::Key_B, PageId::Connectivity));  // Back, and the same way in again
    ASSERT_TRUE(On(PageId::SetupType));
    press(Qt::Key_Space);
    ASSERT_TRUE(On(PageId::Connectivity));
    press(Qt::Key_Return);  // checks the connection and logs in
    ASSERT_TRUE(On(PageId::WLan)) << Status(PageId::Connectivity, 6006).toStdString();

    // Escape asks whether to quit; No, by its access key, stays where the user was.
    bool asked = false;
    QTimer::singleShot(200, [&] {
        QWidget* question = QApplication::activeModalWidget();
        asked = question && question != m_sheet.get();
        if (asked) QTest::keyClick(QApplication::focusWidget(), Qt::Key_N, Qt::AltModifier);
    });
    press(Qt::Key_Escape);
    EXPECT_TRUE(asked);
    EXPECT_TRUE(m_sheet->isVisible());
    ASSERT_TRUE(On(PageId::WLan));
    // The window manager hands the keyboard back to the window the question stood over; the
    // offscreen platform has none, so the test does, and the focus is where it was.
    QApplication::setActiveWindow(m_sheet.get());
    ASSERT_TRUE(QTest::qWaitForWindowActive(m_sheet.get()));

    EXPECT_EQ(focused(), CPspWLan::kKeepSettings);
    press(Qt::Key_Space);  // keep the router's wireless settings
    ASSERT_TRUE(pressButton(Qt::Key_N, PageId::WLan));
    ASSERT_TRUE(On(PageId::DetectWan));
    press(Qt::Key_Return);  // detects the provider's type
    ASSERT_TRUE(PageOf<CPspDetectWan>(PageId::DetectWan)->IsDetected())
        << Status(PageId::DetectWan, 6008).toStdString();
    press(Qt::Key_Return);
    ASSERT_TRUE(On(PageId::Store));
    press(Qt::Key_Return);  // stores, restarts the router and waits for it
    ASSERT_TRUE(On(PageId::TestWan)) << Status(PageId::Store, CPspStore::kStatus).toStdString();
    press(Qt::Key_Return);  // tests the Internet connection
    ASSERT_TRUE(On(PageId::Finish)) << Status(PageId::TestWan, CPspTestWan::kStatus).toStdString();

    // Untick "open the router's page" (no browser in a test), then Enter finishes.
    EXPECT_EQ(focused(), CPspFinish::kOpenRouterPage);
    press(Qt::Key_Space);
    press(Qt::Key_Return);
    EXPECT_FALSE(m_sheet->isVisible());
    EXPECT_EQ(m_sheet->result(), QDialog::Accepted);
    EXPECT_EQ(test::SimState(AccessOf(g_settings)).at("wan.type"), "dynamic");
}

namespace {

// Every text a status control shows while a sequence runs, with the seconds since the start;
// it looks twenty times a second, from inside the sequence's own waits.
class StatusRecorder {
  public:
    explicit StatusRecorder(const CStaticText* status) : m_status(status) {
        QObject::connect(&m_timer, &QTimer::timeout, [this] { Look(); });
        m_timer.start(50);
    }
    void Look() {
        const QString text = m_status->text();
        if (texts.empty() || texts.back().second != text)
            texts.emplace_back(std::chrono::duration<double>(Clock::now() - m_start).count(), text);
    }
    // The countdown's numbers, in the order shown.
    std::vector<int> Countdown() const {
        std::vector<int> numbers;
        const QString head = Text(130006) + ".....";
        for (const auto& [at, text] : texts)
            if (text.startsWith(head)) numbers.push_back(text.mid(head.size()).toInt());
        return numbers;
    }
    // When a text was first shown after another one (by its head); -1 when it was not.
    double FirstAt(const QString& head, double after = 0) const {
        for (const auto& [at, text] : texts)
            if (at >= after && text.startsWith(head)) return at;
        return -1;
    }

    std::vector<std::pair<double, QString>> texts;

  private:
    const CStaticText* m_status;
    QTimer m_timer;
    Clock::time_point m_start = Clock::now();
};

class Failures : public GuidedSetup {
  protected:
    // Past the connectivity check straight to the store page, with the WAN part only.
    void EnterStore(const std::string& scenario) {
        Enter(scenario);
        Connect();
        g_settings.storeWireless = 0;
        g_settings.storeWan = 1;
        SetWanType(g_settings, kWanDynamic);
        m_sheet->SetActivePage(m_sheet->Page(PageId::Store));
    }
    const CStaticText* StatusControl(PageId id, int control) const {
        return m_sheet->Page(id)->Control<CStaticText>(control);
    }
    // Presses Cancel while the page is busy; the exit question must not come.
    void CancelWhileBusy(int afterMs, PageId id) {
        modal_seam::QueueAnswer(kIdYes);
        QTimer::singleShot(afterMs, [this, id] {
            EXPECT_TRUE(m_sheet->Page(id)->IsBusy());
            m_sheet->PressCancel();
            m_visibleAfterCancel = m_sheet->isVisible();
        });
    }
    void ExpectCancelRefused() {
        EXPECT_TRUE(m_visibleAfterCancel);
        EXPECT_TRUE(modal_seam::HasAnswers()) << "the exit question must not be asked";
        modal_seam::Clear();
    }
    // After a sequence: Back, Next and Cancel usable again, Finish not.
    void ExpectButtonsBack() {
        for (int command : {kCmdBack, kCmdNext, kCmdCancel, kCmdHelp})
            EXPECT_TRUE(m_sheet->Button(command)->isEnabled()) << command;
        EXPECT_FALSE(m_sheet->Button(kCmdFinish)->isEnabled());
    }

    bool m_visibleAfterCancel = false;
};

}  // namespace

// The provider refuses the account: the link stays down, and the router's pages do not show
// the user name and password, so the store is not confirmed. As for a modem not yet connected,
// the setup goes on to the WAN test, which says the link is down; the user may skip it and
// finish, and the finish page says that the settings are stored but not confirmed.
TEST_F(Failures, WrongPppoePasswordGoesOnToTheTestAndFinishesUnconfirmed) {
    WanSetup row = *std::find_if(test::WanSetups().begin(), test::WanSetups().end(),
                                 [](const WanSetup& r) { return r.type == "pppoe"; });
    row.fields = {{"user", "alice@isp"}, {"password", "not-the-password"}};
    Enter(row.scenario);
    Connect();
    Wireless(false);
    ChooseWan(row);
    if (::testing::Test::HasFatalFailure()) return;
    Next();
    ASSERT_TRUE(On(PageId::TestWan)) << Status(PageId::Store, CPspStore::kStatus).toStdString();
    EXPECT_EQ(g_settings.storedUnconfirmed, 1);
    Next();  // the test: the link is down
    ASSERT_TRUE(On(PageId::TestWan));
    EXPECT_TRUE(Status(PageId::TestWan, CPspTestWan::kStatus).contains(Text(140016)))
        << Status(PageId::TestWan, CPspTestWan::kStatus).toStdString();
    m_sheet->PageAs<CPspTestWan>(PageId::TestWan)->Control<QCheckBox>(CPspTestWan::kSkip)->setChecked(true);
    Next();
    ASSERT_TRUE(On(PageId::Finish));
    const QString said = m_sheet->Page(PageId::Finish)->Control<CStaticText>(2600)->text();
    EXPECT_TRUE(said.startsWith(Text(910150).left(Text(910150).indexOf("%1")))) << said.toStdString();
    for (uint32_t label : {90006u, 90007u}) EXPECT_TRUE(said.contains(Text(label))) << label;
    EXPECT_FALSE(said.contains("not-the-password"));
    EXPECT_NE(said, Text(150005)) << "never a plain finish";
}

// A failed test: the skip box finishes without sending anything, and the finish page says so.
TEST_F(Failures, TheSkipBoxFinishesAfterAFailedTest) {
    Enter("gateway-silent");
    Connect();
    m_sheet->SetActivePage(m_sheet->Page(PageId::TestWan));
    CancelWhileBusy(300, PageId::TestWan);
    Next();
    ExpectCancelRefused();
    ASSERT_TRUE(On(PageId::TestWan));
    EXPECT_EQ(g_settings.wanTestSkipped, 0);
    ExpectButtonsBack();
    auto* skip = PageOf<CPspTestWan>(PageId::TestWan)->Control<QCheckBox>(CPspTestWan::kSkip);
    EXPECT_TRUE(skip->isVisible());
    // No picture of a working connection beside a failed test.
    EXPECT_FALSE(
        PageOf<CPspTestWan>(PageId::TestWan)->Control<QWidget>(CPspTestWan::kPicture)->isVisible());
    skip->setChecked(true);
    const std::size_t beforeSkip = RequestCount();
    Next();
    EXPECT_TRUE(On(PageId::Finish));
    EXPECT_EQ(RequestCount(), beforeSkip);
    EXPECT_EQ(g_settings.wanTestSkipped, 1);
    EXPECT_EQ(Status(PageId::Finish, 2600), Text(150005));
}

// The router comes back from its restart on its old channel: the store page names the field
// and both values, and stays.
TEST_F(Failures, AChannelTheRouterDidNotTakeFailsTheStore) {
    Enter("keeps-channel");
    Connect();
    auto* wireless = PageOf<CPspWLan>(PageId::WLan);
    Next();  // reads what the router has
    ASSERT_TRUE(wireless->IsLoaded());
    wireless->Control<QComboBox>(CPspWLan::kChannel)->setCurrentText("6");
    Next();
    ASSERT_TRUE(On(PageId::DetectWan));
    g_settings.storeWan = 1;
    SetWanType(g_settings, kWanDynamic);
    m_sheet->SetActivePage(m_sheet->Page(PageId::Store));
    Next();
    EXPECT_TRUE(On(PageId::Store));
    EXPECT_EQ(Status(PageId::Store, CPspStore::kStatus),
              Text(910040).replace("%1", Text(50012)).replace("%2", "6").replace("%3", "11"));
    ExpectButtonsBack();
}

// A passed test over a private WAN address: the finish page says what it means.
TEST_F(Failures, FinishPageSaysTheRouterSitsBehindAnotherTranslation) {
    EnterStore("double-nat");
    Next();
    ASSERT_TRUE(On(PageId::TestWan)) << Status(PageId::Store, CPspStore::kStatus).toStdString();
    Next();
    ASSERT_TRUE(On(PageId::Finish)) << Status(PageId::TestWan, CPspTestWan::kStatus).toStdString();
    EXPECT_EQ(g_settings.wanAddress.view(), "10.0.0.2");
    auto* note = PageOf<CPspFinish>(PageId::Finish)->Control<CStaticText>(CPspFinish::kAddressNote);
    EXPECT_TRUE(note->isVisible());
    EXPECT_EQ(note->text(), Text(910050).replace("%1", "10.0.0.2"));
}

TEST_F(Failures, RefusedRebootStaysWithoutCountdown) {
    EnterStore("reboot-refused");
    StatusRecorder recorder(StatusControl(PageId::Store, CPspStore::kStatus));
    Next();
    EXPECT_TRUE(On(PageId::Store));
    EXPECT_EQ(Status(PageId::Store, CPspStore::kStatus), Text(130011) + "\n" + Text(910047));
    EXPECT_TRUE(recorder.Countdown().empty());
    // The summary and Re-Setting stay hidden until the page is shown again.
    auto* page = PageOf<CPspStore>(PageId::Store);
    EXPECT_FALSE(page->Control<QWidget>(CPspStore::kSummary)->isVisible());
    EXPECT_FALSE(page->Control<QPushButton>(CPspStore::kResetting)->isVisible());
    ExpectButtonsBack();
    m_sheet->SetActivePage(m_sheet->Page(PageId::SelectEthernetWan));
    m_sheet->SetActivePage(page);
    EXPECT_TRUE(page->Control<QWidget>(CPspStore::kSummary)->isVisible());
    EXPECT_TRUE(page->Control<QPushButton>(CPspStore::kResetting)->isVisible());
}

// What the store page says when the store does not pass, one row per fault: it stays, with
// the words a user can act on; a secret never shows.
TEST_F(Failures, TheStorePageTellsTheTruth) {
    struct Case {
        const char* scenario;
        QString said;
        bool wireless;  // new wireless settings are written too
    } cases[] = {
        {"keeps-key",
         Text(910040).replace("%1", Text(50014)).replace("%2", QString(15, '*')).replace("%3", ""),
         true},
        {"web-hangs-after-restart", Text(910042), false},
        {"reboot-refused", Text(130011) + "\n" + Text(910047), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.scenario);
        EnterStore(c.scenario);
        if (c.wireless) {
            g_settings.wirelessPagesEnabled = g_settings.storeWireless = 1;
            g_settings.wireless.ssid = "Home";
            g_settings.wireless.channel = "Auto";
            g_settings.wireless.security = kSecurityWpa2Psk;
            g_settings.wireless.key = "secret pass key";
            m_sheet->SetActivePage(m_sheet->Page(PageId::SelectEthernetWan));
            m_sheet->SetActivePage(m_sheet->Page(PageId::Store));
        }
        Next();
        EXPECT_TRUE(On(PageId::Store));
        EXPECT_EQ(Status(PageId::Store, CPspStore::kStatus), c.said);
        ExpectButtonsBack();
        m_sheet.reset();
    }
}

// Another setup of the router runs (here: a lock this test holds): a message box says who,
// nothing is written, and the page stays as it was.
TEST_F(Failures, OneSetupOfARouterAtATime) {
    EnterStore("isp-dynamic");
    const char* folder = std::getenv("QARVEL_LOCK_DIR");
    ASSERT_NE(folder, nullptr);
    const std::string path = std::string(folder) + "/qarvel-192.168.123.254.lock";
    const int held = open(path.c_str(), O_RDONLY | O_CREAT | O_CLOEXEC, 0644);
    ASSERT_GE(held, 0);
    ASSERT_EQ(flock(held, LOCK_EX), 0);
    modal_seam::QueueAnswer(kIdOk);
    const std::size_t before = RequestCount();
    Next();
    close(held);
    EXPECT_TRUE(On(PageId::Store));
    EXPECT_EQ(RequestCount(), before) << "nothing sent while another setup runs";
    ASSERT_FALSE(modal_seam::Answered().empty());
    EXPECT_EQ(modal_seam::Answered().back().text,
              Text(910045)
                  .replace("%1", QString::fromLocal8Bit(program_invocation_short_name).left(15))
                  .replace("%2", QString::number(getpid()))
                  .replace("%3", QString::fromStdString(UserName(getuid()))));
    auto* page = PageOf<CPspStore>(PageId::Store);
    EXPECT_TRUE(page->Control<QWidget>(CPspStore::kSummary)->isVisible());
    ExpectButtonsBack();

    // A pipe another user left at the lock's path: no frozen window, the path and its owner.
    ASSERT_EQ(unlink(path.c_str()), 0);
    ASSERT_EQ(mkfifo(path.c_str(), 0666), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    modal_seam::QueueAnswer(kIdOk);
    Next();
    unlink(path.c_str());
    EXPECT_TRUE(On(PageId::Store));
    EXPECT_EQ(RequestCount(), before) << "nothing sent without the lock";
    EXPECT_EQ(modal_seam::Answered().back().text,
              Text(910146).replace("%1", QString::fromStdString(path)).replace("%2", "nobody"));
    ExpectButtonsBack();
}

// A network name an older tool wrote in a legacy code page: the wireless page shows it decoded
// (Big5 for Traditional Chinese, Windows-1252 else, or the code page the profile names), and a
// user who keeps it goes on; the router gets its own bytes back.
TEST_F(Failures, TheRoutersOwnNameIsShownAndKept) {
    const struct {
        const char* scenario;
        const char* encoding;  // the profile's RouterEncoding; empty: the language's
        std::string bytes, shown;
    } rows[] = {
        {"ssid-latin1", "", "Caf\xE9\xFF", "Caf\xC3\xA9\xC3\xBF"},
        {"ssid-big5", "CP950", "\xA4\xA4\xA4\xE5\xBA\xF4\xB8\xF4",
         "\xE4\xB8\xAD\xE6\x96\x87\xE7\xB6\xB2\xE8\xB7\xAF"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.scenario);
        Enter(row.scenario);
        g_settings.routerEncoding = row.encoding;
        Connect();
        auto* page = PageOf<CPspWLan>(PageId::WLan);
        Next();  // reads what the router has
        ASSERT_TRUE(page->IsLoaded());
        EXPECT_EQ(page->Control<QLineEdit>(CPspWLan::kSsid)->text(), QString::fromStdString(row.shown));
        Next();  // kept as it is: it passes
        ASSERT_TRUE(On(PageId::DetectWan)) << Status(PageId::WLan, CPspWLan::kStatus).toStdString();
        EXPECT_EQ(g_settings.wireless.ssid.view(), row.bytes);
        g_settings.routerEncoding.Clear();
        m_sheet.reset();
    }
}

// The one timed check: the countdown runs from 25 to 0 and lasts a little over 25 seconds.
TEST_F(Failures, RouterThatDoesNotComeBackAfterTheCountdown) {
    EnterStore("router-gone");
    StatusRecorder recorder(StatusControl(PageId::Store, CPspStore::kStatus));
    CancelWhileBusy(3000, PageId::Store);
    Next();
    ExpectCancelRefused();
    EXPECT_TRUE(On(PageId::Store));
    EXPECT_EQ(Status(PageId::Store, CPspStore::kStatus), Text(130009));
    ExpectButtonsBack();

    const std::vector<int> countdown = recorder.Countdown();
    ASSERT_FALSE(countdown.empty());
    EXPECT_EQ(countdown.front(), 25);
    EXPECT_EQ(countdown.back(), 0);
    EXPECT_TRUE(std::is_sorted(countdown.rbegin(), countdown.rend()));
    const double start = recorder.FirstAt(Text(130006) + ".....25");
    const double end = recorder.FirstAt(Text(130004), start);
    EXPECT_GE(end - start, 25.0);
    EXPECT_LT(end - start, 26.5);
}

TEST_F(Failures, WanTestAgainstSilentAddresses) {
    struct Case {
        const char* scenario;
        uint32_t failure;  // 0: the test passes
    } cases[] = {{"dns1-silent", 0}, {"gateway-silent", 140018}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.scenario);
        Enter(c.scenario);
        Connect();
        m_sheet->SetActivePage(m_sheet->Page(PageId::TestWan));
        Next();
        if (c.failure) {
            EXPECT_TRUE(On(PageId::TestWan));
            EXPECT_EQ(Status(PageId::TestWan, CPspTestWan::kStatus),
                      Text(c.failure) + "\n\n" + Text(140014));
        } else {
            EXPECT_TRUE(On(PageId::Finish))
                << Status(PageId::TestWan, CPspTestWan::kStatus).toStdString();
        }
        m_sheet.reset();
    }
}

INSTANTIATE_TEST_SUITE_P(Lab, EveryWanType, ::testing::ValuesIn(test::WanSetups()),
                         [](const auto& info) { return std::string(info.param.name); });

int main(int argc, char** argv) {
    return test::RunGuiTests(argc, argv, /*inLab=*/true);
}
