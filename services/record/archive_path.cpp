/*
 * Builds the default archive path from the environment, with the current directory standing in
 * when the user's folder is not set.
 */
#include "record/archive_path.h"

#include <cstdlib>

#ifdef _WIN32
// Windows keeps a user's program data under %LOCALAPPDATA%.
std::string DefaultArchivePath()
{
    const char* localData = std::getenv("LOCALAPPDATA");
    return std::string(localData != nullptr && localData[0] != '\0' ? localData : ".") + "\\Kestrane\\sessions.sqlite";
}
#else
std::string DefaultArchivePath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    // Only an absolute path counts; a relative or empty value falls through to HOME.
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/kestrane/sessions.sqlite";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/kestrane/sessions.sqlite";
}
#endif
