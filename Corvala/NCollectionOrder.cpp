/*
 * Puts a hash table's nodes into an order that follows from what they hold, not from their hashes.
 * entriesOf and membersOf wrap each node in an Item, sort the items and return the bare nodes. Two
 * items are told apart by kind, then by a 64-bit word, and only ties go on to a text's units or to
 * compare. For nested sets and dictionaries compare calls membersOf and entriesOf again, so the
 * work recurses with the objects. The returned nodes still belong to the table, which must not
 * change while they are in use.
 */
#include "NCollectionOrder.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string_view>

#include "NData.h"
#include "NDate.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"

namespace {

// The enumerators' sequence is itself the sort order, because kinds are compared with <. Moving
// one changes the order of the written output.
enum Kind : uint8_t {
    KindNull,
    KindBool,
    KindInteger,
    KindReal,
    KindDate,
    KindData,
    KindText,
    KindArray,
    KindSet,
    KindDictionary,
    KindOther
};

Kind kindOf(NObject* object)
{
    if (!object)
        return KindNull;
    if (NQueryClass<NString>(object))
        return KindText;
    if (NNumber* number = NQueryClass<NNumber>(object)) {
        switch (number->type()) {
        case NNumberTypeBool:
            return KindBool;
        case NNumberTypeFloat:
        case NNumberTypeDouble:
            return KindReal;
        default:
            return KindInteger;
        }
    }
    if (NQueryClass<NDate>(object))
        return KindDate;
    if (NQueryClass<NData>(object))
        return KindData;
    if (NQueryClass<NArray>(object))
        return KindArray;
    if (NQueryClass<NDictionary>(object))
        return KindDictionary;
    if (NQueryClass<NSet>(object))
        return KindSet;
    // A null pointer and an NNull object share one kind, so they tie in compare.
    if (NQueryClass<NNull>(object))
        return KindNull;
    return KindOther;
}

template <class T> int threeWay(const T& a, const T& b) { return a < b ? -1 : (b < a ? 1 : 0); }

// A double's bits as an unsigned number that orders as the IEEE total order:
// negative NaNs, -infinity ... -0, +0 ... +infinity, positive NaNs.
uint64_t orderedBits(double value)
{
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    // Inverting a negative value makes larger magnitudes smaller; setting the top bit of the
    // others lifts them above all negatives. So -0 (only the top bit set) becomes 2^63 - 1 and +0
    // becomes 2^63, right after it.
    return bits >> 63 ? ~bits : bits | (uint64_t(1) << 63);
}

// The bits a real number is written from.
uint64_t realBits(NNumber* number)
{
    // A float's own 32 bits are taken, since widening a NaN to double need not keep them.
    // compareNumbers asks for these bits only once the types tie, so the two widths never meet.
    if (number->type() == NNumberTypeFloat) {
        float value = number->floatValue();
        uint32_t bits;
        memcpy(&bits, &value, sizeof(bits));
        return bits;
    }
    double value = number->doubleValue();
    uint64_t bits;
    memcpy(&bits, &value, sizeof(bits));
    return bits;
}

std::u16string_view unitsOf(NString* text)
{
    uint64_t length = text->length();
    if (length == 0)
        return {};
    // The view owns nothing and is good only as long as the units that UTF16String returned.
    return std::u16string_view(reinterpret_cast<const char16_t*>(text->UTF16String()), size_t(length));
}

// -1, 0 or 1 by UTF-16 units, a prefix first, from unit `from` on (the
// units before it agree). Four units are compared at a time while they
// agree: sorting a dictionary's keys compares them often.
inline int compareUnits(std::u16string_view a, std::u16string_view b, size_t from = 0)
{
    // The index computation below knows only these two byte orders; a mixed one would pick the
    // wrong unit.
    static_assert(std::endian::native == std::endian::little || std::endian::native == std::endian::big);
    const size_t common = std::min(a.size(), b.size());
    size_t i = from;
    for (; i + 4 <= common; i += 4) {
        uint64_t x, y;
        // memcpy, because the units need not be aligned for a 64-bit read.
        memcpy(&x, a.data() + i, sizeof(x));
        memcpy(&y, b.data() + i, sizeof(y));
        if (x != y) {
            // The first unit that differs holds the lowest differing bit in
            // memory order.
            const uint64_t differ = x ^ y;
            // Little-endian example: "abcd" and "abxd" first differ in unit 2, where 0x63 ^ 0x78 =
            // 0x1B sets bit 32 of the whole word, and 32 / 16 = 2. The words differ, so the count
            // stays below 64 and the index below 4.
            i += size_t(std::endian::native == std::endian::little ? std::countr_zero(differ) / 16
                                                                   : std::countl_zero(differ) / 16);
            return a[i] < b[i] ? -1 : 1;
        }
    }
    // At most three common units are left here.
    for (; i < common; ++i) {
        if (a[i] != b[i])
            return a[i] < b[i] ? -1 : 1;
    }
    return threeWay(a.size(), b.size());
}

// Ties in value are broken by type, so a float 0.5 and a double 0.5 still have a fixed order. The
// raw bits come last and matter only for float NaNs that became the same double; orderedBits
// already tells any two different doubles apart.
int compareNumbers(Kind kind, NNumber* a, NNumber* b)
{
    int order = 0;
    if (kind == KindBool)
        order = threeWay(a->boolValue(), b->boolValue());
    else if (kind == KindInteger)
        order = a->compare(b);
    else
        order = threeWay(orderedBits(a->doubleValue()), orderedBits(b->doubleValue()));
    if (order == 0)
        order = threeWay(a->type(), b->type());
    if (order == 0 && kind == KindReal)
        order = threeWay(realBits(a), realBits(b));
    return order;
}

int compareBytes(const void* a, uint64_t aLength, const void* b, uint64_t bLength)
{
    uint64_t common = std::min(aLength, bLength);
    // Empty data may have a null pointer, which memcmp must not be given even for zero bytes.
    int order = common ? memcmp(a, b, size_t(common)) : 0;
    if (order != 0)
        return order < 0 ? -1 : 1;
    return threeWay(aLength, bLength);
}

// A dictionary's entry or a set's member as the sort sees it, its class
// asked once: first by a word that orders as the keys do (ties are
// compared whole), texts then by their units.
template <class Node> struct Item {
    Node* node;
    std::u16string_view units;
    // Comparable only between items of the same kind, which is why compareItems looks at the kind
    // first.
    uint64_t word;
    Kind kind;

    NObject* key() const { return NTHashKeyObject(node->key()); }
};

// A word that never orders two keys against their order: texts by their
// first four units (missing ones as 0); reals and dates by their total
// order; integers by value, those of 2^63 - 1 and above all alike.
uint64_t orderWord(Kind kind, NObject* object, std::u16string_view units)
{
    constexpr uint64_t kTop = uint64_t(1) << 63;
    switch (kind) {
    case KindText: {
        uint64_t word = 0;
        // "ab" gives 0x0061006200000000. A text of "ab" and a real zero unit gives the same word,
        // so equal words don't prove equal texts.
        for (size_t i = 0; i < 4; ++i)
            word = (word << 16) | (i < units.size() ? units[i] : 0);
        return word;
    }
    case KindBool:
        return NQueryClass<NNumber>(object)->boolValue() ? 1 : 0;
    case KindInteger: {
        NNumber* number = NQueryClass<NNumber>(object);
        // The cap keeps the sum at 2^64 - 1 or less, so it cannot wrap. An unsigned 5 and a signed
        // 5 both give 2^63 + 5, and compare settles the tie.
        if (number->type() == NNumberTypeUInt64)
            return kTop + std::min(number->uint64Value(), kTop - 1);
        int64_t value = number->int64Value();
        // Shifts the signed range up by 2^63: the lowest value gives 0, -1 gives 2^63 - 1 and 0
        // gives 2^63.
        return value < 0 ? uint64_t(value) - kTop : kTop + uint64_t(value);
    }
    case KindReal:
        return orderedBits(NQueryClass<NNumber>(object)->doubleValue());
    case KindDate:
        return orderedBits(NQueryClass<NDate>(object)->diffTimeIntervalSince1970());
    // The other kinds have no cheap word, so they tie here and are compared whole.
    default:
        return 0;
    }
}

template <class Node> inline int compareItems(const Item<Node>& a, const Item<Node>& b)
{
    if (a.kind != b.kind)
        return a.kind < b.kind ? -1 : 1;
    if (a.word != b.word)
        return a.word < b.word ? -1 : 1;
    // Equal words mean that the first four units agree as far as both texts have them, so these
    // are skipped. "ab" against "ab" plus a zero unit starts at 2, finds nothing more in common
    // and is decided by length.
    if (a.kind == KindText)
        return compareUnits(a.units, b.units, std::min<size_t>({a.units.size(), b.units.size(), 4}));
    return NCollectionOrder::compare(a.key(), b.key());
}

// Entries whose keys tie order by their values.
template <class Node> inline int compareEntries(const Item<Node>& a, const Item<Node>& b)
{
    int order = compareItems(a, b);
    return order != 0 ? order : NCollectionOrder::compare(a.node->m_value.get(), b.node->m_value.get());
}

// kEntries is a compile-time choice, so compareEntries, which reads m_value, is instantiated for
// dictionary nodes only.
template <class Node, bool kEntries> std::vector<Node*> sortedNodes(const NTHashTable<Node>& table)
{
    std::vector<Item<Node>> items;
    items.reserve(size_t(table.count()));
    NTHashTableCursor<Node> cursor(&table);
    while (Node* node = cursor.nextNode()) {
        NObject* key = NTHashKeyObject(node->key());
        Kind kind = kindOf(key);
        std::u16string_view units = kind == KindText ? unitsOf(NQueryClass<NString>(key)) : std::u16string_view();
        items.push_back({node, units, orderWord(kind, key, units), kind});
    }
    // std::sort needs a strict weak order. A plain < on doubles would break that for NaN keys,
    // which is why reals and dates go through orderedBits.
    std::sort(items.begin(), items.end(), [](const Item<Node>& a, const Item<Node>& b) {
        if constexpr (kEntries)
            return compareEntries(a, b) < 0;
        else
            return compareItems(a, b) < 0;
    });
    std::vector<Node*> nodes;
    nodes.reserve(items.size());
    for (const Item<Node>& item : items)
        nodes.push_back(item.node);
    return nodes;
}

} // namespace

