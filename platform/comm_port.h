#pragma once
// An open serial port, shaped after the comm calls the link makes. Each call
// answers the way the link relies on: success as true, a failure's code from
// LastError().
#include <cstdint>

class CommPort {
public:
    virtual ~CommPort() = default;
    virtual bool Write(const uint8_t* bytes, uint32_t count, uint32_t* written) = 0;
    virtual uint32_t LastError() const = 0;
};
