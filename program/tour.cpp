#include "program/tour.h"

#include <QDir>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <memory>

#include "app/psh_main.h"
#include "app/setup_type_page.h"
#include "app/window_picture.h"
#include "pages/connectivity_page.h"

namespace qarvel {
namespace {

constexpr int kSettleMs = 150;    // time for the page to paint before its picture
constexpr int kMidCheckMs = 700;  // a picture while the check is still running

struct Tour {
    QString folder;
    std::function<CPshMain*()> sheet;
    std::size_t step = 0;
    int pictures = 0;
};

void Picture(Tour& tour, const QString& name) {
    CPshMain* sheet = tour.sheet();
    if (!sheet) return;
    const QString path =
        QDir(tour.folder)
            .filePath(QString("%1-%2.png").arg(++tour.pictures, 2, 10, QChar('0')).arg(name));
    if (SaveWindowPicture(sheet, path)) std::printf("tour: %s\n", qPrintable(path));
    std::fflush(stdout);
}

bool On(CPshMain* sheet, PageId id) {
    return sheet->GetActivePage() && sheet->GetActivePage() == sheet->Page(id);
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
    {"connectivity", nullptr,
     [](Tour&, CPshMain* s) { s->PageAs<CPspSetupType>(PageId::SetupType)->OnGuidedSetup(); }},
    {"after-check", nullptr,
     [](Tour& tour, CPshMain* s) {
         QTimer::singleShot(kMidCheckMs, [&tour] { Picture(tour, "checking"); });
         s->PressNext();  // runs the whole check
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
};

void Step(const std::shared_ptr<Tour>& tour) {
    CPshMain* sheet = tour->sheet();
    if (!sheet) return;
    while (tour->step < std::size(kActions)) {
        const Action& action = kActions[tour->step++];
        if (action.when && !action.when(sheet)) continue;
        if (action.act) action.act(*tour, sheet);
        const QString name = action.picture;
        QTimer::singleShot(kSettleMs, [tour, name] {
            Picture(*tour, name);
            Step(tour);
        });
        return;
    }
    std::printf("tour: done\n");
    sheet->done(0);
}

}  // namespace

void StartTourIfAsked(std::function<CPshMain*()> sheet) {
    const char* folder = std::getenv("QARVEL_TOUR_DIR");
    if (!folder || !*folder) return;
    auto tour = std::make_shared<Tour>();
    tour->folder = QString::fromLocal8Bit(folder);
    tour->sheet = std::move(sheet);
    QDir().mkpath(tour->folder);
    // Starts once the sheet runs.
    QTimer::singleShot(kSettleMs, [tour] { Step(tour); });
}

}  // namespace qarvel
