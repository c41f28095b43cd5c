#include "common/event_kind.h"

#include <array>
#include <utility>

namespace {

constexpr std::array<std::pair<EventKind, const char*>, 10> kNames = {{
    {EventKind::kFailedCheck, "failed check"},
    {EventKind::kReceiveTimeout, "receive timeout"},
    {EventKind::kCycleStalled, "cycle stalled"},
    {EventKind::kBusQuiet, "bus quiet"},
    {EventKind::kBusBack, "bus back"},
    {EventKind::kDeviceLost, "device lost"},
    {EventKind::kDeviceBack, "device back"},
    {EventKind::kDtc, "dtc"},
    {EventKind::kMarker, "marker"},
    {EventKind::kRecordingGap, "recording gap"},
}};

}  // namespace

const char* EventKindName(EventKind kind)
{
    for (const auto& [known, name] : kNames) {
        if (known == kind) return name;
    }
    return "?";
}

std::optional<EventKind> ParseEventKind(const std::string& name)
{
    for (const auto& [kind, known] : kNames) {
        if (name == known) return kind;
    }
    return std::nullopt;
}

bool IsFailedFrame(EventKind kind)
{
    return kind == EventKind::kFailedCheck || kind == EventKind::kReceiveTimeout || kind == EventKind::kCycleStalled;
}
