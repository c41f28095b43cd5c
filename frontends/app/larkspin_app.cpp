/*
 * Wires the program together at start-up and takes the accelerator filter off at the end.
 * InitInstance opens the setup, gathers the recorders, makes the document's title and then builds
 * the frame from references to this object's members. Those members are declared before the frame,
 * so they are destroyed after it.
 */
#include "app/larkspin_app.h"

#include <QApplication>

#include "app/accelerator_filter.h"
#include "app/main_frame.h"
#include "record/archive_path.h"
#include "app/template_dialog.h"
#include "panes/main_frame_panes.h"
#include "res/resources.h"

namespace {
constexpr int kWindowTitleField = 0;
constexpr int kInitialWidth = 820;
}  // namespace

CLarkspinApp::CLarkspinApp() = default;

CLarkspinApp::~CLarkspinApp()
{
    // The filter is unset when InitInstance stopped early. Otherwise it comes off the application
    // before it and the frame it refers to are destroyed.
    if (m_accelerators) qApp->removeEventFilter(m_accelerators.get());
}

// A failure to record is one line on the Comm err pane, posted to the window
// thread, where the panes live and go.
bool CLarkspinApp::InitInstance(const SetupOptions& options, std::string* problem)
{
    QApplication::setApplicationName(QString::fromStdString(StringTable().at(kStrAppTitle)));
    QApplication::setOrganizationName(QString::fromStdString(StringTable().at(kStrAppTitle)));
    QApplication::setApplicationVersion(QString::fromLatin1(VersionInfo().productVersion));
    // The line is captured by value because the queued call runs after the reporter has returned;
    // by then the frame may be gone, hence the check of g_pMainFrame.
    const auto reportOnCommErr = [](const std::string& line) {
        QMetaObject::invokeMethod(
            qApp,
            [line] {
                if (g_pMainFrame) ReportCommError(line.data(), static_cast<int>(line.size()));
            },
            Qt::QueuedConnection);
    };
    // Nothing has been shown yet, so a failure here leaves no window behind, and the caller prints
    // the problem.
    if (!m_setup.Open(options, reportOnCommErr, problem)) return false;
    m_recorders.Add(m_statistics);
    m_recorders.Add(m_chartHistory);
    m_setup.AddRecorders(m_recorders);
    if (!m_document.OnNewDocument()) return false;
    const QString caption =
        m_document.Title() + " - " + QString::fromStdString(DocumentTemplateField(kWindowTitleField));
    // The services hold references and lambdas on this object, so it must stay in place while the
    // frame lives. With an empty archive path the Datalog menu still gets the default one, to look
    // for earlier recordings.
    const FrameServices services{
        m_sessionClock,
        m_files,
        m_sessionPorts,
        &m_recorders,
        [this] { OnAppAbout(); },
        [this] { return m_setup.Ports().WhyLastOpenFailed(); },
        DatalogServices{m_statistics, m_chartHistory, m_setup.RecordSwitch(),
                        options.archivePath.empty() ? DefaultArchivePath() : options.archivePath, m_sessionClock,
                        m_clock, m_sessionPorts}};
    m_frame = std::make_unique<CMainFrame>(services, caption);
    m_accelerators = std::make_unique<AcceleratorFilter>(*m_frame);
    qApp->installEventFilter(m_accelerators.get());
    m_frame->resize(kInitialWidth, m_frame->InitialHeight());
    m_frame->show();
    return true;
}

void CLarkspinApp::OnAppAbout() { CAboutDlg(m_frame.get()).exec(); }
