/*
 * Builds, searches, compares and prints texts whose attributes sit in two parallel lists: run i in
 * m_runs belongs to dictionary i in m_attributes. The constructors fill both lists, whole through
 * copyRuns or clipped to a range through appendRunsInRange. Lookups go through findRangeIndex,
 * which relies on the runs being sorted and disjoint, and use the index it returns on both lists.
 * Code that adds a run must add its dictionary in the same step, or later runs get the wrong
 * attributes.
 */
#include "NAttributedString.h"

#include <cstring>

#include "NAttributedStringEnumerator.h"
#include "NEnumerator.h"
#include "NMutableAttributedString.h"

N_DEFINE_CLASSNAME(NAttributedString);

NAttributedString::NAttributedString()
    : m_runs(NTRawArray<NRange>::kGrowPowerOfTwo), m_attributes(NMutableArray::mutableArray()),
      m_string(NString::string())
{
}

NAttributedString::NAttributedString(NString* text, NDictionary* attributes)
    : m_runs(NTRawArray<NRange>::kGrowPowerOfTwo), m_attributes(NMutableArray::mutableArray()),
      m_string(text ? NSmartPtr<NString>(text) : NString::string())
{
    if (attributes) {
        // An empty text still gets its run, 0:0, which keeps the dictionary listed although no
        // position lies inside it.
        m_runs.addObject(NMakeRange(0, m_string->length()));
        m_attributes->addObject(attributes);
    }
}

NAttributedString::NAttributedString(NAttributedString* other)
    : m_runs(NTRawArray<NRange>::kGrowPowerOfTwo), m_attributes(NMutableArray::mutableArray()),
      m_string(other->m_string)
{
    // The text of a mutable attributed string goes on changing.
    if (NQueryClass<NMutableAttributedString>(other))
        m_string = other->m_string->tCopy<NString>();
    copyRuns(other, false);
}

NAttributedString::NAttributedString(NAttributedString* other, NRange range)
    : m_runs(NTRawArray<NRange>::kGrowPowerOfTwo), m_attributes(NMutableArray::mutableArray()),
      m_string(other->m_string->substringWithRange(range))
{
    appendRunsInRange(other, range, false);
}

NAttributedString::~NAttributedString() = default;

void NAttributedString::copyRuns(NAttributedString* other, bool mutableDictionaries)
{
    // The runs are replaced but the dictionaries are appended, so the indexes match only if
    // m_attributes is empty on entry, as it is in the copy constructor.
    m_runs = other->m_runs;
    for (uint64_t i = 0; i < other->m_attributes->count(); ++i) {
        NObject* attributes = other->m_attributes->objectAtIndexNR(i);
        m_attributes->addObject(mutableDictionaries ? attributes->mutableCopy() : attributes->copy());
    }
}

void NAttributedString::appendRunsInRange(NAttributedString* other, NRange range, bool mutableDictionaries)
{
    uint64_t end = NMaxRange(range);
    for (uint64_t i = 0; i < other->m_runs.count(); ++i) {
        NRange run = other->m_runs[i];
        // Example: range 3:7 ends at 10. Run 0:5 is cut to 3..5 and stored as 0:2; run 8:4 is cut
        // to 8..10 and stored as 5:2. Runs that miss the range, and runs of length 0, end with
        // start >= stop.
        uint64_t start = run.location > range.location ? run.location : range.location;
        uint64_t stop = NMaxRange(run) < end ? NMaxRange(run) : end;
        if (start >= stop)
            continue;
        NObject* attributes = other->m_attributes->objectAtIndexNR(i);
        m_runs.addObject(NMakeRange(start - range.location, stop - start));
        m_attributes->addObject(mutableDictionaries ? attributes->mutableCopy() : attributes->copy());
    }
}

NSmartPtr<NArray> NAttributedString::attributes() const { return m_attributes; }

uint64_t NAttributedString::findRangeIndex(int64_t position) const
{
    if (position < 0)
        return NIndexNotFound;
    uint64_t at = uint64_t(position);
    for (uint64_t i = 0; i < m_runs.count(); ++i) {
        NRange run = m_runs[i];
        // The runs are sorted, so once one starts past the position no later run can contain it.
        if (run.location > at)
            break;
        if (at < NMaxRange(run))
            return i;
    }
    return NIndexNotFound;
}

