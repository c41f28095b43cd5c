#pragma once
// Where a session stands, as a front-end shows it: what it watches instead
// of the link's flags.
enum class SessionState {
    kIdle,          // no connection
    kConnecting,    // the port is open; nothing has passed its checks yet
    kConnected,     // polling
    kLost,          // the device went away, and nothing opens it again
    kReconnecting,  // the device went away; it is being opened again
    kReplaying,     // a recording plays through the session
};

// "idle", "connecting", ...
const char* SessionStateName(SessionState state);
// A connection stands, or is being made again: live or replayed.
inline bool IsConnected(SessionState state) { return state != SessionState::kIdle; }
