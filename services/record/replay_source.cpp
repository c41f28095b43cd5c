#include "record/replay_source.h"

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/paths/utf8_path.h"
#include "panes/main_frame_panes.h"
#include "platform/replay/recording.h"
#include "protocol/interp.h"
#include "record/archive_reader.h"
#include "record/comm_log_reader.h"
#include "view/command_parsers.h"
#include "view/larkspin_view.h"
#include "view/session_settings.h"
#include "view/view_globals.h"

namespace {

// "0,1,2,3,4,5,7c,7f" as the recording keeps the monitored addresses.
void ApplyMonitorList(CLarkspinView& view, const std::string& list)
{
    // A list MonitorTexts gives nothing for leaves the view's addresses as they were.
    if (const auto texts = MonitorTexts(list)) view.ApplyMonitorAddressTexts(*texts);
}

// An SQLite database opens with these 16 bytes.
bool IsArchive(const std::string& path)
{
    std::ifstream file(Utf8Path(path), std::ios::binary);
    char head[16] = {};
    file.read(head, sizeof head);
    return file && std::string(head, sizeof head) == std::string("SQLite format 3\0", 16);
}

}  // namespace

bool ReadReplaySource(const std::string& path, const std::string& session, Recording* recording, std::string* error,
                      const ReadingStopped& stopped)
{
    // A FIFO's open waits for a writer, and a device never ends: neither
    // is a recording. Asked without opening it.
    std::error_code failure;
    const std::filesystem::file_status status = std::filesystem::status(Utf8Path(path), failure);
    if (std::filesystem::exists(status) && !std::filesystem::is_regular_file(status)) {
        *error = "not a file: a recording is an archive or a comm log";
        return false;
    }
    if (!std::ifstream(Utf8Path(path))) {
        *error = "cannot open it";
        return false;
    }
    if (IsArchive(path)) return ReadRecording(path, session.empty() ? "last" : session, recording, error);
    if (!session.empty()) {
        *error = "a comm log holds one session: --session goes with an archive";
        return false;
    }
    const CommLogTiming timing{CLarkspinView::kFrameGapMs, static_cast<int>(CInterp::kCycleStalledAfterMs)};
    return ReadCommLog(path, timing, recording, error, stopped);
}

void ApplyRecordedSettings(CLarkspinView& view, const std::string& settings, bool displayComm)
{
    const SessionSettings live = view.Settings();
    std::vector<std::string> refused;
    // Refused entries are reported one line each, and the merged settings are still applied.
    SessionSettings shown = live.WithShownFrom(SessionSettings::Parse(settings, live, &refused));
    for (const std::string& refusal : refused) {
        const std::string report = "<recorded settings: " + refusal + ">";
        ReportCommError(report.data(), static_cast<int>(report.size()));
    }
    // Set after the merge, so recorded settings cannot switch the display off again.
    if (displayComm) shown.displayComm = 1;
    view.ApplySettings(shown);
}

void ApplyRecordedRequest(CLarkspinView& view, const std::string& kind, const std::string& value, bool displayComm)
{
    // A kind that matches none of these is passed over silently.
    if (kind == "clear codes") view.OnClearDtcs();
    if (kind == "dump") view.OnDumpMemory();
    if (kind == "custom") view.RequestCustomCommand(value);
    if (kind == "monitor") ApplyMonitorList(view, value);
    if (kind == "settings") ApplyRecordedSettings(view, value, displayComm);
    if (kind == kDtcPass) view.RunRecordedDtcMonitorPass();
    if (kind == kMarkerNote) view.AddMarker(value);
}
