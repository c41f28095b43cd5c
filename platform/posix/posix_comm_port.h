#pragma once
// A serial device on Linux: a real tty or a pseudo-terminal, opened
// exclusively, configured through termios2 so that any baud rate (8192
// among them) can be set.
#include <memory>
#include <string>

#include "platform/comm_port.h"

// A device another program holds (open, exclusive, or locked the UUCP way)
// is refused with kErrorAccessDenied; on any failure *why says what it was
// for a person (who holds the device, or the system's reason).
std::unique_ptr<CommPort> OpenPosixCommPort(const std::string& path, uint32_t* error, std::string* why);
