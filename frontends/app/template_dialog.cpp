#include "app/template_dialog.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGroupBox>
#include <QIcon>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QRadioButton>

#include "view/command_parsers.h"
#include "platform/dialog_data.h"

namespace {

constexpr int kIconPixels = 32;

// Dialog units: a quarter of the font's average character width across,
// an eighth of its height down.
int AverageCharWidth(const QFontMetrics& metrics)
{
    const QString letters = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz";
    // The string has 52 letters, so this is the width over 52, rounded to nearest: 390 pixels give
    // 15, then 16 / 2 = 8.
    return (metrics.horizontalAdvance(letters) / 26 + 1) / 2;
}

bool IsTextControl(ControlKind kind)
{
    return kind == ControlKind::kStatic || kind == ControlKind::kStaticNoPrefix || kind == ControlKind::kAutoCheckBox ||
           kind == ControlKind::kAutoRadioButton;
}

// The cast is unchecked: the control must be a QAbstractButton, as check boxes and radio buttons
// are.
void SetCheck(QWidget* control, int value) { static_cast<QAbstractButton*>(control)->setChecked(value != 0); }
int Check(QWidget* control) { return static_cast<QAbstractButton*>(control)->isChecked() ? 1 : 0; }

}  // namespace

TemplateDialog::TemplateDialog(int templateId, QWidget* parent) : QDialog(parent)
{
    const DialogTemplate& layout = Dialog(templateId);
    QFont font(layout.fontName, layout.pointSize);
    setFont(font);
    const QFontMetrics metrics(font);
    // Both base units must be set before the loop, since ToPixels scales every control by them.
    m_baseX = AverageCharWidth(metrics);
    m_baseY = metrics.height();
    setWindowTitle(layout.caption);
    setModal(true);
    // Multiplied before dividing, to keep the fraction: 200 units at a base of 7 give 350 pixels,
    // while 7 / 4 first would give 200.
    setFixedSize(layout.width * m_baseX / 4, layout.height * m_baseY / 8);
    QWidget* previous = nullptr;
    for (const DialogControl& control : layout.controls) {
        QWidget* widget = MakeControl(control);
        widget->setGeometry(ToPixels(control));
        // A drop-down list's template height includes its dropped list; closed,
        // it is one line high.
        if (control.kind == ControlKind::kDropDownList) widget->resize(widget->width(), widget->sizeHint().height());
        // The platform's font stands in for the template's and may run wider:
        // a text is never cut.
        if (IsTextControl(control.kind))
            widget->resize(std::max(widget->width(), widget->sizeHint().width()), widget->height());
        // A control with a negative id is not registered, so it can't be looked up; of two with
        // the same id, the later one stays.
        if (control.id >= 0) m_controls[control.id] = widget;
        // Tab order follows the template's order, passing over controls that take no focus.
        if (widget->focusPolicy() != Qt::NoFocus) {
            if (previous) setTabOrder(previous, widget);
            previous = widget;
        }
    }
}

QRect TemplateDialog::ToPixels(const DialogControl& c) const
{
    return {c.x * m_baseX / 4, c.y * m_baseY / 8, c.width * m_baseX / 4, c.height * m_baseY / 8};
}

