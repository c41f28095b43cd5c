// Writing to the open port, and the one path for error reports.
#include "link/port_io.h"

#include <algorithm>
#include <string>

#include "common/text_format.h"
#include "link/link_globals.h"
#include "panes/list_disp.h"
#include "panes/main_frame_panes.h"
#include "platform/comm_port.h"
#include "view/larkspin_view.h"

namespace {
constexpr uint32_t kWriteChunk = 10;
}

// A failed chunk is reported and the rest still go out: the caller carries
// on as if the frame had been sent.
int CLarkspinView::WritePort(const uint8_t* bytes, uint32_t count)
{
    for (uint32_t offset = 0; offset < count; offset += kWriteChunk) {
        uint32_t written = 0;
        const uint32_t chunk = std::min(kWriteChunk, count - offset);
        if (!g_hPort->Write(bytes + offset, chunk, &written)) {
            const std::string report = Format("<CE-write-%u>", g_hPort->LastError());
            ReportCommError(report.data(), static_cast<int>(report.size()));
        }
    }
    return 1;
}

int ReportCommError(const char* text, int count)
{
    g_pMainFrame->m_pCommErrPane->AppendLine(std::string(text, static_cast<size_t>(std::max(count, 0))));
    return 1;
}
