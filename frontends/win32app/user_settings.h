#pragma once
// What the Windows desktop keeps for the user between runs, under
// HKCU\Software\Kestrane: numbers, each with the value it has until the
// user first changes it.
#include <cstdint>

namespace user_setting {
inline constexpr const char* kRecordSessions = "RecordSessions";
inline constexpr const char* kReconnectWhenLost = "ReconnectWhenLost";
inline constexpr const char* kPort = "Port";  // n of COMn
}  // namespace user_setting

uint32_t UserSetting(const char* name, uint32_t unset);
void KeepUserSetting(const char* name, uint32_t value);
