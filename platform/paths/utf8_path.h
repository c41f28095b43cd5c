#pragma once
// Paths are UTF-8 throughout the program. A std::filesystem::path made
// from a std::string takes it in the system's narrow encoding, which on
// Windows is the ANSI code page: a folder named outside it would not be
// found. These go through the path's UTF-8 form instead.
#include <filesystem>
#include <string>

inline std::filesystem::path Utf8Path(const std::string& utf8)
{
    return std::filesystem::path(std::u8string(utf8.begin(), utf8.end()));
}

inline std::string Utf8Of(const std::filesystem::path& path)
{
    const std::u8string text = path.u8string();
    return std::string(text.begin(), text.end());
}
