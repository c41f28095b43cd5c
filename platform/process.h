#pragma once
// Processes, as the archive's writer marks tell them apart.
#include <cstdint>

int64_t ThisProcessId();
// Whether a process of that id is running now (one of another user counts).
bool ProcessAlive(int64_t pid);
