#pragma once
// Creating log files: always a new, empty file, held without sharing.
#include <cstdint>
#include <memory>
#include <string>

#include "platform/log_file.h"

// The failure codes the log texts print.
inline constexpr uint32_t kErrorPathNotFound = 3;
inline constexpr uint32_t kErrorAccessDenied = 5;
inline constexpr uint32_t kErrorSharingViolation = 32;
inline constexpr uint32_t kErrorDiskFull = 112;
inline constexpr uint32_t kErrorNoReader = 233;  // a FIFO nobody has open for reading

class FileSystem {
public:
    virtual ~FileSystem() = default;
    // Null on failure, with the failure's code in *error.
    virtual std::unique_ptr<LogFile> CreateAlways(const std::string& path, uint32_t* error) = 0;
};