std::vector<NDictionary::Table::Node*> NCollectionOrder::entriesOf(const NDictionary::Table& table)
{
    return sortedNodes<NDictionary::Table::Node, true>(table);
}

std::vector<NSet::Table::Node*> NCollectionOrder::membersOf(const NSet::Table& table)
{
    return sortedNodes<NSet::Table::Node, false>(table);
}

int NCollectionOrder::compare(NObject* a, NObject* b)
{
    // Also covers two null pointers and spares walking a subtree that both sides share.
    if (a == b)
        return 0;
    Kind kind = kindOf(a), other = kindOf(b);
    if (kind != other)
        return kind < other ? -1 : 1;
    switch (kind) {
    case KindNull:
        return 0;
    case KindBool:
    case KindInteger:
    case KindReal:
        return compareNumbers(kind, NQueryClass<NNumber>(a), NQueryClass<NNumber>(b));
    case KindDate:
        return threeWay(orderedBits(NQueryClass<NDate>(a)->diffTimeIntervalSince1970()),
                        orderedBits(NQueryClass<NDate>(b)->diffTimeIntervalSince1970()));
    case KindData: {
        NData* x = NQueryClass<NData>(a);
        NData* y = NQueryClass<NData>(b);
        return compareBytes(x->bytes(), x->length(), y->bytes(), y->length());
    }
    case KindText:
        return compareUnits(unitsOf(NQueryClass<NString>(a)), unitsOf(NQueryClass<NString>(b)));
    case KindArray: {
        NArray* x = NQueryClass<NArray>(a);
        NArray* y = NQueryClass<NArray>(b);
        uint64_t count = x->count(), otherCount = y->count();
        for (uint64_t i = 0; i < count && i < otherCount; ++i) {
            if (int order = compare(x->objectAtIndexNR(i), y->objectAtIndexNR(i)))
                return order;
        }
        return threeWay(count, otherCount);
    }
    case KindSet: {
        NSet* x = NQueryClass<NSet>(a);
        NSet* y = NQueryClass<NSet>(b);
        // Different counts decide without sorting anything, and equal counts let the loop below
        // use one index for both lists.
        if (int order = threeWay(x->count(), y->count()))
            return order;
        // Both sides are sorted before they are paired, so the tables' own orders don't matter:
        // {1, 2} and {3, 1} pair 1 with 1, then 2 with 3, giving -1.
        std::vector<NSet::Table::Node*> mine = membersOf(x->buckets()), theirs = membersOf(y->buckets());
        for (size_t i = 0; i < mine.size(); ++i) {
            if (int order = compare(mine[i]->m_member.get(), theirs[i]->m_member.get()))
                return order;
        }
        return 0;
    }
    case KindDictionary: {
        NDictionary* x = NQueryClass<NDictionary>(a);
        NDictionary* y = NQueryClass<NDictionary>(b);
        if (int order = threeWay(x->count(), y->count()))
            return order;
        std::vector<NDictionary::Table::Node*> mine = entriesOf(x->buckets()), theirs = entriesOf(y->buckets());
        // The first difference decides, key before value: {a: 1, b: 2} against {a: 1, c: 0} ends
        // at b < c, and the values 2 and 0 are never looked at.
        for (size_t i = 0; i < mine.size(); ++i) {
            if (int order = compare(mine[i]->m_key.get(), theirs[i]->m_key.get()))
                return order;
            if (int order = compare(mine[i]->m_value.get(), theirs[i]->m_value.get()))
                return order;
        }
        return 0;
    }
    default: {
        // Only the class names are compared, so two different objects of one such class tie.
        // strcmp may return any magnitude, hence the reduction to -1, 0 or 1.
        int order = strcmp(a->className(), b->className());
        return order < 0 ? -1 : (order > 0 ? 1 : 0);
    }
    }
}
