#include "analysis/chart_deriver.h"

std::unique_ptr<FormulaDeriver> FormulaDeriver::Make(const std::vector<std::string>& definitions, UnitSystem units,
                                                     std::string* error)
{
    CycleValues values(units);
    for (const std::string& definition : definitions) {
        if (!values.Derive(definition, error)) return nullptr;
    }
    return std::unique_ptr<FormulaDeriver>(new FormulaDeriver(std::move(values)));
}

FormulaDeriver::FormulaDeriver(CycleValues values)
    : m_values(std::move(values)),
      m_names(m_values.Names().begin() + static_cast<std::ptrdiff_t>(m_values.FirstDerived()), m_values.Names().end())
{
}

void FormulaDeriver::Take(double seconds, const std::vector<double>& readings, float* out)
{
    m_values.TakeReadings(seconds, readings);
    const std::vector<double>& now = m_values.Now();
    for (size_t d = 0; d < m_names.size(); ++d) out[d] = static_cast<float>(now[m_values.FirstDerived() + d]);
}
