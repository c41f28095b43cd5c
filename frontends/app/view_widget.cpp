/*
 * Puts the live session's panel into a Qt window. The constructor hands the session this widget as
 * both its window and its dialog runner, so repaint requests, message boxes, the save dialog and
 * the settings dialogs all come back here. Painting runs the other way: a Qt paint event wraps the
 * painter in a drawing context and lets the view draw itself. A repeating timer drives the DTC
 * monitor.
 */
#include "app/view_widget.h"

#include <QDir>
#include <QFileDialog>
#include <QMessageBox>
#include <QPainter>
#include <QTimer>

#include "app/painter_draw_context.h"
#include "app/template_dialog.h"
#include "panes/text_cell.h"

ViewWidget::ViewWidget(Clock& clock, FileSystem& files, PortOpener& ports, MainFramePanes& panes, Recorder* recorder,
                       GrayCommand grayCommand, QWidget* parent)
    : QWidget(parent),
      m_grayCommand(std::move(grayCommand)),
      m_session({clock, *this, files, ports, *this, panes, recorder})
{
    // A repaint asked by the view does not erase: each text's trailing
    // blanks cover what a longer text left in its place.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setFocusPolicy(Qt::StrongFocus);
    // The panel's four columns stay in view whatever a restored layout docks
    // beside it: the last starts at column 60 and holds "Addr 0000 = 00".
    constexpr int kLastColumn = 60, kLastCellCharacters = 16;
    // Sixty columns at the fixed character width, then 16 characters and one spare at the widest
    // advance.
    setMinimumWidth(kLastColumn * g_charWidth + (kLastCellCharacters + 1) * PainterDrawContext::kMaxAdvance);
    auto* dtcTimer = new QTimer(this);
    connect(dtcTimer, &QTimer::timeout, this, [this] { View().RunDtcMonitorWhenDue(); });
    dtcTimer->start(kDtcTimerMs);
}

void ViewWidget::Invalidate()
{
    // Qt widgets may be updated from the window thread only, so the call is queued to it; with
    // this as context, Qt drops the call if the widget is gone by then.
    QMetaObject::invokeMethod(
        this, [this] { update(); }, Qt::QueuedConnection);
}

void ViewWidget::GrayMenuItem(int commandId) { m_grayCommand(commandId); }

void ViewWidget::MessageBox(const std::string& text, const std::string& caption)
{
    QMessageBox::warning(this, QString::fromStdString(caption), QString::fromStdString(text));
}

std::optional<std::string> ViewWidget::ChooseSaveFile(const SaveFileRequest& request)
{
    QFileDialog dialog(nullptr, QString(), QDir::homePath());
    dialog.setAcceptMode(QFileDialog::AcceptSave);
    dialog.setDefaultSuffix(QString::fromStdString(request.defaultExtension));
    dialog.selectFile(QString::fromStdString(request.defaultName + "." + request.defaultExtension));
    // Qt's option is the negative of the request's flag, hence the inversion.
    dialog.setOption(QFileDialog::DontConfirmOverwrite, !request.overwritePrompt);
    if (dialog.exec() != QDialog::Accepted || dialog.selectedFiles().isEmpty()) return std::nullopt;
    return dialog.selectedFiles().front().toStdString();
}

bool ViewWidget::RunSettings(SettingsDialogData& data) { return CSettingsDlg(this).Run(data); }
bool ViewWidget::RunCustomCommand(CustomCommandDialogData& data) { return CCustomCmdDlg(this).Run(data); }
bool ViewWidget::RunMonitorAddresses(MonitorAddressDialogData& data) { return CMonitorAddrDlg(this).Run(data); }

void ViewWidget::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    // With the opaque attribute set Qt clears no background, so the first paint after a resize
    // fills it here; later paints draw over what is there.
    if (m_eraseNext) {
        painter.fillRect(rect(), Qt::white);
        m_eraseNext = false;
    }
    PainterDrawContext dc(painter);
    View().OnDraw(dc);
}

void ViewWidget::resizeEvent(QResizeEvent* event)
{
    m_eraseNext = true;
    QWidget::resizeEvent(event);
}
