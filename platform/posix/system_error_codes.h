#pragma once
// The failure codes the program's texts print, from POSIX errno values.
#include <cstdint>

uint32_t SystemErrorCode(int errnoValue);
