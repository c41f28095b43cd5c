#pragma once
// What the tuning docks (cell table, histogram, scatter plot) share in how
// they take what the user types and say what they refuse.
#include <QString>
#include <functional>
#include <string>
#include <vector>

#include "analysis/cell_setup.h"

class QComboBox;
class QDockWidget;

// The derived readings as typed in one line: "NAME=EXPR; NAME=EXPR".
std::vector<std::string> DerivedReadings(const QString& typed);
// "Filter at 17: ...", "Axes: ...": which text was refused, and why.
QString FaultText(const CellSetupError& error);
// The style of the line that says it.
extern const char* const kProblemStyle;
// The names offered in a reading's box, the one chosen kept where it is
// still among them; none: a first item that chooses no reading.
void FillReadingNames(QComboBox& box, const std::vector<std::string>& names, const char* none = nullptr);
// Calls look every `ms` while the dock is shown: a hidden one costs nothing.
void LookWhileShown(QDockWidget& dock, int ms, std::function<void()> look);
