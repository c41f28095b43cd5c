#pragma once
// What a run is asked from outside it while it goes: to stop (SIGINT and
// SIGTERM; on Windows Ctrl+C, Ctrl+Break and closing the console window),
// and to put a marker into the recording (SIGUSR1; on Windows the M key
// typed on the console). One lives for the whole of main, made first so
// that no request is lost.
#include <chrono>

class ConsoleControl {
public:
    ConsoleControl();
    // On Windows a console being closed waits for this: the run has ended
    // and its files are whole.
    ~ConsoleControl();
    ConsoleControl(const ConsoleControl&) = delete;
    ConsoleControl& operator=(const ConsoleControl&) = delete;

    bool StopRequested() const;
    // Whether a marker was asked for since the last call.
    bool TakeMarkerRequest();
    // Up to the limit, or until a stop or a marker is asked for.
    void Wait(std::chrono::milliseconds limit);
    // Whether the console is the program's alone, made for it (a double
    // click on Windows), and so gone when it ends; never on Linux.
    static bool OwnConsole();
    // Until a key is typed on the console or a stop is asked for.
    void WaitForKey();
    // How a marker is asked for, for --help, and the marker's label.
    static const char* MarkerHelp();
    static const char* MarkerLabel();
};
