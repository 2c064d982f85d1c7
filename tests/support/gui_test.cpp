/*
 * Sets up the process that GUI tests run in and supplies the samples they share. RunGuiTests goes
 * in a fixed order: network isolation or the lab check, then the private folders, then
 * QApplication, then the texts, then the tests. Around each test the fixture clears the queued
 * answers and the settings, and afterwards it checks that no window and no answer is left. The
 * remaining functions offer colours, a made-up history and one shown instance of each listed
 * dialog.
 */
#include "tests/support/gui_test.h"

#include <fcntl.h>
#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <string>

#include "advanced/conn_test_dlg.h"
#include "advanced/history_dlg.h"
#include "advanced/ip_info_dlg.h"
#include "app/wizard_look.h"
#include "app/access_keys.h"
#include "app/about_dlg.h"
#include "app/help_dlg.h"
#include "app/msg_dlg.h"
#include "app/page_template.h"
#include "app/wifi_code_dlg.h"
#include "platform/language_module.h"
#include "setup/history_store.h"
#include "program/page_set.h"
#include "program/wizard_app.h"
#include "router/settings.h"
#include "tests/support/lab.h"

namespace qarvel::test {
namespace {

// A short write counts as failure: the kernel takes a uid or gid map in one write, so the rest
// could not follow in a second.
bool WriteProcFile(const char* path, const std::string& text) {
    const int fd = open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0) return false;
    const bool written = write(fd, text.data(), text.size()) == static_cast<ssize_t>(text.size());
    close(fd);
    return written;
}

// A UI test reaches no network but its own loopback: the pages it shows may start a search
// (the advanced page checks the chain as it opens), and outside a lab that must go nowhere.
// Root takes a network namespace of its own; anyone else one inside a user namespace that maps
// them to themselves. Called before any thread starts.
bool IsolateNetwork() {
    if (unshare(CLONE_NEWNET) != 0) {
        // The ids are read before the user namespace is entered, because inside it they show as
        // the overflow id until a map is written.
        const uid_t uid = geteuid();
        const gid_t gid = getegid();
        // A process with more than one thread is refused a new user namespace, hence the call
        // before Qt or a test can start one.
        if (unshare(CLONE_NEWUSER | CLONE_NEWNET) != 0) return false;
        // Without privileges, gid_map can be written only after setgroups has been denied, so this
        // order matters. For uid 1000 the map reads "1000 1000 1": the same id inside and outside,
        // for a range of one.
        if (!WriteProcFile("/proc/self/setgroups", "deny") ||
            !WriteProcFile("/proc/self/uid_map",
                           std::to_string(uid) + " " + std::to_string(uid) + " 1") ||
            !WriteProcFile("/proc/self/gid_map",
                           std::to_string(gid) + " " + std::to_string(gid) + " 1"))
            return false;
    }
    // A new network namespace starts with its loopback down. The socket is only a handle for the
    // ioctl calls, and the flags are read first so that IFF_UP is added to those already set.
    const int fd = socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (fd < 0) return false;
    ifreq request{};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    bool up = ioctl(fd, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags = static_cast<short>(request.ifr_flags | IFF_UP);
    up = up && ioctl(fd, SIOCSIFFLAGS, &request) == 0;
    close(fd);
    return up;
}

}  // namespace

QString PrepareUiEnvironment() {
    // Static, so that the exit handler reaches it without a capture. It is constructed before the
    // handler is registered, so the handler runs before the string is destroyed.
    static std::string folder;
    char pattern[] = "/tmp/qarvel-ui-XXXXXX";
    folder = mkdtemp(pattern);
    // The profile and the locks of one test binary go with it.
    std::atexit([] { std::filesystem::remove_all(folder); });
    // The last argument 0 keeps a platform the caller has already chosen, while the two XDG
    // variables are replaced whatever they held.
    setenv("QT_QPA_PLATFORM", "offscreen", 0);
    setenv("XDG_CONFIG_HOME", (folder + "/config").c_str(), 1);
    setenv("XDG_RUNTIME_DIR", folder.c_str(), 1);
    QDir().mkpath(QString::fromStdString(folder + "/config"));
    return QString::fromStdString(folder);
}

// The loader takes no argument: the choice reaches it through g_nLanguage, which keeps the new
// index even when loading fails.
bool UseLanguage(int language) {
    g_nLanguage = language;
    return LoadLanguageModule() != nullptr;
}

int RunGuiTests(int argc, char** argv, bool inLab) {
    if (inLab) {
        RequireLab();
    } else if (!IsolateNetwork()) {
        std::fprintf(stderr,
                     "*** could not give this UI test a network of its own (unshare: %s);\n"
                     "*** it runs only where user namespaces are allowed, or as root.\n",
                     std::strerror(errno));
        return 3;
    }
    // This must come before QApplication, which picks its platform plugin from the environment as
    // it is constructed.
    PrepareUiEnvironment();
    QApplication app(argc, argv);
    InstallMessagePump();
    ApplyWizardLook();
    ::testing::InitGoogleTest(&argc, argv);
    if (!UseLanguage(0)) return 2;
    return RUN_ALL_TESTS();
}

void GuiTest::SetUp() {
    modal_seam::Clear();
    ResetSettings();
    g_nPageType = 0;
}

void GuiTest::TearDown() {
    EXPECT_FALSE(modal_seam::HasAnswers()) << "a queued answer was never asked for";
    modal_seam::Clear();
    // No event loop runs here, so objects given to deleteLater would still exist and count as
    // leaked windows. Delivering their delete events by hand comes first for that reason.
    QApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    EXPECT_TRUE(QApplication::topLevelWidgets().isEmpty()) << "a window leaked";
    UseLanguage(0);
}

// Each channel is made linear before it is weighted. White has luminance 1 and black 0, so the
// pair gives 1.05 / 0.05 = 21; the larger value goes on top, which makes the order of the
// arguments irrelevant.
double Contrast(const QColor& a, const QColor& b) {
    const auto luminance = [](const QColor& c) {
        const auto channel = [](double v) {
            return v <= 0.03928 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4);
        };
        return 0.2126 * channel(c.redF()) + 0.7152 * channel(c.greenF()) +
               0.0722 * channel(c.blueF());
    };
    const double x = luminance(a), y = luminance(b);
    return (std::max(x, y) + 0.05) / (std::min(x, y) + 0.05);
}

