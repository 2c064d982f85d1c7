// The running report's cost of making room: one line appended to a full report of 1023 short
// lines, which must drop them all, against the same line appended to an empty report. The two
// alternate; the report is the median of each and of their ratio.
// Run it: QT_QPA_PLATFORM=offscreen build/bin/report_trim_bench [RUNS]

#include <QApplication>
#include <chrono>
#include <cstdio>
#include <cstdlib>

#include "app/controls/ht_rich_edit_ctrl.h"
#include "bench/bench_stats.h"

namespace {

using qarvel::CHTRichEditCtrl;

const QString kLongLine = QString(CHTRichEditCtrl::kTextLimit - 2, QChar('n'));

// Milliseconds one append of kLongLine takes on a report holding lines short lines.
double AppendMilliseconds(int lines) {
    CHTRichEditCtrl report;
    report.resize(300, 120);
    report.show();  // as on the page: every change lays the text out again
    for (int i = 0; i < lines; ++i) report.AppendText("a\n");
    const auto start = std::chrono::steady_clock::now();
    report.AppendText(kLongLine);
    const auto end = std::chrono::steady_clock::now();
    if (report.TextLength() >= CHTRichEditCtrl::kTextLimit) std::abort();
    return std::chrono::duration<double, std::milli>(end - start).count();
}

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    std::vector<double> full, empty, ratios;
    for (int i = 0; i < runs; ++i) {
        full.push_back(AppendMilliseconds(1023));
        empty.push_back(AppendMilliseconds(0));
        ratios.push_back(full.back() / empty.back());
    }
    using qarvel::bench::Median;
    std::printf(
        "append to a full report (1023 lines dropped) %.2f ms, to an empty one %.2f ms, "
        "ratio %.1f (medians of %d)\n",
        Median(full), Median(empty), Median(ratios), runs);
    return 0;
}
