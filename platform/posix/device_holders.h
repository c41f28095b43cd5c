#pragma once
// Who else has a serial device: another process with it open (found as
// lsof finds it, through /proc/*/fd) or a live UUCP lock file in /var/lock.
// The far end of a pseudo-terminal (the process holding its master) is the
// device's peer, not a rival, and is not counted.
#include <string>

// Empty when nobody else holds the device; else who does, for a person:
// "pid 1234 (minicom) has it open" or "pid 99 holds /var/lock/LCK..ttyUSB0".
std::string DeviceHolder(const std::string& path);
// Same, with the lock folder and the process table's root given (tests).
std::string DeviceHolder(const std::string& path, const std::string& lockFolder, const std::string& procFolder);
