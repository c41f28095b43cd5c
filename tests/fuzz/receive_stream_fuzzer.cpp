// Any byte stream through the framing and the interpreter behind it, in
// chunks, with quiet spells that let the receive time-out fire. The
// accumulator stays within its bounds, the framing's lock agrees with the
// length it awaits, and nothing reads or writes outside a buffer (ASan).
#include <cstdlib>

#include "support/core_harness.h"

namespace {

void Check(bool condition)
{
    if (!condition) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0) return 0;
    CoreHarness h;
    h.view.m_displayComm = data[0] & 1;  // the report lines are built either way
    if (data[0] & 2) h.OpenCommLog();
    size_t at = 1;
    while (at < size) {
        // Each chunk's length and the quiet after it come from the stream itself.
        const size_t chunk = std::min<size_t>(size - at, 1 + data[at - 1] % 70);
        h.view.OnReceiveBytes(data + at, static_cast<int>(chunk));
        at += chunk;
        h.clock.ms += (data[at - 1] & 3) * 400;
        h.clock.seconds += data[at - 1] >> 7;
        h.view.CheckReceiveDeadlines();
        Check(h.view.m_rxCount >= 0 && h.view.m_rxCount <= CLarkspinView::kRxCountLimit);
        Check(h.view.m_locked == (h.view.m_expected < kResultHunt ? 1 : 0));
        Check(h.view.m_expected > 0 && h.view.m_expected <= CLarkspinView::kExpectedAtStart);
        h.port.ClearSent();
        h.commLogWrites.clear();
    }
    return 0;
}
