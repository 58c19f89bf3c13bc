/*
 * Keeps the bytes in one growable array whose item count is the data's length. Block appends,
 * whole replacement and deletion all end in replaceBytesInRange, which checks the range and copes
 * with a source inside its own storage; setLength and appendByte act on the array directly.
 */
#include "NMutableData.h"

#include <cstring>
#include <vector>

#include "NDebug.h"
#include "NMemoryManager.h"

N_DEFINE_CLASSNAME(NMutableData);

NSmartPtr<NMutableData> NMutableData::mutableData() { return NNew<NMutableData>(); }

NSmartPtr<NMutableData> NMutableData::mutableDataWithBytes(const void* bytes, uint64_t length)
{
    NSmartPtr<NMutableData> data = NNew<NMutableData>();
    data->appendBytes(bytes, length);
    return data;
}

NSmartPtr<NMutableData> NMutableData::mutableDataWithCapacity(uint64_t capacity)
{
    return NNew<NMutableData>(true, capacity);
}

NSmartPtr<NMutableData> NMutableData::mutableDataWithLength(uint64_t length)
{
    return NNew<NMutableData>(false, length);
}

NMutableData::NMutableData() : m_storage(NTRawArray<unsigned char>::kGrowPowerOfTwo) {}

NMutableData::NMutableData(bool capacityOnly, uint64_t n) : m_storage(NTRawArray<unsigned char>::kGrowPowerOfTwo)
{
    NAssert(n <= (uint64_t(1) << 62), "Data too large");
    if (capacityOnly) {
        m_storage.setCapacity(n);
    } else {
        // Resizing alone leaves the new bytes unset, so they are cleared here to give n zero
        // bytes.
        m_storage.resize(n);
        NZeroMemory(m_storage.items(), n);
    }
}

NMutableData::~NMutableData() {}

void NMutableData::setLength(uint64_t length)
{
    NAssert(length <= (uint64_t(1) << 62), "Data too large");
    m_storage.resize(length);
}

void NMutableData::setData(NData* other)
{
    if (other == this)
        return;
    replaceBytesInRange(NMakeRange(0, m_storage.count()), other ? other->bytes() : nullptr,
                        other ? other->length() : 0);
}

void NMutableData::appendByte(uint8_t byte) { m_storage.addObject(byte); }

void NMutableData::appendBytes(const void* bytes, uint64_t length)
{
    // An append is a replacement of the empty range at the end; a zero length changes nothing,
    // whatever the pointer.
    if (length)
        replaceBytesInRange(NMakeRange(m_storage.count(), 0), bytes, length);
}

void NMutableData::appendData(NData* other)
{
    if (other && other->length())
        appendBytes(other->bytes(), other->length());
}

void NMutableData::replaceBytesInRange(NRange range, const void* bytes, uint64_t count)
{
    uint64_t length = m_storage.count();
    // Written as a subtraction because location + length could wrap. With 10 bytes, location 8 and
    // length 5 fail since 5 > 2; location 10 with length 0 passes.
    NAssert(range.location <= length && range.length <= length - range.location, "Range out of bounds");
    NAssert(count <= (uint64_t(1) << 62), "Data too large");
    // The new bytes may come from this very data, which may move.
    std::vector<unsigned char> aliasCopy;
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    const unsigned char* storage = m_storage.items();
    // Overlap is tested against the whole capacity. With storage at 1000, capacity 16 and 4 source
    // bytes at 1004, both 1004 < 1016 and 1008 > 1000 hold, so the bytes are copied out first.
    if (source && count && storage && source < storage + m_storage.capacity() && source + count > storage) {
        aliasCopy.assign(source, source + count);
        source = aliasCopy.data();
    }
    m_storage.replaceItemsInRange(range, source, count);
}

void NMutableData::deleteBytesInRange(NRange range) { replaceBytesInRange(range, nullptr, 0); }
