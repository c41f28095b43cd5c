/*
 * Asks which moments of two drives belong together and returns their distance in seconds. Each
 * drive gets a list of its start and its markers, and the times stored with the two chosen entries
 * are subtracted.
 */
#include "app/drive_alignment.h"

#include <QComboBox>
#include <QDialog>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <cmath>

namespace {

// "Start", then each marker as "1:02.5  WOT pull 3rd", its time as the item's data.
QComboBox* MarkerChoice(const std::vector<ChartEvent>& events, const char* name, QWidget* parent)
{
    auto* choice = new QComboBox(parent);
    choice->setObjectName(name);
    choice->addItem("Start", 0.0);
    for (const ChartEvent& e : events) {
        if (e.kind != ChartEvent::Kind::kMarker) continue;
        // Only the label is held at zero or above; the item's data keeps the marker's true time,
        // even a negative one.
        const double t = std::max(e.seconds, 0.0);
        const QString when = QString::asprintf("%d:%04.1f", static_cast<int>(t / 60), std::fmod(t, 60.0));
        choice->addItem(when + "  " + QString::fromStdString(e.text), e.seconds);
    }
    return choice;
}

}  // namespace

std::optional<double> AskAlignment(QWidget* parent, const std::vector<ChartEvent>& shownEvents,
                                   const std::vector<ChartEvent>& comparedEvents)
{
    QDialog dialog(parent);
    dialog.setObjectName("driveAlignment");
    dialog.setWindowTitle("Line Up the Drives");
    QComboBox* shown = MarkerChoice(shownEvents, "alignShown", &dialog);
    QComboBox* compared = MarkerChoice(comparedEvents, "alignCompared", &dialog);
    // One entry each means just "Start" on both sides, so there is nothing to ask.
    if (shown->count() == 1 && compared->count() == 1) return 0.0;
    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Ok | QDialogButtonBox::Cancel, &dialog);
    QObject::connect(buttons, &QDialogButtonBox::accepted, &dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, &dialog, &QDialog::reject);
    auto* form = new QFormLayout(&dialog);
    form->addRow("This drive at:", shown);
    form->addRow("The compared drive at:", compared);
    form->addRow(buttons);
    dialog.resize(460, dialog.sizeHint().height());
    if (dialog.exec() != QDialog::Accepted) return std::nullopt;
    // A marker at 62.5 s here and at 40 s in the compared drive gives 22.5: the compared drive
    // moves later.
    return shown->currentData().toDouble() - compared->currentData().toDouble();
}
