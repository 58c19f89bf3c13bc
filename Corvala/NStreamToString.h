// Reads characters from an input stream of ASCII or UTF-8 bytes.
//
// UTF-8 that does not decode reads as U+FFFD, one for each maximal piece of
// a broken sequence, and reading goes on after it.
#pragma once

#include <cstdint>

#include "MTextInput.h"
#include "NInputStream.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NStreamToString);

class NStreamToString : public NInheritsImplements1<NStreamToString, NObject, MTextInput, NStreamToString_className> {
public:
    NStreamToString();

    // Retains the stream (releasing the previous one) and keeps the
    // encoding, which must be ASCII or UTF-8; returns 0.
    NResult setInputStream(NInputStream* stream, NStringEncoding encoding);

    // The stream's failures (-103 at the end) are logged and returned;
    // -120 ("Not ready") without a stream.
    NResult readChar(NUniChar* unit) override;
    // UTF-8 readers only. -1 at the end of the stream.
    NResult readUTF32(uint32_t* codePoint) override;

private:
    NResult readBuffer();
    NResult readBytes(uint64_t length);
    NResult nextCodePoint(uint32_t* codePoint);
    void dropBytes(uint64_t count);

    NSmartPtr<NInputStream> m_stream;
    NStringEncoding m_encoding;
    // The bytes of the character being read.
    unsigned char m_bytes[4];
    uint64_t m_byteCount;
    // The second unit of a surrogate pair, not handed out yet.
    NUniChar m_queuedUnit;
    bool m_hasQueuedUnit;
};
