// Status codes: 0 is success, every negative value a failure.
#pragma once

#include <cstdint>

typedef int32_t NResult;

enum : int32_t {
    NResultOK = 0,
    NResultFail = -1,
    NResultTimeout = -2,
    NResultCancelled = -3,
    NResultOverflow = -4,
    NResultInvalidArguments = -5,
    NResultIncomplete = -6,
    NResultNotImplemented = -7,
    NResultNoPermission = -8,
    NResultNotFound = -9,
    NResultInsufficientData = -10,
    NResultSocketAddressInUse = -100,
    NResultSocketInProgress = -101,
    NResultSocketEmpty = -102,
    NResultEOF = -103,
    NResultSocketConnectionRefused = -104,
    NResultSocketHostUnreachable = -105,
    NResultSocketResetByPeer = -106,
    NResultSocketHostIsDown = -107,
    NResultSocketNotConnected = -108,
    NResultSocketBrokenPipe = -109,
    NResultBufferFull = -110,
    NResultNetworkDown = -111,
    NResultNetworkUnreachable = -112,
    NResultAddressNotAvailable = -113,
    NResultNotSupported = -114,
    NResultNotReady = -120,
    NResultZLibError = -130,
    NResultZLibBufError = -131,
    NResultFileIOError = -500,
    NResultFileAccessDenied = -501,
    NResultFileBusy = -502,
    NResultFileExists = -503,
    NResultFileReadOnlyFS = -504,
    NResultFileInsufficientPermissions = -505,
    NResultFileNotFound = -506,
    NResultFileQuotaExceeded = -507,
    NResultFileTooLarge = -508,
    NResultFileNoSpace = -509,
    NResultBadFileDescriptor = -14,
};

// The message of a code; "Unknown" for a code without one. Never null.
const char* NResult_string(NResult result);
