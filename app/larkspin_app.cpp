/*
 * Builds the application from its start options and ties its parts together. InitInstance binds
 * the ports, registers the recorders, opens the archive if a path is given, creates the document
 * and only then the frame, because the frame is handed references to what came before. The
 * archive's failure reports travel back through the Qt event loop to the window. The destructor
 * undoes the one link held by Qt itself, the event filter on the application object.
 */
#include "app/larkspin_app.h"

#include <QApplication>

#include "app/accelerator_filter.h"
#include "app/main_frame.h"
#include "record/archive_path.h"
#include "app/template_dialog.h"
#include "panes/main_frame_panes.h"
#include "res/resources.h"
#include "sim/in_process_controller.h"

namespace {
constexpr int kWindowTitleField = 0;
constexpr int kInitialWidth = 820;
}  // namespace

CLarkspinApp::CLarkspinApp() = default;

CLarkspinApp::~CLarkspinApp()
{
    // Null when InitInstance returned early, as the filter is created near its end.
    if (m_accelerators) qApp->removeEventFilter(m_accelerators.get());
}

bool CLarkspinApp::InitInstance(const StartOptions& options, std::string* problem)
{
    QApplication::setApplicationName(QString::fromStdString(StringTable().at(kStrAppTitle)));
    QApplication::setOrganizationName(QString::fromStdString(StringTable().at(kStrAppTitle)));
    QApplication::setApplicationVersion(QString::fromLatin1(VersionInfo().productVersion));
    for (const std::string& binding : options.portBindings) {
        if (!m_ports.BindFromText(binding)) {
            *problem = "--port wants COMn=DEVICE with n from 1 to 4: " + binding;
            return false;
        }
    }
    if (options.simulate) {
        auto controller = InProcessController::Create(SimOptions{});
        // The controller is created once and captured, so each open of COM1 reaches the same one.
        m_ports.BindDevice("COM1", [controller](uint32_t* error) { return controller->OpenPort(error); });
    }
    m_recorders.Add(m_statistics);
    m_recorders.Add(m_chartHistory);
    if (!options.archivePath.empty()) {
        m_archivePath = options.archivePath;
        m_archive = OpenArchive(options.archivePath);
        m_recordSwitch = std::make_unique<RecorderSwitch>(*m_archive);
        m_recorders.Add(*m_recordSwitch);
    }
    if (!m_document.OnNewDocument()) return false;
    const QString caption =
        m_document.Title() + " - " + QString::fromStdString(DocumentTemplateField(kWindowTitleField));
    // Without an archive path the switch is passed as null, and the datalog services get
    // DefaultArchivePath() in place of the empty path.
    const FrameServices services{
        m_sessionClock,
        m_files,
        m_sessionPorts,
        &m_recorders,
        [this] { OnAppAbout(); },
        [this] { return m_ports.WhyLastOpenFailed(); },
        DatalogServices{m_statistics, m_chartHistory, m_recordSwitch.get(),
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

// A failure to record is one line on the Comm err pane, posted to the window
// thread, where the panes live and go.
std::unique_ptr<SessionArchive> CLarkspinApp::OpenArchive(const std::string& path)
{
    SessionArchive::Options options;
    options.path = path;
    options.programVersion = VersionInfo().productVersion;
    options.deviceOf = [this](const std::string& port) { return m_ports.DeviceOf(port); };
    options.report = [](const std::string& line) {
        // The line is captured by value because the call runs later, when the caller's string may
        // be gone; g_pMainFrame is tested at that later moment for the same reason.
        QMetaObject::invokeMethod(
            qApp,
            [line] {
                if (g_pMainFrame) ReportCommError(line.data(), static_cast<int>(line.size()));
            },
            Qt::QueuedConnection);
    };
    return std::make_unique<SessionArchive>(std::move(options));
}
