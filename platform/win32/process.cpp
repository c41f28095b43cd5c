#include "platform/process.h"

#include <windows.h>

int64_t ThisWriterMark() { return -static_cast<int64_t>(::GetCurrentProcessId()); }

bool WriterAlive(int64_t mark)
{
    if (mark > 0) return true;  // a Linux program's
    if (mark == 0) return false;
    HANDLE process = ::OpenProcess(SYNCHRONIZE, FALSE, static_cast<DWORD>(-mark));
    if (process == nullptr) return ::GetLastError() == ERROR_ACCESS_DENIED;  // there, but another user's
    const bool running = ::WaitForSingleObject(process, 0) == WAIT_TIMEOUT;
    ::CloseHandle(process);
    return running;
}
