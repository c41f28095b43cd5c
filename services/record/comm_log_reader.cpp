#include "record/comm_log_reader.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <chrono>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <map>
#include <optional>
#include <vector>

#include "platform/paths/utf8_path.h"
#include "common/text_format.h"
#include "platform/local_time.h"
#include "protocol/frame.h"

namespace {

constexpr int64_t kSecondUs = 1'000'000;
constexpr int kDaySeconds = 24 * 3600;
const std::string kInterpAt = " Interp: at ";
const std::string kSendCmnd = "Interp:SendCmnd: ";
const std::string kXmit = "XMIT: ";
const std::string kCycleEndText = "rcvd result6";

// A frame of an "Interp: at" line, or a request read off what was sent.
struct LoggedItem {
    bool frame = true;
    int timeOfDay = 0;  // a frame's, in seconds since midnight
    std::vector<uint8_t> bytes;
    bool timedOut = false;
    bool stalled = false;
    bool endsCycle = false;  // the cycle's last reply, stored
    std::string request, value;
};

bool IsTimeOfDay(const std::string& text, size_t at)
{
    if (text.size() < at + 8 || text[at + 2] != ':' || text[at + 5] != ':') return false;
    for (const size_t digit : {0, 1, 3, 4, 6, 7}) {
        if (!std::isdigit(static_cast<unsigned char>(text[at + digit]))) return false;
    }
    return true;
}

int Digits(const std::string& text, size_t at) { return (text[at] - '0') * 10 + (text[at + 1] - '0'); }

// "F4,57,1,B3," from start to the end of the line; nothing when it is not
// such a list.
std::optional<std::vector<uint8_t>> HexList(const std::string& line, size_t start)
{
    std::vector<uint8_t> bytes;
    while (start < line.size()) {
        const size_t comma = line.find(',', start);
        if (comma == std::string::npos) return std::nullopt;
        const std::string hex = line.substr(start, comma - start);
        if (hex.empty() || hex.size() > 2 || hex.find_first_not_of("0123456789ABCDEF") != std::string::npos)
            return std::nullopt;
        bytes.push_back(static_cast<uint8_t>(std::stoi(hex, nullptr, 16)));
        start = comma + 1;
    }
    return bytes;
}

// "09:31:15 Interp: at bad cksum err=243, lastbyte=0xf4   F4,57,1,B3,F4,":
// the bytes follow the last two blanks.
std::optional<LoggedItem> FrameLine(const std::string& line)
{
    if (!IsTimeOfDay(line, 0) || line.compare(8, kInterpAt.size(), kInterpAt) != 0) return std::nullopt;
    const size_t blanks = line.rfind("  ");
    if (blanks == std::string::npos || blanks + 1 < 8 + kInterpAt.size()) return std::nullopt;
    auto bytes = HexList(line, blanks + 2);
    if (!bytes) return std::nullopt;
    LoggedItem frame;
    frame.timeOfDay = Digits(line, 0) * 3600 + Digits(line, 3) * 60 + Digits(line, 6);
    frame.bytes = std::move(*bytes);
    const std::string why = line.substr(8 + kInterpAt.size());
    frame.timedOut = why.rfind("receive timeout", 0) == 0;
    frame.stalled = why.rfind("cycle stalled", 0) == 0;
    frame.endsCycle = why.rfind(kCycleEndText, 0) == 0;
    return frame;
}

// "XMIT: 09:34:14: F4,56,A,AC,"
std::optional<std::vector<uint8_t>> SentLine(const std::string& line)
{
    if (line.rfind(kXmit, 0) != 0 || !IsTimeOfDay(line, kXmit.size()) || line.compare(kXmit.size() + 8, 2, ": ") != 0)
        return std::nullopt;
    return HexList(line, kXmit.size() + 10);
}

// The custom command text that makes the frame sent: its device id, a
// length value (the frame's own is made from the count), its values.
std::string CustomText(const std::vector<uint8_t>& sent)
{
    std::string text = Format("%x,%x", sent[0], static_cast<unsigned>(sent.size() - 3));
    for (size_t i = 2; i + 1 < sent.size(); ++i) text += Format(",%x", sent[i]);
    return text;
}

// "0,1,2,3,4,5,7c,7f" from the mode-3 request: two bytes an address.
std::string MonitorList(const std::vector<uint8_t>& sent)
{
    std::string list;
    for (size_t i = 3; i + 2 < sent.size(); i += 2) {
        if (!list.empty()) list += ',';
        list += Format("%x", sent[i] << 8 | sent[i + 1]);
    }
    return list;
}

// Reads the log into frames and the requests that made the tool send what
// it sent; each request goes just before the frame whose interpretation
// chose it.
class LogItems {
public:
    void Take(const std::string& rawLine)
    {
        std::string line = rawLine;
        if (!line.empty() && line.back() == '\r') line.pop_back();
        if (auto frame = FrameLine(line)) {
            items.push_back(std::move(*frame));
            m_lastFrame = items.size() - 1;
        } else if (auto sent = SentLine(line)) {
            m_lastSent = std::move(*sent);
        } else if (line.rfind(kSendCmnd, 0) == 0) {
            TakeCode(std::atoi(line.c_str() + kSendCmnd.size()), line);
        }
    }

