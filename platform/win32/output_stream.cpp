/*
 * Opens a file emptied for writing, in binary so that "\n" stays one byte.
 */
#include "platform/output_stream.h"

#include <cerrno>
#include <cstring>

std::FILE* OpenOutputStream(const std::string& path, std::string* why)
{
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file == nullptr) *why = std::strerror(errno);
    return file;
}
