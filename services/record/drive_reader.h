#pragma once
// A recorded session's drive as the charts show it whole: the readings each
// cycle stored and the events the charts mark, read at once from the
// archive (a two-hour drive at line timing is some 16,000 cycles).
#include <cstdint>
#include <string>

#include "view/chart_history.h"

// False with *error when the archive or the session cannot be read.
bool ReadDrive(const std::string& path, int64_t session, DriveReadings* drive, std::string* error);
