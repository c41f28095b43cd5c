// A classic comm log read back as a recording: its frames in order and
// spread over their second, the quiet spells of the frames given up, and the
// user's requests read off what the tool sent.
#include <gtest/gtest.h>

#include <sstream>

#include "record/comm_log_reader.h"

namespace {

constexpr CommLogTiming kTiming{50, 1000};
// 2026-12-22 10:00:03 UTC: the log's last write, in its last second.
constexpr int64_t kLastWrite = 1'798'538'403;

std::string Describe(const ReplayEntry& entry)
{
    using K = ReplayEntry::Kind;
    std::string text = std::to_string(entry.tUs) + " ";
    switch (entry.kind) {
        case K::kRead: text += "read " + std::to_string(entry.bytes.size()); break;
        case K::kRequest: text += entry.request + (entry.value.empty() ? "" : " " + entry.value); break;
        case K::kDeadline: text += "deadline"; break;
        default: text += "?"; break;
    }
    return text;
}

std::vector<std::string> Entries(const std::string& log, Recording* recording = nullptr)
{
    std::istringstream in(log);
    Recording read;
    std::string error;
    EXPECT_TRUE(RecordingFromCommLog(in, kLastWrite, kTiming, &read, &error)) << error;
    std::vector<std::string> entries;
    for (const ReplayEntry& entry : AllEntries(read)) entries.push_back(Describe(entry));
    if (recording) *recording = read;
    return entries;
}

TEST(CommLogReader, FramesSpreadOverTheirSecondAndGivenUpFramesBeforeTheirQuietSpell)
{
    Recording recording;
    const std::vector<std::string> entries = Entries(
        "RCV: 10:00:01: F4,57, 1, 0,B4, expected 5bytes, locked =1\r\n"
        "10:00:01 Interp: at read echo cmnd0100  F4,57,1,0,B4,\r\n"
        "10:00:01 Interp: at bad cksum bad cksum err=243, lastbyte=0xf4   F4,57,1,B3,F4,\r\n"
        "10:00:01 Interp: at receive timeout   F4,92,1,\r\n"
        "10:00:01 Interp: at read real disablecomm  F4,56,8,AE,\r\n"
        "10:00:03 Interp: at cycle stalled   \r\n"
        "10:00:03 Interp: at not a frame  F4,5G,\r\n",
        &recording);
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "0 read 5",  // four frames in the first second, a quarter apart
                           "250000 read 5",
                           "449000 read 3",    // the held bytes the gap before they were given up ...
                           "500000 deadline",  // ... at the moment they were
                           "750000 read 4",
                           "2000000 deadline",  // a second after the last read, and not before its line
                       }));
    EXPECT_EQ(recording.startEpochSeconds, kLastWrite - 2);
}

TEST(CommLogReader, RequestsComeJustBeforeTheFrameThatChoseThem)
{
    const std::vector<std::string> entries = Entries(
        "10:00:02 Interp: at rvcd result4  F4,95,1,5,\r\n"
        "XMIT: 10:00:02: F4,66,3,0,0,0,1,1,2,E0,\r\n"
        "Interp:SendCmnd:  16   expectbytes=  20 \r\n"
        "10:00:02 Interp: at rcvd result6  F4,9B,1,6,\r\n"
        "XMIT: 10:00:02: F4,56,A,AC,\r\n"
        "Interp:SendCmnd:  10   expectbytes=  4 \r\n"
        "10:00:03 Interp: at read real clear DTCs  F4,56,A,AC,\r\n"
        "XMIT: 10:00:03: F4,58,2,0,0,B2,\r\n"
        "Interp:SendCmnd:  15   expectbytes=  6  addr=0x0 \r\n"
        "10:00:03 Interp: at rvcd mode2 data  F4,96,2,0,\r\n"
        "XMIT: 10:00:03: F4,58,2,0,40,72,\r\n"
        "Interp:SendCmnd:  15   expectbytes=  6  addr=0x40 \r\n"
        "XMIT: 10:00:03: F4,57,1,2,B2,\r\n"
        "Interp:SendCmnd:  500   expectbytes=  5 \r\n");
    EXPECT_EQ(entries, (std::vector<std::string>{
                           "0 monitor 0,1,102",
                           "0 read 4",
                           "1 clear codes",
                           "500000 read 4",
                           "500001 dump",  // the dump's first block only: it goes on by itself
                           "1000000 read 4",
                           "1000001 custom f4,2,1,2",
                           "1500000 read 4",
                       }));
}

TEST(CommLogReader, ACycleEndsAtEachStoredLastReply)
{
    Recording recording;
    Entries(
        "10:00:02 Interp: at rvcd result4  F4,95,1,5,\r\n"
        "10:00:02 Interp: at rcvd result6  F4,9B,1,6,\r\n"
        "10:00:03 Interp: at bad cksum bad cksum err=1, lastbyte=0x6 rcvd result6  F4,9B,1,6,\r\n"
        "10:00:03 Interp: at rcvd result6  F4,9B,1,6,\r\n",
        &recording);
    EXPECT_EQ(recording.cycleEndsUs, (std::vector<int64_t>{500000, 1500000}));
    EXPECT_TRUE(recording.marks.empty());
}

TEST(CommLogReader, ALogWithoutFramesIsRefused)
{
    std::istringstream in("Run beginning on 12/22/26 at 10:00:00\r\n");
    Recording recording;
    std::string error;
    EXPECT_FALSE(RecordingFromCommLog(in, kLastWrite, kTiming, &recording, &error));
    EXPECT_EQ(error, "no \"Interp: at\" lines in it");
}

// What is not a comm log's line (a file without line ends) is passed over,
// and the lines after it still read; a clock set back is no midnight.
TEST(CommLogReader, AnOverlongLineIsPassedOverAndAClockSetBackGoesOnFromTheFrameBefore)
{
    Recording recording;
    const std::vector<std::string> entries =
        Entries(std::string(100'000, '\0') + "\r\n" + "10:20:00 Interp: at read echo cmnd0100  F4,57,1,0,B4,\r\n" +
                    std::string(9000, 'x') +
                    "\r\n"
                    "10:00:01 Interp: at read echo cmnd0101  F4,57,1,1,B3,\r\n"
                    "10:00:02 Interp: at read echo cmnd0102  F4,57,1,2,B2,\r\n",
                &recording);
    EXPECT_EQ(entries, (std::vector<std::string>{"0 read 5", "500000 read 5", "1000000 read 5"}));
}

TEST(CommLogReader, AReadingStoppedEndsWithoutARecording)
{
    std::istringstream in("10:00:01 Interp: at read echo cmnd0100  F4,57,1,0,B4,\r\n");
    Recording recording;
    std::string error;
    EXPECT_FALSE(RecordingFromCommLog(in, kLastWrite, kTiming, &recording, &error, [] { return true; }));
    EXPECT_EQ(error, "stopped before its end");
}

// A log cut by a power loss ends in the middle of a line: nothing of it is read.
TEST(CommLogReader, ALineCutAfterItsHeadReadsNothing)
{
    EXPECT_EQ(Entries("10:00:01 Interp: at read echo cmnd0100  F4,57,1,0,B4,\r\n"
                      "10:00:01 Interp: at rvcd result0  "),
              std::vector<std::string>{"0 read 5"});
}

}  // namespace
