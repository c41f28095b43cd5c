#include "app/scatter_dock.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QSettings>
#include <QVBoxLayout>
#include <cmath>

#include "app/analysis_inputs.h"

namespace {

constexpr const char* kNoColour = "(one colour)";
const char* const kDefaults[3] = {"Engine speed", "Airflow", "Left O2 BLM"};
// Settings keys, in the same axis order as kDefaults, m_axes and m_places: across, up, colour.
const char* const kKeys[3] = {"x", "y", "colour"};
// The colour box's first item: no colour reading.
const char* NoneFor(int axis) { return axis == 2 ? kNoColour : nullptr; }

}  // namespace

ScatterDock::ScatterDock(const ChartHistory& history, Range selection, QWidget* parent)
    : QDockWidget("Scatter Plot", parent), m_drive(history), m_selection(std::move(selection))
{
    setObjectName("scatterDock");
    // The widgets must exist before the refresh is set up and before Apply, which reads them all.
    BuildInputs();
    LookWhileShown(*this, kRefreshMs, [this] { Refresh(); });
    Apply();
    resize(640, 520);
}

void ScatterDock::BuildInputs()
{
    QSettings saved;
    saved.beginGroup("scatter");
    auto* body = new QWidget(this);
    auto* layout = new QVBoxLayout(body);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    const char* labels[3] = {"Across", "Up", "Colour"};
    const CycleValues readings;
    for (int i = 0; i < 3; ++i) {
        m_axes[i] = new QComboBox(body);
        m_axes[i]->setObjectName(QString("scatter") + labels[i]);
        FillReadingNames(*m_axes[i], readings.Names(), NoneFor(i));
        m_axes[i]->setCurrentText(saved.value(kKeys[i], kDefaults[i]).toString());
        connect(m_axes[i], &QComboBox::currentIndexChanged, this, &ScatterDock::Apply);
        form->addRow(labels[i], m_axes[i]);
    }
    m_filter = new QLineEdit(saved.value("filter", QString::fromStdString(DefaultFilter(m_units))).toString(), body);
    m_filter->setObjectName("scatterFilter");
    m_filter->setPlaceholderText("none: every cycle counts, cold and open loop too");
    m_derive = new QLineEdit(saved.value("derive").toString(), body);
    m_derive->setObjectName("scatterDerive");
    m_derive->setPlaceholderText("Airflow per rev=[Airflow] / [Engine speed] * 60; ...");
    for (QLineEdit* edit : {m_filter, m_derive}) connect(edit, &QLineEdit::editingFinished, this, &ScatterDock::Apply);
    form->addRow("Filter", m_filter);
    form->addRow("Derived readings", m_derive);
    m_rangeOnly = new QCheckBox("Only the charts' selected range", body);
    m_rangeOnly->setObjectName("scatterRangeOnly");
    connect(m_rangeOnly, &QCheckBox::toggled, this, &ScatterDock::ShowPoints);
    form->addRow("", m_rangeOnly);
    m_problem = new QLabel(body);
    m_problem->setObjectName("scatterProblem");
    m_problem->setStyleSheet(kProblemStyle);
    layout->addWidget(m_problem);
    m_plot = new ScatterPlot(body);
    m_plot->setObjectName("scatterPlot");
    layout->addWidget(m_plot, 1);
    setWidget(body);
}

void ScatterDock::SetInputs(const QString& x, const QString& y, const QString& colour, const QString& filter)
{
    m_filter->setText(filter);
    const QString chosen[3] = {x, y, colour};
    for (int i = 0; i < 3; ++i) {
        // Each box would call Apply when changed, with the others still on their old readings.
        // Blocked, the three changes and the filter lead to the one Apply below; setText does not
        // emit editingFinished.
        const QSignalBlocker quiet(m_axes[i]);
        m_axes[i]->setCurrentText(chosen[i]);
    }
    Apply();
}

