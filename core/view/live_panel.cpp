// The live panel: every reading decoded afresh from one snapshot of the
// blocks and drawn at its text cell, trailing blanks included, since a
// repaint does not erase and the blanks cover what a longer text left.
#include <cstring>

#include "common/debug_output.h"
#include "common/text_format.h"
#include "data/decode.h"
#include "link/link_globals.h"
#include "platform/clock.h"
#include "platform/draw_context.h"
#include "platform/view_window.h"
#include "view/command_ids.h"
#include "view/larkspin_view.h"
#include "panes/text_cell.h"
#include "view/view_globals.h"

namespace {

// Compared with CalendarSeconds, so it counts in whole calendar seconds.
constexpr int kDtcCheckEverySec = 5;

// Drawn up to the text's first zero byte, as an identification text may hold one.
void Cell(DrawContext& dc, int column, int row, const std::string& text)
{
    dc.TextOut(column * g_charWidth, row * g_lineHeight, text.c_str(), static_cast<int>(std::strlen(text.c_str())));
}

// The filtered flag reaches just the engine speed and the road speed; the other readings have no
// such choice. Row 12 is left free here because DrawStatusLine paints it.
void DrawReadings(DrawContext& dc, const LiveData& data, bool filtered, const std::string& timeOfDay)
{
    const DataBlocks& b = data.blocks;
    const int seconds = TimeCounterSeconds(b);
    // %2d pads with a blank, not a zero: 754 s reads "12:34" and 65 s reads " 1: 5".
    Cell(dc, 20, 0, Format("Time: %2d:%2d    ", seconds / 60, seconds % 60));
    Cell(dc, 20, 1, Format("RPM:           %4d    ", EngineSpeed(b, filtered)));
    Cell(dc, 20, 2, Format("Desired Idle: %4d    ", DesiredIdle(b)));
    Cell(dc, 20, 3, Format("Throttle pos: %3d%%    ", ThrottlePosition(b)));
    Cell(dc, 20, 4, LoopText(b));
    Cell(dc, 20, 5, LearnText(b));
    Cell(dc, 20, 6, SelectorPanelText(b));
    Cell(dc, 20, 7, Format("Spark:  %3d deg   ", SparkAdvance(b)));
    Cell(dc, 20, 8, Format("Knock Retard:  %4d deg   ", KnockRetard(b)));
    Cell(dc, 20, 9, Format("Knock count:  %5d    ", KnockCount(b)));
    Cell(dc, 40, 0, Format("MPH:  %3d    ", RoadSpeed(b, filtered)));
    Cell(dc, 40, 1, Format("RPM Variation: %.2f%%  ", RpmVariation(b)));
    Cell(dc, 40, 2, TransModeInputText(b));
    Cell(dc, 40, 3, TccBrakeText(b));
    Cell(dc, 40, 4, TransModeCodeText(b));
    Cell(dc, 40, 5, SparkRetardText(b));
    Cell(dc, 40, 6, PowerEnrichmentText(b));
    Cell(dc, 40, 7, KickdownText(b));
    Cell(dc, 40, 8, InjectorFaultText(b));
    Cell(dc, 40, 9, FansText(b));
    Cell(dc, 40, 10, GearRangeText(b));
    Cell(dc, 0, 0, Format("Water temp: %3d F  ", WaterTemperature(b)));
    Cell(dc, 0, 1, Format("Trans temp: %3d F  ", TransmissionTemperature(b)));
    Cell(dc, 0, 2, Format("Airflow: %3d gm/sec   ", Airflow(b)));
    Cell(dc, 0, 3, Format("Left O2: %4d mV   ", LeftO2(b)));
    Cell(dc, 0, 4, Format("Right O2: %4d mV   ", RightO2(b)));
    Cell(dc, 0, 5, Format("Left O2 BLM: %3d   ", LeftO2Blm(b)));
    Cell(dc, 0, 6, Format("Right O2 BLM: %3d   ", RightO2Blm(b)));
    Cell(dc, 0, 7, Format("Left O2 Del: %3d   ", LeftO2Del(b)));
    Cell(dc, 0, 8, Format("Right O2 Del: %3d   ", RightO2Del(b)));
    Cell(dc, 0, 9, Format("Battery: %.2f V   ", BatteryVoltage(b)));
    Cell(dc, 0, 13, IdentificationLine(b));
    Cell(dc, 0, 11, "Current time: " + timeOfDay);
    // One row per slot, with fixed hex widths so the columns line up: address 0x1A holding 5 reads
    // "Addr 001A = 05".
    for (int slot = 0; slot < kMonitorSlots; ++slot) {
        Cell(dc, 60, slot, Format("Addr %04X = %02X  ", data.monitorAddr[slot], data.monitorValue[slot]));
    }
}

}  // namespace

void CLarkspinView::OnDraw(DrawContext& dc)
{
    if (m_firstPaint == 1) {
        // The run-log command is grayed for good by the first paint.
        m_firstPaint = 0;
        m_services.window.GrayMenuItem(kCmdLogRun);
        OutputDebugText("first paint\n");
    }
    // Taken once and handed on, so that no cell shows a later moment than its neighbour.
    const LiveData data = m_pInterp->Snapshot();
    DrawStatusLine(dc);
    DrawReadings(dc, data, m_showFiltered == 1, m_services.clock.TimeOfDay());
    // Driven by painting: while nothing repaints the view, this call starts no check.
    RunDtcMonitorWhenDue();
}

void CLarkspinView::RunDtcMonitorWhenDue()
{
    // Once a recorded pass has run, passes come from RunRecordedDtcMonitorPass and a paint must
    // not add its own.
    if (m_dtcPassesRecorded) return;
    const int64_t now = m_services.clock.CalendarSeconds();
    // The limit itself is still too early: after a pass at second 100, a paint at 105 returns here
    // and one at 106 runs the next.
    if (now <= m_lastDtcCheck + kDtcCheckEverySec) return;
    m_pDtcMonitor->Update(m_pInterp->Snapshot().blocks);
    m_lastDtcCheck = now;
}

// Runs a pass at once, whatever the time since the last one. The flag it sets stops the timed
// passes of OnDraw from then on.
void CLarkspinView::RunRecordedDtcMonitorPass()
{
    m_dtcPassesRecorded = true;
    m_pDtcMonitor->Update(m_pInterp->Snapshot().blocks);
}

void CLarkspinView::DrawStatusLine(DrawContext& dc) const
{
    std::string status = g_connected != 0 ? "Connected, " : "Disconnected, ";
    if (CommLogOpen()) status += "Logging comms, ";
    status += RunLogOpen() ? "Logging, " : "NOT Logging, ";
    // The blanks let a short status cover a longer one before it. The shortest text, "Connected,
    // Logging, ", has 20 characters and reaches 44 with them; the longest, disconnected with the
    // comm log open, has 42. A longer wording needs more blanks.
    status += std::string(24, ' ');
    Cell(dc, 0, 12, status);
}
