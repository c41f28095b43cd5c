#pragma once
// Recording stand-ins for the platform services the core calls.
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "platform/clock.h"
#include "platform/comm_port.h"
#include "platform/dialog_runner.h"
#include "platform/draw_context.h"
#include "platform/file_system.h"
#include "platform/pane_window.h"
#include "platform/view_window.h"
#include "view/recorder.h"

class FakeClock : public Clock {
public:
    int64_t seconds = 1'000'000;
    std::atomic<int64_t> ms{0};  // the receive thread reads it while a test moves it on
    std::string timeOfDay = "14:03:22";
    std::string date = "03/15/99";
    std::vector<int> sleeps;

    int64_t CalendarSeconds() override { return seconds; }
    std::string TimeOfDay() override { return timeOfDay; }
    std::string Date() override { return date; }
    int64_t MonotonicMs() override { return ms; }
    int64_t MonotonicUs() override { return ms * 1000; }
    int64_t EpochMs() override { return seconds * 1000; }
    int UtcOffsetMinutes() override { return 0; }
    // Time passes while the caller sleeps, as it does on the line; each
    // sleep is kept in whole milliseconds.
    void SleepUntilUs(int64_t monotonicUs) override
    {
        const int64_t duration = (monotonicUs - MonotonicUs() + 999) / 1000;
        if (duration <= 0) return;
        sleeps.push_back(static_cast<int>(duration));
        ms += duration;
    }
};

// A port whose input the test queues and whose calls it can inspect. Safe
// to use from the receive thread while the test thread feeds it.
class FakeCommPort : public CommPort {
public:
    std::vector<std::vector<uint8_t>> chunks;  // each Write call
    CommState stateBefore;                     // what GetState reports
    CommState stateSet;
    bool failWrites = false;
    bool failReads = false;
    bool failSetState = false;
    uint32_t lineErrors = 0;  // reported by the ClearError after a failed read
    uint32_t error = 0;

    void Queue(const std::vector<uint8_t>& bytes)
    {
        std::lock_guard lock(m_mutex);
        m_input.insert(m_input.end(), bytes.begin(), bytes.end());
    }
    size_t Queued()
    {
        std::lock_guard lock(m_mutex);
        return m_input.size();
    }
    std::vector<uint8_t> AllBytes()
    {
        std::lock_guard lock(m_mutex);
        std::vector<uint8_t> all;
        for (const auto& chunk : chunks) all.insert(all.end(), chunk.begin(), chunk.end());
        return all;
    }
    // Every call but reads and writes, by name, in order.
    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return m_calls;
    }
    void ClearSent()
    {
        std::lock_guard lock(m_mutex);
        chunks.clear();
    }

    bool GetState(CommState* state) override
    {
        return Record("GetState", [&] { *state = stateBefore; });
    }
    bool SetState(const CommState& state) override
    {
        Record("SetState", [&] { stateSet = state; });
        return !failSetState;
    }
    bool Setup(uint32_t, uint32_t) override { return Record("Setup"); }
    bool SetTimeouts(const CommTimeouts&) override { return Record("SetTimeouts"); }
    bool SetMask(uint32_t mask) override { return Record("SetMask " + std::to_string(mask)); }
    bool Purge(uint32_t) override { return Record("Purge"); }
    bool Escape(ModemLine line) override
    {
        return Record(line == ModemLine::kSetDtr ? "SetDtr" : line == ModemLine::kClearDtr ? "ClearDtr" : "Rts");
    }
    bool ClearError(uint32_t* errors, CommStatus* status) override
    {
        {
            std::lock_guard lock(m_mutex);
            *errors = m_failedRead ? lineErrors : 0;
            m_failedRead = false;
            status->inQueue = static_cast<uint32_t>(m_input.size());
        }
        if (status->inQueue == 0) std::this_thread::sleep_for(std::chrono::milliseconds(1));
        return true;
    }
    bool Read(uint8_t* buffer, uint32_t count, uint32_t* read) override
    {
        std::lock_guard lock(m_mutex);
        ++reads;
        if (failReads) {
            m_failedRead = true;
            return false;
        }
        *read = std::min<uint32_t>(count, static_cast<uint32_t>(m_input.size()));
        std::copy_n(m_input.begin(), *read, buffer);
        m_input.erase(m_input.begin(), m_input.begin() + *read);
        return true;
    }
    bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) override
    {
        std::lock_guard lock(m_mutex);
        chunks.emplace_back(bytes, bytes + count);
        *written = failWrites ? 0 : count;
        return !failWrites;
    }
    uint32_t LastError() const override { return error; }

    int reads = 0;

