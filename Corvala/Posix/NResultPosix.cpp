/*
 * Translates errno values into NResult codes through one switch, with fromErrno supplying the
 * calling thread's current value. A value outside the switch, 0 included, is logged with its
 * system text and gives NResultFail. A getaddrinfo status bypasses the switch, because its numbers
 * are a separate set from errno.
 */
#include "NResultPosix.h"

#include <cerrno>
#include <cstring>

#include "NLogger.h"

NResult NResultPosix::fromErrnoCode(int err)
{
    switch (err) {
    case EPERM:
        return NResultNoPermission;
    case ENOENT:
        return NResultFileNotFound;
    case EIO:
        return NResultFileIOError;
    case EBADF:
        return NResultBadFileDescriptor;
    case EACCES:
        return NResultFileAccessDenied;
    case EBUSY:
        return NResultFileBusy;
    case EEXIST:
        return NResultFileExists;
    case EFBIG:
        return NResultFileTooLarge;
    case ENOSPC:
        return NResultFileNoSpace;
    case EROFS:
        return NResultFileReadOnlyFS;
    case EPIPE:
        return NResultSocketBrokenPipe;
    case EINPROGRESS:
        return NResultSocketInProgress;
    case EADDRINUSE:
        return NResultSocketAddressInUse;
    case EADDRNOTAVAIL:
        return NResultAddressNotAvailable;
    case ENETDOWN:
        return NResultNetworkDown;
    case ENETUNREACH:
        return NResultNetworkUnreachable;
    case ECONNRESET:
        return NResultSocketResetByPeer;
    case ENOBUFS:
        return NResultBufferFull;
    case ENOTCONN:
        return NResultSocketNotConnected;
    case ETIMEDOUT:
        return NResultTimeout;
    case ECONNREFUSED:
        return NResultSocketConnectionRefused;
    case EHOSTDOWN:
        return NResultSocketHostIsDown;
    case EHOSTUNREACH:
        return NResultSocketHostUnreachable;
    case EDQUOT:
        return NResultFileQuotaExceeded;
    case EOPNOTSUPP:
        return NResultNotSupported;
    default:
        break;
    }
    char text[256];
    // The GNU form of strerror_r returns the message and may leave the buffer unused, so the
    // returned pointer is logged and not text.
    const char* message = strerror_r(err, text, sizeof(text));
    NModuleLog("NResultPosix", nullptr, NLogLevelDetail, "errno %d %s", err, message);
    return NResultFail;
}

// Call this before anything else that may set errno, since it reads whatever value is there now.
NResult NResultPosix::fromErrno() { return fromErrnoCode(errno); }

NResult NResultPosix::fromGAI(int status) { return status == 0 ? NResultOK : NResultFail; }
