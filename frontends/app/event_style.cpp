/*
 * Maps each event kind to a fixed colour and a short name, and builds the legend from both. The
 * legend walks kChartEventKinds, so a new kind needs a case in both switches and an entry in that
 * array.
 */
#include "app/event_style.h"

QColor EventColour(ChartEvent::Kind kind)
{
    switch (kind) {
        case ChartEvent::Kind::kDtc: return QColor(200, 0, 0);
        case ChartEvent::Kind::kMarker: return QColor(0, 90, 220);
        case ChartEvent::Kind::kFailedFrame: return QColor(230, 140, 0);
        case ChartEvent::Kind::kTimeout: return QColor(140, 0, 170);
        case ChartEvent::Kind::kDeviceLost: return Qt::black;
        case ChartEvent::Kind::kDeviceBack: return QColor(0, 150, 120);
    }
    // Reached only by a value without a case above; EventKindText answers "?" for the same values.
    return Qt::gray;
}

QString EventKindText(ChartEvent::Kind kind)
{
    switch (kind) {
        case ChartEvent::Kind::kDtc: return "trouble code";
        case ChartEvent::Kind::kMarker: return "marker";
        case ChartEvent::Kind::kFailedFrame: return "failed frame";
        case ChartEvent::Kind::kTimeout: return "time-out";
        case ChartEvent::Kind::kDeviceLost: return "device lost";
        case ChartEvent::Kind::kDeviceBack: return "device back";
    }
    return "?";
}

QString EventLegendHtml()
{
    QString html;
    for (const ChartEvent::Kind kind : kChartEventKinds) {
        // name() gives the colour as "#rrggbb", so a marker's tick, QColor(0, 90, 220), is written
        // as "#005adc".
        html += QString("<span style=\"color:%1\">&#9646;</span>&nbsp;%2&nbsp;&nbsp; ")
                    .arg(EventColour(kind).name(), EventKindText(kind).toHtmlEscaped());
    }
    return html;
}
