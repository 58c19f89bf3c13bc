// A text sink that encodes text as UTF-8 into an output stream.
#pragma once

#include "MTextOutput.h"
#include "NOutputStream.h"

N_DECLARE_CLASSNAME(NTextToStream);

class NTextToStream : public NInheritsImplements1<NTextToStream, NObject, MTextOutput, NTextToStream_className> {
public:
    // UTF-16 text is encoded in chunks of this many units, each chunk
    // written with one call.
    static constexpr uint64_t kChunkUnits = 170;

    NTextToStream() = default;

    // Retains the new stream and releases the old one; returns 0.
    NResult setOutputStream(NOutputStream* stream);
    NOutputStream* outputStream() const { return m_stream; }

    // Writes bytes in an encoding, which must be UTF-8; -120 ("Not ready")
    // without a stream.
    NResult appendBytesEncoding(const void* bytes, uint64_t length, NStringEncoding encoding);

    // Every result is the stream's; text that cannot be encoded (a lone
    // surrogate) gives -1 and ends that append.
    NResult appendCStringEncoding(const char* bytes, NStringEncoding encoding) override;
    NResult appendString(NString* string) override;
    NResult appendSubstring(NString* string, NRange range) override;
    NResult appendBuffer(const NUniChar* units, uint64_t count) override;
    NResult appendBuffer(const char* bytes, uint64_t count) override;

private:
    NSmartPtr<NOutputStream> m_stream;
};
