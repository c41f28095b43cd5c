#pragma once
// Debug strings: written to standard error when KESTRANE_DEBUG is set in
// the environment, else dropped.

void OutputDebugText(const char* text);