QWidget* TemplateDialog::MakeControl(const DialogControl& control)
{
    const QString text = QString::fromLatin1(control.text);
    QWidget* widget = nullptr;
    switch (control.kind) {
        case ControlKind::kDefPushButton:
        case ControlKind::kPushButton: {
            auto* button = new QPushButton(text, this);
            button->setDefault(control.kind == ControlKind::kDefPushButton);
            if (control.id == kIdOk) connect(button, &QPushButton::clicked, this, &QDialog::accept);
            if (control.id == kIdCancel) connect(button, &QPushButton::clicked, this, &QDialog::reject);
            widget = button;
            break;
        }
        case ControlKind::kGroupBox: widget = new QGroupBox(text, this); break;
        case ControlKind::kStatic:
        case ControlKind::kStaticNoPrefix: widget = new QLabel(text, this); break;
        case ControlKind::kIcon: {
            auto* icon = new QLabel(this);
            icon->setPixmap(QPixmap(ProgramIconXpm()));
            widget = icon;
            break;
        }
        case ControlKind::kDropDownList: {
            auto* list = new QComboBox(this);
            for (const char* item : control.items) list->addItem(QString::fromLatin1(item));
            widget = list;
            break;
        }
        case ControlKind::kAutoCheckBox: widget = new QCheckBox(text, this); break;
        case ControlKind::kAutoRadioButton: widget = new QRadioButton(text, this); break;
        case ControlKind::kEdit: widget = new QLineEdit(this); break;
        case ControlKind::kListBox: widget = new QListWidget(this); break;
    }
    widget->setObjectName(QString("control%1").arg(control.id));
    if (control.kind == ControlKind::kIcon) {
        const QRect cell = ToPixels(control);
        widget->setFixedSize(kIconPixels, kIconPixels);
        widget->move(cell.topLeft());
    }
    return widget;
}

bool CSettingsDlg::Run(SettingsDialogData& data)
{
    // The port and log delay are stored as places in the template's item lists, so reordering
    // those items changes what a stored number means.
    Control<QComboBox>(kCtlPort)->setCurrentIndex(data.m_port);
    SetCheck(Control<QCheckBox>(kCtlDisplayComm), data.m_displayCommData);
    Control<QComboBox>(kCtlLogDelay)->setCurrentIndex(data.m_logDelay);
    SetCheck(Control<QRadioButton>(kCtlFiltered), data.m_filtered);
    SetCheck(Control<QRadioButton>(kCtlRaw), data.m_raw);
    // Cancelled, the record keeps its old values.
    if (exec() != QDialog::Accepted) return false;
    data.m_port = Control<QComboBox>(kCtlPort)->currentIndex();
    data.m_displayCommData = Check(Control<QCheckBox>(kCtlDisplayComm));
    data.m_logDelay = Control<QComboBox>(kCtlLogDelay)->currentIndex();
    data.m_filtered = Check(Control<QRadioButton>(kCtlFiltered));
    data.m_raw = Check(Control<QRadioButton>(kCtlRaw));
    return true;
}

CCustomCmdDlg::CCustomCmdDlg(QWidget* parent) : TemplateDialog(kDlgCustomCommand, parent)
{
    // The limit also cuts text set by the program, so a longer command in the record is shown
    // shortened.
    Control<QLineEdit>(kCtlFirstEdit)->setMaxLength(static_cast<int>(kCustomCommandMaxChars));
}

bool CCustomCmdDlg::Run(CustomCommandDialogData& data)
{
    QLineEdit* edit = Control<QLineEdit>(kCtlFirstEdit);
    edit->setText(QString::fromStdString(data.m_command));
    edit->setFocus(Qt::OtherFocusReason);  // the user types at once
    if (exec() != QDialog::Accepted) return false;
    data.m_command = edit->text().toStdString();
    return true;
}

CMonitorAddrDlg::CMonitorAddrDlg(QWidget* parent) : TemplateDialog(kDlgMonitorAddresses, parent)
{
    for (int i = 0; i < kMonitorSlots; ++i) {
        // The edits are reached by counting up from the first id, so the template must number them
        // consecutively, one per slot.
        Control<QLineEdit>(kCtlFirstEdit + i)->setMaxLength(static_cast<int>(kMonitorAddressMaxChars));
    }
}

bool CMonitorAddrDlg::Run(MonitorAddressDialogData& data)
{
    for (int i = 0; i < kMonitorSlots; ++i) {
        Control<QLineEdit>(kCtlFirstEdit + i)->setText(QString::fromStdString(data.m_addr[i]));
    }
    Control<QLineEdit>(kCtlFirstEdit)->setFocus(Qt::OtherFocusReason);  // the user types at once
    if (exec() != QDialog::Accepted) return false;
    for (int i = 0; i < kMonitorSlots; ++i)
        data.m_addr[i] = Control<QLineEdit>(kCtlFirstEdit + i)->text().toStdString();
    return true;
}
