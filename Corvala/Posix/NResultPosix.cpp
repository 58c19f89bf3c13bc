#include "NResultPosix.h"

#include <cerrno>
#include <cstring>

#include "NLogger.h"

NResult NResultPosix::fromErrnoCode(int err)
{
    switch (err) {
    case EPERM: return -8;
    case ENOENT: return -506;
    case EIO: return -500;
    case EBADF: return -14;
    case EACCES: return -501;
    case EBUSY: return -502;
    case EEXIST: return -503;
    case EFBIG: return -508;
    case ENOSPC: return -509;
    case EROFS: return -504;
    case EPIPE: return -109;
    case EINPROGRESS: return -101;
    case EADDRINUSE: return -100;
    case EADDRNOTAVAIL: return -113;
    case ENETDOWN: return -111;
    case ENETUNREACH: return -112;
    case ECONNRESET: return -106;
    case ENOBUFS: return -110;
    case ENOTCONN: return -108;
    case ETIMEDOUT: return -2;
    case ECONNREFUSED: return -104;
    case EHOSTDOWN: return -107;
    case EHOSTUNREACH: return -105;
    case EDQUOT: return -507;
    case EOPNOTSUPP: return -114;
    default: break;
    }
    char text[256];
    const char* message = strerror_r(err, text, sizeof(text));
    NModuleLog("NResultPosix", nullptr, NLogLevelDetail, "errno %d %s", err, message);
    return -1;
}

NResult NResultPosix::fromErrno() { return fromErrnoCode(errno); }

NResult NResultPosix::fromGAI(int status) { return status == 0 ? 0 : -1; }
