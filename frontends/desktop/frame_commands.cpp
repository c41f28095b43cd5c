/*
 * Runs a menu or accelerator command on the session's view, and hands back as a FrameAction what
 * the window itself must do. An id with no case here does nothing and yields kNone.
 */
#include "desktop/frame_commands.h"

#include "res/resource_ids.h"
#include "session/session.h"
#include "view/command_ids.h"
#include "view/larkspin_view.h"

FrameAction RunFrameCommand(Session& session, int commandId)
{
    CLarkspinView& view = session.View();
    switch (commandId) {
        case kCmdSettings: view.OnSettings(); break;
        case kCmdConnect:
            view.OnConnect();
            // Success is judged by the session's state once OnConnect has returned, not by a
            // result of the call.
            return IsConnected(session.State()) ? FrameAction::kNone : FrameAction::kSayWhyConnectFailed;
        case kCmdDisconnect: view.OnDisconnect(); break;
        case kCmdLogUtility: view.OnLogUtility(); break;
        case kCmdLogRun: view.OnLogRun(); break;
        case kCmdClearDtcs: view.OnClearDtcs(); break;
        case kCmdDumpMemory: view.OnDumpMemory(); break;
        case kCmdCustomCommand: view.OnCustomCommand(); break;
        case kCmdMonitorAddresses: view.OnMonitorAddresses(); break;
        case kCmdAppAbout: return FrameAction::kShowAbout;
        case kCmdAppExit: return FrameAction::kExit;
        case kCmdNextPane: return FrameAction::kNextPane;
        case kCmdPrevPane: return FrameAction::kPreviousPane;
        default: break;
    }
    return FrameAction::kNone;
}

ActionMenuState ActionMenuStateOf(SessionState state)
{
    // In the order connect, disconnect: idle gives true, false; a replay gives false, false, so
    // neither item is offered.
    return {state == SessionState::kIdle, IsConnected(state) && state != SessionState::kReplaying};
}
