#pragma once
// The events of the drive shown, in a dock: each with its time, its kind
// and its text (a marker's note, a code's line), live as they come or a
// recording's all at once, all of them or those of one kind. A double
// click goes to the event's moment.
#include <QDockWidget>
#include <functional>

class ChartHistory;
class QComboBox;
class QTableWidget;

class EventListDock : public QDockWidget {
public:
    static constexpr int kRefreshMs = 500;

    EventListDock(const ChartHistory& history, QWidget* parent);

    // Told the seconds of the event double-clicked.
    void OnChosen(std::function<void(double seconds)> chosen) { m_chosen = std::move(chosen); }
    QTableWidget& Table() const { return *m_table; }
    QComboBox& KindChoice() const { return *m_kind; }
    // Shows what the history holds now.
    void Refresh();

private:
    const ChartHistory& m_history;
    QTableWidget* m_table = nullptr;
    QComboBox* m_kind = nullptr;  // "All kinds", then each kind
    std::function<void(double)> m_chosen;
    struct Shown {
        size_t count = 0;
        double last = 0;
        bool drive = false;
        int kind = -1;
        bool operator==(const Shown&) const = default;
    };
    Shown m_shown;
};
