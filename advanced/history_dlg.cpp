/*
 * Shows the stored connection history of a chosen period as state bands per link, round-trip
 * curves and a list of outages in words, and exports the outages as CSV. The constructor builds
 * the controls and then calls Reload, which runs again on each change of period. Reload opens the
 * store, fills m_outages, builds two new charts from the store's timelines and last writes the
 * list through OutageLines. m_outages is the shared state: the bands, the list and OnExport all
 * work from what the latest Reload left in it.
 */
#include "advanced/history_dlg.h"

#include <QAbstractScrollArea>
#include <QAreaSeries>
#include <QCategoryAxis>
#include <QChart>
#include <QChartView>
#include <QComboBox>
#include <QDateTime>
#include <QDateTimeAxis>
#include <QFile>
#include <QFileDialog>
#include <QLegendMarker>
#include <QLineSeries>
#include <QListWidget>
#include <QPushButton>
#include <QSaveFile>
#include <QGraphicsLayout>
#include <QValueAxis>
#include <ctime>
#include <iterator>

#include "app/access_keys.h"
#include "app/artwork.h"
#include "app/controls/static_text.h"
#include "app/msg_dlg.h"
#include "app/page_template.h"
#include "app/text.h"
#include "app/tone.h"
#include "router/outside_text.h"
#include "setup/diagnosis.h"
#include "setup/history_store.h"
#include "setup/monitor.h"