    std::vector<LoggedItem> items;

private:
    // A dump goes on by itself after its first block, even past a failed one.
    void TakeCode(int code, const std::string& line)
    {
        if (code == kCodeClearDtcs) Raise("clear codes", "");
        if (code == kCodeDump && line.find(" addr=0x0 ") != std::string::npos) Raise("dump", "");
        if (code == kCodeCustom && m_lastSent.size() >= 3) Raise("custom", CustomText(m_lastSent));
        if (code == kCodeMonitor && MonitorList(m_lastSent) != m_monitor) {
            m_monitor = MonitorList(m_lastSent);
            Raise("monitor", m_monitor);
        }
    }

    void Raise(const std::string& request, const std::string& value)
    {
        LoggedItem item;
        item.frame = false;
        item.request = request;
        item.value = value;
        const size_t at = m_lastFrame ? *m_lastFrame : items.size();
        items.insert(items.begin() + static_cast<std::ptrdiff_t>(at), std::move(item));
        if (m_lastFrame) ++*m_lastFrame;
    }

    std::optional<size_t> m_lastFrame;
    std::vector<uint8_t> m_lastSent;
    std::string m_monitor;
};

// Each frame's second since the first frame, across midnight. A clock set
// back (by less than half a day) is no midnight: the time goes on from the
// frame before.
std::vector<int64_t> FrameSeconds(const std::vector<LoggedItem>& items)
{
    std::vector<int64_t> seconds(items.size(), 0);
    std::optional<int> first, previous;
    int64_t shift = 0;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].frame) continue;
        const int timeOfDay = items[i].timeOfDay;
        if (previous && timeOfDay < *previous)
            shift += *previous - timeOfDay > kDaySeconds / 2 ? kDaySeconds : *previous - timeOfDay;
        if (!first) first = timeOfDay;
        previous = timeOfDay;
        seconds[i] = shift + timeOfDay - *first;
    }
    return seconds;
}

// The tool's longest line: a received frame the accumulator's size, in hex.
constexpr std::streamsize kLongestLine = 4096;

// The next line into *line, false at the end or when stopped. A longer one
// is passed over in pieces, so that a file without line ends is neither held
// in memory nor deaf to a stop.
bool ReadLine(std::istream& log, std::string* line, const ReadingStopped& stopped)
{
    char text[kLongestLine + 1];
    for (bool tooLong = false;; tooLong = true) {
        if (stopped && stopped()) return false;
        log.getline(text, sizeof text);
        if (!log.fail()) {
            *line = tooLong ? std::string() : std::string(text);
            return true;
        }
        if (log.eof() || log.gcount() == 0) return false;
        log.clear();  // a line longer than the text holds: on past the rest
    }
}

void SetStart(int64_t lastWriteEpochSeconds, int firstTimeOfDay, int64_t spanSeconds, Recording* recording)
{
    const LocalTime lastWrite = LocalTimeAt(lastWriteEpochSeconds);
    const std::tm& local = lastWrite.fields;
    const int lastWriteTimeOfDay = local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    const int lastTimeOfDay = static_cast<int>((firstTimeOfDay + spanSeconds) % kDaySeconds);
    const int64_t lastLineEpoch =
        lastWriteEpochSeconds - (lastWriteTimeOfDay - lastTimeOfDay + kDaySeconds) % kDaySeconds;
    recording->startEpochSeconds = lastLineEpoch - spanSeconds;
    recording->startMicros = 0;
    recording->utcOffsetMinutes = lastWrite.utcOffsetMinutes;
}