// Roles that are not listed keep the application's colours.
QPalette DarkPalette() {
    QPalette dark = QApplication::palette();
    const std::pair<QPalette::ColorRole, QColor> colours[] = {
        {QPalette::Window, QColor(36, 36, 36)},       {QPalette::WindowText, QColor(238, 238, 236)},
        {QPalette::Base, QColor(45, 45, 45)},         {QPalette::Text, QColor(238, 238, 236)},
        {QPalette::Link, QColor(120, 174, 237)},      {QPalette::Button, QColor(53, 53, 53)},
        {QPalette::ButtonText, QColor(238, 238, 236)}};
    for (const auto& [role, colour] : colours) dark.setColor(role, colour);
    return dark;
}

const std::string& SampleHistoryFolder() {
    static const std::string folder = [] {
        char pattern[] = "/tmp/qarvel-ui-history-XXXXXX";
        std::string made = mkdtemp(pattern);
        std::atexit([] { std::filesystem::remove_all(SampleHistoryFolder()); });
        HistoryStore store;
        if (store.Open(made, true) != HistoryStore::Opened::Ok) return made;
        const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
        // Three hours at a minute a sample: the WAN link down for ten minutes two hours ago,
        // the provider's gateway silent for three 40 minutes ago, and still down for the last two.
        const auto down = [](int64_t ago, WatchedLink link) {
            // ago counts back from now, so a larger value is earlier: the WAN link is down in the
            // samples from 119 to 110 minutes ago, the gateway in those at 39, 38 and 37 and again
            // at 1 and 0.
            const int64_t minutes = ago / 60000;
            if (link == WatchedLink::Wan) return minutes >= 110 && minutes < 120;
            if (link == WatchedLink::Gateway) return (minutes >= 37 && minutes < 40) || minutes < 2;
            return false;
        };
        // Links start as working, and a change is recorded only where the state flips. The gateway
        // thus gets three changes: down at 39 minutes, up at 36, down at 1, with none to close the
        // last outage.
        std::array<bool, kWatchedLinks> was{};
        was.fill(true);
        for (int64_t ago = 180 * 60000; ago >= 0; ago -= 60000) {
            MonitorSample sample;
            sample.timeMs = now - ago;
            std::vector<LinkChange> changes;
            for (std::size_t i = 0; i < kWatchedLinks; ++i) {
                const auto link = static_cast<WatchedLink>(i);
                const bool works = !down(ago, link);
                // 60000 % 7 is 3, so one minute ago a working link of index 1 gets 2 + 9 + 3 = 14.
                // The remainder stays below 7 and the step is 9, so the links' values do not
                // overlap. A link that is down gets no value.
                sample.links[i] = {works, works ? std::optional<uint32_t>(static_cast<uint32_t>(2 + i * 9 + ago % 7))
                                                : std::nullopt};
                if (works != was[i])
                    changes.push_back({link, works, sample.timeMs, works ? std::string() : std::string(OutageCause(link))});
                was[i] = works;
            }
            store.Record(sample, changes);
        }
        return made;
    }();
    return folder;
}

