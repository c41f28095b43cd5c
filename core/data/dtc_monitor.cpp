/*
 * Turns changes in the trouble-code bytes into time-stamped lines. Update walks a fixed table of
 * watched bytes, compares each with the value kept at the same index of m_history, and sends
 * differences through the Log methods to Report, which hands one line to the DTC pane, the
 * observer and the run log. The history keeps a standing code from being reported on each pass;
 * Reset empties it, so codes still set are reported again by the next Update. SetTroubleCodeTexts
 * and SetTroubleCodes read the same table but depend on the given blocks alone, with no history
 * and no lock.
 */
#include "data/dtc_monitor.h"

#include <algorithm>
#include <cstdlib>
#include <string>

#include "data/log_channel.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/clock.h"

namespace {

// kLogged and kNew report each bit that differs from the last pass and differ only in their label;
// kOpen and kShort look at bit 0 alone and report it once until Reset.
enum class Rule { kLogged, kNew, kOpen, kShort };

using BitTexts = std::array<const char*, 8>;

// Rows of the code texts, by bit 0 to 7.
enum : int {
    // These values index kBitTexts, so both lists must keep the same order: a row inserted in just
    // one of them shifts the texts of the bytes that follow.
    kMsg0Byte0,
    kMsg0Byte1,
    kMsg0Byte2,
    kMsg0Byte3,
    kMsg0Byte4,
    kMsg0Byte5,
    kMsg0Byte6,
    kMsg0Byte7,
    kMsg0Byte56,
    kMsg1Byte2,
    kMsg1Byte4
};
// Each text must start with its code number, because the sort and SetTroubleCodes read the number
// back with atoi. A number stands in one place only, so equal numbers mean equal texts.
constexpr BitTexts kBitTexts[] = {
    BitTexts{"86 LOW RATIO", "85 TCC STUCK ON", "84 3-2 DOWNSHIFT FEEDBACK FAULT (ODM)",
             "83 TCC CONTROL FEEDBACK FAULT (ODM)", "82 SHIFT A SOLENOID FAULT (ODM)",
             "81 SHIFT B SOLENOID FAULT (ODM)", "80 TRANSMISSION COMPONENT SLIPPING",
             "79 TRANSMISSION OVER TEMPERATURE"},  // Msg0Data byte 0
    BitTexts{"27 EGR ELECTRICAL FAULT (ODM)", "26 CCP ELECTRICAL FAULT (ODM)", "25 MAT SENSOR HIGH",
             "23 MAT SENSOR LOW", "16 LO-RES FAILURE", "13 LEFT O2 SENSOR FAILED", "12 NO REFERENCE PULSES",
             "11 MALF INDICATOR LAMP (MIL) FAULT"},  // Msg0Data byte 1
    BitTexts{"43 ESC FAILURE", "42 EST GROUNDED", "41 EST OPEN", "36 HI-RES FAILURE", "48 MASS AIR FLOW SYSTEM FAILURE",
             "47 NOT USED", "32 EGR SYSTEM FAULT", "29 EAS ELECTRICAL FAULT (ODM)"},  // Msg0Data byte 2
    BitTexts{"61 A/C LOW CHARGE", "55 FUEL SYSTEM LEAN", "54 NOT USED", "52 OIL TEMPERATURE LOW",
             "50 SYSTEM VOLTAGE LOW", "46 FUEL ENABLE FAILURE", "45 LEFT O2 SENSOR RICH",
             "44 LEFT O2 SENSOR LEAN"},  // Msg0Data byte 3
    BitTexts{"69 A/C CLUTCH CIRCUIT OPEN", "68 A/C RELAY SHORTED", "67 A/C PRESSURE TRANSDUCER DEGRADED",
             "66 A/C PRESSURE TRANSDUCER OPEN/SHORT", "65 RIGHT O2 SENSOR RICH", "64 RIGHT O2 SENSOR LEAN",
             "63 RIGHT O2 SENSOR FAILED", "62 OIL TEMPERATURE HIGH"},  // Msg0Data byte 4
    BitTexts{"78 FAN 2 FAULT (ODM)", "77 FAN 1 FAULT (ODM)", "71 A/C EVAPORATOR TEMP SENSOR FAILED",
             "70 A/C CLUTCH RELAY FAULT (ODM)", "31 NOT USED", "19 NOT USED", "18 NOT USED",
             "17 NOT USED"},  // Msg0Data byte 5
    BitTexts{"57 NOT USED", "56 NOT USED", "49 NOT USED", "34 MAP SENSOR LOW", "33 MAP SENSOR HIGH", "39 NOT USED",
             "35 NOT USED", "24 OUTPUT SPEED LOW"},  // Msg0Data byte 6
    BitTexts{"53 SYSTEM VOLTAGE HIGH", "51 PROM/FLASH ERROR", "38 BRAKE SWITCH STUCK OFF", "37 BRAKE SWITCH STUCK ON",
             "22 THROTTLE POSITION LOW", "21 THROTTLE POSITION HIGH", "15 COOLANT TEMPERATURE LOW",
             "14 COOLANT TEMPERATURE HIGH"},  // Msg0Data byte 7
    BitTexts{"99 TACH OUTPUT CKT FAULT", "98 TORQUE DELIVERED CKT FAULT", "97 4K PULSES CKT FAULT (VSS)",
             "96 OIL LEVEL LAMP CKT FAULT", "95 OIL LIFE LAMP CKT FAULT", "60 NOT USED", "40 NOT USED",
             "30 NOT USED"},  // Msg0Data byte 56
    BitTexts{"76 LONG SYSTEM VOLTAGE HIGH", "75 SYSTEM VOLTAGE LOW", "74 ASR ACTIVE FAULT", "73 FORCE MOTOR CURRENT",
             "72 OUTPUT SPEED LOSS", "59 TRANSMISSION TEMPERATURE LOW", "58 TRANSMISSION TEMPERATURE HIGH",
             "28 PRESSURE SWITCH MANIFOLD"},  // Msg1Data byte 2
    BitTexts{"94 TRANS MANUAL LIGHT FAULT (ODM)", "93 SERVICE VEH. SOON LIGHT FAULT (ODM)",
             "92 TRANS PERF LIGHT FAULT (ODM)", "91 1-4, 2-5 SHIFT LIGHT FAULT (ODM)", "90 TCC ENABLE FAULT (ODM)",
             "89 MAX ADAPT AND LONG SHIFT", "88 NOT USED", "87 HIGH RATIO"},  // Msg1Data byte 4
};

// The rule decides which of the two text pointers is set; the other is null, so bitTexts may be
// dereferenced only for kLogged and kNew rows.
struct WatchedByte {
    const uint8_t* (*block)(const DataBlocks&);
    int offset;
    Rule rule;
    const BitTexts* bitTexts;  // change rules
    const char* faultText;     // open and short rules
};

const uint8_t* Msg0(const DataBlocks& b) { return b.Msg0Data.data(); }
const uint8_t* Msg1(const DataBlocks& b) { return b.Msg1Data.data(); }
const uint8_t* Msg2(const DataBlocks& b) { return b.Msg2Data.data(); }

// The pass order. The new codes of Msg2Data bytes 1 to 5 share the texts of
// Msg0Data bytes 1 to 5; Msg2Data byte 31 lies among the faults but is not watched.
const WatchedByte kWatched[CDtcMonitor::kWatchedBytes] = {
    {Msg0, 0, Rule::kLogged, &kBitTexts[kMsg0Byte0], nullptr},
    {Msg0, 1, Rule::kLogged, &kBitTexts[kMsg0Byte1], nullptr},
    {Msg0, 2, Rule::kLogged, &kBitTexts[kMsg0Byte2], nullptr},
    {Msg0, 3, Rule::kLogged, &kBitTexts[kMsg0Byte3], nullptr},
    {Msg0, 4, Rule::kLogged, &kBitTexts[kMsg0Byte4], nullptr},
    {Msg0, 5, Rule::kLogged, &kBitTexts[kMsg0Byte5], nullptr},
    {Msg0, 6, Rule::kLogged, &kBitTexts[kMsg0Byte6], nullptr},
    {Msg0, 7, Rule::kLogged, &kBitTexts[kMsg0Byte7], nullptr},
    {Msg0, 56, Rule::kLogged, &kBitTexts[kMsg0Byte56], nullptr},
    {Msg1, 2, Rule::kLogged, &kBitTexts[kMsg1Byte2], nullptr},
    {Msg1, 4, Rule::kLogged, &kBitTexts[kMsg1Byte4], nullptr},
    {Msg2, 1, Rule::kNew, &kBitTexts[kMsg0Byte1], nullptr},
    {Msg2, 2, Rule::kNew, &kBitTexts[kMsg0Byte2], nullptr},
    {Msg2, 3, Rule::kNew, &kBitTexts[kMsg0Byte3], nullptr},
    {Msg2, 4, Rule::kNew, &kBitTexts[kMsg0Byte4], nullptr},
    {Msg2, 5, Rule::kNew, &kBitTexts[kMsg0Byte5], nullptr},
    {Msg2, 29, Rule::kOpen, nullptr, "FAN 1 OPEN FAILURE"},
    {Msg2, 30, Rule::kShort, nullptr, "FAN 1 SHORT FAILURE"},
    {Msg2, 32, Rule::kShort, nullptr, "CHECK TRANSMISSION LIGHT SHORT FAILURE"},
    {Msg2, 33, Rule::kOpen, nullptr, "CHECK ENGINE LIGHT (MIL) OPEN FAILURE"},
    {Msg2, 34, Rule::kShort, nullptr, "CHECK ENGINE LIGHT (MIL) SHORT FAILURE"},
};

constexpr int kOpenKind = 1;
constexpr int kShortKind = 0;

}  // namespace

