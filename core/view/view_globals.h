#pragma once
// Process-wide values the view sets at construction.
#include <atomic>
#include <cstdint>

class CLarkspinView;

extern CLarkspinView* g_pView;
extern std::atomic<int32_t> g_logDelaySec;  // least seconds between run-log data lines
