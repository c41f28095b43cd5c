#pragma once
// printf-style formatting into a fresh string: every report is built in its
// own buffer, so texts formatted on two threads at once cannot mix.
#include <cstddef>
#include <cstdint>
#include <string>

// MinGW's printf is Microsoft's unless told otherwise; the formatting here
// is the C library's own (C99: %zu, %lld), which gnu_printf names.
#ifdef __MINGW32__
#define KESTRANE_PRINTF_FORMAT gnu_printf
#else
#define KESTRANE_PRINTF_FORMAT printf
#endif
std::string Format(const char* format, ...) __attribute__((format(KESTRANE_PRINTF_FORMAT, 1, 2)));

// Each byte as "%X," ("%2X," when padded), appended without a format call
// per byte: the receive path's texts are built for every frame.
void AppendHexBytes(std::string& text, const uint8_t* bytes, size_t count, bool padded);
