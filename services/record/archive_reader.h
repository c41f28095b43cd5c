#pragma once
// Reads one recorded session of an archive back for replay.
#include <string>

#include "platform/replay/recording.h"

// session: an id, or "last". False with *error set when the archive or the
// session cannot be read.
bool ReadRecording(const std::string& path, const std::string& session, Recording* recording, std::string* error);
