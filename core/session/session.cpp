/*
 * Ties the view's lifetime to the process-wide globals and derives the session's state from the
 * link's flags. The constructor sets the pane pointer before it makes the view; the destructor
 * ends the view first, so its shutdown still finds the globals in place.
 */
#include "session/session.h"

#include "link/link_globals.h"
#include "panes/main_frame_panes.h"
#include "view/view_globals.h"

Session::Session(const SessionServices& services)
{
    g_pMainFrame = &services.panes;
    Recorder& recorder = services.recorder ? *services.recorder : m_noRecorder;
    m_view = std::make_unique<CLarkspinView>(
        ViewServices{services.clock, services.window, services.files, services.ports, services.dialogs, recorder});
}

Session::~Session()
{
    m_view.reset();  // disconnects and joins, then closes the comm log, then the run log
    g_pView = nullptr;
    g_hPort.reset();
    g_connected = 0;
    g_threadRunning = 0;
    g_pMainFrame = nullptr;
}

SessionState Session::State() const
{
    // The order decides: a replay hides the link's flags, and a lost device counts only while
    // g_connected is set.
    if (m_replaying) return SessionState::kReplaying;
    if (g_connected == 0) return SessionState::kIdle;
    if (g_deviceLost != 0) return m_view->m_reconnect ? SessionState::kReconnecting : SessionState::kLost;
    return m_view->HeardTheBus() ? SessionState::kConnected : SessionState::kConnecting;
}

const char* SessionStateName(SessionState state)
{
    switch (state) {
        case SessionState::kIdle: return "idle";
        case SessionState::kConnecting: return "connecting";
        case SessionState::kConnected: return "connected";
        case SessionState::kLost: return "lost";
        case SessionState::kReconnecting: return "reconnecting";
        case SessionState::kReplaying: return "replaying";
    }
    // Reached just by a value outside the enum; without a default, compilers can warn about an
    // unnamed new state.
    return "?";
}
