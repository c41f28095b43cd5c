/*
 * Signal 0 probes for a process without disturbing it; EPERM still means alive.
 */
#include "platform/process.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

int64_t ThisProcessId() { return ::getpid(); }

bool ProcessAlive(int64_t pid) { return pid > 0 && (::kill(static_cast<pid_t>(pid), 0) == 0 || errno == EPERM); }
