#include "record/archive_path.h"

#include <cstdlib>

std::string DefaultArchivePath()
{
    const char* dataHome = std::getenv("XDG_DATA_HOME");
    if (dataHome != nullptr && dataHome[0] == '/') return std::string(dataHome) + "/kestrane/sessions.sqlite";
    const char* home = std::getenv("HOME");
    return std::string(home != nullptr ? home : ".") + "/.local/share/kestrane/sessions.sqlite";
}
