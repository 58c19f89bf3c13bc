// Byte encodings of strings: decoding bytes into UTF-16 units and encoding
// units into bytes, for every NStringEncoding. Nothing lossy is produced:
// bytes that do not decode and units that cannot be represented fail.
#pragma once

#include <cstdint>

#include "NString.h"

namespace NStringCodecs {

bool isSupported(NStringEncoding encoding);
// Room in units that decoding `length` bytes can need.
inline uint64_t maxDecodedUnits(uint64_t length) { return length + 1; }
// Room in bytes that encoding `length` units can need (byte-order mark included).
inline uint64_t maxEncodedBytes(uint64_t length) { return length * 4 + 8; }

// Decodes; on success stores the number of units written.
bool decode(const unsigned char* bytes, uint64_t length, NStringEncoding encoding, NUniChar* out, uint64_t capacity,
            uint64_t* written);
// Encodes; gives the number of bytes written or -1. The byte-order mark is
// written for NUnicodeStringEncoding when `withBOM` is set.
int64_t encode(const NUniChar* units, uint64_t length, NStringEncoding encoding, bool withBOM, char* out,
               uint64_t capacity);

} // namespace NStringCodecs
