#pragma once
// Session: one connected-or-not session of the tool, owned in one place.
// A front-end gives it the machine's services and the four panes; the
// session makes the view (with its interpreter, DTC monitor and logs) and
// points the process-wide globals at it. Destroyed, whatever state it is
// in, it disconnects (joining the receive thread), closes the comm log then
// the run log, and clears the globals, always in that order.
//
// One session at a time: the core reaches it through process-wide globals.
// Made and destroyed on the window (main) thread.
#include <atomic>
#include <memory>

#include "session/session_state.h"
#include "view/session_settings.h"

#include "view/larkspin_view.h"
#include "view/recorder.h"

struct MainFramePanes;

struct SessionServices {
    Clock& clock;
    ViewWindow& window;
    FileSystem& files;
    PortOpener& ports;
    DialogRunner& dialogs;
    // The panes may still be empty here; they must be in place before the
    // first command or connect.
    MainFramePanes& panes;
    // Where each connection is recorded; none: not recorded.
    Recorder* recorder = nullptr;
};

class Session {
public:
    explicit Session(const SessionServices& services);
    ~Session();
    Session(const Session&) = delete;
    Session& operator=(const Session&) = delete;

    CLarkspinView& View() { return *m_view; }
    const CLarkspinView& View() const { return *m_view; }

    // Every setting as the session has it now, and all of them set at once
    // (while disconnected: the port's take effect at the next connect).
    SessionSettings Settings() const { return m_view->Settings(); }
    void Apply(const SessionSettings& settings) { m_view->ApplySettings(settings); }

    // From any thread; a replay is told by the front-end that plays it.
    SessionState State() const;
    void SetReplaying(bool replaying) { m_replaying = replaying; }

private:
    NoRecorder m_noRecorder;
    std::unique_ptr<CLarkspinView> m_view;
    std::atomic<bool> m_replaying{false};
};