// The entries at their times: frames spread over their second, a given-up
// frame's bytes the quiet spell before the moment it was given up.
class Layout {
public:
    Layout(const CommLogTiming& timing, std::vector<ReplayEntry>* entries, Recording* recording)
        : m_timing(timing), m_entries(entries), m_cycleEnds(&recording->cycleEndsUs)
    {
    }

    void Request(const LoggedItem& item)
    {
        m_entries->push_back(ReplayEntry{ReplayEntry::Kind::kRequest, m_earliestUs, {}, item.request, item.value});
    }

    void Frame(const LoggedItem& frame, int64_t spreadUs)
    {
        if (!frame.timedOut && !frame.stalled) {
            if (frame.bytes.empty()) return;  // a line cut short (a power loss): nothing was read
            Read(frame.bytes, std::max(spreadUs, m_earliestUs));
            if (frame.endsCycle) m_cycleEnds->push_back(m_lastReadUs);
            return;
        }
        const int64_t quietUs = int64_t{(frame.stalled ? m_timing.stalledAfterMs : m_timing.frameGapMs) + 1} * 1000;
        if (!frame.bytes.empty()) Read(frame.bytes, std::max(spreadUs - quietUs, m_earliestUs));
        const int64_t deadlineUs = std::max({spreadUs, m_lastReadUs + quietUs, m_earliestUs});
        m_entries->push_back(ReplayEntry{ReplayEntry::Kind::kDeadline, deadlineUs, {}, {}, {}});
        m_earliestUs = deadlineUs + 1;
    }

private:
    void Read(const std::vector<uint8_t>& bytes, int64_t tUs)
    {
        m_entries->push_back(ReplayEntry{ReplayEntry::Kind::kRead, tUs, bytes, {}, {}});
        m_lastReadUs = tUs;
        m_earliestUs = tUs + 1;
    }

    CommLogTiming m_timing;
    std::vector<ReplayEntry>* m_entries;
    std::vector<int64_t>* m_cycleEnds;
    int64_t m_earliestUs = 0;  // no entry before the one before it
    int64_t m_lastReadUs = 0;
};

}  // namespace

bool RecordingFromCommLog(std::istream& log, int64_t lastWriteEpochSeconds, const CommLogTiming& timing,
                          Recording* recording, std::string* error, const ReadingStopped& stopped)
{
    LogItems read;
    for (std::string line; ReadLine(log, &line, stopped);) read.Take(line);
    if (stopped && stopped()) {
        *error = "stopped before its end";
        return false;
    }
    const std::vector<LoggedItem>& items = read.items;
    const auto firstFrame = std::find_if(items.begin(), items.end(), [](const LoggedItem& i) { return i.frame; });
    if (firstFrame == items.end()) {
        *error = "no \"Interp: at\" lines in it";
        return false;
    }
    const std::vector<int64_t> seconds = FrameSeconds(items);
    std::map<int64_t, int> framesInSecond;
    for (size_t i = 0; i < items.size(); ++i) framesInSecond[seconds[i]] += items[i].frame ? 1 : 0;

    *recording = Recording{};
    SetStart(lastWriteEpochSeconds, firstFrame->timeOfDay, framesInSecond.rbegin()->first, recording);
    std::vector<ReplayEntry> entries;
    Layout layout(timing, &entries, recording);
    std::map<int64_t, int> placedInSecond;
    for (size_t i = 0; i < items.size(); ++i) {
        if (!items[i].frame) {
            layout.Request(items[i]);
            continue;
        }
        const int64_t second = seconds[i];
        const int64_t spreadUs = second * kSecondUs + placedInSecond[second]++ * kSecondUs / framesInSecond[second];
        layout.Frame(items[i], spreadUs);
    }
    recording->lengthUs = entries.empty() ? 0 : entries.back().tUs;
    recording->entries = std::make_shared<HeldEntries>(std::move(entries));
    recording->holdsWrites = false;
    return true;
}

bool ReadCommLog(const std::string& path, const CommLogTiming& timing, Recording* recording, std::string* error,
                 const ReadingStopped& stopped)
{
    std::ifstream log(Utf8Path(path), std::ios::binary);
    std::error_code failure;
    const auto written = std::filesystem::last_write_time(Utf8Path(path), failure);
    if (!log || failure) {
        *error = failure ? failure.message() : std::strerror(errno);
        return false;
    }
    const auto writtenAt = std::chrono::file_clock::to_sys(written);
    return RecordingFromCommLog(log, std::chrono::system_clock::to_time_t(writtenAt), timing, recording, error,
                                stopped);
}
