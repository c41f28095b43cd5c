#pragma once
// Log files of the system: created empty and held exclusively (a lock on
// POSIX, no sharing on Windows) so that a second create of the same file,
// by this program or another, fails with a sharing violation and leaves the
// file as it was.
#include "platform/file_system.h"

class SystemFileSystem : public FileSystem {
public:
    std::unique_ptr<LogFile> CreateAlways(const std::string& path, uint32_t* error) override;
};
