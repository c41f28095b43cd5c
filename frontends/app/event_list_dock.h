#pragma once
// The events of the drive shown, in a dock: each with its time, its kind
// and its text (a marker's note, a code's line), live as they come or a
// recording's all at once, all of them or those of one kind. A double
// click goes to the event's moment; a recording's marker can be edited
// (F2 or its menu) and deleted (Delete or its menu).
#include <QDockWidget>
#include <functional>
#include <vector>

#include "view/chart_history.h"

class QComboBox;
class QTableWidget;

class EventListDock : public QDockWidget {
public:
    static constexpr int kRefreshMs = 500;

    EventListDock(const ChartHistory& history, QWidget* parent);

    // Told the seconds of the event double-clicked.
    void OnChosen(std::function<void(double seconds)> chosen) { m_chosen = std::move(chosen); }
    // Which markers may change, and what changes them; the list is shown again after.
    struct MarkerEditing {
        std::function<bool(const ChartEvent&)> allowed;
        std::function<void(const ChartEvent&)> edit, remove;
    };
    void OnMarkerEdits(MarkerEditing editing) { m_editing = std::move(editing); }
    // The event of the row shown; none for another row.
    const ChartEvent* EventAt(int row) const;
    QTableWidget& Table() const { return *m_table; }
    QComboBox& KindChoice() const { return *m_kind; }
    // Shows what the history holds now; forced: even when nothing seems to have come or gone.
    void Refresh(bool forced = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    void ShowRowMenu(const QPoint& at);
    void ChangeMarkerAt(int row, bool remove);

    const ChartHistory& m_history;
    QTableWidget* m_table = nullptr;
    QComboBox* m_kind = nullptr;  // "All kinds", then each kind
    std::function<void(double)> m_chosen;
    MarkerEditing m_editing;
    std::vector<ChartEvent> m_rows;  // as shown, a row each
    struct Shown {
        size_t count = 0;
        double last = 0;
        bool drive = false;
        int kind = -1;
        bool operator==(const Shown&) const = default;
    };
    Shown m_shown;
};
