#pragma once
// A serial device on Linux: a real tty or a pseudo-terminal, opened
// exclusively, configured through termios2 so that any baud rate (8192
// among them) can be set.
#include <memory>
#include <string>

#include "platform/comm_port.h"

std::unique_ptr<CommPort> OpenPosixCommPort(const std::string& path, uint32_t* error);
