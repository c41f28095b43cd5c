#pragma once
// The sessions of an archive, newest first, as kestrane-log --sessions lists
// them, in a list dialog: one is chosen to open (Enter or a double-click).
#include <windows.h>

#include <cstdint>
#include <optional>
#include <string>

// None when cancelled, or when the archive cannot be read or holds no
// session (said in a box).
std::optional<int64_t> ChooseSession(HWND owner, const std::string& archive);
