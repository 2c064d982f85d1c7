#include "program/tour.h"

#include <QApplication>
#include <QCheckBox>
#include <QComboBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <QTimer>
#include <cctype>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "advanced/advanced_page.h"
#include "advanced/conn_test_dlg.h"
#include "advanced/ip_info_dlg.h"
#include "app/controls/ht_rich_edit_ctrl.h"
#include "app/controls/image_button.h"
#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/psh_main.h"
#include "app/setup_type_page.h"
#include "app/window_picture.h"
#include "pages/connectivity_page.h"
#include "pages/detect_wan_page.h"
#include "pages/select_ethernet_wan_page.h"
#include "pages/wan_settings_pages.h"
#include "router/defaults.h"
#include "router/wait.h"
#include "setup/wan_detection.h"
#include "setup/wan_types.h"

namespace qarvel {
namespace {

constexpr int kSettleMs = 150;    // time for the page to paint before its picture
constexpr int kMidCheckMs = 700;  // a picture while the check is still running

using Clock = std::chrono::steady_clock;

struct Tour {
    QString folder;
    std::function<CPshMain*()> sheet;
    std::size_t step = 0;
    bool pictures = true;  // false: walk only (a benchmark's memory)
    int picturesTaken = 0;
    // The guided path's work: the time spent in the actions from the connectivity check on,
    // and the waits requested meanwhile.
    bool timing = false;
    double workSeconds = 0;
    uint64_t waitsAtStart = 0;
};

// A picture of the sheet, or of another window (a dialog).
void Picture(Tour& tour, const QString& name, QWidget* window = nullptr) {
    CPshMain* sheet = tour.sheet();
    if (!sheet || !tour.pictures) return;
    const QString path =
        QDir(tour.folder)
            .filePath(QString("%1-%2.png").arg(++tour.picturesTaken, 2, 10, QChar('0')).arg(name));
    if (SaveWindowPicture(window ? window : sheet, path))
        std::printf("tour: %s\n", qPrintable(path));
    std::fflush(stdout);
}

// A picture of the modal dialog that the next action opens, once ready says it is done; then
// the dialog is closed, as its user would.
void PictureOfDialog(Tour& tour, const QString& name, std::function<bool(QWidget*)> ready) {
    // The application owns it: a tour that ends before the dialog is ready leaks nothing.
    auto* timer = new QTimer(qApp);
    QObject::connect(timer, &QTimer::timeout, [&tour, name, ready, timer] {
        QWidget* dialog = QApplication::activeModalWidget();
        if (!dialog || !ready(dialog)) return;
        timer->stop();
        timer->deleteLater();
        Picture(tour, name, dialog);
        dialog->close();
    });
    timer->start(200);
}

// Pictures taken while an action runs (the sequences keep the window alive).
void PicturesDuring(Tour& tour, std::initializer_list<std::pair<int, const char*>> shots) {
    for (const auto& [ms, name] : shots) {
        const QString picture = name;
        QTimer::singleShot(ms, [&tour, picture] { Picture(tour, picture); });
    }
}

// Watches for the router's password box: a picture of it, the password typed, OK pressed.
// The password is QARVEL_TOUR_ROUTER_PASSWORD, else the factory one.
std::unique_ptr<QTimer> TypeRouterPassword(Tour& tour) {
    auto timer = std::make_unique<QTimer>();
    QObject::connect(timer.get(), &QTimer::timeout, [&tour] {
        auto* box = qobject_cast<CInputDlg*>(QApplication::activeModalWidget());
        if (!box || !box->isVisible()) return;
        const char* typed = secure_getenv("QARVEL_TOUR_ROUTER_PASSWORD");
        const std::string password = typed && *typed ? typed : GetRouterDefaults().loginPassword;
        box->Edit()->setText(QString::fromUtf8(password.c_str()));
        Picture(tour, "router-password", box);
        box->PushButton(0)->click();
    });
    timer->start(200);
    return timer;
}

bool On(CPshMain* sheet, PageId id) {
    return sheet->GetActivePage() && sheet->GetActivePage() == sheet->Page(id);
}

std::string_view Env(const char* name, std::string_view fallback = "") {
    const char* value = secure_getenv(name);
    return value && *value ? std::string_view(value) : fallback;
}

// The provider's type as the demo names it (QARVEL_TOUR_WAN, a name of the WAN-type table);
// dynamic IP when it names none.
const WanTypeRow& TourType() {
    const WanTypeRow* type = WanTypeNamed(Env("QARVEL_TOUR_WAN", "dynamic"));
    return type ? *type : *WanTypeOf(kWanDynamic);
}

bool OnSettingsPage(CPshMain* s) {
    return !TourType().fields.empty() && On(s, TourType().page);
}

// What the tour types into a field: QARVEL_TOUR_<KEY> (QARVEL_TOUR_ADDRESS, …), else a fixed
// text for the fields every provider's sheet fills alike; empty: the field is left as it is.
std::string TourValue(std::string_view key) {
    constexpr std::pair<std::string_view, std::string_view> kFixed[] = {
        {"mask", "255.255.255.0"}, {"dns1", "192.0.2.1"}, {"dns2", "192.0.2.2"}};
    std::string variable = "QARVEL_TOUR_";
    for (const char c : key) variable += static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    if (const std::string_view value = Env(variable.c_str()); !value.empty()) return std::string(value);
    for (const auto& [name, text] : kFixed)
        if (name == key) return std::string(text);
    return {};
}

// The settings page filled in: a tunnel page with the address by the provider (the address
// fields then stay fixed), and every field that the tour has a value for.
void FillSettings(CPshMain* s) {
    auto* page = s->PageAs<CPspWanSettings>(TourType().page);
    if (const int list = page->Spec().ipMode.list) {
        page->Control<QComboBox>(list)->setCurrentIndex(0);
        page->OnIpModeChanged(0);
    }
    for (const WanField& field : TourType().fields) {
        auto* edit = page->Edit(field.key);
        const std::string text = TourValue(field.key);
        if (edit->isEnabled() && !text.empty()) edit->setText(QString::fromUtf8(text.c_str()));
    }
}

// A picture's name after the page it shows, where the action alone does not tell.
QString PageName(CPshMain* s) {
    constexpr std::pair<PageId, const char*> kNames[] = {{PageId::Store, "store"},
                                                         {PageId::DetectWan, "detected"}};
    for (const auto& [id, name] : kNames)
        if (On(s, id)) return name;
    for (const WanTypeRow& type : WanTypes())
        if (!type.fields.empty() && On(s, type.page)) return "wan-settings";
    return "page";
}

// The walk, one action a step, as a user would take it; an action whose condition does not
// hold is passed over. The picture is taken once the page has painted after the action.
struct Action {
    const char* picture;
    bool (*when)(CPshMain*);
    void (*act)(Tour&, CPshMain*);
};
constexpr Action kActions[] = {
    {"welcome", nullptr, nullptr},
    {"setup-type", nullptr, [](Tour&, CPshMain* s) { s->PressNext(); }},
    // The advanced mode first: the chain checked, the PC's information, the connection test.
    {"advanced", nullptr,
     [](Tour& tour, CPshMain* s) {
         // A router that wants its login gets the password typed into the page's box.
         std::unique_ptr<QTimer> typist = TypeRouterPassword(tour);
         s->PageAs<CPspSetupType>(PageId::SetupType)->OnAdvanced();
         s->PageAs<CPspAdvanced>(PageId::Advanced)->RefreshChain();
     }},
    {"", [](CPshMain* s) { return On(s, PageId::Advanced); },
     [](Tour& tour, CPshMain* s) {
         PictureOfDialog(tour, "pc-information", [](QWidget* dialog) {
             return !FindControl<CStaticText>(dialog, CIpInfoDlg::kMode)->text().isEmpty();
         });
         s->PageAs<CPspAdvanced>(PageId::Advanced)->OnPc();
     }},
    {"", [](CPshMain* s) { return On(s, PageId::Advanced); },
     [](Tour& tour, CPshMain* s) {
         PictureOfDialog(tour, "connection-test", [](QWidget* dialog) {
             auto* test = qobject_cast<CConnTestDlg*>(dialog);
             return test && !test->IsTesting() && test->Report()->TextLength() > 0;
         });
         s->PageAs<CPspAdvanced>(PageId::Advanced)->OnWan();
     }},
    {"setup-type", [](CPshMain* s) { return On(s, PageId::Advanced); },
     [](Tour&, CPshMain* s) { s->PressBack(); }},
    {"connectivity", nullptr,
     [](Tour&, CPshMain* s) { s->PageAs<CPspSetupType>(PageId::SetupType)->OnGuidedSetup(); }},
    {"after-check", nullptr,
     [](Tour& tour, CPshMain* s) {
         tour.timing = true;
         tour.waitsAtStart = RequestedWaitMs();
         PicturesDuring(tour, {{kMidCheckMs, "checking"}});
         s->PressNext();  // runs the whole check
     }},
    // What the check said where it did not pass.
    {"", [](CPshMain* s) { return On(s, PageId::Connectivity); },
     [](Tour&, CPshMain* s) {
         const QString status =
             s->Page(PageId::Connectivity)->Control<CStaticText>(CPspConnectivity::kStatus)->text();
         std::printf("tour: connectivity says: %s\n", qPrintable(status));
         std::fflush(stdout);
     }},
    // A DHCP offer is taken up, as a user would with Next.
    {"after-switch",
     [](CPshMain* s) {
         return On(s, PageId::Connectivity) &&
                s->PageAs<CPspConnectivity>(PageId::Connectivity)->IsOfferingDhcp();
     },
     [](Tour&, CPshMain* s) { s->PressNext(); }},
    {"wireless-read", [](CPshMain* s) { return On(s, PageId::WLan); },
     [](Tour&, CPshMain* s) { s->PressNext(); }},
    {"detection", [](CPshMain* s) { return On(s, PageId::WLan); },
     [](Tour&, CPshMain* s) { s->PressNext(); }},
    {"detected", [](CPshMain* s) { return On(s, PageId::DetectWan); },
     [](Tour&, CPshMain* s) { s->PressNext(); }},
    // A type the router cannot find is chosen by hand, as its user would.
    {"wan-type",
     [](CPshMain* s) { return On(s, PageId::DetectWan) && !RouterRecognises(TourType().code); },
     [](Tour&, CPshMain* s) {
         s->Page(PageId::DetectWan)
             ->Control<QCheckBox>(CPspDetectWan::kChooseMyself)
             ->setChecked(true);
         s->PressNext();
     }},
    {"wan-settings", [](CPshMain* s) { return On(s, PageId::SelectEthernetWan); },
     [](Tour&, CPshMain* s) {
         s->Page(PageId::SelectEthernetWan)->Control<CImageButton>(CPspSelectEthernetWan::ButtonOf(TourType().code))
             ->click();
     }},
    // The detected type's page: its settings, or the store page for dynamic IP.
    {nullptr, [](CPshMain* s) { return On(s, PageId::DetectWan); },
     [](Tour&, CPshMain* s) { s->PressNext(); }},
    {"wan-filled", OnSettingsPage, [](Tour&, CPshMain* s) { FillSettings(s); }},
    {"store", OnSettingsPage, [](Tour&, CPshMain* s) { s->PressNext(); }},
    // The store runs for half a minute: a few pictures of its steps and countdown.
    {"wan-test", [](CPshMain* s) { return On(s, PageId::Store); },
     [](Tour& tour, CPshMain* s) {
         PicturesDuring(tour, {{700, "storing"}, {4000, "restarting"}, {20000, "restarting"}});
         s->PressNext();
     }},
    {"finish", [](CPshMain* s) { return On(s, PageId::TestWan); },
     [](Tour& tour, CPshMain* s) {
         PicturesDuring(tour, {{1200, "testing"}});
         s->PressNext();
     }},
};

void Step(const std::shared_ptr<Tour>& tour) {
    CPshMain* sheet = tour->sheet();
    if (!sheet) return;
    while (tour->step < std::size(kActions)) {
        const Action& action = kActions[tour->step++];
        if (action.when && !action.when(sheet)) continue;
        const auto start = Clock::now();
        if (action.act) action.act(*tour, sheet);
        if (tour->timing)
            tour->workSeconds += std::chrono::duration<double>(Clock::now() - start).count();
        // "": the action took its own pictures.
        const QString name = action.picture ? action.picture : PageName(sheet);
        QTimer::singleShot(kSettleMs, [tour, name] {
            if (!name.isEmpty()) Picture(*tour, name);
            Step(tour);
        });
        return;
    }
    if (On(sheet, PageId::Finish))
        std::printf("tour: guided path %.3f s, requested waits %.3f s\n", tour->workSeconds,
                    static_cast<double>(RequestedWaitMs() - tour->waitsAtStart) / 1000.0);
    std::printf("tour: done\n");
    std::fflush(stdout);
    sheet->done(0);
}

}  // namespace

void StartTourIfAsked(const QString& folderArgument, std::function<CPshMain*()> sheet) {
    QString folder = folderArgument;
    if (folder.isEmpty()) folder = QString::fromLocal8Bit(secure_getenv("QARVEL_TOUR_DIR"));
    if (folder.isEmpty()) return;
    auto tour = std::make_shared<Tour>();
    tour->folder = folder;
    tour->pictures = QString::fromLocal8Bit(secure_getenv("QARVEL_TOUR_PICTURES")) != "no";
    tour->sheet = std::move(sheet);
    QDir().mkpath(tour->folder);
    // Starts once the sheet runs.
    QTimer::singleShot(kSettleMs, [tour] { Step(tour); });
}

}  // namespace qarvel
