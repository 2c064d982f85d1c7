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
    int step = 0;
};

void Picture(Tour& tour, const QString& name) {
    CPshMain* sheet = tour.sheet();
    if (!sheet) return;
    const QString path = QDir(tour.folder).filePath(name + ".png");
    if (SaveWindowPicture(sheet, path)) std::printf("tour: %s\n", qPrintable(path));
    std::fflush(stdout);
}

CPspConnectivity* ConnectivityPage(CPshMain* sheet) {
    return sheet->PageAs<CPspConnectivity>(PageId::Connectivity);
}

// One step per call: act, then take the picture once the page has painted.
void Step(const std::shared_ptr<Tour>& tour) {
    CPshMain* sheet = tour->sheet();
    if (!sheet) return;
    auto next = [tour](const QString& name) {
        QTimer::singleShot(kSettleMs, [tour, name] {
            Picture(*tour, name);
            Step(tour);
        });
    };
    switch (tour->step++) {
        case 0:
            next("01-welcome");
            return;
        case 1:
            sheet->PressNext();
            next("02-setup-type");
            return;
        case 2:
            sheet->PageAs<CPspSetupType>(PageId::SetupType)->OnGuidedSetup();
            next("03-connectivity");
            return;
        case 3:
            QTimer::singleShot(kMidCheckMs, [tour] { Picture(*tour, "04-checking"); });
            sheet->PressNext();  // runs the whole check
            next("05-after-check");
            return;
        case 4:
            // A DHCP offer is taken up, as a user would with Next.
            if (sheet->GetActivePage() == ConnectivityPage(sheet) &&
                ConnectivityPage(sheet)->IsOfferingDhcp()) {
                sheet->PressNext();
                next("06-after-switch");
                return;
            }
            [[fallthrough]];
        default:
            std::printf("tour: done\n");
            sheet->done(0);
    }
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
