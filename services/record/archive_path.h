#pragma once
// Where sessions are recorded unless the user says otherwise:
// $XDG_DATA_HOME/kestrane/sessions.sqlite, ~/.local/share/... when unset;
// on Windows %LOCALAPPDATA%\Kestrane\sessions.sqlite.
#include <string>

std::string DefaultArchivePath();
