#pragma once
// Every setting of a session in one value: how the port is opened, what
// the panel and logs show, what is monitored, whether a lost device is
// opened again. Its text form is what the archive keeps of a connection,
// and its parse reads that back; both walk the same list of fields, so a
// field added is written and read with the others.
//
// The link's globals and the view's switches are where the running session
// reads them: the view's Settings() takes a value from there, and its
// ApplySettings() puts one back.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "common/monitor_slots.h"

struct SessionSettings {
    int32_t portIndex = 0;  // 0 for COM1, 6 for COM7
    int32_t baudRate = 8192;
    int32_t byteSize = 8;
    int32_t parity = 0;
    int32_t stopBits = 0;
    int32_t dsrFlow = 0;
    int32_t ctsFlow = 0;
    int32_t xonXoff = 0;
    int32_t logDelaySec = 0;  // least seconds between run-log data lines
    int32_t displayComm = 0;  // "Display Comm Data"
    int32_t filtered = 1;     // MPH and RPM filtered, or raw
    int32_t reconnect = 0;    // a lost device is opened again
    std::array<std::string, kMonitorSlots> monitor = {};  // the address texts, as the dialog shows them

    bool operator==(const SessionSettings&) const = default;

    // "port=COM1 baud=8192 ... monitor=0,1,2,3,4,5,7c,7f"
    std::string Text() const;
    // The fields a text names, over `base`: names it does not know (from a
    // newer program) are passed over, and an older text leaves the rest. A
    // value no dialog or port can take (a damaged or hand-edited text) falls
    // back to its field's default, and `refused` gets a line saying which.
    static SessionSettings Parse(const std::string& text, SessionSettings base,
                                 std::vector<std::string>* refused = nullptr);

    // What a replay shows from its recording (the panel's and the logs'
    // switches, the monitored addresses) over the link's own settings here.
    SessionSettings WithShownFrom(const SessionSettings& recorded) const;
};
