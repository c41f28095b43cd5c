#pragma once
// Log files on POSIX: created empty, held under an exclusive lock so that a
// second create of the same file, by this program or another that locks,
// fails with a sharing violation and leaves the file as it was.
#include "platform/file_system.h"

class SystemFileSystem : public FileSystem {
public:
    std::unique_ptr<LogFile> CreateAlways(const std::string& path, uint32_t* error) override;
};
