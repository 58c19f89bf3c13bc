/*
 * Holds a byte buffer of fixed length, with m_borrowed telling the destructor whether to free it.
 */
#include "NConstData.h"

#include <cstring>

#include "NMemoryManager.h"

N_DEFINE_CLASSNAME(NConstData);

NConstData::NConstData() : m_borrowed(false), m_bytes(nullptr), m_length(0) {}

NConstData::NConstData(const void* bytes, uint64_t length) : m_borrowed(false), m_bytes(nullptr), m_length(0)
{
    // Null or empty input keeps the null pointer and zero length set above.
    if (!bytes || !length)
        return;
    m_bytes = static_cast<unsigned char*>(NMalloc(length));
    memcpy(m_bytes, bytes, length);
    m_length = length;
}

NConstData::NConstData(void* bytes, uint64_t length, bool freeWhenDone)
    : m_borrowed(!freeWhenDone), m_bytes(nullptr), m_length(0)
{
    if (!bytes || !length) {
        // An empty buffer that was handed over still goes back.
        if (bytes && freeWhenDone)
            NFree(bytes);
        return;
    }
    // No copy is made: a borrowed buffer must outlive this object.
    m_bytes = static_cast<unsigned char*>(bytes);
    m_length = length;
}

NConstData::~NConstData()
{
    if (!m_borrowed)
        NFree(m_bytes);
}