namespace qarvel {
namespace {

using C = CHistoryDlg;

// Texts of this dialog.
enum : uint32_t {
    kTitle = 190001,
    kPeriodCaption = 190002,
    kOutagesCaption = 190006,
    kExportCaption = 190007,
    kCloseCaption = 190008,
    kNoOutages = 190009,
    kNothingWatched = 190010,  // and how to start the watch
    kUnreadable = 190011,      // %1 why
    kOutageLine = 190012,      // %1 start, %2 end, %3 length, %4 link, %5 what happened, %6 what to do
    kStillDown = 190013,
    kWorks = 190014,
    kDown = 190015,
    kNotChecked = 190016,
    kExportTitle = 190019,
    kExportFailed = 190020,   // %1 why
    kMonitorStopped = 190021,
    kStatesName = 190022,     // the bands' names for a screen reader
    kTripsName = 190023,
};

// The periods offered: their text, length and the stretch one step of the bands covers.
struct Period {
    uint32_t text;
    int64_t lengthMs;
    int64_t bucketMs;
    const char* timeFormat;
};
// The bucket length sets how many steps a chart draws: one hour in steps of 15 s and one day in
// steps of 6 minutes both give 240, seven days in steps of an hour give 168. A finer step on a
// long period means many more points in each series.
constexpr Period kPeriods[] = {
    {190003, 3600000LL, 15000LL, "HH:mm"},
    {190004, 86400000LL, 360000LL, "HH:mm"},
    {190005, 7 * 86400000LL, 3600000LL, "MM-dd HH:mm"},
};

// Each link: its name, and what an outage of it was.
struct LinkTexts {
    WatchedLink link;
    uint32_t name;
    uint32_t happened;
};
// Indexed by the numeric value of WatchedLink in OutageLines and Reload, so the rows must stay in
// the enum's order, and a new link needs its row here.
constexpr LinkTexts kLinkTexts[] = {
    {WatchedLink::Pc, 190030, 190040},      {WatchedLink::Router, 190031, 190041},
    {WatchedLink::Wan, 190032, 190042},     {WatchedLink::Gateway, 190033, 190043},
    {WatchedLink::Dns, 190034, 190044},     {WatchedLink::Internet, 190035, 190045},
};

constexpr ControlSpec kTemplate[] = {
    {C::kPeriodLabel, ControlKind::StaticText, 7, 8, 50, 10},
    {C::kPeriod, ControlKind::DropList, 60, 6, 100, 60, "", false, C::kPeriodLabel},
    {C::kStatus, ControlKind::StaticText, 166, 6, 147, 14},
    {C::kOutagesLabel, ControlKind::StaticText, 7, 178, 150, 10},
    {C::kExport, ControlKind::PushButton, 196, 234, 55, 14},
    {C::kClose, ControlKind::PushButton, 258, 234, 55, 14},
};
// These three are in dialog units like the template, but their widgets are made by hand in the
// constructor. The rectangles must leave room for the template's outage label at 178 and its
// buttons at 234.
constexpr QRect kStatesRect(7, 22, 306, 92);
constexpr QRect kTripsRect(7, 114, 306, 62);
constexpr QRect kListRect(7, 189, 306, 40);
constexpr int kWidth = 320, kHeight = 254;

// The values also index legendShown in Reload, which has one slot for each of these four.
enum class BandState { NotWatched, Works, Down, NotChecked };

QString LocalTime(int64_t ms) {
    return QLocale().toString(QDateTime::fromMSecsSinceEpoch(ms), QLocale::ShortFormat);
}

bool IsDark(const QPalette& palette) { return IsDarkBackground(palette.color(QPalette::Window)); }

// A chart in the dialog's own colours and font, with no room lost to margins; its title is the
// view's name (for a screen reader) and its legend says what the picture shows.
QChart* NewChart(const QPalette& palette, const QFont& font) {
    auto* chart = new QChart;
    // The theme has to be set first: it brings colours and brushes of its own and would overwrite
    // those set below.
    chart->setTheme(IsDark(palette) ? QChart::ChartThemeDark : QChart::ChartThemeLight);
    chart->setBackgroundBrush(palette.window());
    chart->setBackgroundRoundness(0);
    chart->setMargins({0, 0, 0, 0});
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->legend()->setAlignment(Qt::AlignBottom);
    chart->legend()->setFont(font);
    chart->legend()->setLabelColor(palette.color(QPalette::WindowText));
    return chart;
}

// The time axis of a period, in the dialog's font and colours.
QDateTimeAxis* NewTimeAxis(const char* format, int64_t from, int64_t to, const QPalette& palette, const QFont& font) {
    // Has no owner until the caller gives it to a chart with addAxis, which takes it over; the
    // same holds for the other axes and series in Reload.
    auto* axis = new QDateTimeAxis;
    axis->setFormat(format);
    axis->setRange(QDateTime::fromMSecsSinceEpoch(from), QDateTime::fromMSecsSinceEpoch(to));
    axis->setLabelsFont(font);
    axis->setLabelsColor(palette.color(QPalette::WindowText));
    return axis;
}

// The band's brush: a pattern of its own for each state, so that none is told by colour alone.
QBrush BandBrush(BandState state, const QPalette& palette) {
    switch (state) {
        case BandState::Works: return QBrush(ToneColour(Tone::Good, palette), Qt::SolidPattern);
        case BandState::Down: return QBrush(ToneColour(Tone::Bad, palette), Qt::DiagCrossPattern);
        case BandState::NotChecked: return QBrush(palette.color(QPalette::Mid), Qt::Dense5Pattern);
        // Without a brush nothing is drawn, so a stretch without watching stays an empty gap.
        // Reload leaves this state out of the bands it builds.
        case BandState::NotWatched: break;
    }
    return Qt::NoBrush;
}

}  // namespace

CHistoryDlg::CHistoryDlg(std::string folder, QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint),
      m_folder(std::move(folder)) {
    setFont(WizardFont());
    setWindowIcon(LoadIconById(101));
    setWindowTitle(Text(kTitle));
    BuildControls(this, kTemplate);
    const DialogUnits units(font());
    setFixedSize(units.Size(kWidth, kHeight));
    FindControl<CStaticText>(this, kPeriodLabel)->setText(Text(kPeriodCaption) + ":");
    FindControl<CStaticText>(this, kOutagesLabel)->setText(Text(kOutagesCaption) + ":");
    auto* period = FindControl<QComboBox>(this, kPeriod);
    for (const Period& row : kPeriods) period->addItem(Text(row.text));
    // Starts with the last 24 hours. This is done before the signal is connected further down, so
    // it does not set off a Reload while the charts and the list do not exist yet.
    period->setCurrentIndex(1);
    const auto place = [&](QWidget* widget, int id, const QRect& rect, uint32_t name) {
        widget->setObjectName(QString::number(id));
        widget->setGeometry(units.Rect(rect.x(), rect.y(), rect.width(), rect.height()));
        widget->setAccessibleName(Text(name));
        // The viewport of a scroll area is a widget of its own and does not take over the name of
        // the area around it. Both chart views and the list are such areas.
        if (auto* area = qobject_cast<QAbstractScrollArea*>(widget)) area->viewport()->setAccessibleName(Text(name));
    };
    m_states = new QChartView(this);
    place(m_states, kStates, kStatesRect, kStatesName);
    m_trips = new QChartView(this);
    place(m_trips, kTrips, kTripsRect, kTripsName);
    m_list = new QListWidget(this);
    place(m_list, kOutages, kListRect, kOutagesCaption);
    for (QChartView* view : {m_states, m_trips}) {
        view->setRenderHint(QPainter::Antialiasing);
        view->setFocusPolicy(Qt::NoFocus);  // a picture; the list says the same in words
    }
    auto* exportButton = FindControl<QPushButton>(this, kExport);
    exportButton->setText(Text(kExportCaption));
    auto* close = FindControl<QPushButton>(this, kClose);
    close->setText(Caption(kCloseCaption));
    close->setDefault(true);
    setTabOrder(period, m_list);
    setTabOrder(m_list, exportButton);
    setTabOrder(exportButton, close);
    connect(period, &QComboBox::currentIndexChanged, this, &CHistoryDlg::Reload);
    connect(exportButton, &QPushButton::clicked, this, &CHistoryDlg::OnExport);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last, because Reload uses m_states, m_trips, m_list and the controls of the template.
    Reload();
}

QStringList CHistoryDlg::OutageLines() const {
    QStringList lines;
    for (const Outage& outage : m_outages) {
        const std::optional<WatchedLink> link = WatchedLinkNamed(outage.link);
        // An outage whose link name is not recognised gets no line, as there is no text for it. It
        // stays in m_outages, so the list can be shorter than what OnExport passes on.
        if (!link) continue;
        const LinkTexts& texts = kLinkTexts[static_cast<std::size_t>(*link)];
        QString end = outage.endMs ? LocalTime(*outage.endMs) : Text(kStillDown);
        // These two reasons mean that the watching ended, not that the link was seen working
        // again, so the end time gets a remark saying so.
        if (outage.endReason == "monitor-stopped" || outage.endReason == "not-watched")
            end += " " + Text(kMonitorStopped);
        // An outage without an end has no length yet and shows a dash, next to the still-down text
        // in place of its end time.
        const std::string length = outage.endMs ? SpanText(*outage.endMs - outage.startMs) : "-";
        // The order of the arguments is that of %1 to %6 in kOutageLine; the last is the remedy of
        // the cause that belongs to this link.
        lines << TextWith(kOutageLine, {LocalTime(outage.startMs).toStdString(), end.toStdString(), length, Text(texts.name).toStdString(),
                                        Text(texts.happened).toStdString(),
                                        Text(CauseRowOf(OutageCauseOf(*link)).fix).toStdString()});
    }
    return lines;
}

void CHistoryDlg::Reload() {
    // A combo box without a selection reports -1, which is taken as the first period instead of
    // indexing before the array.
    const Period& period = kPeriods[std::max(0, FindControl<QComboBox>(this, kPeriod)->currentIndex())];
    auto* status = FindControl<CStaticText>(this, kStatus);
    // Whole seconds turned into milliseconds, the unit of the store's times. It is read once, so
    // that the query, both time axes and the outages still running share the same end.
    const int64_t now = static_cast<int64_t>(std::time(nullptr)) * 1000;
    const int64_t from = now - period.lengthMs;
    HistoryStore store;
    if (store.Open(m_folder, false) != HistoryStore::Opened::Ok) {
        status->setText(TextWith(kUnreadable, {SafeText(store.Why())}));
        m_outages.clear();
    } else {
        status->setText({});
        m_outages = store.Outages(from);
    }
    const QPalette& palette = this->palette();

    // The bands: one row a link, the chain's first link on top.
    auto* states = NewChart(palette, font());
    auto* time = NewTimeAxis(period.timeFormat, from, now, palette, font());
    time->setLabelsVisible(false);  // the round trips below have the same times, with labels
    auto* rows = new QCategoryAxis;
    QFont names = font();
    names.setPointSizeF(font().pointSizeF() * 0.85);
    rows->setLabelsFont(names);
    rows->setTruncateLabels(false);
    rows->setLabelsColor(palette.color(QPalette::WindowText));
    rows->setRange(0, kWatchedLinks);
    rows->setLabelsPosition(QCategoryAxis::AxisLabelsPositionCenter);
    states->addAxis(time, Qt::AlignBottom);
    states->addAxis(rows, Qt::AlignLeft);
    // The PC's timeline doubles as the record of when the monitor ran: a bucket without a check of
    // the PC counts as not watched for each link, whatever that link's own timeline says.
    std::vector<TimelineBucket> watched = store.Timeline("pc", from, now, period.bucketMs);
    bool anyWatched = false;
    for (const TimelineBucket& bucket : watched) anyWatched = anyWatched || bucket.checks > 0;
    bool legendShown[4] = {};
    // The rows bottom up (the axis takes its categories in rising order).
    for (auto it = std::rbegin(kLinkTexts); it != std::rend(kLinkTexts); ++it) {
        const LinkTexts& texts = *it;
        const std::string name(WatchedLinkName(texts.link));
        // Turns the order round so that the first link ends on top: with six links, link 0 gets
        // row 5 and link 5 gets row 0. The loop runs backwards to match, since QCategoryAxis
        // accepts only rising end values.
        const double row = kWatchedLinks - 1 - static_cast<int>(texts.link);
        rows->append(Text(texts.name), row + 1);
        const std::vector<TimelineBucket> own = store.Timeline(name, from, now, period.bucketMs);
        bool everChecked = false;
        for (const TimelineBucket& bucket : own) everChecked = everChecked || bucket.checks > 0;
        const auto stateOf = [&](std::size_t i) {
            // The order of the tests decides: not watched wins over down, and down over the rest,
            // so an outage is not drawn across a stretch in which the monitor did not run.
            if (watched[i].checks == 0) return BandState::NotWatched;
            const int64_t start = watched[i].startMs, end = start + period.bucketMs;
            // Any overlap marks the whole bucket, and an outage without an end lasts until now.
            // With steps of 15 s, an outage from 14 s to 16 s marks both the bucket from 0 and the
            // one from 15 s.
            for (const Outage& outage : m_outages)
                if (outage.link == name && outage.startMs < end && outage.endMs.value_or(now) >= start)
                    return BandState::Down;
            // Judged over the whole period, not per bucket: a link checked at least once counts as
            // working wherever the monitor ran and no outage is stored. Links may be checked less
            // often than the PC without leaving holes.
            return everChecked ? BandState::Works : BandState::NotChecked;
        };
        // Each state is one area series spanning the whole period, as a series has a single brush.
        // Where the state does not hold, its area has no height.
        for (const BandState shown : {BandState::Works, BandState::Down, BandState::NotChecked}) {
            auto* upper = new QLineSeries;
            auto* lower = new QLineSeries;
            bool any = false;
            for (std::size_t i = 0; i < watched.size(); ++i) {
                const bool in = stateOf(i) == shown;
                any = any || in;
                // In row 5 the band reaches from 5.15 to 5.85 where the state holds; elsewhere the
                // upper edge falls to 5.15, onto the lower one. Two points per bucket, at its
                // start and end, make the edges upright instead of slanted.
                const double top = in ? row + 0.85 : row + 0.15;
                for (const int64_t at : {watched[i].startMs, watched[i].startMs + period.bucketMs}) {
                    upper->append(static_cast<double>(at), top);
                    lower->append(static_cast<double>(at), row + 0.15);
                }
            }
            auto* band = new QAreaSeries(upper, lower);
            band->setBrush(BandBrush(shown, palette));
            band->setPen(Qt::NoPen);
            band->setName(Text(shown == BandState::Works  ? kWorks
                               : shown == BandState::Down ? kDown
                                                          : kNotChecked));
            states->addSeries(band);
            band->attachAxis(time);
            band->attachAxis(rows);
            // One legend entry a state, shown where the state is.
            const auto slot = static_cast<std::size_t>(shown);
            const bool inLegend = any && !legendShown[slot];
            legendShown[slot] = legendShown[slot] || inLegend;
            // The chart makes a marker for each series added, up to three per link. Only the first
            // band in which a state really occurs keeps its marker, so this must follow addSeries.
            for (QLegendMarker* marker : states->legend()->markers(band)) marker->setVisible(inLegend);
        }
    }
    // setChart does not delete the chart it replaces, so each reload would leak one without this.
    // The view then owns the new chart together with its series and axes.
    delete m_states->chart();
    m_states->setChart(states);

    // The round trips: the router's solid, the Internet's dashed, broken where nothing was measured.
    auto* trips = NewChart(palette, font());
    auto* tripTime = NewTimeAxis(period.timeFormat, from, now, palette, font());
    auto* ms = new QValueAxis;
    ms->setLabelFormat("%d ms");
    ms->setTickCount(3);
    ms->setLabelsFont(font());
    ms->setLabelsColor(palette.color(QPalette::WindowText));
    ms->setTruncateLabels(false);
    tripTime->setTruncateLabels(false);
    trips->legend()->setAlignment(Qt::AlignRight);
    trips->addAxis(tripTime, Qt::AlignBottom);
    trips->addAxis(ms, Qt::AlignLeft);
    // The scale never ends below 11 ms (10 plus a tenth), so very short round trips are not blown
    // up to full height. A highest mean of 40 ms gives a scale up to 44.
    double highest = 10;
    for (const WatchedLink link : {WatchedLink::Router, WatchedLink::Internet}) {
        const std::vector<TimelineBucket> own =
            store.Timeline(std::string(WatchedLinkName(link)), from, now, period.bucketMs);
        QLineSeries* line = nullptr;
        bool named = false;
        for (const TimelineBucket& bucket : own) {
            if (!bucket.meanRttMs) {
                // Forgetting the series breaks the curve: the next measured bucket starts a new
                // one, so no line is drawn across the gap. The series dropped here still belongs
                // to the chart.
                line = nullptr;
                continue;
            }
            if (!line) {
                line = new QLineSeries;
                QPen pen(link == WatchedLink::Router ? ToneColour(Tone::Accent, palette) : palette.color(QPalette::Text));
                pen.setWidth(2);
                pen.setStyle(link == WatchedLink::Router ? Qt::SolidLine : Qt::DashLine);
                line->setPen(pen);
                line->setName(Text(kLinkTexts[static_cast<std::size_t>(link)].name));
                trips->addSeries(line);
                line->attachAxis(tripTime);
                line->attachAxis(ms);
                // One link can consist of many series with the same name; only the first of them
                // keeps its legend entry.
                for (QLegendMarker* marker : trips->legend()->markers(line)) marker->setVisible(!named);
                named = true;
            }
            // The mean stands for the whole bucket, so its point goes in the middle: 7.5 s after
            // the start of a 15 s step.
            line->append(static_cast<double>(bucket.startMs + period.bucketMs / 2), *bucket.meanRttMs);
            highest = std::max(highest, static_cast<double>(*bucket.meanRttMs));
        }
    }
    ms->setRange(0, highest * 1.1);
    delete m_trips->chart();
    m_trips->setChart(trips);


    // Asked only after the last Timeline call, since any of the reads above can fail after a good
    // Open. It must come before OutageLines, so that the list and Export do not use outages from a
    // failed read.
    if (store.ReadFailed()) {
        status->setText(TextWith(kUnreadable, {SafeText(store.Why())}));
        m_outages.clear();
    }
    m_list->clear();
    const QStringList lines = OutageLines();
    // A reason already shown for an unreadable history is not replaced by the hint that nothing
    // was watched.
    if (!anyWatched && status->text().isEmpty()) status->setText(Text(kNothingWatched));
    m_list->addItems(lines.isEmpty() ? QStringList{Text(kNoOutages)} : lines);
    m_list->setWordWrap(true);
    FindControl<QPushButton>(this, kExport)->setEnabled(!m_outages.empty());
}

void CHistoryDlg::OnExport() {
    const QString path = QFileDialog::getSaveFileName(this, Text(kExportTitle), "qarvel-history.csv", "CSV (*.csv)");
    if (path.isEmpty()) return;
    QSaveFile file(path);
    const std::string csv = OutagesCsv(m_outages);
    // QSaveFile writes to a temporary file and replaces the chosen one only in commit(). If
    // opening, writing or committing fails, an existing file of that name keeps its old content
    // and the reason is shown.
    if (!file.open(QIODevice::WriteOnly) || file.write(csv.data(), static_cast<qint64>(csv.size())) < 0 ||
        !file.commit())
        ShowMessage(Text(kExportTitle), TextWith(kExportFailed, {file.errorString().toStdString()}),
                    kIconStop | kButtonsOk);
}

}  // namespace qarvel
