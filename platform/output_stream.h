#pragma once
// A file opened for writing from its start, emptied, for the exports: null
// with *why, for a person, when it cannot be. A FIFO nobody reads is
// refused at once rather than holding the run before it connects.
#include <cstdio>
#include <string>

std::FILE* OpenOutputStream(const std::string& path, std::string* why);
