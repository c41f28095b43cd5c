#pragma once
// CLarkspinView, the one main view: owns the interpreter, the DTC monitor,
// the receive accumulator and the two logs, paints the live panel and takes
// the menu commands. A plain class: the window it lives in is reached only
// through the services it is given.
#include <array>
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>

#include "common/thread_safety.h"
#include "data/dtc_monitor.h"
#include "data/log_channel.h"
#include "link/receive_sink.h"
#include "protocol/interp.h"
#include "protocol/interp_host.h"
#include "view/session_settings.h"

class Clock;
class CommPort;
class DialogRunner;
class DrawContext;
class FileSystem;
class PortOpener;
class Recorder;
class ViewWindow;

struct ViewServices {
    Clock& clock;
    ViewWindow& window;
    FileSystem& files;
    PortOpener& ports;
    DialogRunner& dialogs;
    Recorder& recorder;
};

class CLarkspinView : public InterpHost, public ReceiveSink {
public:
    // The warning a failed connect shows; a front-end may say why under it.
    static constexpr const char* kConnectionFailed = "Connection failed!";
    static constexpr int kRxBufferSize = 500;
    static constexpr int kRxCountLimit = kRxBufferSize - 1;
    // At 8192 baud a frame's bytes come 1.22 ms apart.
    static constexpr int kFrameGapMs = 50;
    // While a frame's bytes come, how often the gap clock looks at them:
    // a frame that stops is given up at most this much past the gap.
    static constexpr int kLookEveryMs = 3;
    // Before the first frame: as much as the accumulator holds.
    static constexpr int kExpectedAtStart = kRxCountLimit;

    explicit CLarkspinView(const ViewServices& services);
    ~CLarkspinView() override;
    CLarkspinView(const CLarkspinView&) = delete;
    CLarkspinView& operator=(const CLarkspinView&) = delete;

    // Receive framing (receive_framing.cpp), on the receive thread.
    void OnReceiveBytes(const uint8_t* bytes, int count) override REQUIRES(g_receiveThread);
    // After every poll of the port, bytes or none: where the framing learns
    // that a frame stopped arriving or that the cycle has stalled.
    ReceiveWait NextWait() override REQUIRES(g_receiveThread);
    void CheckReceiveDeadlines() override REQUIRES(g_receiveThread);
    void DeviceLost() override;
    Reopen ReopenLostPort() override REQUIRES(g_receiveThread);
    void DeviceBack() override REQUIRES(g_receiveThread);
    // After a lost device, open the same port again, every second at first
    // and then less often, up to every 5 s; polling resumes into the same
    // logs and recordings. Off: the session stays down until Disconnect.
    std::atomic<bool> m_reconnect{false};
    // A frame has passed its checks since the connection opened (any thread).
    bool HeardTheBus() const { return m_heardTheBus; }
    void ProcessMessage(int offset) REQUIRES(g_receiveThread);
    void LogTransmit(const uint8_t* bytes, int count) override;

    // The view's side of the link (serial_link.cpp), on the window thread
    // but for WritePort, which the interpreter calls on the receive thread.
    int OpenPort();
    int ConfigurePort(CommPort& port);
    void ClosePort();
    int WritePort(const uint8_t* bytes, uint32_t count) override;
    bool PortConnected() const override;
    void PauseBeforeRequest(int64_t sinceUs) override REQUIRES(g_receiveThread);
    void OnConnect();
    void OnDisconnect();
    // The window is going: close the port, then the comm log, then the run log.
    void OnDestroy();

    // Logs (log_commands.cpp).
    void OnLogUtility();
    void OnLogRun();
    void WriteCommLog(std::string& line) override;
    void WriteRunLog(std::string& line);
    bool CommLogOpen() const override;
    bool RunLogOpen() const;
    void WriteRunLogHeader();
    void LogRunLine() override REQUIRES(g_receiveThread);

    // The commands with dialogs and the requests for the interpreter
    // (view_commands.cpp), on the window thread.
    void OnSettings();
    void OnCustomCommand();
    void OnMonitorAddresses();
    void OnClearDtcs();
    void OnDumpMemory();
    // A marker with a short note, into the recordings of the session.
    void AddMarker(const std::string& note);
    // Parses the custom command text and raises the request; the refusal
    // message when the text is refused, and then nothing is raised.
    std::string RequestCustomCommand(const std::string& text);
    std::array<std::string, kMonitorSlots> MonitorAddressTexts() const;
    void ApplyMonitorAddressTexts(const std::array<std::string, kMonitorSlots>& texts);
    // Every setting as the link and the view have them now; all of them set
    // at once (while disconnected: the port's take effect at the next connect).
    SessionSettings Settings() const;
    void ApplySettings(const SessionSettings& settings);

