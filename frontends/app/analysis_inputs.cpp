#include "app/analysis_inputs.h"

#include <QComboBox>
#include <QDockWidget>
#include <QTimer>
#include <algorithm>

const char* const kProblemStyle = "QLabel { color: #b00000; }";

std::vector<std::string> DerivedReadings(const QString& typed)
{
    std::vector<std::string> derived;
    // Blank pieces are dropped, so "A=1; ;" gives one reading.
    for (const QString& one : typed.split(';', Qt::SkipEmptyParts))
        if (!one.trimmed().isEmpty()) derived.push_back(one.trimmed().toStdString());
    return derived;
}

QString FaultText(const CellSetupError& error)
{
    const QString message = QString::fromStdString(error.message);
    switch (error.fault) {
        case CellFault::kDerive: return "Derived reading " + message;
        case CellFault::kValue: return "Value: " + message;
        case CellFault::kAxis: return "Axes: " + message;
        case CellFault::kFilter: return "Filter " + message;
        case CellFault::kCorrection: return "Correction " + message;
    }
    return message;
}

void FillReadingNames(QComboBox& box, const std::vector<std::string>& names, const char* none)
{
    const QString chosen = box.currentText();
    // CellDock::Apply refills boxes whose change signal runs Apply, so without the block it would
    // call itself.
    const QSignalBlocker quiet(box);
    box.clear();
    if (none) box.addItem(none);
    for (const std::string& name : names) box.addItem(QString::fromStdString(name));
    // findText gives -1 for a name no longer listed, which becomes item 0.
    box.setCurrentIndex(std::max(box.findText(chosen), 0));
}

void LookWhileShown(QDockWidget& dock, int ms, std::function<void()> look)
{
    // The dock owns the timer, so the reference captured below cannot outlive it.
    auto* timer = new QTimer(&dock);
    QObject::connect(timer, &QTimer::timeout, &dock, [&dock, look = std::move(look)] {
        if (dock.isVisible()) look();
    });
    timer->start(ms);
}
