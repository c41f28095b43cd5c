#include "desktop/datalog_actions.h"

#include <cmath>
#include <vector>

#include "record/archive_edits.h"
#include "record/archive_listing.h"
#include "record/drive_reader.h"
#include "record/replay_source.h"
#include "session/session.h"
#include "view/larkspin_view.h"

std::optional<OpenedSession> DatalogActions::ReadSession(const std::string& archive, int64_t id, std::string* problem)
{
    if (id == kLastSession) {
        std::vector<SessionSummary> sessions;
        std::string error;
        if (ListSessions(archive, &sessions, &error) && sessions.empty()) error = "it holds no session";
        if (!error.empty()) {
            *problem = "Cannot open " + archive + ": " + error;
            return std::nullopt;
        }
        id = sessions.back().id;
    }
    OpenedSession opened{{archive, id}, "session " + std::to_string(id), std::make_shared<Recording>(), {}};
    std::string error;
    if (!ReadReplaySource(archive, std::to_string(id), opened.recording.get(), &error) ||
        !ReadDrive(archive, id, &opened.drive, &error)) {
        *problem = "Cannot replay session " + std::to_string(id) + " of " + archive + ": " + error;
        return std::nullopt;
    }
    return opened;
}

std::string DatalogActions::NoteKept(const std::string& note)
{
    if (note.size() <= kMarkerNoteLength) return note;
    size_t end = kMarkerNoteLength;
    // Back over continuation bytes (10xxxxxx) to where a character starts.
    while (end > 0 && (static_cast<unsigned char>(note[end]) & 0xC0) == 0x80) --end;
    return note.substr(0, end);
}

DatalogOffers DatalogActions::OffersOf(SessionState state, bool replaying, bool comparing) const
{
    DatalogOffers offers;
    offers.marker = OnRecording(replaying) || (IsConnected(state) && state != SessionState::kReplaying);
    offers.label = OnRecording(replaying);
    offers.compare = OnRecording(replaying);
    offers.stopComparing = comparing;
    offers.reconnect = !replaying;
    offers.exportDrive = OnRecording(replaying);
    return offers;
}

bool DatalogActions::AddMarker(Session& session, bool replaying, double atSeconds, const std::string& note,
                               std::string* problem)
{
    const std::string kept = NoteKept(note);
    if (!OnRecording(replaying)) {
        const SessionState state = session.State();
        if (!IsConnected(state) || state == SessionState::kReplaying) return false;
        session.View().AddMarker(kept);
        return true;
    }
    std::string error;
    int64_t id = 0;
    if (!AddMarkerLater(m_shown->archive, m_shown->id, std::llround(atSeconds * 1e6), kept, &error, &id)) {
        *problem = "Cannot add the marker: " + error;
        return false;
    }
    m_charts.AddMarkerLater(atSeconds, kept, id);
    return true;
}

bool DatalogActions::CanEdit(const ChartEvent& event) const
{
    return m_shown && event.kind == ChartEvent::Kind::kMarker && event.id != 0;
}

bool DatalogActions::EditMarker(const ChartEvent& marker, const std::string& note, std::string* problem)
{
    const std::string kept = NoteKept(note);
    std::string error;
    if (!CanEdit(marker) ||
        !::EditMarker(m_shown->archive, m_shown->id, {marker.id, marker.addedLater}, kept, &error)) {
        *problem = "Cannot change the marker: " + (error.empty() ? std::string("no recording is played") : error);
        return false;
    }
    m_charts.ChangeMarker(marker.id, marker.addedLater, kept);
    return true;
}

bool DatalogActions::DeleteMarker(const ChartEvent& marker, std::string* problem)
{
    std::string error;
    if (!CanEdit(marker) || !::DeleteMarker(m_shown->archive, m_shown->id, {marker.id, marker.addedLater}, &error)) {
        *problem = "Cannot delete the marker: " + (error.empty() ? std::string("no recording is played") : error);
        return false;
    }
    m_charts.ChangeMarker(marker.id, marker.addedLater, std::nullopt);
    return true;
}
