#pragma once
// What a desktop's Datalog menu does, whatever its toolkit: which recorded
// session is played, reading one for the replay (the archive's last when
// asked), where a marker goes (the live session's recordings, or the
// archive of the session played, at the replay's moment) and which of the
// menu's items are offered. The front-end asks for notes and files and
// shows what is said.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "platform/replay/recording.h"
#include "session/session_state.h"
#include "view/chart_history.h"

class Session;

struct ArchiveSession {
    std::string archive;
    int64_t id = 0;
};

// A session read for the replay: its frames and its drive for the charts.
struct OpenedSession {
    ArchiveSession where;
    std::string title;  // "session 3"
    std::shared_ptr<Recording> recording;
    DriveReadings drive;
};

struct DatalogOffers {
    bool marker = false;
    bool label = false;  // the played session's name and note
    bool compare = false;
    bool stopComparing = false;
    bool reconnect = false;  // the live link's switch
    bool exportDrive = false;
};

class DatalogActions {
public:
    static constexpr int64_t kLastSession = -1;
    static constexpr size_t kMarkerNoteLength = 80;  // bytes of UTF-8

    explicit DatalogActions(ChartHistory& charts) : m_charts(charts) {}

    // The session of the archive (kLastSession: its newest); none with a
    // sentence for a person ("Cannot replay session 3 of FILE: why").
    static std::optional<OpenedSession> ReadSession(const std::string& archive, int64_t id, std::string* problem);

    // The archive's session now played; none once the replay closed or
    // while a comm log plays, which has no stored cycles.
    void Showing(std::optional<ArchiveSession> shown) { m_shown = std::move(shown); }
    const std::optional<ArchiveSession>& Shown() const { return m_shown; }

    DatalogOffers OffersOf(SessionState state, bool replaying, bool comparing) const;
    // The marker, its note cut to its length: into the live session, or into
    // the played session's archive and onto the charts at `atSeconds`.
    // False with *problem when the archive takes none; also false, with no
    // problem, when neither is there.
    bool AddMarker(Session& session, bool replaying, double atSeconds, const std::string& note, std::string* problem);

    // A marker of the recording played (one with its place in the archive)
    // with a new note, cut to its length, or deleted: in the archive and on
    // the charts. False with *problem when the archive refuses.
    bool EditMarker(const ChartEvent& marker, const std::string& note, std::string* problem);
    bool DeleteMarker(const ChartEvent& marker, std::string* problem);
    // Whether the event is a marker EditMarker and DeleteMarker take.
    bool CanEdit(const ChartEvent& event) const;

    // The note as it is kept: at most its length, never a character cut in two.
    static std::string NoteKept(const std::string& note);

private:
    bool OnRecording(bool replaying) const { return replaying && m_shown.has_value(); }

    ChartHistory& m_charts;
    std::optional<ArchiveSession> m_shown;
};