uint64_t NAttributedString::findNearestRangeIndex(int64_t position, int direction) const
{
    uint64_t count = m_runs.count();
    if (direction == 0 || count == 0)
        return NIndexNotFound;
    uint64_t found = findRangeIndex(position);
    if (found != NIndexNotFound)
        return found;
    // With runs 2:3 and 8:2, position 6 lies in neither: direction -1 gives index 1, direction 1
    // gives index 0.
    if (direction < 0) {
        for (uint64_t i = 0; i < count; ++i)
            if (position < 0 || m_runs[i].location > uint64_t(position))
                return i;
        return NIndexNotFound;
    }
    uint64_t last = NIndexNotFound;
    for (uint64_t i = 0; i < count; ++i)
        if (position >= 0 && NMaxRange(m_runs[i]) <= uint64_t(position))
            last = i;
    return last;
}

NSmartPtr<NDictionary> NAttributedString::attributesAtIndex(uint64_t index, NRange* range)
{
    // An index above INT64_MAX would turn negative in the cast, so it is answered as outside every
    // run.
    uint64_t found = index > uint64_t(INT64_MAX) ? NIndexNotFound : findRangeIndex(int64_t(index));
    if (found == NIndexNotFound)
        return nullptr;
    if (range)
        *range = m_runs[found];
    return NQueryClass<NDictionary>(m_attributes->objectAtIndexNR(found));
}

NSmartPtr<NAttributedString> NAttributedString::attributedSubstringFromRange(NRange range)
{
    return NNew<NAttributedString>(this, range);
}

NSmartPtr<NAttributedStringEnumerator> NAttributedString::enumerateAttributes()
{
    return NNew<NAttributedStringEnumerator>(this);
}

bool NAttributedString::isEqual(NObject* object)
{
    NAttributedString* other = NQueryClass<NAttributedString>(object);
    if (!other)
        return false;
    if (other == this)
        return true;
    uint64_t count = m_runs.count();
    // The counts are compared before memcmp, which reads that many entries from both lists.
    return m_string->isEqual(other->m_string) && m_attributes->isEqual(other->m_attributes)
        && count == other->m_runs.count()
        && (count == 0 || memcmp(m_runs.items(), other->m_runs.items(), count * sizeof(NRange)) == 0);
}

// Leaves the runs out: equal strings still hash alike, while strings that differ only in their
// runs collide and are told apart by isEqual.
uint64_t NAttributedString::hash() { return m_string->hash() ^ m_attributes->hash(); }

NSmartPtr<NString> NAttributedString::description()
{
    NSmartPtr<NMutableString> out = NMutableString::mutableString();
    uint64_t length = m_string->length();
    uint64_t position = 0;
    while (position < length) {
        uint64_t index = findRangeIndex(int64_t(position));
        if (index == NIndexNotFound) {
            out->appendChar(m_string->charAtIndex(position++));
            continue;
        }
        NRange run = m_runs[index];
        out->appendFormat("<r %llu:%llu", (unsigned long long)run.location, (unsigned long long)run.length);
        NDictionary* attributes = NQueryClass<NDictionary>(m_attributes->objectAtIndexNR(index));
        NSmartPtr<NEnumerator> keys = attributes->keyEnumerator();
        // Pairs follow one another without a separator: k:v and x:y come out as k:vx:y, in the key
        // enumerator's order.
        while (NSmartPtr<NObject> key = keys->nextObject()) {
            out << key.get();
            out->appendChar(':');
            out << attributes->objectForKey(key).get();
        }
        out->appendFormat(">%N</r>", static_cast<NObject*>(m_string->substringWithRange(run).get()));
        // The run contains position, so its end lies beyond it and the loop moves forward.
        position = NMaxRange(run);
    }
    out->appendChar('[');
    for (uint64_t i = 0; i < m_runs.count(); ++i)
        out->appendFormat("%llu:%llu ", (unsigned long long)m_runs[i].location, (unsigned long long)m_runs[i].length);
    out->appendChar(']');
    return out;
}

NSmartPtr<NObject> NAttributedString::copy() { return NNew<NAttributedString>(this); }

NSmartPtr<NObject> NAttributedString::mutableCopy() { return NMutableAttributedString::mutableAttributedString(this); }
