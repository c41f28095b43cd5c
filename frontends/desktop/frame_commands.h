#pragma once
// The commands of the menus and accelerators, run the same by every
// desktop: the view's own by command id, and what is left for the frame's
// window to do (the about box, exit, moving between panes, the word on a
// connect that failed). Also which Action items are offered in a state.
#include "session/session_state.h"

class Session;

enum class FrameAction { kNone, kShowAbout, kExit, kNextPane, kPreviousPane, kSayWhyConnectFailed };

FrameAction RunFrameCommand(Session& session, int commandId);

struct ActionMenuState {
    bool connect = false;
    bool disconnect = false;  // a recording playing is closed from its own controls
};

ActionMenuState ActionMenuStateOf(SessionState state);
