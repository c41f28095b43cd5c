#include "platform/system_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error_codes.h"

namespace {

constexpr uint32_t kErrorPipeBusy = 231;  // a FIFO whose reader is behind

// Every line on disk stays whole: a write the disk took only part of is
// undone, so that the next line does not start in the middle of this one.
// A FIFO or a device cannot be cut back; it is written as it comes.
class PosixLogFile : public LogFile {
public:
    // A regular file is emptied and held by this log alone, so where its
    // next line starts is known without asking.
    PosixLogFile(int fd, bool regular) : m_fd(fd), m_regular(regular) {}
    ~PosixLogFile() override { ::close(m_fd); }

    bool Write(const char* text, uint32_t length, uint32_t* written) override
    {
        const off_t start = m_regular ? m_end : -1;
        *written = 0;
        while (*written < length) {
            const ssize_t n = ::write(m_fd, text + *written, length - *written);
            if (n > 0) {
                *written += static_cast<uint32_t>(n);
                continue;
            }
            if (n < 0 && errno == EINTR) continue;
            m_lastError = n < 0 && errno == EAGAIN ? kErrorPipeBusy : SystemErrorCode(n < 0 ? errno : ENOSPC);
            if (start >= 0 && ::ftruncate(m_fd, start) == 0 && ::lseek(m_fd, start, SEEK_SET) == start) {
                *written = 0;
            } else if (start >= 0) {
                m_end = ::lseek(m_fd, 0, SEEK_CUR);
            }
            return false;
        }
        m_end += length;
        return true;
    }

    uint32_t LastError() const override { return m_lastError; }

private:
    int m_fd;
    bool m_regular;
    off_t m_end = 0;  // of a regular file
    uint32_t m_lastError = 0;
};

}  // namespace

std::unique_ptr<LogFile> SystemFileSystem::CreateAlways(const std::string& path, uint32_t* error)
{
    // Not truncated on open: a file held by another log must survive the
    // attempt. Not blocking either: a FIFO with no reader refuses at once
    // instead of waiting for one, and a log never holds up the thread that
    // writes it.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC | O_NONBLOCK, 0666);
    if (fd < 0) {
        *error = SystemErrorCode(errno);
        return nullptr;
    }
    struct stat info {};
    const bool regular = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode);
    // A device (/dev/null, a terminal) is written as it is: never held, never emptied.
    if (regular && (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0)) {
        *error = SystemErrorCode(errno);
        ::close(fd);
        return nullptr;
    }
    if (regular) ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK);
    return std::make_unique<PosixLogFile>(fd, regular);
}
