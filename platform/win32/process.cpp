/*
 * Gives this process's id and tells whether a given id still runs.
 */
#include "platform/process.h"

#include <windows.h>

int64_t ThisProcessId() { return ::GetCurrentProcessId(); }

bool ProcessAlive(int64_t pid)
{
    if (pid <= 0) return false;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(pid));
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
    // A process handle is signalled once the process ends, so a zero wait that times out means
    // running.
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}
