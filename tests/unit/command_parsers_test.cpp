// The custom-command and monitored-address texts, as both front-ends read them.
#include <gtest/gtest.h>

#include "support/core_harness.h"
#include "view/command_parsers.h"

namespace {

// One text for ParseCustomCommand with its verdict. When accepted is false, the test checks only
// how the refusal begins, so values may be left empty.
struct CustomCase {
    std::string text;
    std::vector<int32_t> values;  // ignored when refused
    bool accepted;
};

class CustomText : public ::testing::TestWithParam<CustomCase> {};

// Refusal is all or nothing: in "f4,5g" the good first value does not save the text. rfind with
// position 0 can match only at the start, so 0 means the refusal begins with that prefix, whatever
// reason follows it.
TEST_P(CustomText, ParsesHexValuesOrRefusesTheWholeText)
{
    const CustomCommandParse parse = ParseCustomCommand(GetParam().text);
    EXPECT_EQ(parse.accepted, GetParam().accepted) << parse.refusal;
    if (GetParam().accepted) {
        EXPECT_EQ(parse.values, GetParam().values);
    } else {
        EXPECT_EQ(parse.refusal.rfind("Custom command refused: ", 0), 0u);
    }
}

// A comma always parts two values and an empty place counts as 0, so 30 commas give 31 zeros, the
// longest list taken here, and 31 commas are refused. "ff4" keeps its full value, but "ffffffff"
// would be -1 in an int32_t, the mark that ends a stored list, so it must come back as 0xFF. The
// 61 ones are refused although they form a single value.
INSTANTIATE_TEST_SUITE_P(
    Texts, CustomText,
    ::testing::Values(CustomCase{"f4,56,a", {0xF4, 0x56, 0x0A}, true},
                      CustomCase{"f4,56,a,", {0xF4, 0x56, 0x0A, 0}, true}, CustomCase{"4F", {0x4F}, true},
                      CustomCase{"F4, 56, A", {0xF4, 0x56, 0x0A}, true}, CustomCase{" f4 ,\t56 ", {0xF4, 0x56}, true},
                      CustomCase{"ff4", {0xFF4}, true},
                      CustomCase{"f4,ffffffff,1", {0xF4, 0xFF, 1}, true},  // not the list's end
                      CustomCase{"1ffffffff", {0xFF}, true}, CustomCase{"", {}, true}, CustomCase{"f4,5g", {}, false},
                      CustomCase{"f4,5 6", {}, false}, CustomCase{"0x10", {}, false}, CustomCase{"-1", {}, false},
                      CustomCase{"1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1,1",
                                 std::vector<int32_t>(30, 1), true},
                      CustomCase{std::string(30, ','), std::vector<int32_t>(31, 0), true},
                      CustomCase{std::string(31, ','), {}, false}, CustomCase{std::string(61, '1'), {}, false}));

// The returned text is the refusal, empty on success. The pending flag is put back to 0 by hand so
// that the last call can be seen raising it again. That call has no values, so the list of
// "f4,56,a" must still stand: 0x0A at index 2 and the closing -1 at index 3.
TEST(CustomCommand, ARefusedTextRaisesNothingAnEmptyOneRaisesTheOldList)
{
    CoreHarness h;
    EXPECT_NE(h.view.RequestCustomCommand("f4,zz"), "");
    EXPECT_EQ(h.interp().m_customPending, 0);
    EXPECT_EQ(h.view.RequestCustomCommand("f4,56,a"), "");
    EXPECT_EQ(h.interp().m_customPending, 1);
    h.interp().m_customPending = 0;
    EXPECT_EQ(h.view.RequestCustomCommand(""), "");
    EXPECT_EQ(h.interp().m_customPending, 1);
    EXPECT_EQ(h.interp().m_customRequest[2], 0x0A);
    EXPECT_EQ(h.interp().m_customRequest[3], -1);
}

struct AddressCase {
    std::string text;
    int32_t expected;  // from a current address of 0x1234
};

class AddressText : public ::testing::TestWithParam<AddressCase> {};

TEST_P(AddressText, ReadsLikeScanfHexAndClamps)
{
    EXPECT_EQ(ParseMonitorAddress(GetParam().text, 0x1234), GetParam().expected) << GetParam().text;
}

// Text with no leading hex digits keeps the current 0x1234, while "12zz" reads as far as it can.
// Values above 0xFFFF clamp to it and negative ones to 0; "ffffffff" counts as negative, being -1
// in 32 bits. Nine digits keep the current address instead of clamping.
INSTANTIATE_TEST_SUITE_P(Texts, AddressText,
                         ::testing::Values(AddressCase{"1a2", 0x1A2}, AddressCase{"0x7C", 0x7C},
                                           AddressCase{"  7F", 0x7F}, AddressCase{"10000", 0xFFFF},
                                           AddressCase{"ffffffff", 0}, AddressCase{"-1", 0}, AddressCase{"", 0x1234},
                                           AddressCase{"zz", 0x1234}, AddressCase{"12zz", 0x12},
                                           AddressCase{"123456789", 0x1234}));

TEST(MonitorAddresses, ShownAsPlainHexAndReadBackInOrder)
{
    CoreHarness h;
    const auto shown = h.view.MonitorAddressTexts();
    EXPECT_EQ(shown, (std::array<std::string, 8>{"0", "1", "2", "3", "4", "5", "7c", "7f"}));
    // Each text falls back on its own slot's address, so the blank and "zz" leave 1 and 2 in place
    // while their neighbours change.
    h.view.ApplyMonitorAddressTexts({"100", "", "zz", "ffff", "10000", "-5", "7c", "0X20"});
    EXPECT_EQ(h.interp().MonitorAddresses(), (MonitorArray{0x100, 1, 2, 0xFFFF, 0xFFFF, 0, 0x7C, 0x20}));
}

}  // namespace
