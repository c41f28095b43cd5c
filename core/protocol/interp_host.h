#pragma once
// What the interpreter asks of the session it runs in: the port, the comm
// log and the RCVD pane's switch, the run log, the panel and the DTC
// monitor. The view provides it; the interpreter knows nothing above.
#include <cstdint>
#include <string>

#include "common/event_kind.h"
#include "common/thread_safety.h"

class InterpHost {
public:
    virtual ~InterpHost() = default;

    virtual bool PortConnected() const = 0;
    // The pause before a request: until the line has been quiet for the
    // pause since `sinceUs` (the last byte read), on the interpreter's clock.
    virtual void PauseBeforeRequest(int64_t sinceUs) REQUIRES(g_receiveThread) = 0;
    // Always 1: a failed chunk is reported, and the rest still goes out.
    virtual int WritePort(const uint8_t* bytes, uint32_t count) = 0;
    virtual void LogTransmit(const uint8_t* bytes, int count) = 0;
    // The comm display switch: frames and the interpreter's text on the RCVD pane.
    virtual bool DisplayComm() const = 0;
    virtual bool CommLogOpen() const = 0;
    virtual void WriteCommLog(std::string& line) = 0;
    virtual void LogRunLine() REQUIRES(g_receiveThread) = 0;
    virtual void RequestRedraw() = 0;
    // Codes cleared: the monitor's history and the DTC pane start afresh.
    virtual void ResetDtcMonitor() = 0;
    // A frame given up (a failed check, a receive time-out or a stalled
    // cycle), and the interpreter's text for it.
    virtual void FrameFailed(EventKind kind, const std::string& text) = 0;
    // A frame passed its checks; what the interpreter made of it, as its
    // line says ("rvcd result0", "read echo cmnd0101").
    virtual void FrameAccepted(const std::string& what) = 0;
    // The last reply of a polling cycle has been stored.
    virtual void CycleCompleted() = 0;
};
