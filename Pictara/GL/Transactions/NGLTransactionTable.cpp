#include "NGLTransactionTable.h"

#include <utility>

#include "NGLStateTransactionEntry.h"

namespace {

constexpr uint8_t kListFlags =
    NTRawArray<NGLStateTransactionEntry*>::kGrowPowerOfTwo | NTRawArray<NGLStateTransactionEntry*>::kNeverShrink;

void append(NTRawArray<NGLStateTransactionEntry*>& to, NTRawArray<NGLStateTransactionEntry*>& from)
{
    if (from.count() == 0)
        return;
    if (to.count() == 0) {
        // The usual case: the storage changes hands and no pointer is copied.
        std::swap(to, from);
        return;
    }
    to.replaceItemsInRange(NRange{to.count(), 0}, from.items(), from.count());
    from.resize(0);
}

} // namespace

NGLTransactionTable::NGLTransactionTable(const char* name) : m_name(name), m_order(kListFlags)
{
    for (EntryList& list : m_byKey)
        list.setFlags(kListFlags);
}

NGLTransactionTable::~NGLTransactionTable() { removeAll(); }

void NGLTransactionTable::add(NGLStateTransactionEntry* entry)
{
    NAssert(NGLIsValidPropKey(entry->key()), "NGLTransactionTable: property key %d is out of range", entry->key());
    entry->retain();
    m_order.addObject(entry);
    m_byKey[entry->key()].addObject(entry);
}

void NGLTransactionTable::moveAllTo(NGLTransactionTable& destination, bool* anyEntries, bool* anyPropertyEntries)
{
    for (int key = 0; key < NGLPropKeyCount; ++key) {
        if (m_byKey[key].count() == 0)
            continue;
        *anyEntries = true;
        if (key != NGLDestructionPropKey)
            *anyPropertyEntries = true;
        append(destination.m_byKey[key], m_byKey[key]);
    }
    append(destination.m_order, m_order);
}

void NGLTransactionTable::removeRetired(const bool* keysWithRetired)
{
    for (int key = 0; key < NGLPropKeyCount; ++key) {
        if (!keysWithRetired[key])
            continue;
        EntryList& list = m_byKey[key];
        uint64_t kept = 0;
        for (uint64_t i = 0; i < list.count(); ++i) {
            NGLStateTransactionEntry* entry = list.items()[i];
            if (!entry->isRetired())
                list.items()[kept++] = entry;
        }
        list.resize(kept);
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_order.count(); ++i) {
        NGLStateTransactionEntry* entry = m_order.items()[i];
        if (entry->isRetired())
            entry->release();
        else
            m_order.items()[kept++] = entry;
    }
    m_order.resize(kept);
}

void NGLTransactionTable::removeAll()
{
    for (EntryList& list : m_byKey)
        list.resize(0);
    // Released from a detached list: a release may end an object whose
    // destruction reaches this table again.
    EntryList entries(std::move(m_order));
    m_order = EntryList(kListFlags);
    for (uint64_t i = 0; i < entries.count(); ++i)
        entries.items()[i]->release();
}
