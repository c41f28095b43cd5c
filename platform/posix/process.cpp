#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

int64_t ThisWriterMark() { return ::getpid(); }

bool WriterAlive(int64_t mark)
{
    if (mark < 0) return true;  // a Windows program's (one under wine among them)
    return mark > 0 && (::kill(static_cast<pid_t>(mark), 0) == 0 || errno == EPERM);
}
