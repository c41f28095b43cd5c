#include "win32app/user_settings.h"

#include <windows.h>

namespace {
constexpr const char* kKey = "Software\\Kestrane";
}  // namespace

uint32_t UserSetting(const char* name, uint32_t unset)
{
    DWORD value = unset, size = sizeof value;
    if (::RegGetValueA(HKEY_CURRENT_USER, kKey, name, RRF_RT_REG_DWORD, nullptr, &value, &size) != ERROR_SUCCESS)
        return unset;
    return value;
}

void KeepUserSetting(const char* name, uint32_t value)
{
    const DWORD kept = value;
    ::RegSetKeyValueA(HKEY_CURRENT_USER, kKey, name, REG_DWORD, &kept, sizeof kept);
}
