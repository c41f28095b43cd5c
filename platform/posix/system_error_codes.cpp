/*
 * Maps errno values to a smaller set of failure codes, several to one in places, so the errno
 * cannot be told from the result.
 */
#include "platform/posix/system_error_codes.h"

#include <cerrno>

#include "platform/file_system.h"

namespace {
constexpr uint32_t kErrorGeneralFailure = 31;
}  // namespace

uint32_t SystemErrorCode(int errnoValue)
{
    switch (errnoValue) {
        case ENOENT:
        case ENOTDIR: return kErrorPathNotFound;
        case EACCES:
        case EPERM:
        case EROFS:
        case EISDIR: return kErrorAccessDenied;
        // A non-blocking flock reports a file locked elsewhere this way.
        case EWOULDBLOCK: return kErrorSharingViolation;
        case ENOSPC:
        case EDQUOT:
        case EFBIG: return kErrorDiskFull;
        case ENXIO: return kErrorNoReader;
        default: return kErrorGeneralFailure;
    }
}
