/*
 * Builds one constant table that ties each reading's names and unit to the function that decodes
 * it from the data blocks. The decoders return int, double or bool, and two also take the filter
 * flag, so small adapters bring them to one signature. Readings() then hands out the whole table,
 * and a caller can evaluate each row the same way.
 */
#include "data/readings.h"

#include <array>

#include "data/decode.h"

namespace {

// The decoder is a template argument, so each instance is a plain function that can sit in a
// constexpr table. The flag goes unnamed because these decoders take only the blocks.
template <int (*Decode)(const DataBlocks&)>
double Number(const DataBlocks& b, bool)
{
    return Decode(b);
}
template <double (*Decode)(const DataBlocks&)>
double Decimal(const DataBlocks& b, bool)
{
    return Decode(b);
}
// A switch becomes 1 or 0, so it can be handled as a number like the other readings.
template <bool (*Decode)(const DataBlocks&)>
double State(const DataBlocks& b, bool)
{
    return Decode(b) ? 1 : 0;
}
// Engine and road speed are the two rows where the filtered flag changes what is decoded.
double Rpm(const DataBlocks& b, bool filtered) { return EngineSpeed(b, filtered); }
double Mph(const DataBlocks& b, bool filtered) { return RoadSpeed(b, filtered); }

// The array's size comes from its rows, so a new one needs no count changed. Callers see the rows
// in this order.
constexpr std::array kReadings = {
    Reading{"Time counter", "s", "time_counter_s", 0, Number<TimeCounterSeconds>},
    Reading{"Engine speed", "rpm", "engine_speed_rpm", 0, Rpm},
    Reading{"Desired idle", "rpm", "desired_idle_rpm", 0, Number<DesiredIdle>},
    Reading{"Throttle position", "%", "throttle_position_pct", 0, Number<ThrottlePosition>},
    Reading{"Closed loop", "", "closed_loop", 0, State<ClosedLoop>},
    Reading{"Learn enabled", "", "learn_enabled", 0, State<LearnEnabled>},
    Reading{"Selector", "", "selector_bit", 0, Number<SelectorBit>},
    Reading{"Spark advance", "deg", "spark_advance_deg", 0, Number<SparkAdvance>},
    Reading{"Knock retard", "deg", "knock_retard_deg", 0, Number<KnockRetard>},
    Reading{"Knock count", "", "knock_count", 0, Number<KnockCount>},
    Reading{"Road speed", "mph", "road_speed_mph", 0, Mph},
    Reading{"RPM variation", "%", "rpm_variation_pct", 2, Decimal<RpmVariation>},
    Reading{"Performance mode", "", "performance_mode", 0, State<PerformanceMode>},
    Reading{"TCC brake switch", "", "tcc_brake_switch", 0, State<TccBrakeSwitch>},
    Reading{"Trans mode code", "", "trans_mode_code", 0, Number<TransModeCode>},
    Reading{"Spark retard input", "", "spark_retard_input", 0, State<SparkRetardInput>},
    Reading{"Power enrichment", "", "power_enrichment", 0, State<PowerEnrichment>},
    Reading{"Kickdown pattern", "", "kickdown_pattern", 0, State<KickdownPattern>},
    Reading{"Injector fault", "", "injector_fault", 0, State<InjectorFault>},
    Reading{"Fans", "", "fans", 0, Number<FanState>},
    Reading{"Gear range code", "", "gear_range_code", 0, Number<GearRangeCode>},
    Reading{"Coolant temperature", "F", "coolant_temperature_f", 0, Number<WaterTemperature>},
    Reading{"Trans temperature", "F", "trans_temperature_f", 0, Number<TransmissionTemperature>},
    Reading{"Airflow", "g/s", "airflow_gps", 0, Number<Airflow>},
    Reading{"Left O2", "mV", "left_o2_mv", 0, Number<LeftO2>},
    Reading{"Right O2", "mV", "right_o2_mv", 0, Number<RightO2>},
    Reading{"Left O2 BLM", "", "left_o2_blm", 0, Number<LeftO2Blm>},
    Reading{"Right O2 BLM", "", "right_o2_blm", 0, Number<RightO2Blm>},
    Reading{"Left O2 Del", "", "left_o2_del", 0, Number<LeftO2Del>},
    Reading{"Right O2 Del", "", "right_o2_del", 0, Number<RightO2Del>},
    Reading{"Battery", "V", "battery_v", 2, Decimal<BatteryVoltage>},
};

}  // namespace

// The span points at static constant data, so it stays valid for the whole run and copies nothing.
std::span<const Reading> Readings() { return kReadings; }
