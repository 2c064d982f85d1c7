#pragma once
// The connection history the monitor keeps (qarvel-cli monitor, the qarvel-monitor user
// service): for the last hour, day or week a band per link (works, down, not checked, not
// watched: each its own pattern as well as its colour), the router's and the Internet's round
// trips as lines, and the outages as a list a screen reader reads, each with its cause and what
// to do. Export saves the outages as CSV.

#include <QDialog>

#include <string>
#include <vector>

#include "setup/history_store.h"

class QChartView;
class QListWidget;

namespace qarvel {

class CHistoryDlg : public QDialog {
    Q_OBJECT

  public:
    // Controls of the dialog's template.
    enum ControlId : int {
        kPeriodLabel = 6200,
        kPeriod = 6201,
        kOutagesLabel = 6202,
        kExport = 6203,
        kClose = 6204,
        kStatus = 6205,
        kOutages = 6206,  // the list (placed by the template's rectangle)
        kStates = 6207,   // the bands
        kTrips = 6208,    // the round trips
    };

    // folder: where the history lies (HistoryFolder() for the user's own).
    explicit CHistoryDlg(std::string folder, QWidget* parent = nullptr);
    // Reads the chosen period again and draws it.
    void Reload();
    void OnExport();
    // The outages' lines as the list shows them.
    QStringList OutageLines() const;

  private:
    std::string m_folder;
    std::vector<Outage> m_outages;
    QChartView* m_states = nullptr;
    QChartView* m_trips = nullptr;
    QListWidget* m_list = nullptr;
};

}  // namespace qarvel
