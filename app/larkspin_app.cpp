#include "app/larkspin_app.h"

#include <QApplication>

#include "app/accelerator_filter.h"
#include "app/main_frame.h"
#include "app/template_dialog.h"
#include "res/resources.h"
#include "sim/in_process_controller.h"

namespace {
constexpr int kWindowTitleField = 0;
constexpr int kInitialWidth = 820;
}  // namespace

CLarkspinApp::CLarkspinApp() = default;

CLarkspinApp::~CLarkspinApp()
{
    if (m_accelerators) qApp->removeEventFilter(m_accelerators.get());
}

bool CLarkspinApp::InitInstance(const StartOptions& options, std::string* problem)
{
    QApplication::setApplicationName(QString::fromStdString(StringTable().at(kStrAppTitle)));
    QApplication::setApplicationVersion(QString::fromLatin1(VersionInfo().productVersion));
    for (const std::string& binding : options.portBindings) {
        if (!m_ports.BindFromText(binding)) {
            *problem = "--port wants COMn=DEVICE with n from 1 to 4: " + binding;
            return false;
        }
    }
    if (options.simulate) {
        auto controller = InProcessController::Create(SimOptions{});
        m_ports.BindDevice("COM1", [controller](uint32_t* error) { return controller->OpenPort(error); });
    }
    if (!m_document.OnNewDocument()) return false;
    const QString caption =
        m_document.Title() + " - " + QString::fromStdString(DocumentTemplateField(kWindowTitleField));
    m_frame = std::make_unique<CMainFrame>(FrameServices{m_clock, m_files, m_ports, [this] { OnAppAbout(); },
                                                         [this] { return m_ports.WhyLastOpenFailed(); }},
                                           caption);
    m_accelerators = std::make_unique<AcceleratorFilter>(*m_frame);
    qApp->installEventFilter(m_accelerators.get());
    m_frame->resize(kInitialWidth, m_frame->InitialHeight());
    m_frame->show();
    return true;
}

void CLarkspinApp::OnAppAbout() { CAboutDlg(m_frame.get()).exec(); }
