#include "platform/system_file_system.h"

#include <windows.h>

#include "platform/paths/utf8_path.h"

namespace {

// Every line on disk stays whole: a write the disk took only part of is
// undone, so that the next line does not start in the middle of this one.
class Win32LogFile : public LogFile {
public:
    Win32LogFile(HANDLE file, bool regular) : m_file(file), m_regular(regular) {}
    ~Win32LogFile() override { ::CloseHandle(m_file); }

    bool Write(const char* text, uint32_t length, uint32_t* written) override
    {
        DWORD done = 0;
        if (::WriteFile(m_file, text, length, &done, nullptr) && done == length) {
            *written = length;
            m_end += length;
            return true;
        }
        m_lastError = done < length && ::GetLastError() == ERROR_SUCCESS ? kErrorDiskFull : ::GetLastError();
        *written = done;
        if (m_regular && CutBackTo(m_end)) *written = 0;
        return false;
    }

    uint32_t LastError() const override { return m_lastError; }

private:
    bool CutBackTo(int64_t end)
    {
        LARGE_INTEGER at{};
        at.QuadPart = end;
        return ::SetFilePointerEx(m_file, at, nullptr, FILE_BEGIN) && ::SetEndOfFile(m_file);
    }

    HANDLE m_file;
    bool m_regular;
    int64_t m_end = 0;
    uint32_t m_lastError = 0;
};

}  // namespace

std::unique_ptr<LogFile> SystemFileSystem::CreateAlways(const std::string& path, uint32_t* error)
{
    // Shared with readers (and with deleting, as on Linux) but with no other
    // writer, before it is emptied: a file another log holds fails here
    // with a sharing violation and keeps what it has.
    HANDLE file = ::CreateFileW(Utf8Path(path).c_str(), GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
    if (file == INVALID_HANDLE_VALUE) {
        *error = ::GetLastError();
        return nullptr;
    }
    const bool regular = ::GetFileType(file) == FILE_TYPE_DISK;
    if (regular && !::SetEndOfFile(file)) {
        *error = ::GetLastError();
        ::CloseHandle(file);
        return nullptr;
    }
    return std::make_unique<Win32LogFile>(file, regular);
}
