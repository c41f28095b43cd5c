#pragma once
// Recording stand-ins for the platform services the core calls.
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/comm_port.h"
#include "platform/file_system.h"
#include "platform/pane_window.h"
#include "platform/view_window.h"

class FakeClock : public Clock {
public:
    int64_t seconds = 1'000'000;
    int64_t ms = 0;
    std::string timeOfDay = "14:03:22";
    std::string date = "03/15/99";
    std::vector<int> sleeps;

    int64_t CalendarSeconds() override { return seconds; }
    std::string TimeOfDay() override { return timeOfDay; }
    std::string Date() override { return date; }
    int64_t MonotonicMs() override { return ms; }
    void SleepMs(int duration) override { sleeps.push_back(duration); }
};

class FakeCommPort : public CommPort {
public:
    std::vector<std::vector<uint8_t>> chunks;  // each Write call
    bool failWrites = false;
    uint32_t error = 0;

    bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override
    {
        chunks.emplace_back(bytes, bytes + count);
        *written = failWrites ? 0 : count;
        return !failWrites;
    }
    uint32_t LastError() const override { return error; }

    std::vector<uint8_t> AllBytes() const
    {
        std::vector<uint8_t> all;
        for (const auto& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
        return all;
    }
};

class RecordingViewWindow : public ViewWindow {
public:
    int invalidations = 0;
    std::vector<int> grayed;
    std::vector<SaveFileRequest> dialogs;
    std::optional<std::string> nextChoice;  // what the user picks; nothing is Cancel

    void Invalidate() override { ++invalidations; }
    void GrayMenuItem(int commandId) override { grayed.push_back(commandId); }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override
    {
        dialogs.push_back(request);
        return nextChoice;
    }
};

class RecordingPaneWindow : public PaneWindow {
public:
    int height = 50;
    int invalidations = 0;
    std::vector<int> scrolledTo;  // y of each ScrollToPosition
    std::vector<ScrollSizes> sizes;

    int WindowHeight() override { return height; }
    void SetScrollSizes(const ScrollSizes& s) override { sizes.push_back(s); }
    void ScrollToPosition(int, int y) override { scrolledTo.push_back(y); }
    void Invalidate() override { ++invalidations; }
};

// A log file kept in memory; each Write call is one entry.
class MemoryLogFile : public LogFile {
public:
    explicit MemoryLogFile(std::vector<std::string>& writes) : m_writes(writes) {}
    bool Write(const char* text, uint32_t length, uint32_t* written) override
    {
        m_writes.emplace_back(text, length);
        *written = length;
        return true;
    }
    uint32_t LastError() const override { return 0; }

private:
    std::vector<std::string>& m_writes;
};

class NoFileSystem : public FileSystem {
public:
    std::unique_ptr<LogFile> CreateAlways(const std::string&, uint32_t* error) override
    {
        *error = kErrorAccessDenied;
        return nullptr;
    }
};
