#include "setup/session_setup.h"

#include "analysis/cycle_values.h"
#include "export/table_formats.h"
#include "res/resources.h"
#include "sim/in_process_controller.h"

namespace {
std::string BadBinding(const std::string& binding) { return "--port wants COMn=DEVICE with n from 1 to 4: " + binding; }

// Each cycle's derived readings for an export, computed on its own values
// so that a cycle before is the export's.
CycleExport::Derive DerivedColumns(const SetupOptions& options, std::vector<std::string>* names)
{
    auto values = std::make_shared<CycleValues>(options.units);
    std::string unused;  // the formulas are checked with the other options
    for (const std::string& definition : options.derive) values->Derive(definition, &unused);
    names->assign(values->Names().begin() + static_cast<std::ptrdiff_t>(values->FirstDerived()), values->Names().end());
    return [values](double seconds, const LiveData& data, bool filtered) {
        values->Take(seconds, data.blocks, filtered);
        return std::vector<double>(values->Now().begin() + static_cast<std::ptrdiff_t>(values->FirstDerived()),
                                   values->Now().end());
    };
}
}  // namespace

// Each binding is tried on a fresh registry, so nothing is really bound and bindings are not
// compared with each other. The clash between --simulate and a COM1 binding is caught only here:
// Open does not look for it.
std::string ProblemWithSetup(const SetupOptions& options)
{
    for (const std::string& binding : options.portBindings) {
        if (PortRegistry trial; !trial.BindFromText(binding)) return BadBinding(binding);
        if (options.simulate && binding.rfind("COM1=", 0) == 0)
            return "--simulate puts the simulated controller on COM1: not with " + binding;
    }
    return {};
}

bool SessionSetup::Open(const SetupOptions& options, Report report, std::string* problem)
{
    // Stored before the other steps, since the exports and the archive are given m_report as they
    // are made.
    m_report = std::move(report);
    if (!BindPorts(options, problem) || !OpenExports(options, problem)) return false;
    if (options.exportRange) {
        for (const auto& cycleExport : m_exports)
            cycleExport->KeepOnly(options.exportRange->first, options.exportRange->second);
    }
    if (!options.archivePath.empty()) OpenArchive(options.archivePath);
    return true;
}

void SessionSetup::AddRecorders(RecorderSet& recorders)
{
    if (m_recordSwitch) recorders.Add(*m_recordSwitch);
    for (const auto& cycleExport : m_exports) recorders.Add(*cycleExport);
}

bool SessionSetup::BindPorts(const SetupOptions& options, std::string* problem)
{
    for (const std::string& binding : options.portBindings) {
        if (!m_ports.BindFromText(binding)) {
            *problem = BadBinding(binding);
            return false;
        }
    }
    if (options.simulate) {
        auto controller = InProcessController::Create(SimOptions{});
        // The lambda keeps its own handle to the controller, so each opening of COM1 reaches the
        // same simulated one.
        m_ports.BindDevice("COM1", [controller](uint32_t* error) { return controller->OpenPort(error); });
    }
    return true;
}

bool SessionSetup::OpenExports(const SetupOptions& options, std::string* problem)
{
    const ExportFile::Pace pace = options.replay ? ExportFile::Pace::kReplay : ExportFile::Pace::kLive;
    for (const ExportRequest& request : options.exports) {
        std::string why;
        auto file = ExportFile::Create(request.path, pace, m_report, &why);
        if (!file) {
            *problem = "cannot write " + request.path + ": " + why;
            m_exports.clear();
            return false;
        }
        std::vector<std::string> derived;
        CycleExport::Derive derive = options.derive.empty() ? CycleExport::Derive{} : DerivedColumns(options, &derived);
        m_exports.push_back(std::make_unique<CycleExport>(
            std::move(file),
            request.msl ? MslFormat(options.units, derived) : CsvFormat(options.units, derived, request.dialect),
            VersionInfo().productVersion, std::move(derive)));
    }
    return true;
}

void SessionSetup::OpenArchive(const std::string& path)
{
    SessionArchive::Options options;
    options.path = path;
    options.programVersion = VersionInfo().productVersion;
    // Asked through this at the time of the call, so the setup must stay where it is while the
    // archive can still ask.
    options.deviceOf = [this](const std::string& port) { return m_ports.DeviceOf(port); };
    options.report = m_report;
    m_archive = std::make_unique<SessionArchive>(std::move(options));
    m_recordSwitch = std::make_unique<RecorderSwitch>(*m_archive);
}