void ScatterDock::SetUnits(UnitSystem units)
{
    // The tuner's filter goes with the units; one the user wrote stays as written.
    if (m_filter->text().trimmed() == QString::fromStdString(DefaultFilter(m_units)))
        m_filter->setText(QString::fromStdString(DefaultFilter(units)));
    m_units = units;
    Apply();
}

void ScatterDock::Apply()
{
    m_values.reset();
    m_taken.clear();
    CellSetupError error;
    CellSpec spec;
    spec.derive = DerivedReadings(m_derive->text());
    spec.filter = m_filter->text().trimmed().toStdString();
    std::optional<FilteredValues> built = BuildValues(spec, m_units, &error);
    if (!built) {
        m_problem->setText(FaultText(error));
        return;
    }
    for (int i = 0; i < 3; ++i) {
        FillReadingNames(*m_axes[i], built->values.Names(), NoneFor(i));
        m_places[i] = built->values.Find(m_axes[i]->currentText().toStdString());
    }
    if (!m_places[0] || !m_places[1]) {
        m_problem->setText("Choose the readings across and up");
        return;
    }
    m_problem->clear();
    m_values = std::move(built);
    QSettings saved;
    saved.beginGroup("scatter");
    for (int i = 0; i < 3; ++i) saved.setValue(kKeys[i], m_axes[i]->currentText());
    saved.setValue("filter", m_filter->text());
    saved.setValue("derive", m_derive->text());
    m_drive.Restart();
    Refresh();
    ShowPoints();
}

void ScatterDock::Refresh()
{
    if (!m_values) return;
    // Points of another drive must not mix with these: Apply clears them, restarts the follower
    // and calls Refresh itself, hence the return.
    if (!m_drive.SameDrive()) {
        Apply();
        return;
    }
    const size_t taken =
        m_drive.TakeNew([this](double seconds, const std::vector<double>& readings) { Take(seconds, readings); });
    // Redraws for new cycles, or when the selected range has moved while the box is checked.
    if (taken > 0 || (m_rangeOnly->isChecked() && m_selection() != m_shownRange)) ShowPoints();
}

void ScatterDock::Take(double seconds, const std::vector<double>& readings)
{
    CycleValues& values = m_values->values;
    values.TakeReadings(seconds, readings);
    if (!KeepsCycle(m_values->filter, values)) return;
    const std::vector<double>& now = values.Now();
    m_taken.push_back({seconds, {now[*m_places[0]], now[*m_places[1]], m_places[2] ? now[*m_places[2]] : 0}});
}

void ScatterDock::ShowPoints()
{
    if (!m_values) return;
    // Remembered for Refresh to compare against. With the box checked but nothing selected it is
    // empty, and the whole drive is shown.
    m_shownRange = m_rangeOnly->isChecked() ? m_selection() : std::nullopt;
    std::vector<ScatterPoint> points;
    points.reserve(m_taken.size());
    for (const Taken& taken : m_taken) {
        // A derived reading may come out as no number (0/0): such a cycle has no place on the plot.
        if (!std::isfinite(taken.point.x) || !std::isfinite(taken.point.y) || !std::isfinite(taken.point.colour))
            continue;
        // The start belongs to the range and the end does not: 10 to 20 keeps a cycle at 10.0 and
        // drops one at 20.0.
        if (m_shownRange && (taken.seconds < m_shownRange->first || taken.seconds >= m_shownRange->second)) continue;
        points.push_back(taken.point);
    }
    auto name = [this](int i) { return QString::fromStdString(m_values->values.NameWithUnit(*m_places[i])); };
    // name(2) may be called only when the colour has a place, as it dereferences m_places[2]. The
    // empty string tells the plot to use one colour.
    m_plot->Show(std::move(points), name(0), name(1), m_places[2] ? name(2) : QString());
}

QString ScatterDock::Problem() const { return m_problem->text(); }
