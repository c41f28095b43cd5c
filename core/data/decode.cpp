#include "data/decode.h"

#include "common/text_format.h"

namespace {

int Word(const uint8_t* block, int high) { return block[high] << 8 | block[high + 1]; }

// Rounded: half up, as every input is non-negative.
int Rounded(double value) { return static_cast<int>(value + 0.5); }

// Truncated toward zero: raw 28 gives -2, raw 29 gives 0.
int TemperatureF(uint8_t raw) { return static_cast<int>(raw * 1.35 - 40); }

const char* StateText(bool on, const char* set, const char* clear) { return on ? set : clear; }

struct SelectorTexts {
    uint8_t bit;
    const char* panel;
    const char* runLog;
};
// Tested in this order; bits 0x10 and 0x80 are never tested.
constexpr SelectorTexts kSelector[] = {
    {0x01, "Gear Low   ", "1    "}, {0x02, "Gear 2   ", "2    "},  {0x04, "Gear 3   ", "3    "},
    {0x08, "Gear 4   ", "4    "},   {0x20, "Gear Rev  ", "Rev  "}, {0x40, "Gear P/N  ", "P/N  "},
};
constexpr SelectorTexts kSelectorNone = {0, "Gear ???  ", "?    "};

const SelectorTexts& Selector(const DataBlocks& b)
{
    for (const SelectorTexts& texts : kSelector) {
        if ((b.Msg0Data[15] & texts.bit) != 0) return texts;
    }
    return kSelectorNone;
}

}  // namespace

int TimeCounterSeconds(const DataBlocks& b) { return Word(b.Msg0Data.data(), 58); }

int EngineSpeed(const DataBlocks& b, bool filtered)
{
    return filtered ? Word(b.Msg1Data.data(), 7) / 8 : b.Msg0Data[21] * 25;
}

int RoadSpeed(const DataBlocks& b, bool filtered) { return filtered ? b.Msg1Data[9] : b.Msg0Data[57]; }
int DesiredIdle(const DataBlocks& b) { return Rounded(b.Msg0Data[20] * 12.5); }
double RpmVariation(const DataBlocks& b) { return b.Msg0Data[19] * 0.09765625; }
int ThrottlePosition(const DataBlocks& b) { return Rounded(b.Msg0Data[29] * 0.3921568627450981); }
int SparkAdvance(const DataBlocks& b) { return b.Msg0Data[50]; }
int KnockRetard(const DataBlocks& b) { return b.Msg0Data[51] >> 4; }
int KnockCount(const DataBlocks& b) { return Word(b.Msg0Data.data(), 52); }
int WaterTemperature(const DataBlocks& b) { return TemperatureF(b.Msg1Data[31]); }
int TransmissionTemperature(const DataBlocks& b) { return TemperatureF(b.Msg1Data[32]); }
int Airflow(const DataBlocks& b) { return Rounded(Word(b.Msg0Data.data(), 45) * 0.0078125); }
int LeftO2(const DataBlocks& b) { return Rounded(b.Msg0Data[32] * 4.44); }
int RightO2(const DataBlocks& b) { return Rounded(b.Msg0Data[33] * 4.44); }
int LeftO2Blm(const DataBlocks& b) { return b.Msg0Data[37]; }
int RightO2Blm(const DataBlocks& b) { return b.Msg0Data[38]; }
int LeftO2Del(const DataBlocks& b) { return b.Msg0Data[39]; }
int RightO2Del(const DataBlocks& b) { return b.Msg0Data[40]; }
double BatteryVoltage(const DataBlocks& b) { return b.Msg0Data[30] * 0.1; }
int LeftInjector(const DataBlocks& b) { return Rounded(Word(b.Msg0Data.data(), 41) * 0.0152587890625); }
int RightInjector(const DataBlocks& b) { return Rounded(Word(b.Msg0Data.data(), 43) * 0.0152587890625); }
int ManifoldPressure(const DataBlocks& b) { return Rounded((b.Msg0Data[27] + 28.06) * 0.36900369003690037); }
int AirFuelRatio(const DataBlocks&) { return 0; }

