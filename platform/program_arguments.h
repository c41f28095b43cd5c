#pragma once
// The program's arguments in UTF-8, as every path and text in it is. On
// Windows argv holds them in the ANSI code page, which loses what it has
// no letter for: they are taken from the wide command line instead.
#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);
