#pragma once
// How the simulated controller and its bus behave.
#include <cstdint>
#include <vector>

#include "sim/fuel_map.h"

// A trouble-code bit the scenario sets at a moment; mode 10 clears them all.
struct DtcEvent {
    double atSeconds;
    int block;  // 0, 1 or 2: the reply of message 0, 1 or 2
    int byte;   // data byte of that reply
    uint8_t mask;
};

struct SimOptions {
    bool lineTiming = true;         // about 1.22 ms a byte at 8192 baud; else as fast as possible
    double latencyMs = 2.0;         // from a request's last byte to the answer's first
    double byteGapMs = 0;           // an answer's bytes this far apart; 0: at the line's pace
    double echoDelayMs = 0;         // the echo comes back this late (an adapter that holds it)
    double idleAfterSeconds = 3.0;  // quiet this long, the controller talks again
    // Faults, off at zero.
    double bitFlipRate = 0;          // chance that a byte to the tool has a bit flipped
    double dropRate = 0;             // chance that a byte to the tool is lost
    double garbageEverySeconds = 0;  // a burst of random bytes this often
    double silenceEverySeconds = 0;  // the controller stops answering this often
    double silenceForSeconds = 0;
    double faultsUntilSeconds = 1e300;   // flips, drops, garbage and silences stop then
    double hangupAtSeconds = -1;         // the line goes dead at this moment ...
    double hangupForSeconds = 0;         // ... for this long
    double hangupEverySeconds = 0;       // and again this often (0: once) ...
    int hangups = 1;                     // ... this many times in all
    double dropMode8EchoAtSeconds = -1;  // the echo of the first mode-8 request from then on is lost
    int loseMsg0EchoEvery = 0;           // every Nth message-0 request's echo is lost (its answer still comes)
    int cutMsg0EchoEvery = 0;            // ... or comes without its last byte
    double pauseMidAnswerMs = 0;         // every pauseEveryAnswers-th answer stops this long halfway
    int pauseEveryAnswers = 4;
    uint32_t seed = 1;
    bool warmStart = false;  // the engine starts at its temperature, in closed loop at once
    FuelMap fuelMap = FuelMap::Default();
    std::vector<DtcEvent> dtcEvents = {
        {6, 0, 0, 0x01},    // 86 LOW RATIO
        {6, 2, 3, 0x02},    // new 55 FUEL SYSTEM LEAN
        {12, 2, 29, 0x01},  // FAN 1 OPEN FAILURE
    };
};
