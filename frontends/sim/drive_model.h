#pragma once
// What the simulated engine does at a moment of a 64-second drive that
// repeats: 6 s of idle, then eighteen holds of 3 s at a speed and a load
// spread over the tuner's cells (in third, as on a dyno, so each cell gets
// steady cycles), then a coast back to idle with the fuel cut. Airflow follows speed
// and throttle as a small V8's does; the coolant warms the engine into
// closed loop and then into learning.
struct EngineState {
    double rpm, mph;
    double throttle;  // percent
    double airflow;   // g/s
    double coolantF;
    int gear;  // 0 park/neutral, 1..4
    bool closedLoop, learning;
    bool powerEnrichment;  // wide open: open loop, rich
    bool fuelCut;          // coasting with the throttle shut: open loop, lean
    double sparkAdvance;   // degrees, before any knock retard
};

// warmStart: a restart of an engine already at its temperature.
EngineState EngineAt(double now, bool warmStart);
