#pragma once
// What both front-ends build a session's machinery from, and that
// machinery: the port names bound (the simulated controller among them),
// the archive each connection is recorded into and the exports fed a row
// per cycle. Made before the Session and outliving it; the front-end adds
// its own recorders first, then these.
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "data/units.h"
#include "export/cycle_export.h"
#include "platform/port_registry.h"
#include "record/session_archive.h"
#include "view/recorder.h"

struct ExportRequest {
    std::string path;
    bool msl = false;  // else CSV
    CsvDialect dialect = CsvDialect::kComma;
};

struct SetupOptions {
    std::vector<std::string> portBindings;  // "COMn=DEVICE"
    bool simulate = false;                  // COM1 on the in-process simulated controller
    std::string archivePath;                // where sessions are recorded; empty: not recorded
    std::vector<ExportRequest> exports;
    // Only the cycles of [from, to) seconds since the connection opened go
    // to the exports; none: every cycle.
    std::optional<std::pair<double, double>> exportRange;
    UnitSystem units = UnitSystem::kUs;  // of the exports
    std::vector<std::string> derive;     // "NAME=EXPR", checked before: readings derived in the exports' columns
    // The session replays a recording: the exports hold it back for the
    // disk, where a live one stops when the disk falls behind.
    bool replay = false;
};

// What in the options cannot be used; empty when they hold together.
std::string ProblemWithSetup(const SetupOptions& options);

class SessionSetup {
public:
    // A failure of the archive or an export while it runs, for a person,
    // from whichever thread met it.
    using Report = std::function<void(const std::string& line)>;

    // Binds the ports and opens the exports' files and the archive; false
    // with *problem when a binding is bad (ProblemWithSetup tells before)
    // or an export cannot be made.
    bool Open(const SetupOptions& options, Report report, std::string* problem);

    PortRegistry& Ports() { return m_ports; }
    const PortRegistry& Ports() const { return m_ports; }
    SessionArchive* Archive() { return m_archive.get(); }
    // Turns the recording on and off; null when nothing is recorded.
    RecorderSwitch* RecordSwitch() { return m_recordSwitch.get(); }
    const std::vector<std::unique_ptr<CycleExport>>& Exports() const { return m_exports; }

    // The archive (behind its switch), then the exports.
    void AddRecorders(RecorderSet& recorders);

private:
    bool BindPorts(const SetupOptions& options, std::string* problem);
    bool OpenExports(const SetupOptions& options, std::string* problem);
    void OpenArchive(const std::string& path);

    Report m_report;
    PortRegistry m_ports;
    std::vector<std::unique_ptr<CycleExport>> m_exports;
    std::unique_ptr<SessionArchive> m_archive;
    std::unique_ptr<RecorderSwitch> m_recordSwitch;
};
