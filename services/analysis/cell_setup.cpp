#include "analysis/cell_setup.h"

#include <cmath>
#include <limits>

namespace {

// Each cell keeps four numbers and the desktop a widget item: enough for
// any tuner's table, and no gigabytes for a mistyped step.
constexpr size_t kMostCells = 10'000;
constexpr double kBlockLearnNeutral = 128;

// The whole line of a reading: one cell that holds any number.
CellAxis OneCell(size_t reading)
{
    constexpr double kAll = std::numeric_limits<double>::infinity();
    return CellAxis{reading, {-kAll, kAll}};
}

}  // namespace

const char* const kCorrectionName = "Correction";
const char* const kDefaultCorrection = "([Left O2 BLM] - 128) / 128 * 100 + ([Left O2 Del] - 128) / 128 * 100";

CellSpec DefaultCellSpec() { return {{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", ""}; }

std::string DefaultFilter(UnitSystem units)
{
    return std::string("[Closed loop] && [Learn enabled] && [Coolant temperature] >= ") +
           (units == UnitSystem::kMetric ? "70" : "160") +
           " && [Left O2 Del] >= 124 && [Left O2 Del] <= 132"
           " && [Throttle position] - [Throttle position@-1] < 2 && [Throttle position@-1] - [Throttle position] < 2";
}

std::optional<FilteredValues> BuildValues(const CellSpec& spec, UnitSystem units, CellSetupError* error)
{
    FilteredValues built{CycleValues(units), std::nullopt, {}};
    for (const std::string& definition : spec.derive) {
        if (!built.values.Derive(definition, &error->message)) {
            error->fault = CellFault::kDerive;
            return std::nullopt;
        }
    }
    if (!spec.correction.empty() &&
        !built.values.Derive(std::string(kCorrectionName) + "=" + spec.correction, &error->message, "%")) {
        error->fault = CellFault::kCorrection;
        return std::nullopt;
    }
    if (!spec.filter.empty()) {
        ExpressionError fault;
        built.filter = Expression::Parse(spec.filter, built.values.Names(), &fault);
        if (!built.filter) {
            *error = {CellFault::kFilter, fault.message};
            return std::nullopt;
        }
        built.gates = FilterGates(*built.filter, built.values);
    }
    return built;
}

std::optional<CellParts> BuildCells(const CellSpec& spec, UnitSystem units, CellSetupError* error, CellMeasure measure)
{
    std::optional<FilteredValues> built = BuildValues(spec, units, error);
    if (!built) return std::nullopt;
    const CycleValues& values = built->values;
    const std::optional<size_t> value =
        measure == CellMeasure::kCycleSeconds ? values.Names().size() : values.Find(spec.value);
    if (!value) {
        *error = {CellFault::kValue, "no reading named \"" + spec.value +
                                         "\" (readings are named as in the CSV header, without the unit)"};
        return std::nullopt;
    }
    CellAxis x, y;
    if (!ParseCellAxis(spec.x, values, &x, &error->message) ||
        (!spec.y.empty() && !ParseCellAxis(spec.y, values, &y, &error->message))) {
        error->fault = CellFault::kAxis;
        return std::nullopt;
    }
    if (spec.y.empty()) y = OneCell(x.reading);
    if (x.Cells() * y.Cells() > kMostCells) {
        *error = {CellFault::kAxis, "a table of at most " + std::to_string(kMostCells) + " cells, not " +
                                        std::to_string(x.Cells()) + " by " + std::to_string(y.Cells())};
        return std::nullopt;
    }
    std::optional<CellTable> corrections;
    if (const std::optional<size_t> correction = values.Find(kCorrectionName); correction && !spec.correction.empty())
        corrections.emplace(*correction, x, y);
    CellTable table(*value, std::move(x), std::move(y));
    return CellParts{std::move(built->values), std::move(table), std::move(built->filter), std::move(built->gates),
                     std::move(corrections)};
}

std::optional<double> NeutralOf(const std::string& name)
{
    if (name.find("BLM") != std::string::npos || name.find("O2 Del") != std::string::npos) return kBlockLearnNeutral;
    if (SameReadingName(name, kCorrectionName)) return 0;
    return std::nullopt;
}

bool KeepsCycle(const std::optional<Expression>& filter, const CycleValues& values)
{
    if (!filter) return true;
    const double keep = filter->Evaluate(values.Now(), values.Previous());
    // NaN compares unequal to 0, so without the second test it would keep the cycle.
    return keep != 0 && !std::isnan(keep);
}

namespace {

// The terms of a chain A && B && C at the top level of the text (outside
// brackets and parentheses); the text alone when it is not such a chain.
std::vector<std::string> TermsOfAnd(const std::string& text)
{
    std::vector<std::string> terms;
    int depth = 0;
    size_t from = 0;
    for (size_t i = 0; i + 1 < text.size(); ++i) {
        const char c = text[i];
        if (c == '(' || c == '[') ++depth;
        if (c == ')' || c == ']') --depth;
        if (depth != 0) continue;
        if (c == '|' && text[i + 1] == '|') return {text};
        if (c == '&' && text[i + 1] == '&') {
            terms.push_back(text.substr(from, i - from));
            from = i + 2;
            ++i;
        }
    }
    terms.push_back(text.substr(from));
    for (std::string& term : terms) {
        const size_t first = term.find_first_not_of(' ');
        term = first == std::string::npos ? "" : term.substr(first, term.find_last_not_of(' ') - first + 1);
    }
    return terms;
}

}  // namespace

std::vector<Expression> FilterGates(const Expression& filter, const CycleValues& values)
{
    const std::vector<std::string> terms = TermsOfAnd(filter.Text());
    std::vector<Expression> gates;
    for (const std::string& term : terms) {
        ExpressionError unused;
        std::optional<Expression> gate = Expression::Parse(term, values.Names(), &unused);
        if (!gate) break;
        gates.push_back(std::move(*gate));
    }
    if (gates.size() == terms.size()) return gates;
    gates.clear();
    ExpressionError unused;
    if (std::optional<Expression> whole = Expression::Parse(filter.Text(), values.Names(), &unused))
        gates.push_back(std::move(*whole));
    return gates;
}

std::optional<size_t> GateLeavingOut(const std::vector<Expression>& gates, const CycleValues& values)
{
    for (size_t gate = 0; gate < gates.size(); ++gate) {
        const double keep = gates[gate].Evaluate(values.Now(), values.Previous());
        if (keep == 0 || std::isnan(keep)) return gate;
    }
    return std::nullopt;
}

std::string LeftOutByGate(const std::vector<Expression>& gates, const std::vector<size_t>& counts)
{
    std::string text;
    for (size_t gate = 0; gate < gates.size() && gate < counts.size(); ++gate) {
        if (counts[gate] == 0) continue;
        text += (text.empty() ? "" : ", ") + std::to_string(counts[gate]) + " by " + gates[gate].Text();
    }
    return text;
}

bool CountCycle(CellParts& parts)
{
    if (!KeepsCycle(parts.filter, parts.values)) return false;
    parts.table.Add(parts.values.Now());
    if (parts.corrections) parts.corrections->Add(parts.values.Now());
    return true;
}

void CountDrive(const DriveReadings& drive, CellParts& parts)
{
    std::vector<double> readings(drive.values.size());
    for (size_t cycle = 0; cycle < drive.seconds.size(); ++cycle) {
        for (size_t reading = 0; reading < readings.size(); ++reading) readings[reading] = drive.values[reading][cycle];
        parts.values.TakeReadings(drive.seconds[cycle], readings);
        CountCycle(parts);
    }
}
