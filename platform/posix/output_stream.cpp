/*
 * Opens the file without blocking, restores blocking writes, then wraps the descriptor in a stream
 * that the caller must close.
 */
#include "platform/output_stream.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

std::FILE* OpenOutputStream(const std::string& path, std::string* why)
{
    // Not blocking on the open; writes block again once it is open.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        *why = errno == ENXIO ? "a FIFO with no reader" : std::strerror(errno);
        return nullptr;
    }
    ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    std::FILE* file = ::fdopen(fd, "wb");
    // No stream took over the descriptor, so it is closed here and null is returned below.
    if (file == nullptr) {
        *why = std::strerror(errno);
        ::close(fd);
    }
    return file;
}
