#pragma once
// A log file opened for exclusive writing. Closing happens on destruction.
#include <cstdint>

class LogFile {
public:
    virtual ~LogFile() = default;
    // One call writes the whole text or reports why not.
    virtual bool Write(const char* text, uint32_t length, uint32_t* written) = 0;
    virtual uint32_t LastError() const = 0;
};
