/*
 * Ties the process-wide link and view globals to one session's lifetime: construction publishes
 * the panes, then builds the view; destruction reverses that.
 */
#include "session/session.h"

#include "link/link_globals.h"
#include "panes/main_frame_panes.h"
#include "view/view_globals.h"

Session::Session(const SessionServices& services)
{
    g_pMainFrame = &services.panes;
    // A null recorder falls back to the session's own m_noRecorder.
    Recorder& recorder = services.recorder ? *services.recorder : m_noRecorder;
    m_view = std::make_unique<CLarkspinView>(
        ViewServices{services.clock, services.window, services.files, services.ports, services.dialogs, recorder});
}

Session::~Session()
{
    m_view.reset();  // disconnects and joins, then closes the comm log, then the run log
    // Cleared only after the join above, so the joined thread cannot find these globals emptied
    // mid-run.
    g_pView = nullptr;
    g_hPort.reset();
    g_connected = 0;
    g_threadRunning = 0;
    g_pMainFrame = nullptr;
}
