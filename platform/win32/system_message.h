#pragma once
// A Windows error code as the system words it, for a person: "File not
// found", without the trailing period and line end; "error N" when the
// system has no words for it.
#include <cstdint>
#include <string>

std::string SystemMessage(uint32_t code);