    // While a recording plays (disconnected, on the window thread): the logs
    // opened for the live link are set aside, so that nothing of the replay
    // reaches them, and a log opened meanwhile holds the replay, its first
    // line the one given. Putting them back closes the replay's.
    void SetLiveLogsAside(const std::string& replayLogFirstLine);
    void PutLiveLogsBack();

    // Live panel (live_panel.cpp), on the window thread.
    void OnDraw(DrawContext& dc);
    void RequestRedraw() override;
    bool DisplayComm() const override;
    void ResetDtcMonitor() override;
    // While not connected: the panel as before any reply.
    void ForgetTheReadings();
    void FrameFailed(EventKind kind, const std::string& text) override REQUIRES(g_receiveThread);
    void FrameAccepted(const std::string& what) override REQUIRES(g_receiveThread);
    void CycleCompleted() override REQUIRES(g_receiveThread);
    // The DTC monitor's pass, at most once in 5 s: from every paint, and
    // from the front-end's own timer so that a hidden window misses nothing.
    void RunDtcMonitorWhenDue();
    // A replay runs the monitor where the recording shows it reported, not
    // on its own clock: from then on only these passes run.
    void RunRecordedDtcMonitorPass();

    // The receive accumulator and the framing: the receive thread's own.
    std::string m_hexText GUARDED_BY(g_receiveThread);
    uint8_t m_rxBuf[kRxBufferSize] GUARDED_BY(g_receiveThread) = {};
    int32_t m_rxCount GUARDED_BY(g_receiveThread) = 0;
    std::unique_ptr<CInterp> m_pInterp;
    int64_t m_lastRunLogTime GUARDED_BY(g_receiveThread) = 0;
    int64_t m_lastDtcCheck = 0;
    std::atomic<int32_t> m_displayComm{0};
    std::atomic<int32_t> m_showFiltered{1};
    int32_t m_expected GUARDED_BY(g_receiveThread) = kExpectedAtStart;
    uint8_t m_locked GUARDED_BY(g_receiveThread) = 0;
    LogChannel m_hCommLog;
    LogChannel m_hRunLog;
    std::unique_ptr<CDtcMonitor> m_pDtcMonitor;
    std::unique_ptr<LogFile> m_liveCommLog, m_liveRunLog;  // set aside while a recording plays
    std::string m_replayLogFirstLine;                      // empty: no recording plays
    uint8_t m_firstPaint = 1;
    std::atomic<bool> m_dtcPassesRecorded{false};

private:
    void TakeByte(uint8_t byte) REQUIRES(g_receiveThread);
    void StartFramingAfresh();  // before the receive thread starts
    void AcceptNextLength(int result) REQUIRES(g_receiveThread);
    // Locked on a frame whose first bytes are in.
    bool FrameComing() const REQUIRES(g_receiveThread);
    // The gap after the later of the last byte and the last request written.
    int64_t FrameGapEndsAtUs() const REQUIRES(g_receiveThread);
    void OnLogFile(LogChannel& log, const char* defaultName, const char* createErrorName);
    void DrawStatusLine(DrawContext& dc) const;
    // The switches a recording needs to replay the session, as name=value pairs.
    std::string SettingsText() const;
    std::string MonitorAddressList() const;  // "0,1,2,3,4,5,7c,7f"
    int64_t RecordTime() const;              // the recordings' stamp for now

    std::string PortName() const;
    // Sets up a port just opened, as the link wants it; false when it cannot be configured.
    bool PreparePort(CommPort& port);

    ViewServices m_services;
    // Taken around replacing the port on the receive thread and ending its
    // waits from the window thread.
    std::mutex m_reopenLock;
    std::condition_variable m_reopenWake;
    int m_reopenTries GUARDED_BY(g_receiveThread) = 0;
    bool m_busQuiet GUARDED_BY(g_receiveThread) = false;  // since a stalled cycle, until a good frame
    std::atomic<bool> m_heardTheBus{false};
    int64_t m_lastByteUs GUARDED_BY(g_receiveThread) = 0;
    int64_t m_lastReadUs GUARDED_BY(g_receiveThread) = 0;  // the recordings' stamp of the last read
    uint32_t m_lastChunkBytes GUARDED_BY(g_receiveThread) = 0;  // what the last read took
    std::thread m_receiveThread;
};
