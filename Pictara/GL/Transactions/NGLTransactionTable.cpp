#include "NGLTransactionTable.h"

#include <algorithm>
#include <iterator>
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
    noteNewest(entry);
    if (entry->key() == NGLSubObjectsPropKey && entry->acceptorNR())
        m_subObjectLists[entry->acceptorNR()].push_back(entry);
}

void NGLTransactionTable::removeFromKeyList(int key, uint64_t index)
{
    EntryList& list = m_byKey[key];
    NGLStateTransactionEntry* entry = list.items()[index];
    list.removeObjectAtIndex(index);
    if (key == NGLSubObjectsPropKey)
        forgetSubObjectList(entry);
}

void NGLTransactionTable::forgetSubObjectList(NGLStateTransactionEntry* entry)
{
    auto found = m_subObjectLists.find(entry->acceptorNR());
    if (found == m_subObjectLists.end())
        return;
    std::vector<NGLStateTransactionEntry*>& lists = found->second;
    auto at = std::find(lists.rbegin(), lists.rend(), entry);
    if (at == lists.rend())
        return;
    lists.erase(std::next(at).base());
}

void NGLTransactionTable::pruneSubObjectLists()
{
    // An object keeps its place, emptied, for its next list, unless the
    // places far outnumber the lists.
    if (m_subObjectLists.size() <= 2 * m_byKey[NGLSubObjectsPropKey].count() + kKeptListPlaces)
        return;
    for (auto at = m_subObjectLists.begin(); at != m_subObjectLists.end();)
        at = at->second.empty() ? m_subObjectLists.erase(at) : std::next(at);
}

NGLStateTransactionEntry* NGLTransactionTable::newestLiveSubObjectList(const NGLObject* object) const
{
    auto found = m_subObjectLists.find(object);
    if (found == m_subObjectLists.end())
        return nullptr;
    const std::vector<NGLStateTransactionEntry*>& lists = found->second;
    for (auto at = lists.rbegin(); at != lists.rend(); ++at)
        if (!(*at)->isRetired())
            return *at;
    return nullptr;
}

namespace {

// The index slot of an object's newest reading command: no property has
// this key.
constexpr int kReaderSlot = -1;

} // namespace

void NGLTransactionTable::noteNewest(NGLStateTransactionEntry* entry)
{
    NGLObject* object = entry->acceptorNR();
    if (!object)
        return;
    m_newest.set(object, entry->key(), entry);
    if (object->readsEarlierChangesOfProp(entry->key()))
        m_newest.set(object, kReaderSlot, entry);
}

NGLStateTransactionEntry* NGLTransactionTable::newestReader(const NGLObject* object) const
{
    return m_newest.find(object, kReaderSlot);
}

NGLStateTransactionEntry* NGLTransactionTable::newestEntry(const NGLObject* object, int key) const
{
    return m_newest.find(object, key);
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
    for (auto& [object, lists] : m_subObjectLists) {
        if (lists.empty())
            continue;
        std::vector<NGLStateTransactionEntry*>& to = destination.m_subObjectLists[object];
        to.insert(to.end(), lists.begin(), lists.end());
        lists.clear();
    }
    pruneSubObjectLists();
    destination.pruneSubObjectLists();
    for (int key = 0; key < NGLPropKeyCount; ++key) {
        destination.m_replacedKeys[key] = destination.m_replacedKeys[key] || m_replacedKeys[key];
        m_replacedKeys[key] = false;
    }
    destination.m_replacedCount += m_replacedCount;
    m_replacedCount = 0;
    // Every moved entry is newer than what the destination holds. When more
    // entries move than the destination holds, it takes this index as it
    // stands, which is what noting the moved entries one by one would
    // build as long as no pair left it on its own, and keeps of its own
    // index the pairs the moved entries do not name: after a large update
    // that saves as many insertions and a second index of as many cells.
    if (!m_newestThinned && m_order.count() > destination.m_order.count()) {
        std::swap(destination.m_newest, m_newest);
        for (uint64_t i = 0; i < destination.m_order.count(); ++i) {
            NGLObject* object = destination.m_order.items()[i]->acceptorNR();
            if (!object)
                continue;
            for (const int slot : {destination.m_order.items()[i]->key(), kReaderSlot}) {
                if (destination.m_newest.find(object, slot))
                    continue;
                if (NGLStateTransactionEntry* kept = m_newest.find(object, slot))
                    destination.m_newest.set(object, slot, kept);
            }
        }
    } else {
        for (uint64_t i = 0; i < m_order.count(); ++i)
            destination.noteNewest(m_order.items()[i]);
    }
    m_newest.clear();
    m_newestThinned = false;
    append(destination.m_order, m_order);
}

