#include "platform/output_stream.h"

#include <cerrno>
#include <cstring>

#include "platform/paths/utf8_path.h"

std::FILE* OpenOutputStream(const std::string& path, std::string* why)
{
    std::FILE* file = ::_wfopen(Utf8Path(path).c_str(), L"wb");
    if (file == nullptr) *why = std::strerror(errno);
    return file;
}
