// Conversions between UTF-8, UTF-16 and UTF-32 on raw buffers.
//
// UTF-8 is decoded strictly (RFC 3629): overlong forms, surrogate code
// points, values above U+10FFFF and 5- or 6-byte forms are rejected. Every
// converter is given the room of its output buffer and never writes past it.
#pragma once

#include <cstdint>

#include "NTypes.h"

class NStringUnicodeHelper {
public:
    // The length a UTF-8 lead byte announces: 1-6, or -1 for a continuation
    // byte, 0xFE and 0xFF.
    static int UTF8SequenceLength(char lead);
    // The number of characters in that many bytes of UTF-8, or -1.
    static int64_t utf8StringCharLength(const char* bytes, int64_t length);
    // UTF-8 to UTF-16. On success *unitCount (when not null) receives the
    // number of units written. Needs at most `length` units of room.
    static bool convertUTF8toUTF16(NUniChar* out, int64_t outCapacity, const char* in, int64_t length,
                                   int64_t* unitCount);
    // UTF-8 to code points; needs at most `length` code points of room.
    static bool convertUTF8toUTF32(uint32_t* out, int64_t outCapacity, const char* in, int64_t length, int64_t* count);
    // UTF-16 to UTF-8. The units read and bytes written are reported also
    // on failure. Needs at most 3 bytes of room per unit.
    static bool convertUTF16toUTF8(char* out, int64_t outCapacity, const NUniChar* in, int64_t unitCount,
                                   int64_t* unitsRead, int64_t* bytesWritten, bool allowNonASCII);
    // Decodes one strict UTF-8 sequence at `in` (with `available` bytes).
    // Gives its length and stores the code point, or gives 0 for a bad or
    // truncated sequence and stores in *error the reason.
    static int decodeUTF8Sequence(const unsigned char* in, int64_t available, uint32_t* codePoint, const char** error);
};
