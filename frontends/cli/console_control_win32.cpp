#include "cli/console_control.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <thread>

namespace {

constexpr DWORD kCloseGraceMs = 4500;  // Windows ends the process 5 s after a close

std::atomic<bool> g_stopRequested{false};
std::atomic<bool> g_markerRequested{false};
HANDLE g_wake = nullptr;      // a stop or a marker was asked for
HANDLE g_runEnded = nullptr;  // main is done: a console being closed may go
HANDLE g_keyTyped = nullptr;

// Ctrl+C and Ctrl+Break end the run as SIGINT does; closing the console,
// logging off or shutting down too, but Windows ends the process when this
// returns, so it waits for the run to end first.
BOOL WINAPI OnConsoleEvent(DWORD event)
{
    g_stopRequested = true;
    ::SetEvent(g_wake);
    if (event == CTRL_CLOSE_EVENT || event == CTRL_LOGOFF_EVENT || event == CTRL_SHUTDOWN_EVENT)
        ::WaitForSingleObject(g_runEnded, kCloseGraceMs);
    return TRUE;
}

// The keys typed on the console, for as long as the process runs: M asks
// for a marker. Input that is not a console (a pipe, a file) has no keys.
void ReadKeys(HANDLE input)
{
    for (;;) {
        INPUT_RECORD record{};
        DWORD count = 0;
        if (!::ReadConsoleInputW(input, &record, 1, &count)) return;
        if (count == 0 || record.EventType != KEY_EVENT || !record.Event.KeyEvent.bKeyDown) continue;
        const wchar_t key = record.Event.KeyEvent.uChar.UnicodeChar;
        ::SetEvent(g_keyTyped);
        if (key == L'm' || key == L'M') {
            g_markerRequested = true;
            ::SetEvent(g_wake);
        }
    }
}

}  // namespace

ConsoleControl::ConsoleControl()
{
    g_wake = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    g_runEnded = ::CreateEventW(nullptr, TRUE, FALSE, nullptr);
    g_keyTyped = ::CreateEventW(nullptr, FALSE, FALSE, nullptr);
    ::SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
    // The program's texts are UTF-8, paths among them.
    ::SetConsoleOutputCP(CP_UTF8);
    // The same bytes as on Linux: a line ends in \n alone.
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    HANDLE input = ::GetStdHandle(STD_INPUT_HANDLE);
    DWORD mode = 0;
    if (input != INVALID_HANDLE_VALUE && ::GetConsoleMode(input, &mode)) std::thread(ReadKeys, input).detach();
}

ConsoleControl::~ConsoleControl() { ::SetEvent(g_runEnded); }

bool ConsoleControl::StopRequested() const { return g_stopRequested; }

bool ConsoleControl::TakeMarkerRequest() { return g_markerRequested.exchange(false); }

void ConsoleControl::Wait(std::chrono::milliseconds limit)
{
    if (g_stopRequested || g_markerRequested) return;
    ::WaitForSingleObject(g_wake, static_cast<DWORD>(limit.count()));
}

// A console shared with a shell lists both; one made for the program, it alone.
bool ConsoleControl::OwnConsole()
{
    DWORD processes[2];
    return ::GetConsoleProcessList(processes, 2) == 1;
}

void ConsoleControl::WaitForKey()
{
    const HANDLE either[] = {g_keyTyped, g_wake};
    ::WaitForMultipleObjects(2, either, FALSE, INFINITE);
}

const char* ConsoleControl::MarkerHelp() { return "Typing M on the console puts a marker into the recording."; }
const char* ConsoleControl::MarkerLabel() { return "M key"; }
