/*
 * Holds the table that turns data blocks into named numbers. Each row pairs its texts with a
 * function of one common signature, so a caller walks Readings() and calls value with the blocks
 * and the filtered flag, without knowing the decoder behind it. Value adapts the decoders that
 * take the blocks alone, Rpm and Mph the two that also take the flag. Nothing is cached here: each
 * call decodes afresh.
 */
#include "data/readings.h"

#include <array>

#include "data/decode.h"

namespace {

// Any decoder of the blocks alone, its number, state or code as a double.
template <auto Decode>
double Value(const DataBlocks& b, bool)
{
    // The cast turns a bool state into 0.0 or 1.0 and keeps an int exact.
    return static_cast<double>(Decode(b));
}
// Only engine speed and road speed pass the flag on; the other rows accept and ignore it.
double Rpm(const DataBlocks& b, bool filtered) { return EngineSpeed(b, filtered); }
double Mph(const DataBlocks& b, bool filtered) { return RoadSpeed(b, filtered); }

// The array takes its size from the rows. The units "F" and "mph" must stay spelled this way,
// because the metric conversion finds its entry by comparing the text exactly.
constexpr std::array kReadings = {
    Reading{"Time counter", "s", "time_counter_s", 0, Value<TimeCounterSeconds>},
    Reading{"Engine speed", "rpm", "engine_speed_rpm", 0, Rpm},
    Reading{"Desired idle", "rpm", "desired_idle_rpm", 0, Value<DesiredIdle>},
    Reading{"Throttle position", "%", "throttle_position_pct", 0, Value<ThrottlePosition>},
    Reading{"Closed loop", "", "closed_loop", 0, Value<ClosedLoop>},
    Reading{"Learn enabled", "", "learn_enabled", 0, Value<LearnEnabled>},
    Reading{"Selector", "", "selector_bit", 0, Value<SelectorBit>},
    Reading{"Spark advance", "deg", "spark_advance_deg", 0, Value<SparkAdvance>},
    Reading{"Knock retard", "deg", "knock_retard_deg", 0, Value<KnockRetard>},
    Reading{"Knock count", "", "knock_count", 0, Value<KnockCount>},
    Reading{"Road speed", "mph", "road_speed_mph", 0, Mph},
    Reading{"RPM variation", "%", "rpm_variation_pct", 2, Value<RpmVariation>},
    Reading{"Performance mode", "", "performance_mode", 0, Value<PerformanceMode>},
    Reading{"TCC brake switch", "", "tcc_brake_switch", 0, Value<TccBrakeSwitch>},
    Reading{"Trans mode code", "", "trans_mode_code", 0, Value<TransModeCode>},
    Reading{"Spark retard input", "", "spark_retard_input", 0, Value<SparkRetardInput>},
    Reading{"Power enrichment", "", "power_enrichment", 0, Value<PowerEnrichment>},
    Reading{"Kickdown pattern", "", "kickdown_pattern", 0, Value<KickdownPattern>},
    Reading{"Injector fault", "", "injector_fault", 0, Value<InjectorFault>},
    Reading{"Fans", "", "fans", 0, Value<FanState>},
    Reading{"Gear range code", "", "gear_range_code", 0, Value<GearRangeCode>},
    Reading{"Coolant temperature", "F", "coolant_temperature_f", 0, Value<WaterTemperature>},
    Reading{"Trans temperature", "F", "trans_temperature_f", 0, Value<TransmissionTemperature>},
    Reading{"Airflow", "g/s", "airflow_gps", 0, Value<Airflow>},
    Reading{"Left O2", "mV", "left_o2_mv", 0, Value<LeftO2>},
    Reading{"Right O2", "mV", "right_o2_mv", 0, Value<RightO2>},
    Reading{"Left O2 BLM", "", "left_o2_blm", 0, Value<LeftO2Blm>},
    Reading{"Right O2 BLM", "", "right_o2_blm", 0, Value<RightO2Blm>},
    Reading{"Left O2 Del", "", "left_o2_del", 0, Value<LeftO2Del>},
    Reading{"Right O2 Del", "", "right_o2_del", 0, Value<RightO2Del>},
    Reading{"Battery", "V", "battery_v", 2, Value<BatteryVoltage>},
};

}  // namespace

// The span points into a constant with static storage, so callers may keep it.
std::span<const Reading> Readings() { return kReadings; }
