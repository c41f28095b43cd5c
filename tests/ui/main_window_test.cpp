// The desktop program under Qt's offscreen platform: menus, prompts,
// accelerators, the splitter and its panes, every dialog's controls, fill
// and read-back, a session against the simulated controller, and a
// picture of the window.
#include <QAction>
#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMenuBar>
#include <QMessageBox>
#include <QProcess>
#include <QDoubleSpinBox>
#include <QPushButton>
#include <QSpinBox>
#include <QTableWidget>
#include <QRadioButton>
#include <QScrollBar>
#include <QSplitter>
#include <QStatusBar>
#include <QTimer>
#include <QToolButton>
#include <QtTest>
#include <functional>

#include <sqlite3.h>

#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QInputDialog>
#include <QRegularExpression>
#include <QScreen>
#include <QSettings>

#include "app/cell_dock.h"
#include "app/cell_grid_view.h"
#include "app/chart_dock.h"
#include "app/histogram_bars.h"
#include "app/datalog_menu.h"
#include "app/event_list_dock.h"
#include "app/replay_controls.h"
#include "app/scatter_dock.h"
#include "app/session_picker.h"
#include "app/axis_ticks.h"
#include "app/strip_chart.h"
#include "record/archive_listing.h"
#include "record/drive_reader.h"
#include "app/larkspin_app.h"
#include "app/main_frame.h"
#include "app/painter_draw_context.h"
#include "app/pane_widget.h"
#include "app/template_dialog.h"
#include "app/view_widget.h"
#include "data/decode.h"
#include "link/link_globals.h"
#include "panes/text_cell.h"
#include "res/resources.h"
#include "support/pseudo_terminal.h"
#include "view/view_globals.h"

namespace {

// The desktop on the simulated controller, recording into the archive given (none: not recording).
SetupOptions Simulated(const std::string& archivePath = {})
{
    SetupOptions options;
    options.simulate = true;
    options.archivePath = archivePath;
    return options;
}

// The binding has the form port=device, such as COM1=/dev/pts/3; simulate keeps its default, so
// that connecting goes to the device named.
SetupOptions BoundTo(const std::string& binding)
{
    SetupOptions options;
    options.portBindings = {binding};
    return options;
}

// Runs the check on the modal dialog the next command opens, then closes it
// with the button given.
void OnNextDialog(std::function<void(QWidget*)> check)
{
    // A modal dialog runs its own event loop inside the command that opens it, so the check is
    // queued first and fires from within that loop. Nothing here closes the dialog: the check
    // itself has to accept, reject or press a button, or the command would not return.
    QTimer::singleShot(50, [check] {
        QWidget* dialog = QApplication::activeModalWidget();
        // QVERIFY returns from the function it stands in, here the lambda. The test is marked as
        // failed, but its remaining lines still run.
        QVERIFY(dialog != nullptr);
        check(dialog);
    });
}

void Press(QWidget* dialog, int buttonId)
{
    // Controls are found by object name, the word control followed by the id: id 1 is looked up as
    // control1.
    auto* button = dialog->findChild<QPushButton*>(QString("control%1").arg(buttonId));
    QVERIFY(button != nullptr);
    button->click();
}

template <typename Widget>
Widget* ControlOf(QWidget* dialog, int id)
{
    // Null when no control has this id, or when the one that has it is of another widget type.
    return dialog->findChild<Widget*>(QString("control%1").arg(id));
}

// Polls about every 20 ms with the event loop running, so timers, paints and queued signals go on
// meanwhile. The condition is asked once more after the loop, which lets one that turns true
// during the last wait still count. It is therefore called again after a success too, and should
// stay true and change nothing.
bool WaitFor(std::function<bool()> condition, int ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition() && timer.elapsed() < ms) QTest::qWait(20);
    return condition();
}

}  // namespace

class MainWindowTest : public QObject {
    Q_OBJECT

private slots:
    // No archive is given, so plain tests record nothing; those that need an archive or a device
    // replace m_app with one of their own. Waiting for exposure makes sure the window is up before
    // keys are sent to it.
    void init()
    {
        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
    }
    // Runs after a failed test as well and dereferences m_app, which is why a test that resets
    // m_app makes a new one before it ends. The frame is closed while the application still
    // exists, and that close saves the layout.
    void cleanup()
    {
        Frame()->close();
        m_app.reset();
        // These globals outlive the application object. Without the reset, the 10 second delay and
        // the second port picked in the settings test could reach the tests after it.
        g_logDelaySec = 0;
        g_portIndex = 0;
    }