void ForEachDialog(const std::function<void(QWidget* dialog, const std::string& name)>& visit) {
    LoadExitTexts();
    WirelessSettings wireless;
    wireless.ssid = "Qarvel Home";
    wireless.security = kSecurityWpa2Psk;
    wireless.key = "a pass phrase";
    using Maker = std::function<std::unique_ptr<QWidget>()>;
    // The table holds makers instead of widgets, so each dialog is built only when its turn comes
    // and is destroyed before the next one. visit must not keep the pointer it gets.
    const std::pair<const char*, Maker> dialogs[] = {
        {"exit question",
         [] {
             auto box = std::make_unique<CMsgDlg>(Text(10010), Text(10011), 0x43, Caption(10012),
                                                  Caption(10013), Caption(10014));
             box->Prepare();
             return std::unique_ptr<QWidget>(std::move(box));
         }},
        {"password box",
         [] {
             auto box = std::make_unique<CInputDlg>(Text(320002), Text(320003), 0x41, Caption(10015),
                                                    Caption(10014), QString());
             box->SetPassword(true);
             box->Prepare();
             return std::unique_ptr<QWidget>(std::move(box));
         }},
        {"version", [] { return std::unique_ptr<QWidget>(std::make_unique<CAbout>()); }},
        {"PC information", [] { return std::unique_ptr<QWidget>(std::make_unique<CIpInfoDlg>()); }},
        {"connection test",
         [] { return std::unique_ptr<QWidget>(std::make_unique<CConnTestDlg>()); }},
        {"connection history",
         [] { return std::unique_ptr<QWidget>(std::make_unique<CHistoryDlg>(SampleHistoryFolder())); }},
        {"phone code",
         [&wireless] {
             auto code = std::make_unique<CWifiCodeDlg>(wireless);
             code->OnShowKey();
             return std::unique_ptr<QWidget>(std::move(code));
         }},
    };
    for (const auto& [name, make] : dialogs) {
        const std::unique_ptr<QWidget> dialog = make();
        dialog->show();
        visit(dialog.get(), name);
    }
}

// The page set is built from g_settings at this moment, so a test changes the settings first. The
// caller owns the sheet and must let it go before TearDown, which expects no top-level window.
std::unique_ptr<CPshMain> GuiTest::OpenSheet() {
    auto sheet = std::make_unique<CPshMain>(BuildPageSet(g_settings));
    sheet->show();
    return sheet;
}

}  // namespace qarvel::test
