// Any bytes as a request's head, in pieces the way a socket hands them over:
// it never keeps more than its bounds, and a refusal has one of its statuses.
#include <cstdlib>
#include <string>

#include "serve/request_head.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const RequestLimits limits{64, 8, 256};
    RequestHead head(limits);
    const auto* bytes = reinterpret_cast<const char*>(data);
    size_t taken = 0;
    for (size_t at = 0; at < size && head.Progress() == RequestHead::State::kReading;) {
        const size_t piece = 1 + (data[at] % 7);
        const size_t n = std::min(piece, size - at);
        taken += head.Take(bytes + at, n);
        at += n;
    }
    if (taken > limits.headBytes + 1) std::abort();
    if (head.Progress() == RequestHead::State::kRefused) {
        const int status = head.RefusalStatus();
        if (status != 400 && status != 414 && status != 431) std::abort();
    }
    if (head.Progress() == RequestHead::State::kComplete && (head.Path().empty() || head.Path()[0] != '/')) std::abort();
    (void)head.Query("token");
    (void)head.Header("Host");
    return 0;
}
