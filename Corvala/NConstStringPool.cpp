/*
 * Finds the wrapper of a constant text by binary search over two parallel arrays, adding it on
 * first request. g_constStringMutex guards only the pool pointer, while the pool's own m_mutex
 * guards its arrays. Callers use the returned pool after the first lock is released, so that lock
 * doesn't protect them from a disposal.
 */
#include "NConstStringPool.h"

#include <functional>

#include "NMutableArray.h"

namespace {

// Guards the making and disposal of the process's pool. Made by the
// library's start-up initialisers and destroyed at exit.
NMutexInlineRec g_constStringMutex;
NConstStringPool* g_constStringPool = nullptr;

} // namespace

NConstStringPool* NConstStringPool::constStringPool()
{
    NMutexLocker locker(g_constStringMutex);
    if (!g_constStringPool)
        g_constStringPool = new NConstStringPool();
    return g_constStringPool;
}

void NConstStringPool::constStringPoolDispose()
{
    NMutexLocker locker(g_constStringMutex);
    // Deleting null does nothing, so disposing without a pool is harmless.
    delete g_constStringPool;
    g_constStringPool = nullptr;
}

NConstStringPool::NConstStringPool()
    : m_addresses(NTRawArray<const void*>::kGrowPowerOfTwo), m_strings(NMutableArray::mutableArray())
{
}

NConstStringPool::~NConstStringPool() = default;

NSmartPtr<NString> NConstStringPool::stringWithConstVoid(const void* address)
{
    NParameterAssert(address != nullptr);
    NMutexLocker locker(m_mutex);
    std::less<const void*> before; // a total order over unrelated addresses
    uint64_t low = 0, high = m_addresses.count();
    while (low < high) {
        uint64_t middle = (low + high) / 2;
        const void* found = m_addresses[middle];
        if (found == address)
            return NSmartPtr<NString>(NQueryClass<NString>(m_strings->objectAtIndexNR(middle)));
        if (before(found, address))
            low = middle + 1;
        else
            high = middle;
    }
    const NUniChar* units = static_cast<const NUniChar*>(address);
    uint64_t length = 0;
    while (units[length])
        ++length;
    NSmartPtr<NString> string = NString::stringWithConstCharacters(units, length);
    // low is now the first index whose address is not below the new one. Both arrays insert there
    // and stay parallel: with 10 and 30 held, 20 goes in at index 1.
    m_addresses.insertObjectAtIndex(address, low);
    m_strings->insertObjectAtIndex(string, low);
    return string;
}

uint64_t NConstStringPool::count()
{
    NMutexLocker locker(m_mutex);
    return m_addresses.count();
}