std::vector<std::string> SetTroubleCodeTexts(const DataBlocks& blocks)
{
    std::vector<std::string> texts;
    for (const WatchedByte& watched : kWatched) {
        if (watched.bitTexts == nullptr) continue;
        const uint8_t value = watched.block(blocks)[watched.offset];
        for (int bit = 0; bit < 8; ++bit) {
            if ((value >> bit & 1) != 0) texts.emplace_back((*watched.bitTexts)[bit]);
        }
    }
    // Brings the copies of a code that is both logged and new side by side, which std::unique
    // needs, as it drops neighbouring repeats only. With bit 0 set in byte 1 of both Msg0Data and
    // Msg2Data, "27 EGR ELECTRICAL FAULT (ODM)" is collected twice and returned once.
    std::sort(texts.begin(), texts.end(),
              [](const std::string& a, const std::string& b) { return std::atoi(a.c_str()) < std::atoi(b.c_str()); });
    texts.erase(std::unique(texts.begin(), texts.end()), texts.end());
    return texts;
}

std::vector<int> SetTroubleCodes(const DataBlocks& blocks)
{
    std::vector<int> codes;
    for (const std::string& text : SetTroubleCodeTexts(blocks)) codes.push_back(std::atoi(text.c_str()));
    codes.erase(std::unique(codes.begin(), codes.end()), codes.end());
    return codes;
}

