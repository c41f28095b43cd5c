#include "analysis/cell_setup.h"

#include <cmath>
#include <limits>

namespace {

// The whole line of a reading: one cell that holds any number.
CellAxis OneCell(size_t reading)
{
    constexpr double kAll = std::numeric_limits<double>::infinity();
    return CellAxis{reading, {-kAll, kAll}};
}

}  // namespace

std::optional<CellParts> BuildCells(const CellSpec& spec, CellSetupError* error, std::optional<size_t> valueColumn)
{
    CycleValues values;
    for (const std::string& definition : spec.derive) {
        if (!values.Derive(definition, &error->message)) {
            error->fault = CellFault::kDerive;
            return std::nullopt;
        }
    }
    if (!valueColumn) valueColumn = values.Find(spec.value);
    if (!valueColumn) {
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
    std::optional<Expression> filter;
    if (!spec.filter.empty()) {
        ExpressionError fault;
        filter = Expression::Parse(spec.filter, values.Names(), &fault);
        if (!filter) {
            *error = {CellFault::kFilter, fault.message};
            return std::nullopt;
        }
    }
    CellTable table(*valueColumn, std::move(x), std::move(y));
    return CellParts{std::move(values), std::move(table), std::move(filter)};
}

bool KeepsCycle(const std::optional<Expression>& filter, const CycleValues& values)
{
    if (!filter) return true;
    const double keep = filter->Evaluate(values.Now(), values.Previous());
    return keep != 0 && !std::isnan(keep);
}
