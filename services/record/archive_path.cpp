#include "record/archive_path.h"

#include <cstdlib>

#include "platform/paths/utf8_path.h"

#ifdef _WIN32
// Windows keeps a user's program data under %LOCALAPPDATA%, read wide: a
// user's name outside the ANSI code page is in it.
std::string DefaultArchivePath()
{
    const wchar_t* localData = ::_wgetenv(L"LOCALAPPDATA");
    const std::string folder = localData != nullptr && localData[0] != L'\0' ? Utf8Of(localData) : ".";
    return folder + "\\Kestrane\\sessions.sqlite";
}
#else
std::string DefaultArchivePath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/kestrane/sessions.sqlite";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/kestrane/sessions.sqlite";
}
#endif