// The clock and the run log are kept by reference and must outlive the monitor; an empty observer
// is allowed, as Report tests it before the call.
CDtcMonitor::CDtcMonitor(Clock& clock, LogChannel& runLog, ChangeObserver observer)
    : m_clock(clock), m_runLog(runLog), m_observer(std::move(observer))
{
    Reset(1);
}

// m_lock is held for the whole pass, reports included, so a Reset from another thread waits until
// the last byte is handled. An observer that calls Update or Reset would take m_lock a second
// time.
void CDtcMonitor::Update(const DataBlocks& blocks)
{
    MutexLock lock(m_lock);
    for (int i = 0; i < kWatchedBytes; ++i) {
        const WatchedByte& watched = kWatched[i];
        const int32_t value = watched.block(blocks)[watched.offset];
        int32_t& history = m_history[i];
        if (value == history) continue;
        if (watched.rule == Rule::kLogged || watched.rule == Rule::kNew) {
            // A bit that clears reports exactly as a bit that sets.
            for (int bit = 0; bit < 8; ++bit) {
                // XOR leaves just the bits that changed: going from 0x01 to 0x03 gives 0x02, so
                // bit 1 alone reports, which in Msg0Data byte 0 is "85 TCC STUCK ON".
                if (((value ^ history) >> bit & 1) == 0) continue;
                const char* code = (*watched.bitTexts)[bit];
                if (watched.rule == Rule::kLogged) {
                    LogLoggedDtc(code);
                } else {
                    LogNewDtc(code);
                }
            }
            // Stored only after the loop, which needs the old value until the last bit is
            // compared.
            history = value;
        } else {
            // Bits only accumulate until Reset, so bit 0 reports once.
            if ((value & ~history & 1) != 0) {
                LogOpenShortDtc(watched.rule == Rule::kOpen ? kOpenKind : kShortKind, watched.faultText);
            }
            // OR instead of assignment: a byte that goes 1, 0, 1 leaves the history at 1, so only
            // the first 1 is reported.
            history |= value;
        }
    }
}

// Any argument but 1 needs g_pMainFrame and its DTC pane to exist already, since both are
// dereferenced without a test.
void CDtcMonitor::Reset(int fromConstruction)
{
    MutexLock lock(m_lock);
    m_history.fill(0);
    // At construction the panes do not exist yet.
    if (fromConstruction != 1) g_pMainFrame->m_pDtcPane->ClearLines();
}

// The three Log methods only choose a label and take no lock themselves; Update calls them with
// m_lock held.
void CDtcMonitor::LogLoggedDtc(const char* code) { Report(" Logged DTC ", code); }

void CDtcMonitor::LogNewDtc(const char* code) { Report(" New DTC ", code); }

void CDtcMonitor::LogOpenShortDtc(int kind, const char* code)
{
    Report(kind == kOpenKind ? " Open DTC " : " Shorted DTC ", code);
}

// The pane gets the line before the run-log writer appends its line end.
void CDtcMonitor::Report(const char* label, const char* code)
{
    std::string line = m_clock.TimeOfDay() + label + code;
    g_pMainFrame->m_pDtcPane->AppendLine(line);
    if (m_observer) m_observer(line);  // before the run log gives the line its end
    m_runLog.WriteLine(line);
}
