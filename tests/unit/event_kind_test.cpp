// The one table of event kinds: each kind has a name of its own that reads
// back as that kind, and a name it does not hold reads as nothing.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "common/event_kind.h"

namespace {

TEST(EventKind, EveryKindHasANameOfItsOwnThatReadsBack)
{
    std::set<std::string> names;
    for (int i = 0; i <= static_cast<int>(EventKind::kRecordingGap); ++i) {
        const auto kind = static_cast<EventKind>(i);
        const std::string name = EventKindName(kind);
        EXPECT_NE(name, "?") << i;
        EXPECT_TRUE(names.insert(name).second) << name;
        EXPECT_EQ(ParseEventKind(name), kind) << name;
    }
    // The names archives already hold.
    EXPECT_EQ(std::string(EventKindName(EventKind::kReceiveTimeout)), "receive timeout");
    EXPECT_EQ(std::string(EventKindName(EventKind::kDtc)), "dtc");
    EXPECT_EQ(ParseEventKind("receive  timeout"), std::nullopt);
}

}  // namespace