    void captionAndStatusBar()
    {
        QCOMPARE(Frame()->windowTitle(), QString("Kestrane - kestrn.exe"));
        const auto labels = Frame()->statusBar()->findChildren<QLabel*>();
        // Searched among all the labels, because the status bar holds others too, such as
        // linkStatus and recordStatus.
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](QLabel* l) { return l->text() == "Ready"; }));
    }

    // Titles are compared with their ampersands, which mark the mnemonic letters. The order
    // matters beyond this test: others reach the Action menu by its position, 6.
    void menuBarTitlesItemsIdsAndGrayedStates()
    {
        const QList<QAction*> bar = Frame()->menuBar()->actions();
        QStringList titles;
        for (QAction* a : bar) titles << a->text();
        QCOMPARE(titles, (QStringList{"&File", "&Help", "&Settings...", "Send Command", "Log_Utility...", "Log_Run...",
                                      "Action", "D&atalog"}));
        QCOMPARE(bar[2]->data().toInt(), kCmdSettings);  // commands on the bar stay on the bar
        QVERIFY(bar[2]->menu() == nullptr);
        QStringList action;
        // Text and command id are joined, so Connect with id 32771 becomes "&Connect=32771", and a
        // changed label, id or order all fail in one comparison.
        for (QAction* a : bar[6]->menu()->actions()) action << a->text() + "=" + QString::number(a->data().toInt());
        QCOMPARE(action, (QStringList{"&Connect=32771", "&Disconnect=32772", "Enter addresses to monitor=32784"}));
        QStringList send;
        for (QAction* a : bar[3]->menu()->actions()) send << a->text() + "=" + QString::number(a->data().toInt());
        QCOMPARE(send, (QStringList{"Clear DTC's=32779", "Dump Memory=32782", "Custom Command...=32783"}));
        QCOMPARE(bar[0]->menu()->actions().front()->data().toInt(), kCmdAppExit);
        QCOMPARE(bar[1]->menu()->actions().front()->text(), QString("&About Kestrane..."));
        // Nothing is connected in a fresh window, so there is nothing to disconnect yet.
        QVERIFY(!Frame()->Action(kCmdDisconnect)->isEnabled());
    }

    // The prompts are compared to the letter, trailing space and spelling included.
    void statusTipsAreThePrompts()
    {
        QCOMPARE(Frame()->Action(kCmdClearDtcs)->statusTip(), QString("Clears all the DTC's "));
        QCOMPARE(Frame()->Action(kCmdMonitorAddresses)->statusTip(),
                 QString("Displays a dialog box to enter up to 8 addressess to monitor"));
        QCOMPARE(Frame()->Action(kCmdAppAbout)->statusTip(),
                 QString("Display program information, version number and copyright"));
    }

    // The panel's texts stand whole only if no character is wider than that.
    void cellFontAdvancesAtMost8Pixels()
    {
        // The sample has 24 characters; with kMaxAdvance at the 8 pixels of the test's name, it
        // may be at most 192 pixels wide.
        const QFontMetricsF metrics(PainterDrawContext::CellFont());
        const QString text = "Input trans mode: Normal";
        QVERIFY(metrics.horizontalAdvance(text) <= text.size() * PainterDrawContext::kMaxAdvance);
        QVERIFY(metrics.height() <= 18);
    }

    void firstPaintGraysTheRunLogCommand()
    {
        // Polled for up to 2 s, since the window can count as exposed before its first paint has
        // been worked through.
        QVERIFY(WaitFor([&] { return !Frame()->Action(kCmdLogRun)->isEnabled(); }, 2000));
        QVERIFY(Frame()->Action(kCmdLogUtility)->isEnabled());
    }

    // Widget 0 is the live view and 1 to 4 are the panes. Other tests rely on this order, taking
    // widget 4 as the RCVD pane.
    void splitterHasFiveRowsWithTheLabelledPanes()
    {
        QSplitter& splitter = Frame()->Splitter();
        QCOMPARE(splitter.count(), 5);
        QCOMPARE(splitter.widget(0), static_cast<QWidget*>(&Frame()->LiveView()));
        QCOMPARE(splitter.sizes(), (QList<int>{400, 50, 50, 50, 50}));
        // Compared by address: the frame's pointers have to lead to the very panes the splitter
        // shows, not to others with the same label.
        QCOMPARE(g_pMainFrame->m_pDtcPane, &static_cast<PaneWidget*>(splitter.widget(1))->Pane());
        QCOMPARE(g_pMainFrame->m_pRcvdPane, &static_cast<PaneWidget*>(splitter.widget(4))->Pane());
        QCOMPARE(QString::fromStdString(g_pMainFrame->m_pDtcPane->Label()), QString("DTC Code: "));
        QCOMPARE(QString::fromStdString(g_pMainFrame->m_pCommErrPane->Label()), QString("Comm err: "));
        QCOMPARE(QString::fromStdString(g_pMainFrame->m_pXmitPane->Label()), QString("XMIT: "));
        QCOMPARE(QString::fromStdString(g_pMainFrame->m_pRcvdPane->Label()), QString("RCVD: "));
    }

    void acceleratorsReachTheViewWithTheFocusInAPane()
    {
        QWidget* pane = Frame()->Splitter().widget(2);
        pane->setFocus();
        QString caption;
        // The key press below opens the dialog and returns after it has closed, so caption is
        // filled in by the time it is compared, and capturing by reference is sound.
        OnNextDialog([&](QWidget* dialog) {
            caption = dialog->windowTitle();
            Press(dialog, kIdCancel);
        });
        QTest::keyClick(pane, Qt::Key_S, Qt::AltModifier);
        QCOMPARE(caption, QString("TTY Settings..."));
        // The key went to the pane, yet the focus ends on the live view.
        QCOMPARE(Frame()->focusWidget(), static_cast<QWidget*>(&Frame()->LiveView()));
    }

    // From the live view, widget 0, F6 goes on to widget 1, and Shift+F6 wraps round to the last,
    // widget 4. The focus is put back in between because the first key moved it.
    void f6AndShiftF6MoveTheActivePane()
    {
        Frame()->LiveView().setFocus();
        QTest::keyClick(&Frame()->LiveView(), Qt::Key_F6);
        QVERIFY(Frame()->Splitter().widget(1)->hasFocus());
        Frame()->LiveView().setFocus();
        QTest::keyClick(&Frame()->LiveView(), Qt::Key_F6, Qt::ShiftModifier);
        QVERIFY(Frame()->Splitter().widget(4)->hasFocus());
    }

    // Two rounds: the first changes the controls and presses OK, the second must show those values
    // again, changes others and cancels.
    void settingsDialogFillsAndReadsBack()
    {
        OnNextDialog([](QWidget* d) {
            QCOMPARE(ControlOf<QComboBox>(d, kCtlPort)->currentText(), QString("COM1"));
            QCOMPARE(ControlOf<QComboBox>(d, kCtlPort)->count(), 4);
            QVERIFY(!ControlOf<QCheckBox>(d, kCtlDisplayComm)->isChecked());
            QCOMPARE(ControlOf<QCheckBox>(d, kCtlDisplayComm)->text(), QString("Display Comm Data"));
            QCOMPARE(ControlOf<QComboBox>(d, kCtlLogDelay)->currentText(), QString("0 sec"));
            QVERIFY(ControlOf<QRadioButton>(d, kCtlFiltered)->isChecked());
            QCOMPARE(ControlOf<QRadioButton>(d, kCtlRaw)->text(), QString("Show RAW MPH and RPM"));
            // Index 3 of the delay list is the entry "10 sec", so OK stores 10 in g_logDelaySec.
            // The port is stored as the index itself, 1, and choosing raw turns m_showFiltered to
            // 0.
            ControlOf<QComboBox>(d, kCtlLogDelay)->setCurrentIndex(3);
            ControlOf<QComboBox>(d, kCtlPort)->setCurrentIndex(1);
            ControlOf<QRadioButton>(d, kCtlRaw)->setChecked(true);
            Press(d, kIdOk);
        });
        Frame()->RunCommand(kCmdSettings);
        QCOMPARE(g_logDelaySec.load(), 10);
        QCOMPARE(g_portIndex, 1);
        QCOMPARE(Frame()->LiveView().View().m_showFiltered.load(), 0);

        OnNextDialog([](QWidget* d) {
            QCOMPARE(ControlOf<QComboBox>(d, kCtlLogDelay)->currentText(), QString("10 sec"));
            QVERIFY(ControlOf<QRadioButton>(d, kCtlRaw)->isChecked());
            // These two changes exist only in the dialog's controls. Cancel has to drop them, so
            // the delay stays at 10 and m_displayComm at 0 below.
            ControlOf<QComboBox>(d, kCtlLogDelay)->setCurrentIndex(2);
            ControlOf<QCheckBox>(d, kCtlDisplayComm)->setChecked(true);
            Press(d, kIdCancel);
        });
        Frame()->RunCommand(kCmdSettings);
        QCOMPARE(g_logDelaySec.load(), 10);
        QCOMPARE(Frame()->LiveView().View().m_displayComm.load(), 0);
    }

    void customCommandDialogRefusesABadText()
    {
        OnNextDialog([](QWidget* d) {
            QCOMPARE(d->windowTitle(), QString("Dialog"));
            QLineEdit* edit = ControlOf<QLineEdit>(d, kCtlFirstEdit);
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(edit));
            QCOMPARE(edit->text(), QString());
            QCOMPARE(edit->maxLength(), 60);
            const auto labels = d->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* l) { return l->text() == "Enter values in lowercase HEX.  ex: f4,56,a"; }));
            edit->setText("f4,zz");
            // Queued before OK is pressed, because the refusal opens a second modal box, which
            // would otherwise wait with nothing to close it.
            OnNextDialog([](QWidget* box) {
                QVERIFY(qobject_cast<QMessageBox*>(box) != nullptr);
                // Only the start of the text is fixed here; the reason that follows may be worded
                // freely.
                QVERIFY(static_cast<QMessageBox*>(box)->text().startsWith("Custom command refused: "));
                static_cast<QMessageBox*>(box)->accept();
            });
            Press(d, kIdOk);
        });
        Frame()->RunCommand(kCmdCustomCommand);
        // "zz" is no hexadecimal value, so the text is refused as a whole, its good first byte f4
        // included, and nothing is left pending to be sent.
        QCOMPARE(Frame()->LiveView().View().m_pInterp->m_customPending.load(), 0);
    }

    // Addresses are shown and read as hexadecimal without a prefix: the typed 1a2 is stored as
    // 0x1A2, which is 418. The eight fields have consecutive ids from kCtlFirstEdit, and the
    // defaults are the same eight addresses that kMode3StartRequest in frames.h carries.
    void monitorDialogShowsAndReadsTheAddresses()
    {
        OnNextDialog([](QWidget* d) {
            QStringList shown;
            for (int i = 0; i < 8; ++i) shown << ControlOf<QLineEdit>(d, kCtlFirstEdit + i)->text();
            QCOMPARE(shown, (QStringList{"0", "1", "2", "3", "4", "5", "7c", "7f"}));
            QCOMPARE(QApplication::focusWidget(), static_cast<QWidget*>(ControlOf<QLineEdit>(d, kCtlFirstEdit)));
            QCOMPARE(ControlOf<QLineEdit>(d, kCtlFirstEdit + 7)->maxLength(), 8);
            ControlOf<QLineEdit>(d, kCtlFirstEdit)->setText("1a2");
            Press(d, kIdOk);
        });
        Frame()->RunCommand(kCmdMonitorAddresses);
        QCOMPARE(Frame()->LiveView().View().m_pInterp->MonitorAddresses()[0], 0x1A2);
    }

    // The version is spelled out here, so a new version number needs a change in this test as
    // well.
    void aboutDialogShowsTheVersion()
    {
        OnNextDialog([](QWidget* d) {
            QCOMPARE(d->windowTitle(), QString("About Kestrane"));
            const auto labels = d->findChildren<QLabel*>();
            QVERIFY(std::any_of(labels.begin(), labels.end(),
                                [](QLabel* l) { return l->text() == "Kestrane Version 3.6"; }));
            Press(d, kIdOk);
        });
        Frame()->RunCommand(kCmdAppAbout);
    }

    // A control drawn over another (a drop-down list at its dropped height
    // over the OK button, once) cannot be used.
    void noDialogControlCoversAnother()
    {
        for (int id : {kDlgAbout, kDlgSettings, kDlgCustomCommand, kDlgMonitorAddresses}) {
            // Built from its template but not shown: the positions compared below are those the
            // dialog gives its controls on construction.
            TemplateDialog dialog(id, nullptr);
            QList<QWidget*> controls;
            // Direct children only, because a geometry is relative to the parent; the inner parts
            // of a combo box could not be compared with the dialog's own controls. Children that
            // take no focus, such as labels, are left out, as overlapping them does not keep a
            // control from being used.
            for (QWidget* child : dialog.findChildren<QWidget*>(QString(), Qt::FindDirectChildrenOnly)) {
                if (child->focusPolicy() != Qt::NoFocus) controls << child;
            }
            for (int a = 0; a < controls.size(); ++a) {
                // Starting after a tests each pair once and no control against itself: four
                // controls make six pairs.
                for (int b = a + 1; b < controls.size(); ++b) {
                    // Rectangles that merely touch do not intersect; they have to share a pixel to
                    // fail.
                    QVERIFY2(!controls[a]->geometry().intersects(controls[b]->geometry()),
                             qPrintable(QString("dialog %1: %2 and %3")
                                            .arg(id)
                                            .arg(controls[a]->objectName(), controls[b]->objectName())));
                }
            }
        }
    }

    void connectThenDisconnectAgainstTheSimulator()
    {
        QMenu* actionMenu = Frame()->menuBar()->actions()[6]->menu();
        // The enabled states are brought up to date as the menu opens, so each check of them comes
        // after this call or after aboutToShow.
        Frame()->OnInitMenuPopup(6);
        QVERIFY(Frame()->Action(kCmdConnect)->isEnabled());
        QTest::keyClick(&Frame()->LiveView(), Qt::Key_C, Qt::AltModifier);
        // The connection is made or refused before the key press returns, so no waiting is needed
        // here or after the disconnect.
        QCOMPARE(g_connected.load(), 1);
        // Emitting the signal by hand updates the items without popping the menu up.
        emit actionMenu->aboutToShow();
        QVERIFY(!Frame()->Action(kCmdConnect)->isEnabled());
        QVERIFY(Frame()->Action(kCmdDisconnect)->isEnabled());
        QTest::keyClick(&Frame()->LiveView(), Qt::Key_D, Qt::AltModifier);
        QCOMPARE(g_connected.load(), 0);
        emit actionMenu->aboutToShow();
        QVERIFY(Frame()->Action(kCmdConnect)->isEnabled());
        QVERIFY(!Frame()->Action(kCmdDisconnect)->isEnabled());
    }

    // The monitor's trigger does not hang on a paint: a hidden window still
    // gets the codes the simulator sets.
    void dtcChangesReachThePaneWithTheWindowHidden()
    {
        Frame()->hide();
        Frame()->RunCommand(kCmdConnect);
        // The first codes set some seconds into the drive, and the monitor
        // looks every 5 s: about 12 s in all.
        QVERIFY(WaitFor([] { return !g_pMainFrame->m_pDtcPane->Lines().empty(); }, 20000));
        Frame()->RunCommand(kCmdDisconnect);
    }

    // "Connection failed!" says only that; the status bar names who holds the device.
    void aDeviceAnotherProgramHoldsIsRefusedAndTheStatusBarSaysWho()
    {
        // A pseudo-terminal gives a real device path without serial hardware. The sleep process
        // gets it as its standard input and so keeps it open; its 30 s only have to outlast the
        // test, which kills it at the end.
        PseudoTerminal pty;
        QVERIFY(pty.Made());
        const QString device = QString::fromStdString(pty.Device());
        QProcess holder;
        holder.setStandardInputFile(device);
        holder.start("sleep", {"30"});
        QVERIFY(holder.waitForStarted());
        // The new object is built before the assignment destroys the old one, so two exist for a
        // moment. InitInstance comes after that, when the old application is gone.
        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        // COM1 is the port at index 0, the one selected when nothing was changed, so it is the
        // port the connect command tries.
        QVERIFY(m_app->InitInstance(BoundTo("COM1=" + device.toStdString()), &problem));

        OnNextDialog([](QWidget* box) {
            QCOMPARE(static_cast<QMessageBox*>(box)->text(), QString("Connection failed!"));
            static_cast<QMessageBox*>(box)->accept();
        });
        Frame()->RunCommand(kCmdConnect);
        QCOMPARE(g_connected.load(), 0);
        // For example "/dev/pts/3: in use: pid 4711 (sleep) has it open". The pid must be that of
        // the process started above.
        QCOMPARE(Frame()->statusBar()->currentMessage(),
                 QString("%1: in use: pid %2 (sleep) has it open").arg(device).arg(holder.processId()));
        holder.kill();
        // Waits until the process has ended, as a QProcess destroyed while its program still runs
        // kills it and prints a warning.
        holder.waitForFinished();
    }

    void pictureOfAConnectedWindow()
    {
        // The same switch as "Display Comm Data" in the settings dialog, set directly and before
        // connecting so that the traffic shows from the start.
        Frame()->LiveView().View().m_displayComm = 1;
        Frame()->RunCommand(kCmdConnect);
        // More than 20 lines cannot fit into a pane about 50 pixels high, which gives the scroll
        // bar check at the end a range to work on.
        QVERIFY(WaitFor([] { return g_pMainFrame->m_pRcvdPane->Lines().size() > 20; }, 5000));
        // Long enough for the simulator's first trouble codes to reach the DTC pane.
        QVERIFY(WaitFor([] { return !g_pMainFrame->m_pDtcPane->Lines().empty(); }, 20000));
        QTest::qWait(1500);
        // Rendered over the white the window was erased to when it was first shown.
        QPixmap picture(Frame()->size());
        picture.fill(Qt::white);
        Frame()->render(&picture);
        QVERIFY(picture.save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-window.png"));
        Frame()->RunCommand(kCmdDisconnect);

        // Once painted, the newest line is in view, not below it.
        QTest::qWait(300);
        QScrollBar* rcvdScroll = static_cast<PaneWidget*>(Frame()->Splitter().widget(4))->verticalScrollBar();
        // With nothing to scroll, value and maximum would both be 0 and the next line would pass
        // without proving anything. The link was closed before, so no new line moves the maximum
        // between the two reads.
        QVERIFY(rcvdScroll->maximum() > 0);
        QCOMPARE(rcvdScroll->value(), rcvdScroll->maximum());
    }

    // The switch is kept between runs; a marker lands in the recording with
    // its note; the status bar and the statistics window show the link.
    void datalogMenuRecordsMarksAndShowsTheLink()
    {
        const QString archive = QString(KESTRANE_UI_ARTEFACTS) + "/datalog.sqlite";
        // Sessions are added to an archive that exists, so one left by an earlier run would bring
        // its own markers into the query at the end.
        QFile::remove(archive);
        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(archive.toStdString()), &problem));
        auto* record = Frame()->findChild<QAction*>("recordSessions");
        QVERIFY(record && record->isEnabled() && record->isChecked());
        QCOMPARE(Frame()->findChild<QAction*>("archivePath")->text(), "Archive: " + archive);
        // Switched off to see the setting follow at once, then on again, because the rest of the
        // test needs the recording.
        record->setChecked(false);
        QCOMPARE(QSettings().value(DatalogMenu::kRecordSetting).toBool(), false);
        record->setChecked(true);
        // Reconnecting is off until asked for, and then kept.
        auto* reconnect = Frame()->findChild<QAction*>("reconnect");
        QVERIFY(reconnect && reconnect->isCheckable());
        reconnect->setChecked(true);
        QVERIFY(Frame()->LiveView().View().m_reconnect);
        QCOMPARE(QSettings().value(DatalogMenu::kReconnectSetting).toBool(), true);
        // Put back because QSettings outlives the test: applications started later would otherwise
        // begin with reconnecting on.
        reconnect->setChecked(false);
        QVERIFY(!Frame()->LiveView().View().m_reconnect);

        auto* marker = Frame()->findChild<QAction*>("addMarker");
        QCOMPARE(marker->shortcut(), QKeySequence("Ctrl+M"));
        Frame()->RunCommand(kCmdConnect);
        auto* status = Frame()->statusBar()->findChild<QLabel*>("linkStatus");
        // A rate from 1.0 to 2.9 passes, for instance "1.4 cycles/s". The figure needs some cycles
        // first, hence the wait of up to 5 s.
        QVERIFY(
            WaitFor([status] { return status->text().contains(QRegularExpression("^[12]\\.[0-9] cycles/s")); }, 5000));
        // "last good 0." matches a last good reply less than a second old, such as 0.3; no failure
        // at all may have been counted by now.
        QVERIFY(status->text().contains("failed 0/min  last good 0."));
        // The marker command asks for its note in an input dialog, so the answer is queued before
        // the key is sent.
        OnNextDialog([](QWidget* dialog) {
            auto* input = static_cast<QInputDialog*>(dialog);
            input->setTextValue("stumble at 3000 rpm");
            input->accept();
        });
        QTest::keySequence(Frame(), QKeySequence("Ctrl+M"));
        QTRY_COMPARE(Frame()->statusBar()->currentMessage(), QString("Marker added"));

        Frame()->Datalog().ShowLinkStatistics();
        auto* table = Frame()->Datalog().LinkStatisticsWindow()->findChild<QTableWidget*>("linkStatisticsTable");
        QVERIFY(table != nullptr);
        // Rows are found by name so that their order in the table does not matter; -1 means the
        // name is missing. A cell that was never filled has no item, which is why the pointer is
        // tested before its text is read.
        const auto rowNamed = [table](const QString& name) {
            for (int row = 0; row < table->rowCount(); ++row) {
                if (table->item(row, 0) && table->item(row, 0)->text() == name) return row;
            }
            return -1;
        };
        // The table is filled as replies are counted, so this row is waited for; the rows read
        // after it are then expected to be there.
        QTRY_VERIFY(rowNamed("Good: message 0 replies") >= 0);
        QVERIFY(table->item(rowNamed("Polling cycles"), 1)->text().toInt() > 0);
        QVERIFY(table->item(rowNamed("Cycles per second"), 1)->text().contains("the line allows"));
        QCOMPARE(Frame()->statusBar()->findChild<QLabel*>("recordStatus")->text(), QString("Recording to archive"));
        QPixmap picture(Frame()->size());
        picture.fill(Qt::white);  // what the window was erased to
        Frame()->render(&picture);
        QVERIFY(picture.save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-link-status.png"));
        QVERIFY(Frame()->Datalog().LinkStatisticsWindow()->grab().save(QString(KESTRANE_UI_ARTEFACTS) +
                                                                       "/kestrane-link-statistics.png"));
        Frame()->RunCommand(kCmdDisconnect);
        // Polled, as the label may be emptied only at its next update after the disconnect.
        QTRY_VERIFY(status->text().isEmpty());
        m_app.reset();  // the archive commits as it closes

        sqlite3* db = nullptr;
        // The file is read with SQLite itself and not with the program's own reader, so the check
        // covers what was really stored. Opened read-only, a missing archive is an error and is
        // not created.
        QCOMPARE(sqlite3_open_v2(archive.toUtf8().constData(), &db, SQLITE_OPEN_READONLY, nullptr), SQLITE_OK);
        sqlite3_stmt* row = nullptr;
        sqlite3_prepare_v2(db, "SELECT detail FROM events WHERE kind = 'marker'", -1, &row, nullptr);
        QCOMPARE(sqlite3_step(row), SQLITE_ROW);
        // The text belongs to the statement and is gone once it is finalized, so it is copied into
        // a QString first.
        QCOMPARE(QString(reinterpret_cast<const char*>(sqlite3_column_text(row, 0))), QString("stumble at 3000 rpm"));
        sqlite3_finalize(row);
        sqlite3_close(db);
        m_app = std::make_unique<CLarkspinApp>();  // for cleanup
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
    }

    // The charts draw the drive as it comes; readings come and go, and the
    // choice is kept; paused, the view stands while the drive goes on.
    void chartsFollowTheDriveTakeAndDropReadingsAndPause()
    {
        // Both settings go before the new application starts, since it takes them over at its
        // start: a choice of readings or a layout from an earlier run would change the default
        // columns or show the dock.
        QSettings().remove(ChartDock::kReadingsSetting);
        QSettings().remove(DatalogMenu::kLayoutSetting);
        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
        ChartDock& charts = Frame()->Datalog().Charts();
        QVERIFY(!charts.isVisible());  // the window stays as it was until asked
        Frame()->findChild<QAction*>("showCharts")->trigger();
        QVERIFY(QTest::qWaitForWindowExposed(&charts));
        QCOMPARE(charts.ShownColumns(), ChartDock::DefaultColumns());

        charts.ShowReading("battery_v", true);
        charts.ShowReading("knock_count", false);
        // A reading taken off closes the gap it leaves and a new one goes to the end, so the
        // expected list is the defaults without knock_count and then battery_v.
        QStringList expected = ChartDock::DefaultColumns();
        expected.removeAll("knock_count");
        expected << "battery_v";
        QCOMPARE(charts.ShownColumns(), expected);
        QCOMPARE(QSettings().value(ChartDock::kReadingsSetting).toStringList(), expected);
        // Spark advance onto the engine speed's chart, on a scale of its own; then apart again.
        charts.MoveToChart("spark_advance_deg", 0);
        // A chart that holds several readings is written with a plus between its columns. Two
        // readings now share one chart, so there is one chart fewer than there are readings.
        QCOMPARE(charts.ChartLayout().front(), QString("engine_speed_rpm+spark_advance_deg"));
        QCOMPARE(charts.Chart().Charts().size(), size_t(expected.size() - 1));
        QCOMPARE(QSettings().value(ChartDock::kReadingsSetting).toStringList(), charts.ChartLayout());
        charts.GiveOwnChart("spark_advance_deg");
        // The new chart is put directly after the one the reading came from, second in the layout
        // and not last.
        QCOMPARE(charts.ChartLayout().mid(0, 2), (QStringList{"engine_speed_rpm", "spark_advance_deg"}));
        charts.MoveToChart("left_o2_blm", 0);
        charts.MoveToChart("right_o2_blm", 0);

        Frame()->RunCommand(kCmdConnect);
        QVERIFY(WaitFor([this] { return m_app->MainFrame()->Datalog().Charts().Chart().ViewEnd() > 3; }, 6000));
        charts.findChild<QAction*>("chartsPause")->trigger();
        // ViewEnd is in seconds. While paused it has to stay this very number, though the link is
        // still running; after the second trigger it must move on by more than 0.3.
        const double frozen = charts.Chart().ViewEnd();
        QTest::qWait(600);
        QCOMPARE(charts.Chart().ViewEnd(), frozen);
        QVERIFY(charts.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-charts.png"));
        charts.findChild<QAction*>("chartsPause")->trigger();
        // Removed before the last checks, so that the changed choice does not outlive the test
        // even if one of them fails.
        QSettings().remove(ChartDock::kReadingsSetting);
        QVERIFY(WaitFor([&] { return charts.Chart().ViewEnd() > frozen + 0.3; }, 2000));
        Frame()->RunCommand(kCmdDisconnect);
    }

    // A recorded session plays through the same panes and charts, pauses,
    // changes speed, records nothing, and closes back to live.
    // Opened, a recorded drive is on the charts whole before it has played;
    // a range of it reads out, a marker's note shows, a click moves the replay.
    void aRecordedDriveShowsWholeAndItsRangesReadOut()
    {
        const QString archive = QString(KESTRANE_UI_ARTEFACTS) + "/viewed.sqlite";
        QFile::remove(archive);
        RecordASession(archive, 4300, 1800, "WOT pull 3rd");

        OnNextDialog([](QWidget* picker) { static_cast<QDialog*>(picker)->accept(); });
        Frame()->findChild<QAction*>("openRecording")->trigger();
        ReplayControls& replay = Frame()->Datalog().Replay();
        QVERIFY(replay.Replaying());
        ChartDock& charts = Frame()->Datalog().Charts();
        charts.show();
        StripChart& chart = charts.Chart();
        const ChartHistory& history = Frame()->Datalog().History();
        const double driveEnd = history.LastCycleSeconds();
        QVERIFY2(driveEnd > 3 && replay.Position() < 1, QByteArray::number(driveEnd));
        QVERIFY(chart.Paused());
        const auto showsTheWholeDrive = [&] {
            return chart.ViewEnd() - chart.Span() == 0 && chart.ViewEnd() > driveEnd && chart.Span() < driveEnd * 1.1;
        };
        QVERIFY(showsTheWholeDrive());
        // Played on, the drive stays whole: no cycle is taken twice.
        const size_t cycles = history.CyclesIn(0, driveEnd + 1);
        QTest::qWait(1200);
        QCOMPARE(history.CyclesIn(0, driveEnd + 1), cycles);

        const auto events = history.Events(0, driveEnd + 1);
        const auto marker = std::find_if(events.begin(), events.end(),
                                         [](const ChartEvent& e) { return e.kind == ChartEvent::Kind::kMarker; });
        QVERIFY(marker != events.end());
        QCOMPARE(marker->text, std::string("WOT pull 3rd"));

        chart.Select(1.0, 3.0);
        const QString statistics = charts.SelectionStatistics();
        QVERIFY2(statistics.contains(QRegularExpression("^1\\.0 s to 3\\.0 s: 2\\.0 s, [3-6] cycles")),
                 statistics.toUtf8());
        QVERIFY2(
            statistics.contains(QRegularExpression("Engine speed \\(rpm\\): min [0-9]+, max [0-9]+, mean [0-9.]+")),
            statistics.toUtf8());
        QVERIFY(charts.findChild<QWidget*>("chartsStatistics")->isVisible());
        charts.findChild<QAction*>("chartsCopyStatistics")->trigger();
        QCOMPARE(QGuiApplication::clipboard()->text(), statistics);
        // The range exported: its rows alone, with the export's columns.
        const QString range = QString(KESTRANE_UI_ARTEFACTS) + "/range.csv";
        QVERIFY(Frame()->Datalog().ExportDriveTo(range));
        QFile exported(range);
        QVERIFY(exported.open(QIODevice::ReadOnly));
        const QStringList rows = QString::fromUtf8(exported.readAll()).split("\r\n", Qt::SkipEmptyParts);
        QVERIFY2(rows.size() >= 4 && rows[0].startsWith("Time (s),Clock,"), rows.join('|').toUtf8());
        for (qsizetype row = 1; row < rows.size(); ++row) {
            const double seconds = rows[row].section(',', 0, 0).toDouble();
            QVERIFY2(seconds >= 1.0 && seconds < 3.0, rows[row].toUtf8());
        }
        // A derived reading is one reading more: in the menu, on a chart, in the figures and in the export.
        QString refused;
        QVERIFY(!charts.SetDerived("Bad=[Engine sped]", &refused));
        QVERIFY2(refused.startsWith("Derived reading Bad: at "), refused.toUtf8());
        QVERIFY2(charts.SetDerived("Revs per second=[Engine speed] / 60", &refused), refused.toUtf8());
        QStringList offered;
        for (const QAction* item : charts.findChild<QToolButton*>("chartsReadings")->menu()->actions())
            offered << item->text();
        QVERIFY2(offered.contains("Revs per second"), offered.join('|').toUtf8());
        charts.ShowReading("derived:Revs%20per%20second", true);
        QVERIFY(charts.ChartLayout().contains("derived:Revs%20per%20second"));
        QVERIFY2(charts.SelectionStatistics().contains(QRegularExpression("\nRevs per second: min [0-9.]+, ")),
                 charts.SelectionStatistics().toUtf8());
        const QString derived = QString(KESTRANE_UI_ARTEFACTS) + "/range-derived.csv";
        QVERIFY(Frame()->Datalog().ExportDriveTo(derived));
        QFile derivedFile(derived);
        QVERIFY(derivedFile.open(QIODevice::ReadOnly));
        const QString derivedHeader = QString::fromUtf8(derivedFile.readLine()).trimmed();
        QVERIFY2(derivedHeader.endsWith(",Revs per second"), derivedHeader.toUtf8());
        QVERIFY(charts.SetDerived("", &refused));
        QVERIFY(!charts.ChartLayout().join('+').contains("derived:"));
        // In metric, the figures and the export name their units so.
        Frame()->findChild<QAction*>("units_metric")->trigger();
        QVERIFY2(charts.SelectionStatistics().contains(
                     QRegularExpression("\nCoolant temperature \\(C\\): min -?[0-9]+\\.[0-9], ")),
                 charts.SelectionStatistics().toUtf8());
        const QString metric = QString(KESTRANE_UI_ARTEFACTS) + "/range-metric.csv";
        QVERIFY(Frame()->Datalog().ExportDriveTo(metric));
        QFile metricFile(metric);
        QVERIFY(metricFile.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(metricFile.readLine()).contains(",Coolant temperature (C),"));
        const QString semicolons = QString(KESTRANE_UI_ARTEFACTS) + "/range-semicolon.csv";
        QVERIFY(Frame()->Datalog().ExportDriveTo(semicolons, true));
        QFile semicolonFile(semicolons);
        QVERIFY(semicolonFile.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(semicolonFile.readLine()).startsWith("Time (s);Clock;"));
        QVERIFY(QString::fromUtf8(semicolonFile.readLine()).contains(QRegularExpression("^[0-9]+,[0-9]{3};")));
        QCOMPARE(QSettings().value(DatalogMenu::kUnitsSetting).toString(), QString("metric"));
        Frame()->Datalog().SetUnits(UnitSystem::kUs);
        chart.ZoomToSelection();
        QCOMPARE(chart.Span(), 2.0);
        QCOMPARE(chart.ViewEnd(), 3.0);
        QTest::keyClick(&chart, Qt::Key_Right);  // a tenth of the span on
        QCOMPARE(chart.ViewEnd(), 3.2);
        QTest::keyClick(&chart, Qt::Key_Left);
        QCOMPARE(chart.ViewEnd(), 3.0);
        QTest::keyClick(&chart, Qt::Key_Home);
        QVERIFY(showsTheWholeDrive());
        QVERIFY(charts.SavePicture(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-drive.png"));
        QCOMPARE(QImage(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-drive.png").size(),
                 chart.size() * chart.devicePixelRatio());

        // The event list holds the marker with its note; a double click goes there.
        EventListDock& list = Frame()->Datalog().Events();
        list.show();
        list.Refresh();
        QTableWidget& table = list.Table();
        int markerRow = -1;
        for (int row = 0; row < table.rowCount(); ++row) {
            if (table.item(row, 1)->text() == "marker") markerRow = row;
        }
        QVERIFY(markerRow >= 0);
        QCOMPARE(table.item(markerRow, 2)->text(), QString("WOT pull 3rd"));
        // One kind at a time: each event under its own kind once, then all again.
        const int everything = table.rowCount();
        int byKind = 0;
        for (int choice = 1; choice < list.KindChoice().count(); ++choice) {
            list.KindChoice().setCurrentIndex(choice);
            for (int row = 0; row < table.rowCount(); ++row)
                QVERIFY(table.item(row, 1)->text().startsWith(list.KindChoice().currentText()));
            byKind += table.rowCount();
        }
        QCOMPARE(byKind, everything);
        list.KindChoice().setCurrentText("marker");
        QVERIFY(table.rowCount() >= 1);
        list.KindChoice().setCurrentIndex(0);
        QCOMPARE(table.rowCount(), everything);
        replay.SetPaused(true);
        emit table.cellDoubleClicked(markerRow, 0);
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        QVERIFY2(std::abs(replay.Position() - marker->seconds) < 0.2, QByteArray::number(replay.Position()));
        QVERIFY(list.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-events.png"));
        QTest::keyClick(&chart, Qt::Key_Home);

        // A click at a moment takes the replay there.
        replay.SetPaused(true);
        const int x = static_cast<int>(chart.width() * 2.0 / driveEnd);
        QTest::mouseClick(&chart, Qt::LeftButton, Qt::NoModifier, QPoint(x, chart.height() / 2));
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        QVERIFY2(std::abs(replay.Position() - 2.0) < 0.2, QByteArray::number(replay.Position()));
        Frame()->findChild<QAction*>("replayClose")->trigger();
        QVERIFY(!history.ShowsDrive());

        // Another archive (a board's, copied over as BLACK-BOX.md says) opens as --open opens it: its last session.
        const QString copied = QString(KESTRANE_UI_ARTEFACTS) + "/copied-from-the-board.sqlite";
        QFile::remove(copied);
        sqlite3* db = nullptr;
        QCOMPARE(sqlite3_open(archive.toUtf8().constData(), &db), SQLITE_OK);
        const QByteArray copy = "VACUUM INTO '" + copied.toUtf8() + "'";
        QCOMPARE(sqlite3_exec(db, copy.constData(), nullptr, nullptr, nullptr), SQLITE_OK);
        sqlite3_close(db);
        QVERIFY(Frame()->Datalog().OpenSession(copied, DatalogMenu::kLastSession));
        QVERIFY(replay.Replaying());
        QCOMPARE(history.CyclesIn(0, driveEnd + 1), cycles);
        Frame()->findChild<QAction*>("replayClose")->trigger();
    }

    void aRecordingPlaysPausesAndReturnsToLive()
    {
        const QString archive = QString(KESTRANE_UI_ARTEFACTS) + "/replayed.sqlite";
        QFile::remove(archive);
        StartRecordingInto(archive);
        Frame()->RunCommand(kCmdConnect);
        QTest::qWait(1800);
        // The marker comes about 1.8 s into a drive of about 3.3 s; the jump to it further down
        // checks for that moment.
        Frame()->LiveView().View().AddMarker("halfway");
        QTest::qWait(1500);
        Frame()->RunCommand(kCmdDisconnect);
        QTest::qWait(1500);  // the archive's writer commits once a second

        OnNextDialog([](QWidget* picker) {
            QCOMPARE(picker->objectName(), QString("sessionPicker"));
            static_cast<QDialog*>(picker)->accept();
        });
        Frame()->findChild<QAction*>("openRecording")->trigger();
        ReplayControls& replay = Frame()->Datalog().Replay();
        QVERIFY(replay.Replaying());
        QVERIFY(replay.isVisible());
        Frame()->OnInitMenuPopup(6);
        // During a replay neither command makes sense, so both are grayed and not just one of
        // them.
        QVERIFY(!Frame()->Action(kCmdConnect)->isEnabled());
        QVERIFY(!Frame()->Action(kCmdDisconnect)->isEnabled());
        QVERIFY(WaitFor([&] { return replay.Position() > 1; }, 4000));
        // The figures start afresh with the replay: these are the recording's.
        auto* status = Frame()->statusBar()->findChild<QLabel*>("linkStatus");
        QVERIFY(
            WaitFor([status] { return status->text().contains(QRegularExpression("^[12]\\.[0-9] cycles/s")); }, 3000));
        QVERIFY(Frame()->Datalog().Charts().Chart().ViewEnd() > 1);
        QPixmap picture(Frame()->size());
        picture.fill(Qt::white);  // what the window was erased to
        Frame()->render(&picture);
        QVERIFY(picture.save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-replay.png"));

        replay.SetPaused(true);
        // Leaves a moment for anything already under way to finish before the position is taken as
        // the resting one.
        QTest::qWait(100);
        const double paused = replay.Position();
        QTest::qWait(600);
        QCOMPARE(replay.Position(), paused);
        // At 16 times the speed, what is left of a drive of about 3 s passes in a fraction of a
        // second, well inside the 4 s allowed.
        replay.SetSpeed(16);
        replay.SetPaused(false);
        QVERIFY(WaitFor([&] { return replay.Finished(); }, 4000));
        QVERIFY(replay.Position() > 2.5);
        // The simulator's time counter counts its seconds: the panel's shows the moment.
        const auto panelSeconds = [this] {
            return TimeCounterSeconds(Frame()->LiveView().View().m_pInterp->Snapshot().blocks);
        };
        const int secondsAtTheEnd = panelSeconds();

        // Back to a second in, paused: the run is made again up to there.
        replay.SetPaused(true);
        replay.SeekTo(1.0);
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        // The seek may end at a cycle before the moment asked for, but not after it: for 1.0, a
        // position above 0.5 and up to 1.0 is right.
        QVERIFY(replay.Position() > 0.5 && replay.Position() <= 1.0);
        // The drive ran for over 3 s, so a second into it the counter has to stand at least 2 s
        // below its value at the end.
        QVERIFY2(panelSeconds() <= secondsAtTheEnd - 2, QByteArray::number(panelSeconds()));
        const double there = replay.Position();
        QTest::qWait(400);
        QCOMPARE(replay.Position(), there);

        // A step ends a cycle further on; the marker is a jump away.
        replay.StepToNextCycle();
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        // At more than one cycle a second, the next one ends less than a second further on.
        QVERIFY(replay.Position() > there && replay.Position() < there + 1);
        // The argument counts marks from the present position: 1 is the next one, -1 the one
        // before.
        replay.JumpToMark(1);
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        QVERIFY2(replay.Position() > 1.7 && replay.Position() <= 1.9, QByteArray::number(replay.Position()));
        replay.JumpToMark(-1);  // none before it: it stays
        QVERIFY(!replay.Seeking());
        // Before the first cycle, nothing of a later moment is left on the panel.
        replay.SeekTo(0);
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        QCOMPARE(Frame()->LiveView().View().m_pInterp->Snapshot().blocks.Msg0Data, StartBlocks().Msg0Data);

        // At the window's usual widths the way back to live stays in view.
        auto* close = Frame()->findChild<QAction*>("replayClose");
        // A toolbar that is too narrow moves what does not fit into its extension menu and hides
        // those buttons, so the close button has to be visible on the bar itself. The short wait
        // lets the new width be laid out.
        for (const int width : {820, 840, 860, 1200}) {
            Frame()->resize(width, Frame()->height());
            QTest::qWait(50);
            QVERIFY2(replay.widgetForAction(close)->isVisible(), QByteArray::number(width));
        }
        close->trigger();
        QVERIFY(!replay.Replaying());
        QCOMPARE(g_connected.load(), 0);
        QVERIFY(Frame()->m_pRcvdPane->Lines().empty());  // nothing of the recording stays behind
        Frame()->OnInitMenuPopup(6);
        QVERIFY(Frame()->Action(kCmdConnect)->isEnabled());
        // Recording is still switched on from the start of the test, so this short connection
        // becomes the second session counted below.
        Frame()->RunCommand(kCmdConnect);  // live again, on the simulator
        QCOMPARE(g_connected.load(), 1);
        Frame()->RunCommand(kCmdDisconnect);
        // The archive is committed as the application closes, so it has to go before the sessions
        // are listed, or the one just made might be missing.
        m_app.reset();

        std::vector<SessionSummary> sessions;
        std::string error;
        QVERIFY(ListSessions(archive.toStdString(), &sessions, &error));
        QCOMPARE(sessions.size(), size_t{2});      // the two live ones; the replay recorded nothing
        m_app = std::make_unique<CLarkspinApp>();  // for cleanup
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
    }

    // A recorded session named and noted, a marker put on it while it
    // plays, and then deleted from the archive after the question.
    void aRecordedSessionIsNamedMarkedLaterAndDeleted()
    {
        const QString archive = QString(KESTRANE_UI_ARTEFACTS) + "/edited.sqlite";
        QFile::remove(archive);
        RecordASession(archive, 2500);

        OnNextDialog([](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QString("sessionLabel"));
            dialog->findChild<QLineEdit*>("sessionName")->setText("Dyno day");
            dialog->findChild<QLineEdit*>("sessionNote")->setText("new injectors");
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(SessionPicker::EditLabel(Frame(), {archive.toStdString(), 1}));
        QString listed;
        OnNextDialog([&listed](QWidget* picker) {
            listed = picker->findChild<QListWidget*>("sessionList")->currentItem()->text();
            static_cast<QDialog*>(picker)->accept();
        });
        Frame()->findChild<QAction*>("openRecording")->trigger();
        QVERIFY2(listed.endsWith("  name: Dyno day  note: new injectors"), listed.toUtf8());
        ReplayControls& replay = Frame()->Datalog().Replay();
        QVERIFY(replay.Replaying());
        replay.SetPaused(true);
        replay.SeekTo(1.5);
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));

        OnNextDialog([](QWidget* dialog) {
            dialog->findChild<QLineEdit*>()->setText("WOT pull 3rd");
            static_cast<QDialog*>(dialog)->accept();
        });
        QAction* marker = Frame()->findChild<QAction*>("addMarker");
        emit Frame()->Datalog().Menu()->aboutToShow();
        QVERIFY(marker->isEnabled());
        marker->trigger();
        const auto events = Frame()->Datalog().History().Events(0, 100);
        QVERIFY(std::any_of(events.begin(), events.end(), [](const ChartEvent& e) {
            return e.addedLater && e.text == "WOT pull 3rd" && std::abs(e.seconds - 1.5) < 0.2;
        }));
        // The export, made from the archive again, has it on its row.
        const QString exported = QString(KESTRANE_UI_ARTEFACTS) + "/edited.csv";
        QVERIFY(Frame()->Datalog().ExportDriveTo(exported));
        QFile csv(exported);
        QVERIFY(csv.open(QIODevice::ReadOnly));
        QVERIFY(QString::fromUtf8(csv.readAll()).contains(",WOT pull 3rd\r\n"));

        // In the Events window, F2 edits the marker's note and Delete takes it away after a Yes.
        EventListDock& list = Frame()->Datalog().Events();
        list.show();
        list.Refresh(true);
        QTableWidget& rows = list.Table();
        int markerRow = -1;
        for (int row = 0; row < rows.rowCount(); ++row)
            if (list.EventAt(row) && list.EventAt(row)->text == "WOT pull 3rd") markerRow = row;
        QVERIFY(markerRow >= 0);
        rows.setCurrentCell(markerRow, 0);
        OnNextDialog([](QWidget* dialog) {
            QCOMPARE(dialog->findChild<QLineEdit*>()->text(), QString("WOT pull 3rd"));
            dialog->findChild<QLineEdit*>()->setText("WOT pull 4th");
            static_cast<QDialog*>(dialog)->accept();
        });
        QTest::keyClick(&rows, Qt::Key_F2);
        QCOMPARE(rows.item(markerRow, 2)->text(), QString("WOT pull 4th"));
        DriveReadings reread;
        std::string readError;
        QVERIFY(ReadDrive(archive.toStdString(), 1, &reread, &readError));
        QVERIFY(std::any_of(reread.events.begin(), reread.events.end(),
                            [](const ChartEvent& e) { return e.text == "WOT pull 4th"; }));
        OnNextDialog([](QWidget* box) { qobject_cast<QMessageBox*>(box)->button(QMessageBox::Yes)->click(); });
        rows.setCurrentCell(markerRow, 0);
        QTest::keyClick(&rows, Qt::Key_Delete);
        const auto left = Frame()->Datalog().History().Events(0, 100);
        QVERIFY(std::none_of(left.begin(), left.end(),
                             [](const ChartEvent& e) { return e.kind == ChartEvent::Kind::kMarker; }));
        QVERIFY(ReadDrive(archive.toStdString(), 1, &reread, &readError));
        QVERIFY(std::none_of(reread.events.begin(), reread.events.end(),
                             [](const ChartEvent& e) { return e.kind == ChartEvent::Kind::kMarker; }));
        list.hide();

        // The session played may not go; closed, it goes after a Yes.
        const auto deleteFromPicker = [this](bool* refused) {
            OnNextDialog([refused](QWidget* picker) {
                QTimer::singleShot(50, [refused] {
                    auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget());
                    QVERIFY(box != nullptr);
                    *refused = box->standardButtons() == QMessageBox::Ok;
                    box->button(*refused ? QMessageBox::Ok : QMessageBox::Yes)->click();
                });
                picker->findChild<QPushButton*>("deleteSession")->click();
                static_cast<QDialog*>(picker)->reject();
            });
            Frame()->findChild<QAction*>("openRecording")->trigger();
        };
        bool refused = false;
        deleteFromPicker(&refused);
        QVERIFY(refused);
        Frame()->findChild<QAction*>("replayClose")->trigger();
        deleteFromPicker(&refused);
        QVERIFY(!refused);
        std::vector<SessionSummary> sessions;
        std::string error;
        QVERIFY(ListSessions(archive.toStdString(), &sessions, &error));
        QVERIFY(sessions.empty());
    }

    // Two drives on the same charts, the second lined up at its marker with
    // the first's, and a range's figures of both.
    void twoDrivesAreComparedLinedUpAtTheirMarkers()
    {
        const QString archive = QString(KESTRANE_UI_ARTEFACTS) + "/compared.sqlite";
        QFile::remove(archive);
        RecordASession(archive, 5000, 2800, "WOT pull 3rd");
        RecordASession(archive, 4000, 1200, "WOT pull 3rd");
        QVERIFY(Frame()->Datalog().OpenSession(archive, 1));
        ChartDock& charts = Frame()->Datalog().Charts();
        // Fitted, the view holds still; the replay's line goes on through it.
        charts.show();
        charts.Chart().Fit();
        QVERIFY(charts.Chart().Paused());
        QTRY_VERIFY_WITH_TIMEOUT(charts.Chart().ReplayPositionShown() > 0.5, 4000);
        const double lineAt = charts.Chart().ReplayPositionShown();
        QTRY_VERIFY_WITH_TIMEOUT(charts.Chart().ReplayPositionShown() > lineAt + 0.4, 4000);
        const auto markerOf = [](const std::vector<ChartEvent>& events) {
            for (const ChartEvent& e : events)
                if (e.kind == ChartEvent::Kind::kMarker) return e.seconds;
            return -1.0;
        };
        const double shownMarker = markerOf(Frame()->Datalog().History().Events(0, 100));
        QVERIFY(shownMarker > 2);

        OnNextDialog([](QWidget* dialog) {
            QCOMPARE(dialog->objectName(), QString("driveAlignment"));
            for (const char* choice : {"alignShown", "alignCompared"}) {
                auto* combo = dialog->findChild<QComboBox*>(choice);
                QCOMPARE(combo->count(), 2);  // the start and the marker
                QVERIFY(combo->itemText(1).endsWith("  WOT pull 3rd"));
                combo->setCurrentIndex(1);
            }
            static_cast<QDialog*>(dialog)->accept();
        });
        QVERIFY(Frame()->Datalog().CompareWith({archive.toStdString(), 2}));
        QVERIFY(charts.Comparing());
        StripChart& chart = charts.Chart();
        const double shift = chart.ComparedShift();
        QVERIFY2(shift > 0.8 && shift < 2.6, QByteArray::number(shift));  // about 2.8 s less 1.2 s
        QVERIFY(charts.findChild<QLabel*>("chartsComparedLegend")->text().startsWith("Lighter: session 2, moved +"));
        // Nudged by hand: the offset field moves the lighter drive and says so.
        auto& offset = *charts.findChild<QDoubleSpinBox*>("chartsComparedOffset");
        QCOMPARE(offset.value(), std::round(shift * 10) / 10);
        offset.setValue(offset.value() + 1);
        QVERIFY(std::abs(chart.ComparedShift() - (std::round(shift * 10) / 10 + 1)) < 1e-9);
        QVERIFY(charts.findChild<QLabel*>("chartsComparedLegend")
                    ->text()
                    .contains(QString::asprintf("moved %+.1f s", chart.ComparedShift())));
        offset.setValue(offset.value() - 1);

        chart.Select(shownMarker - 1, shownMarker + 1);
        const QString statistics = charts.SelectionStatistics();
        QVERIFY2(statistics.contains(QRegularExpression("cycles; [1-9] cycles of the compared drive")),
                 statistics.toUtf8());
        QVERIFY2(statistics.contains(
                     QRegularExpression("Engine speed \\(rpm\\): min [0-9]+, max [0-9]+, mean [0-9.]+; compared: "
                                        "min [0-9]+, max [0-9]+, mean [0-9.]+; mean difference [-+]")),
                 statistics.toUtf8());
        charts.show();
        chart.Fit();
        QVERIFY(charts.SavePicture(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-compared.png"));
        Frame()->findChild<QAction*>("replayClose")->trigger();
        QVERIFY(!charts.Comparing());
        QVERIFY(!charts.findChild<QLabel*>("chartsComparedLegend")->isVisible());

        // Open Recording lists the archive last opened, not the one the program records into.
        RecordASession(QString(KESTRANE_UI_ARTEFACTS) + "/own.sqlite", 1000);
        QVERIFY(Frame()->Datalog().OpenSession(archive, 1));
        Frame()->findChild<QAction*>("replayClose")->trigger();
        QString listed;
        OnNextDialog([&listed](QWidget* picker) {
            listed = picker->windowTitle();
            static_cast<QDialog*>(picker)->reject();
        });
        Frame()->findChild<QAction*>("openRecording")->trigger();
        QCOMPARE(listed, QString("Open Recording - compared.sqlite"));
    }

    // The scatter's grid and colour key stand at round values inside each axis.
    void axisTicksAreRoundValuesInsideTheAxis()
    {
        const struct {
            double low, high;
            std::vector<double> ticks;
        } cases[] = {
            {0, 10, {0, 2, 4, 6, 8, 10}},
            {-0.05, 1.05, {0, 0.2, 0.4, 0.6, 0.8, 1}},
            {395, 4805, {1000, 2000, 3000, 4000}},
            {-41, -3, {-40, -30, -20, -10}},
            {5, 5, {}},
        };
        // Steps too fine for a double's precision so far from zero end, rather than spin.
        QVERIFY(AxisTicks(1e19, 1e19 + 4096, 6).size() <= 20);
        for (const auto& c : cases) {
            const std::vector<double> ticks = AxisTicks(c.low, c.high, 6);
            QCOMPARE(ticks.size(), c.ticks.size());
            for (size_t i = 0; i < ticks.size(); ++i) QVERIFY(std::abs(ticks[i] - c.ticks[i]) < 1e-9);
        }
    }

    // A run that left the charts docked wide beside the panel: the next start
    // keeps the panel's four columns in view.
    void aRestoredLayoutLeavesThePanelWhole()
    {
        ChartDock& charts = Frame()->Datalog().Charts();
        charts.show();
        // The charts have to be docked to compete with the panel for width; floating, they would
        // take none from it.
        charts.setFloating(false);
        Frame()->addDockWidget(Qt::RightDockWidgetArea, &charts);
        Frame()->resizeDocks({&charts}, {700}, Qt::Horizontal);
        QTRY_VERIFY(charts.isVisible() && charts.width() > 300);
        // Closed before the next application is made, so that the new one finds this layout
        // stored.
        Frame()->close();  // which saves the layout

        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
        // Visible and docked proves that the layout was restored. Without it, the width check
        // below would pass with no dock beside the panel at all.
        QTRY_VERIFY(Frame()->Datalog().Charts().isVisible());
        QVERIFY(!Frame()->Datalog().Charts().isFloating());
        // The panel's right edge in pixels: 60 character widths, then 16 characters at their
        // widest. With both widths at 8 that is 480 + 128 = 608.
        const int panelEnds = 60 * g_charWidth + 16 * PainterDrawContext::kMaxAdvance;  // "Addr 0000 = 00"
        QTRY_VERIFY2(Frame()->LiveView().width() >= panelEnds, QByteArray::number(Frame()->LiveView().width()));
        // As the other tests expect it: hidden and floating, saved so at the close.
        Frame()->Datalog().Charts().setFloating(true);
        Frame()->Datalog().Charts().hide();
    }

    // A floating window comes back where the user left it, at its size.
    void aFloatingWindowComesBackWhereItWasLeft()
    {
        EventListDock& events = Frame()->Datalog().Events();
        events.show();
        QTRY_VERIFY(events.isVisible());
        QVERIFY(events.isFloating());
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        const QRect left(screen.x() + 130, screen.y() + 90, 460, 330);
        events.setGeometry(left);
        QTRY_COMPARE(events.geometry(), left);
        events.hide();     // closed, then the program
        Frame()->close();  // which saves the layout

        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
        QVERIFY(QTest::qWaitForWindowExposed(Frame()));
        EventListDock& again = Frame()->Datalog().Events();
        QVERIFY(!again.isVisible());
        Frame()->findChild<QAction*>("showEvents")->trigger();
        QTRY_VERIFY(again.isVisible());
        QVERIFY(again.isFloating());
        QTRY_COMPARE(again.geometry(), left);
        again.hide();  // as the other tests expect it
    }

    // A cell table, a histogram and a scatter plot fill live as cycles come
    // (a cell that takes one flashes), refuse a bad filter at its place, and
    // fill from an opened recording at once, before it plays.
    void tuningViewsFillLiveAndFromARecording()
    {
        const QString archive = QString(KESTRANE_UI_ARTEFACTS) + "/tuning.sqlite";
        QFile::remove(archive);
        for (const char* group : {"cells", "histogram", "scatter"}) QSettings().remove(group);  // a first start's
        StartRecordingInto(archive);
        CellDock& cells = Frame()->Datalog().CellTable();
        CellDock& histogram = Frame()->Datalog().Histogram();
        ScatterDock& scatter = Frame()->Datalog().Scatter();
        cells.hide();  // whatever a layout saved before left
        Frame()->findChild<QAction*>("showCellTable")->trigger();
        QVERIFY(cells.isVisible());
        // A tuner's filter at first, applied and said.
        QCOMPARE(cells.findChild<QLineEdit*>("cellsFilter")->text(),
                 QString::fromStdString(DefaultFilter(UnitSystem::kUs)));
        // The count says what the filter's gates left out, each by its own text; the filter whole is its tip.
        const QLabel* countedLabel = cells.findChild<QLabel*>("cellsCounted");
        QVERIFY2(countedLabel->text().contains(QRegularExpression("^\\d+ cycles counted, \\d+ left out by the filter")),
                 countedLabel->text().toUtf8());
        QCOMPARE(countedLabel->toolTip(), QString::fromStdString(DefaultFilter(UnitSystem::kUs)));
        QCOMPARE(cells.findChild<QComboBox*>("cellsBeside")->currentText(), QString(kCorrectionName));
        cells.SetInputs({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", ""}, "Right O2 BLM");
        histogram.SetInputs({{}, "", "Engine speed:400:4800:400", "", "", ""}, {});
        scatter.SetInputs("Engine speed", "Airflow", "Left O2 BLM", "");
        Frame()->RunCommand(kCmdConnect);

        auto counted = [](const QTableWidget& grid) {
            int shown = 0, flashing = 0;
            for (int row = 0; row < grid.rowCount(); ++row)
                for (int column = 0; column < grid.columnCount(); ++column) {
                    const QTableWidgetItem* item = grid.item(row, column);
                    shown += item && !item->text().isEmpty();
                    flashing += item && item->data(CellGridView::kFlashRole).toBool();
                }
            return std::pair{shown, flashing};
        };
        const CellGridView& grid = cells.Grid(0);
        QTRY_VERIFY_WITH_TIMEOUT(counted(grid).first > 0, 6000);
        QCOMPARE(grid.columnCount(), 11);
        QCOMPARE(grid.rowCount(), 12);
        QCOMPARE(grid.horizontalHeaderItem(0)->text(), QString("400"));
        QVERIFY(cells.Grid(1).isVisible());                        // Right O2 BLM beside it
        QTRY_VERIFY_WITH_TIMEOUT(counted(grid).second > 0, 4000);  // a cell taking the new cycles
        QVERIFY(
            grid.item(0, 0)->toolTip().contains(QRegularExpression("^[0-9]+ cycles, mean 128.00, min 128, max 128$")));

        cells.SetInputs({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "[Closed loop] &&", ""},
                        {});
        QVERIFY2(cells.Problem().startsWith("Filter at "), cells.Problem().toUtf8());
        cells.SetInputs({{"Idle=[Engine speed] < 1000"},
                         "Left O2 BLM",
                         "Engine speed:400:4800:400",
                         "Airflow:0:120:10",
                         "[Idle]",
                         ""},
                        {});
        QVERIFY(cells.Problem().isEmpty());

        histogram.show();
        scatter.show();
        QTRY_VERIFY_WITH_TIMEOUT(histogram.Bars().Bars() == 11 && scatter.Plot().Points() > 3, 4000);
        QVERIFY(histogram.Bars().FigureText(0).contains(QRegularExpression("^[0-9]+\\.[0-9]$")));  // its seconds
        Frame()->RunCommand(kCmdDisconnect);
        QTest::qWait(1500);  // the archive's writer commits once a second
        QVERIFY(cells.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-cell-table.png"));
        QVERIFY(histogram.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-histogram.png"));
        QVERIFY(scatter.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-scatter.png"));
        const QString exported = QString(KESTRANE_UI_ARTEFACTS) + "/histogram.csv";
        QVERIFY(histogram.ExportCsv(exported));
        QVERIFY(Contents(exported).startsWith("Engine speed (rpm) from,Engine speed (rpm) to,Cycles,Seconds\r\n"));
        scatter.SetInputs("Engine speed", "Airflow", "Left O2 BLM", "[Engine speed] > 100000");
        QCOMPARE(scatter.Plot().Points(), size_t{0});

        // The recording opened: the whole drive counted before any of it plays.
        cells.SetInputs({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", ""}, kCorrectionName);
        OnNextDialog([](QWidget* picker) { static_cast<QDialog*>(picker)->accept(); });
        Frame()->findChild<QAction*>("openRecording")->trigger();
        QVERIFY(Frame()->Datalog().Replay().Replaying());
        cells.Refresh();
        QLabel& countedLine = *cells.findChild<QLabel*>("cellsCounted");
        const size_t driveCycles = Frame()->Datalog().History().ForEachCycle(0, [](double, const auto&) {});
        QCOMPARE(countedLine.text(), QString("No filter: %1 cycles counted").arg(driveCycles));
        QCOMPARE(counted(grid).second, 0);  // filled at once: nothing flashes

        // Ctrl+C: the cells selected, with their ranges, as a spreadsheet pastes them.
        QApplication::clipboard()->clear();
        CellGridView& table = cells.Grid(0);
        table.setRangeSelected(QTableWidgetSelectionRange(0, 0, 1, 1), true);
        table.setFocus();
        QTest::keySequence(&table, QKeySequence::Copy);
        const QStringList copied = QApplication::clipboard()->text().split('\n', Qt::SkipEmptyParts);
        QCOMPARE(copied.size(), 3);
        QCOMPARE(copied[0], QString("Airflow (g/s) down, Engine speed (rpm) across\t400 to 800\t800 to 1200"));
        QVERIFY(copied[1].startsWith("0 to 10\t"));
        QCOMPARE(cells.Grid(1).CopyText().split('\n')[0].count('\t'), 11);  // the correction, all of it
        table.clearSelection();

        // A Shift+drag past the drive's end stops at its last cycle.
        ChartDock& charts = Frame()->Datalog().Charts();
        StripChart& chart = charts.Chart();
        chart.Fit();
        const auto mouse = [&chart](QEvent::Type type, double x, Qt::MouseButton button, Qt::MouseButtons held) {
            const QPointF at(x, chart.height() / 2.0);
            QMouseEvent event(type, at, chart.mapToGlobal(at), button, held, Qt::ShiftModifier);
            QApplication::sendEvent(&chart, &event);
        };
        mouse(QEvent::MouseButtonPress, chart.width() / 2.0, Qt::LeftButton, Qt::LeftButton);
        mouse(QEvent::MouseMove, chart.width() * 3.0, Qt::NoButton, Qt::LeftButton);
        mouse(QEvent::MouseButtonRelease, chart.width() * 3.0, Qt::LeftButton, Qt::NoButton);
        QVERIFY(chart.Selection());
        QCOMPARE(chart.Selection()->second, Frame()->Datalog().History().LastCycleSeconds());

        // Only the charts' selection: the cycles in it, counted again when it moves.
        const double half = Frame()->Datalog().History().LastCycleSeconds() / 2;
        chart.Select(0, half);
        cells.findChild<QCheckBox*>("cellsRangeOnly")->setChecked(true);
        const size_t inRange = charts.Chart().Selection() ? Frame()->Datalog().History().CyclesIn(0, half) : 0;
        QCOMPARE(countedLine.text(), QString("No filter: %1 cycles counted in the selected range").arg(inRange));
        QVERIFY(inRange < driveCycles);
        charts.Chart().Select(0, 1e9);
        cells.Refresh();
        QCOMPARE(countedLine.text(), QString("No filter: %1 cycles counted in the selected range").arg(driveCycles));
        cells.findChild<QCheckBox*>("cellsRangeOnly")->setChecked(false);

        // Metric: the tuner's filter in C, the axes and their labels too.
        cells.SetInputs({{}, "Left O2 BLM", "Coolant temperature:-40:120:10", "", DefaultFilter(UnitSystem::kUs), ""},
                        {});
        Frame()->Datalog().SetUnits(UnitSystem::kMetric);
        QCOMPARE(cells.findChild<QLineEdit*>("cellsFilter")->text(),
                 QString::fromStdString(DefaultFilter(UnitSystem::kMetric)));
        QVERIFY(cells.Problem().isEmpty());
        QVERIFY(grid.CopyText().startsWith("Coolant temperature (C) across\t-40 to -30\t"));
        Frame()->Datalog().SetUnits(UnitSystem::kUs);
        cells.SetInputs({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", kDefaultCorrection},
                        kCorrectionName);

        // A tune's table pasted: given back where the drive was, unchanged (and marked) elsewhere.
        const CellGridView& result = cells.Grid(2);
        QVERIFY(result.isHidden());
        QVERIFY(!cells.ApplyToTune("60 60 60\n"));
        QVERIFY2(cells.Problem().startsWith("Tune table: the tune table has 1 rows of 3 values"),
                 cells.Problem().toUtf8());
        // More than any tune's table on the clipboard: refused before it is read.
        QVERIFY(!cells.ApplyToTune(QString(2 * 1024 * 1024, QChar('6'))));
        QVERIFY2(cells.Problem().contains("more than a tune table's 1 MB"), cells.Problem().toUtf8());
        QString tune;
        for (int row = 0; row < 12; ++row) tune += QString("60\t").repeated(11) + "\n";
        QSpinBox& minCycles = *cells.findChild<QSpinBox*>("cellsMinCycles");
        minCycles.setValue(1);  // a drive of seconds
        QVERIFY(cells.ApplyToTune(tune));
        QVERIFY(!result.isHidden());
        const auto texts = [&result] {
            QStringList all;
            for (int row = 0; row < result.rowCount(); ++row)
                for (int column = 0; column < result.columnCount(); ++column) all << result.item(row, column)->text();
            return all;
        };
        const QStringList applied = texts();
        QCOMPARE(applied.size(), 12 * 11);
        QVERIFY(applied.count("60.0*") > 0);  // too few cycles: as it was, marked
        QVERIFY2(std::any_of(applied.begin(), applied.end(), [](const QString& t) { return !t.endsWith('*'); }),
                 applied.join(' ').toUtf8());
        QVERIFY(cells.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-cell-applied.png"));
        const QString appliedCsv = QString(KESTRANE_UI_ARTEFACTS) + "/applied.csv";
        QVERIFY(cells.ExportCsv(appliedCsv));
        QVERIFY(Contents(QString(KESTRANE_UI_ARTEFACTS) + "/applied-grid.csv")
                    .startsWith("\"Airflow (g/s) down, Engine speed (rpm) across\",400 to 800,800 to 1200,"));
        // The same session compared with the drive: no difference anywhere.
        QVERIFY(cells.CompareWith({archive.toStdString(), 1}));
        QVERIFY(cells.grab().save(QString(KESTRANE_UI_ARTEFACTS) + "/kestrane-cell-difference.png"));
        const QStringList differences = texts();
        QVERIFY(differences.count("0.0") > 0);
        QCOMPARE(differences.count("0.0") + differences.count(""), differences.size());
        cells.findChild<QPushButton*>("cellsClearResult")->click();
        QVERIFY(result.isHidden());
        minCycles.setValue(5);
        cells.SetInputs({{}, "Left O2 BLM", "Engine speed:400:4800:400", "Airflow:0:120:10", "", ""}, kCorrectionName);
        // As the other tests (and the next run) expect them: hidden, saved so at the close, the filters a tuner's.
        cells.SetInputs({{},
                         "Left O2 BLM",
                         "Engine speed:400:4800:400",
                         "Airflow:0:120:10",
                         DefaultFilter(UnitSystem::kUs),
                         kDefaultCorrection},
                        kCorrectionName);
        histogram.SetInputs({{}, "", "Engine speed:400:4800:400", "", DefaultFilter(UnitSystem::kUs), ""}, {});
        scatter.SetInputs("Engine speed", "Airflow", "Left O2 BLM",
                          QString::fromStdString(DefaultFilter(UnitSystem::kUs)));
        for (QDockWidget* dock : std::initializer_list<QDockWidget*>{&cells, &histogram, &scatter}) dock->hide();
    }

    // A replay writes nothing into the logs opened for the live link; a log
    // opened during it holds the replay, its first line saying which; after
    // the close the live logs go on.
    void aReplayWritesNothingIntoTheLiveLogs()
    {
        const QString folder = QString(KESTRANE_UI_ARTEFACTS);
        const QString archive = folder + "/logs-replayed.sqlite";
        const QString liveLog = folder + "/live-comm.txt", replayLog = folder + "/replay-comm.txt";
        for (const QString& file : {archive, liveLog, replayLog}) QFile::remove(file);
        StartRecordingInto(archive);
        OpenCommLogAs(liveLog);
        Frame()->RunCommand(kCmdConnect);
        QTest::qWait(2500);
        Frame()->RunCommand(kCmdDisconnect);
        QTest::qWait(1500);  // the archive's writer commits once a second
        // The log as the live link left it. Any byte a replay added would make the comparisons
        // below fail.
        const QByteArray live = Contents(liveLog);
        // Contents gives an empty result for a file it cannot open, so this makes sure there is a
        // real log to compare.
        QVERIFY(live.contains("rcvd result6"));

        OnNextDialog([](QWidget* picker) { static_cast<QDialog*>(picker)->accept(); });
        Frame()->findChild<QAction*>("openRecording")->trigger();
        ReplayControls& replay = Frame()->Datalog().Replay();
        replay.SetSpeed(16);
        // Played to its end, so that all of the recording has gone past the open live log before
        // it is compared.
        QVERIFY(WaitFor([&] { return replay.Finished(); }, 5000));
        QCOMPARE(Contents(liveLog), live);
        QVERIFY(Frame()->statusBar()->currentMessage().startsWith("Replaying session 1, "));

        OpenCommLogAs(replayLog);
        replay.SeekTo(0);  // played again, into the log just opened
        QVERIFY(WaitFor([&] { return !replay.Seeking(); }, 4000));
        replay.SetPaused(false);
        QVERIFY(WaitFor([&] { return Contents(replayLog).count("rcvd result6") >= 2; }, 5000));
        QVERIFY(Contents(replayLog).startsWith(("Replay of session 1 from " + archive + "\r\n").toUtf8()));
        QCOMPARE(Contents(liveLog), live);

        Frame()->findChild<QAction*>("replayClose")->trigger();
        QVERIFY(Frame()->statusBar()->currentMessage().isEmpty());
        // Taken after the close, so that a line written by closing is part of it and the last
        // comparison looks at the live link alone.
        const QByteArray replayed = Contents(replayLog);
        Frame()->RunCommand(kCmdConnect);  // live again: into the live log
        // Growth is enough here, as the new lines differ from run to run.
        QVERIFY(WaitFor([&] { return Contents(liveLog).size() > live.size(); }, 5000));
        Frame()->RunCommand(kCmdDisconnect);
        QCOMPARE(Contents(replayLog), replayed);
        m_app.reset();
        m_app = std::make_unique<CLarkspinApp>();  // for cleanup
        std::string problem;
        QVERIFY(m_app->InitInstance(Simulated(), &problem));
    }

private:
    // The desktop on the simulated controller, recording into the archive.
    void StartRecordingInto(const QString& archive)
    {
        m_app = std::make_unique<CLarkspinApp>();
        std::string problem;
        QVERIFY2(m_app->InitInstance(Simulated(archive.toStdString()), &problem), problem.c_str());
        // Switched on explicitly, because the switch is kept in QSettings and an earlier run may
        // have left it off.
        Frame()->findChild<QAction*>("recordSessions")->setChecked(true);
    }

    // A simulated drive of about the time given recorded into the archive,
    // on a desktop that records into it; a marker with the note after the
    // time given, when one is.
    void RecordASession(const QString& archive, int ms, int markerAtMs = -1, const std::string& note = {})
    {
        StartRecordingInto(archive);
        Frame()->RunCommand(kCmdConnect);
        if (markerAtMs >= 0) {
            QTest::qWait(markerAtMs);
            Frame()->LiveView().View().AddMarker(note);
        }
        // What remains of the time: 4300 ms with a marker at 1800 leaves 2500. Without a marker
        // the -1 is raised to 0, so the full time is waited. The marker's time must not exceed ms.
        QTest::qWait(ms - std::max(markerAtMs, 0));
        Frame()->RunCommand(kCmdDisconnect);
        QTest::qWait(1500);  // the archive's writer commits once a second
    }

    // Asks the application anew on each call, since tests replace m_app. References taken from the
    // frame before such a change are no longer valid after it.
    CMainFrame* Frame() const { return m_app->MainFrame(); }

    void OpenCommLogAs(const QString& path)
    {
        // Works on Qt's own file dialog, whose name field is called fileNameEdit; a native one
        // would not be found as a widget. The folder is set first and the bare file name typed
        // into it. accept is protected in QFileDialog, so it is called by name through the
        // meta-object.
        OnNextDialog([path](QWidget* dialog) {
            auto* chooser = qobject_cast<QFileDialog*>(dialog);
            QVERIFY(chooser != nullptr);
            chooser->setDirectory(QFileInfo(path).path());
            chooser->findChild<QLineEdit*>("fileNameEdit")->setText(QFileInfo(path).fileName());
            QMetaObject::invokeMethod(chooser, "accept");
        });
        Frame()->RunCommand(kCmdLogUtility);
    }

    // A file that cannot be opened reads as empty, so a waiting condition may ask for a log before
    // it exists.
    static QByteArray Contents(const QString& path)
    {
        QFile file(path);
        return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
    }

    std::unique_ptr<CLarkspinApp> m_app;
};

// Supplies main with a QApplication and runs the private slots as tests. The moc output is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(MainWindowTest)
#include "main_window_test.moc"
