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

NMutableData::NMutableData() : m_bytes(nullptr), m_length(0), m_capacity(0) {}

NMutableData::NMutableData(bool capacityOnly, uint64_t n) : m_bytes(nullptr), m_length(0), m_capacity(0)
{
    if (capacityOnly) {
        if (n)
            reallocate(n);
    } else {
        resize(n);
        NZeroMemory(m_bytes, n);
    }
}

NMutableData::~NMutableData() { NFree(m_bytes); }

// The smallest of 8, 16, 32, ... that holds n bytes.
static uint64_t storageFor(uint64_t n)
{
    NAssert(n <= (uint64_t(1) << 62), "Data too large");
    uint64_t capacity = 8;
    while (capacity < n)
        capacity *= 2;
    return capacity;
}

void NMutableData::reallocate(uint64_t capacity)
{
    capacity = storageFor(capacity);
    m_bytes = static_cast<unsigned char*>(NRealloc(m_bytes, capacity));
    m_capacity = capacity;
}

void NMutableData::resize(uint64_t length)
{
    uint64_t capacity = storageFor(length);
    if (m_capacity < length || capacity < m_capacity / 2)
        reallocate(capacity);
    m_length = length;
}

void NMutableData::setLength(uint64_t length) { resize(length); }

void NMutableData::setData(NData* other)
{
    if (other == this)
        return;
    replaceBytesInRange(NMakeRange(0, m_length), other ? other->bytes() : nullptr, other ? other->length() : 0);
}

void NMutableData::appendByte(uint8_t byte)
{
    resize(m_length + 1);
    m_bytes[m_length - 1] = byte;
}

void NMutableData::appendBytes(const void* bytes, uint64_t length)
{
    if (length)
        replaceBytesInRange(NMakeRange(m_length, 0), bytes, length);
}

void NMutableData::appendData(NData* other)
{
    if (other && other->length())
        appendBytes(other->bytes(), other->length());
}

void NMutableData::replaceBytesInRange(NRange range, const void* bytes, uint64_t count)
{
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    // The new bytes may come from this very data, which may move.
    std::vector<unsigned char> aliasCopy;
    const unsigned char* source = static_cast<const unsigned char*>(bytes);
    if (source && count && m_bytes && source < m_bytes + m_capacity && source + count > m_bytes) {
        aliasCopy.assign(source, source + count);
        source = aliasCopy.data();
    }
    uint64_t tail = m_length - range.location - range.length;
    uint64_t oldLength = m_length;
    if (count > range.length)
        resize(oldLength + (count - range.length));
    if (tail && count != range.length)
        memmove(m_bytes + range.location + count, m_bytes + range.location + range.length, tail);
    if (count < range.length)
        resize(oldLength - (range.length - count));
    if (source && count)
        memcpy(m_bytes + range.location, source, count);
}

void NMutableData::deleteBytesInRange(NRange range) { replaceBytesInRange(range, nullptr, 0); }