private:
    template <typename Action = void (*)()>
    bool Record(
        const std::string& name, Action action = [] {})
    {
        std::lock_guard lock(m_mutex);
        m_calls.push_back(name);
        action();
        return true;
    }

    std::mutex m_mutex;
    std::deque<uint8_t> m_input;
    std::vector<std::string> m_calls;
    bool m_failedRead = false;
};

// Hands out a prepared port for each open, recording the names asked for.
class FakePortOpener : public PortOpener {
public:
    std::vector<std::string> names;
    std::unique_ptr<FakeCommPort> next;  // null: the open fails

    std::unique_ptr<CommPort> Open(const std::string& name, uint32_t* error) override
    {
        names.push_back(name);
        *error = 2;
        return std::move(next);
    }
};

class RecordingViewWindow : public ViewWindow {
public:
    std::atomic<int> invalidations{0};
    std::vector<int> grayed;
    std::vector<std::string> messages;  // "caption: text"
    std::vector<SaveFileRequest> dialogs;
    std::optional<std::string> nextChoice;  // what the user picks; nothing is Cancel

    void Invalidate() override { ++invalidations; }
    void GrayMenuItem(int commandId) override { grayed.push_back(commandId); }
    void MessageBox(const std::string& text, const std::string& caption) override
    {
        messages.push_back(caption + ": " + text);
    }
    std::optional<std::string> ChooseSaveFile(const SaveFileRequest& request) override
    {
        dialogs.push_back(request);
        return nextChoice;
    }
};

// Scroll positions and repaints are only counted, so that lines may
// arrive from any thread.
// Every text drawn, where it was drawn.
class RecordingDraw : public DrawContext {
public:
    struct Call {
        int x, y;
        std::string text;
    };
    std::vector<Call> calls;
    void TextOut(int x, int y, const char* text, int length) override
    {
        calls.push_back({x, y, {text, size_t(length)}});
    }
};

class RecordingPaneWindow : public PaneWindow {
public:
    int height = 50;
    std::atomic<int> invalidations{0};
    std::atomic<int> lastScrollY{0};
    std::vector<ScrollSizes> sizes;  // set while painting, on the test thread
    int endsShown = 0;               // likewise

    int WindowHeight() override { return height; }
    void SetScrollSizes(const ScrollSizes& s) override { sizes.push_back(s); }
    void ShowEnd() override { ++endsShown; }
    void ScrollToPosition(int, int y) override { lastScrollY = y; }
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

// Answers each dialog as the test says: OK after the given edit, or Cancel.
class ScriptedDialogs : public DialogRunner {
public:
    std::function<bool(SettingsDialogData&)> settings = [](SettingsDialogData&) { return false; };
    std::function<bool(CustomCommandDialogData&)> customCommand = [](CustomCommandDialogData&) { return false; };
    std::function<bool(MonitorAddressDialogData&)> monitorAddresses = [](MonitorAddressDialogData&) { return false; };

    bool RunSettings(SettingsDialogData& data) override { return settings(data); }
    bool RunCustomCommand(CustomCommandDialogData& data) override { return customCommand(data); }
    bool RunMonitorAddresses(MonitorAddressDialogData& data) override { return monitorAddresses(data); }
};

// Every call a session makes to its recording, as "kind: value" lines in
// order; the data of each completed cycle kept.
class RecordingRecorder : public Recorder {
public:
    void Connected(const Start&, const std::string& port, const std::string& settings) override
    {
        Add("connected: " + port + " " + settings);
    }
    void Disconnected(int64_t) override { Add("disconnected"); }
    void BytesRead(int64_t, const uint8_t*, size_t count) override { Add("read: " + std::to_string(count)); }
    void BytesWritten(int64_t, const uint8_t* bytes, size_t count) override
    {
        std::lock_guard lock(m_mutex);
        written.insert(written.end(), bytes, bytes + count);
        calls.push_back("write: " + std::to_string(count));
    }
    void Request(int64_t, const std::string& kind, const std::string& value) override { Add(kind + ": " + value); }
    void Event(int64_t, EventKind kind, const std::string& detail) override { Add(EventKindName(kind) + std::string(": ") + detail); }
    void CycleCompleted(int64_t, const LiveData& data, bool filtered) override
    {
        std::lock_guard lock(m_mutex);
        cycles.push_back(data);
        calls.push_back(filtered ? "cycle: filtered" : "cycle: raw");
    }

    std::vector<std::string> Calls()
    {
        std::lock_guard lock(m_mutex);
        return calls;
    }

    std::vector<std::string> calls;
    std::vector<uint8_t> written;
    std::vector<LiveData> cycles;

private:
    void Add(const std::string& call)
    {
        std::lock_guard lock(m_mutex);
        calls.push_back(call);
    }
    std::mutex m_mutex;
};
