#pragma once
// The derived readings the charts show, each "NAME=EXPR" as the user typed
// it, worked out cycle by cycle in the units the charts show.
#include <memory>
#include <string>
#include <vector>

#include "analysis/cycle_values.h"
#include "data/units.h"
#include "view/chart_history.h"

class FormulaDeriver : public CycleDeriver {
public:
    // None, with *error ("Airflow per rev: at 3: ..."), when a definition is refused.
    static std::unique_ptr<FormulaDeriver> Make(const std::vector<std::string>& definitions, UnitSystem units,
                                                std::string* error);

    const std::vector<std::string>& Names() const override { return m_names; }
    void Restart() override { m_values.Restart(); }
    void Take(double seconds, const std::vector<double>& readings, float* out) override;

private:
    explicit FormulaDeriver(CycleValues values);

    CycleValues m_values;
    std::vector<std::string> m_names;
};
