#pragma once
// printf-style formatting into a fresh string: every report is built in its
// own buffer, so texts formatted on two threads at once cannot mix.
#include <string>

std::string Format(const char* format, ...) __attribute__((format(printf, 1, 2)));
