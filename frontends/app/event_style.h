#pragma once
// How the desktop shows each kind of event on the time axis, in the event
// list and in the charts' legend: one colour and one name a kind.
#include <QColor>
#include <QString>
#include <array>

#include "view/chart_history.h"

inline constexpr std::array kChartEventKinds = {ChartEvent::Kind::kDtc,         ChartEvent::Kind::kMarker,
                                                ChartEvent::Kind::kFailedFrame, ChartEvent::Kind::kTimeout,
                                                ChartEvent::Kind::kDeviceLost,  ChartEvent::Kind::kDeviceBack};

QColor EventColour(ChartEvent::Kind kind);
// "trouble code", "marker", ...
QString EventKindText(ChartEvent::Kind kind);
// The kinds as coloured ticks and names, for a label.
QString EventLegendHtml();
