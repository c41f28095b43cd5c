#pragma once
// Where a compared drive lines up with the one shown: both from their
// starts, or a marker of each at the same moment ("WOT pull 3rd" of both).
#include <QWidget>
#include <optional>
#include <vector>

#include "view/chart_history.h"

// How far the compared drive moves along the time axis: the shown marker's
// time less the compared one's; 0 for the starts. Asked only when either
// drive has markers; none when the question is cancelled.
std::optional<double> AskAlignment(QWidget* parent, const std::vector<ChartEvent>& shownEvents,
                                   const std::vector<ChartEvent>& comparedEvents);