void NGLTransactionTable::retireReplaced(NGLStateTransactionEntry* entry)
{
    entry->retire();
    entry->replaceValue(nullptr);
    m_replacedKeys[entry->key()] = true;
    ++m_replacedCount;
    if (!m_walking && m_replacedCount * 2 > m_order.count()) {
        const bool none[NGLPropKeyCount] = {};
        removeRetired(none);
    }
}

void NGLTransactionTable::removeRetired(const bool* keysWithRetired)
{
    for (int key = 0; key < NGLPropKeyCount; ++key) {
        if (!keysWithRetired[key] && !m_replacedKeys[key])
            continue;
        m_replacedKeys[key] = false;
        EntryList& list = m_byKey[key];
        uint64_t kept = 0;
        for (uint64_t i = 0; i < list.count(); ++i) {
            NGLStateTransactionEntry* entry = list.items()[i];
            if (!entry->isRetired())
                list.items()[kept++] = entry;
        }
        list.resize(kept);
        if (key == NGLSubObjectsPropKey) {
            for (auto& [object, lists] : m_subObjectLists)
                lists.erase(std::remove_if(lists.begin(), lists.end(),
                                           [](NGLStateTransactionEntry* entry) { return entry->isRetired(); }),
                            lists.end());
            pruneSubObjectLists();
        }
    }
    // When every entry leaves and the index is well filled, it is emptied
    // in one sweep of its cells: after a commit of many objects' changes
    // that is far quicker than as many scattered removals. A few entries
    // leaving a large index are still removed one by one.
    bool sweep = m_newest.count() * 8 >= m_newest.capacity();
    for (uint64_t i = 0; sweep && i < m_order.count(); ++i)
        sweep = m_order.items()[i]->isRetired();
    // Emptied before the first release: a release may end an object whose
    // destructor posts again, and that must find no entry already let go
    // (and may leave pairs of its own).
    if (sweep) {
        m_newest.clear();
        m_newestThinned = false;
    }
    uint64_t kept = 0;
    for (uint64_t i = 0; i < m_order.count(); ++i) {
        NGLStateTransactionEntry* entry = m_order.items()[i];
        if (entry->isRetired()) {
            if (!sweep) {
                // A replaced entry is no longer the one stored: only an
                // applied or dropped one leaves a pair.
                if (m_newest.eraseIfStored(entry->acceptorNR(), entry->key(), entry))
                    m_newestThinned = true;
                if (m_newest.eraseIfStored(entry->acceptorNR(), kReaderSlot, entry))
                    m_newestThinned = true;
            }
            entry->release();
        } else
            m_order.items()[kept++] = entry;
    }
    m_order.resize(kept);
    m_replacedCount = 0;
}

void NGLTransactionTable::removeAll()
{
    for (EntryList& list : m_byKey)
        list.resize(0);
    m_subObjectLists.clear();
    m_newest.clear();
    m_newestThinned = false;
    std::fill(std::begin(m_replacedKeys), std::end(m_replacedKeys), false);
    m_replacedCount = 0;
    // Released from a detached list: a release may end an object whose
    // destruction reaches this table again.
    EntryList entries(std::move(m_order));
    m_order = EntryList(kListFlags);
    for (uint64_t i = 0; i < entries.count(); ++i)
        entries.items()[i]->release();
}
