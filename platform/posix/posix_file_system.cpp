/*
 * Creates log files that one holder at a time can write. The lock belongs to the open descriptor,
 * which passes to PosixLogFile and is closed by its destructor, releasing the lock.
 */
#include "platform/posix/posix_file_system.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>

#include "platform/posix/system_error_codes.h"

namespace {

class PosixLogFile : public LogFile {
public:
    explicit PosixLogFile(int fd) : m_fd(fd) {}
    ~PosixLogFile() override { ::close(m_fd); }

    bool Write(const char* text, uint32_t length, uint32_t* written) override
    {
        ssize_t result;
        do {
            result = ::write(m_fd, text, length);
        } while (result < 0 && errno == EINTR);
        if (result < 0) {
            m_lastError = SystemErrorCode(errno);
            *written = 0;
            return false;
        }
        *written = static_cast<uint32_t>(result);
        return true;
    }

    uint32_t LastError() const override { return m_lastError; }

private:
    int m_fd;
    uint32_t m_lastError = 0;
};

}  // namespace

std::unique_ptr<LogFile> PosixFileSystem::CreateAlways(const std::string& path, uint32_t* error)
{
    // Not truncated on open: a file held by another log must survive the attempt.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_CLOEXEC, 0666);
    if (fd < 0) {
        *error = SystemErrorCode(errno);
        return nullptr;
    }
    // The order matters: the file is emptied only once the lock is held. LOCK_NB makes a held file
    // fail at once instead of waiting.
    if (::flock(fd, LOCK_EX | LOCK_NB) != 0 || ::ftruncate(fd, 0) != 0) {
        *error = SystemErrorCode(errno);
        ::close(fd);
        return nullptr;
    }
    return std::make_unique<PosixLogFile>(fd);
}
