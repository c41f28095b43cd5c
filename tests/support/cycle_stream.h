#pragma once
// One whole polling cycle as the bus delivers it, for feeding the framing.
#include "support/frames.h"

inline const Bytes kIdleTraffic = {0x00, 0x11, 0xF4, 0x57, 0x01, 0x00, 0xB4};

// Replies of one whole cycle, each with its own data.
struct CycleReplies {
    Bytes msg0 = MakeReply(64, 0x10);
    Bytes msg1 = MakeReply(50, 0x20);
    Bytes msg2 = MakeReply(57, 0x30);
    Bytes msg4 = MakeReply(49, 'A');
    Bytes mode3 = MakeFrame(3, {1, 2, 3, 4, 5, 6, 7, 8});
    Bytes msg6 = MakeReply(42, 0x50);
};

// The bus after the tool found its place: the mode-8 exchange, then every
// request's echo followed by the controller's reply, then the next boundary.
inline Bytes CycleStream(const CycleReplies& r)
{
    return Concat({kMode8Frame, kMode8Frame, kMsg0Request, r.msg0, kMsg1Request, r.msg1, kMsg2Request, r.msg2,
                   kMsg4Request, r.msg4, kMode3StartRequest, r.mode3, kMsg6Request, r.msg6, kMode8Frame, kMode8Frame});
}
