// Variable-length integers and the buffers that write and read them.
//
// Format: a signed 64-bit value v is zig-zag mapped to u = (v << 1) ^ (v >> 63)
// (0, -1, 1, -2 ... become 0, 1, 2, 3 ...), then written 7 bits a byte, the
// least significant group first; every byte but the last has its top bit
// set. A 64-bit value takes at most 10 bytes, so a longer integer is
// malformed and read as NResultOverflow.
//
// NReadByteBuffer is a cursor over bytes it does not own. NWriteByteBuffer
// is an output stream that collects writes in a 2048-byte area inside the
// object and moves, once and for good, to a growable buffer when a write
// would overflow that area; made over a caller's stream it writes straight
// to that stream and collects nothing.
#pragma once

#include <cstdint>

#include "NMutableData.h"
#include "NOutputStream.h"
#include "NTStackData.h"

struct NReadByteBuffer {
    const unsigned char* bytes;
    uint64_t length;
    uint64_t position;

    NReadByteBuffer(const void* bytes, uint64_t length)
        : bytes(static_cast<const unsigned char*>(bytes)), length(length), position(0)
    {
    }

    // The number of bytes of the integer at the start of `bytes` (looking at
    // no more than `length` of them), or -1 when none of them ends one.
    static int64_t varintLength(const void* bytes, uint64_t length);

    // Decodes the integer at the position and moves past it; `out` may be
    // null. NResultInsufficientData when no byte is left or the bytes end
    // inside the integer, NResultOverflow for an integer longer than 10
    // bytes; in both cases the position stays.
    NResult readVarInt(int64_t* out);
    NResult readVarIntMaxInteger(int64_t* out);
    // As readVarInt; a negative value, or for the 32-bit form one above
    // 4294967295, gives NResultOverflow with `out` untouched and the
    // position past the integer.
    NResult readVarIntMaxU64(uint64_t* out);
    NResult readVarIntMaxU32(uint32_t* out);
};

N_DECLARE_CLASSNAME(NWriteByteBuffer);

class NWriteByteBuffer : public NInherits<NWriteByteBuffer, NOutputStream, NWriteByteBuffer_className> {
public:
    static constexpr uint64_t kInPlaceSize = 2048;

    // Collects in place.
    NWriteByteBuffer();
    // Writes go straight to the stream (retained), which must not be null.
    explicit NWriteByteBuffer(NOutputStream* stream);

    // Appends the bytes (zero bytes for a null pointer). In place this cannot
    // fail; otherwise it answers the target stream's result.
    NResult write(const void* bytes, uint64_t length);
    // The same, as the output stream's write.
    NResult writeSynchronous(const void* bytes, uint64_t length) override;
    // One write a byte; stops at the first failing byte and answers its code.
    NResult writeVarInt(int64_t value);

    // The collected bytes (in place, or in the growable buffer); no bytes
    // and 0 for a buffer made over a caller's stream.
    const void* bytes();
    uint64_t length();

private:
    void leaveInPlace();

    bool m_inPlace;
    NTStackData<kInPlaceSize> m_area;
    NSmartPtr<NMutableData> m_buffer;
    NSmartPtr<NOutputStream> m_target;
};
