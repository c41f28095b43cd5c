/*
 * Builds the run log's header and data lines as plain text, without line ends. The header's two
 * title lines and the order of the fields in RunLogDataLine describe the same columns, so a change
 * to one needs the matching change in the other. The filtered flag reaches only road speed and
 * engine speed.
 */
#include "data/run_log.h"

#include "common/text_format.h"
#include "data/decode.h"

std::array<std::string, 5> RunLogHeader(const std::string& date, const std::string& timeOfDay)
{
    const std::string rule(94, '-');
    return {
        rule,
        "Run beginning on " + date + " at " + timeOfDay,
        "                  Sprk L    R    Eng  Xmis L O2 R O2 Throt MAF MAP           L   R   L O2 R O2 ",
        "  Time   MPH  RPM Adv  Inj  Inj  Temp Temp mV   mV   Pos   gm/ kpa Gear AFR  BLM BLM corr corr ",
        rule,
    };
}

std::string RunLogDataLine(const DataBlocks& b, bool filtered, const std::string& timeOfDay)
{
    std::string line = timeOfDay + " ";
    // The widths are minimums: %3d pads 45 to three places, while 1234 takes four and pushes the
    // rest of the line to the right.
    line += Format("%3d ", RoadSpeed(b, filtered));
    line += Format("%4d ", EngineSpeed(b, filtered));
    line += Format(" %3d ", SparkAdvance(b));
    line += Format(" %3d ", LeftInjector(b));
    line += Format(" %3d ", RightInjector(b));
    line += Format("%3dF ", WaterTemperature(b));
    line += Format("%3dF ", TransmissionTemperature(b));
    line += Format("%4d ", LeftO2(b));
    line += Format("%4d ", RightO2(b));
    line += Format("%3d%%  ", ThrottlePosition(b));
    line += Format("%3d ", Airflow(b));
    line += Format("%3d ", ManifoldPressure(b));
    line += SelectorRunLogText(b);
    line += Format(" %3d ", AirFuelRatio(b));
    line += Format("%3d ", LeftO2Blm(b));
    line += Format("%3d ", RightO2Blm(b));
    line += Format("%3d  ", LeftO2Del(b));
    line += Format("%3d  ", RightO2Del(b));
    return line;
}
