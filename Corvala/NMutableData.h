// Growable bytes. Storage grows by powers of two from 8 bytes and shrinks
// when the length falls below half of it.
#pragma once

#include "NData.h"
#include "NTRawArray.h"

N_DECLARE_CLASSNAME(NMutableData);

class NMutableData : public NInherits<NMutableData, NData, NMutableData_className> {
public:
    static NSmartPtr<NMutableData> mutableData();
    static NSmartPtr<NMutableData> mutableDataWithBytes(const void* bytes, uint64_t length);
    // Storage for n bytes, length 0.
    static NSmartPtr<NMutableData> mutableDataWithCapacity(uint64_t capacity);
    // n zero bytes.
    static NSmartPtr<NMutableData> mutableDataWithLength(uint64_t length);

    NMutableData();
    // Storage for n bytes when `capacityOnly`, else n zero bytes.
    NMutableData(bool capacityOnly, uint64_t n);
    ~NMutableData() override;

    const void* bytes() override { return m_storage.items(); }
    uint64_t length() override { return m_storage.count(); }
    void* mutableBytes() { return m_storage.items(); }

    // New bytes are not cleared.
    void setLength(uint64_t length);
    // A copy of the other data's bytes; null empties.
    void setData(NData* other);
    void appendByte(uint8_t byte);
    void appendBytes(const void* bytes, uint64_t length);
    // Null or empty appends nothing.
    void appendData(NData* other);
    // Replaces the bytes of the range (which must lie within the data) by
    // `count` bytes; null bytes only open or close the gap.
    void replaceBytesInRange(NRange range, const void* bytes, uint64_t count);
    void deleteBytesInRange(NRange range);

private:
    NTRawArray<unsigned char> m_storage;
};
