// Status codes: 0 is success, every negative value a failure.
//
// The foundation's error policy, which the libraries built on it follow:
// - A contract violation by the caller (a null where the interface forbids
//   one, an index or range out of bounds, an unsupported encoding, a change
//   to an immutable object) is a bug in the caller: it aborts through
//   NAssert or NParameterAssert (NDebug.h) with a message that says what
//   was wrong.
// - A failure the caller can meet in normal use (a file missing, data that
//   does not decode, a timeout, a refusing system call) returns one of the
//   named codes below, never a bare number, and is logged once, through
//   NModuleLog (NModuleLog.h), where it is met; callers pass the code on
//   rather than log it again. Routine answers (text that is not a number, a
//   value out of range) only return their code. Interfaces that answer an
//   object give null for such a failure and say so in their header.
// - There is no third way: nothing prints to standard error and returns
//   null or a default. New codes take the next free value of their group
//   here and a message in the table of NResult.cpp; the values never
//   change, since callers compare against them.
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