bool ClosedLoop(const DataBlocks& b) { return (b.Msg0Data[12] & 0x01) != 0; }
bool LearnEnabled(const DataBlocks& b) { return (b.Msg0Data[12] & 0x10) != 0; }
bool PerformanceMode(const DataBlocks& b) { return (b.Msg0Data[9] & 0x04) != 0; }
bool TccBrakeSwitch(const DataBlocks& b) { return (b.Msg0Data[9] & 0x01) != 0; }
bool SparkRetardInput(const DataBlocks& b) { return (b.Msg0Data[9] & 0x40) != 0; }
bool PowerEnrichment(const DataBlocks& b) { return (b.Msg0Data[13] & 0x01) != 0; }
bool KickdownPattern(const DataBlocks& b) { return (b.Msg0Data[13] & 0x02) != 0; }
bool InjectorFault(const DataBlocks& b) { return (b.Msg0Data[13] & 0x20) != 0; }
int TransModeCode(const DataBlocks& b) { return (b.Msg0Data[9] >> 3) & 7; }
int FanState(const DataBlocks& b) { return b.Msg0Data[11] & 3; }
int GearRangeCode(const DataBlocks& b) { return (b.Msg0Data[10] >> 2) & 3; }
int SelectorBit(const DataBlocks& b) { return Selector(b).bit; }

const char* LoopText(const DataBlocks& b) { return StateText(ClosedLoop(b), "Closed Loop ", "Open Loop   "); }

const char* LearnText(const DataBlocks& b) { return StateText(LearnEnabled(b), "Learn Enabled   ", "Learn Disabled "); }

const char* TransModeInputText(const DataBlocks& b)
{
    return StateText(PerformanceMode(b), "Input trans mode: Performance  ", "Input trans mode: Normal          ");
}

const char* TccBrakeText(const DataBlocks& b)
{
    return StateText(TccBrakeSwitch(b), "Input TCC brake sw     ", "Input no TCC brake sw  ");
}

const char* SparkRetardText(const DataBlocks& b)
{
    return StateText(SparkRetardInput(b), "Input spark retard     ", "Input no spark retard ");
}

const char* PowerEnrichmentText(const DataBlocks& b)
{
    return StateText(PowerEnrichment(b), "Power enrichment mode     ", "Not power enriched         ");
}

const char* KickdownText(const DataBlocks& b)
{
    return StateText(KickdownPattern(b), "Kickdown pattern        ", "No kickdown pattern       ");
}

const char* InjectorFaultText(const DataBlocks& b)
{
    return StateText(InjectorFault(b), "Injector Fault          ", "No Injector Fault       ");
}

std::string TransModeCodeText(const DataBlocks& b) { return Format("Input trans mode: 0x%x  ", TransModeCode(b)); }

const char* FansText(const DataBlocks& b)
{
    static constexpr const char* kFans[] = {"No fans    ", "Fan 1    ", "Fan 2    ", "Both fans   "};
    return kFans[FanState(b)];
}

// Codes in this order, not the gears' own.
const char* GearRangeText(const DataBlocks& b)
{
    static constexpr const char* kRanges[] = {"3rd Gear    ", "4th Gear    ", "2nd Gear    ", "1st Gear   "};
    return kRanges[GearRangeCode(b)];
}

const char* SelectorPanelText(const DataBlocks& b) { return Selector(b).panel; }
const char* SelectorRunLogText(const DataBlocks& b) { return Selector(b).runLog; }

std::string IdentificationLine(const DataBlocks& b)
{
    const auto* text = reinterpret_cast<const char*>(b.Msg4Data.data());
    std::string line = "VIN: ";
    line.append(text, 17);
    line += ' ';
    line.append(text + 21, 16);
    line += ';';
    return line;
}
