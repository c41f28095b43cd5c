#pragma once
// kestrane-log's live page, from its options.
#include <memory>
#include <string>

#include "setup/live_serving.h"

class ConsoleOutput;

// From --serve ADDR:PORT and --serve-token: listening, its address (with
// the token) said on standard error; null with *error when it cannot be.
std::unique_ptr<LiveServing> StartServing(const std::string& address, const std::string& token,
                                          const LinkStatistics& statistics, UnitSystem units, ConsoleOutput& console,
                                          std::string* error);
