#pragma once
// The program's arguments in UTF-8, as every path and text in it is. On
// Windows argv holds them in the ANSI code page, which loses what it has
// no letter for: they are taken from the wide command line instead.
#include <string>
#include <vector>

std::vector<std::string> ProgramArguments(int argc, char** argv);

// Those arguments as a parser of argc and argv takes them.
class Utf8Argv {
public:
    Utf8Argv(int argc, char** argv) : m_texts(ProgramArguments(argc, argv))
    {
        for (std::string& text : m_texts) m_pointers.push_back(text.data());
    }
    int Count() const { return static_cast<int>(m_pointers.size()); }
    char** Values() { return m_pointers.data(); }

private:
    std::vector<std::string> m_texts;
    std::vector<char*> m_pointers;
};
