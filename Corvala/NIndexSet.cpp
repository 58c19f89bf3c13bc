/*
 * Answers queries and makes edits on a set of indexes by working on whole ranges rather than
 * single indexes. Two binary searches, rangeAtOrAfter and rangeAtOrBefore, find the range where a
 * lookup or an edit begins, and the caller then inspects that range or walks on from it. Both rely
 * on ranges that are sorted, non-empty and separated by gaps, so an edit has to leave them that
 * way: adding ends in mergeFrom, while removing trims, splits or deletes ranges. Shifting combines
 * a split or a removal with a move of the later ranges.
 */
#include "NIndexSet.h"

#include "NTypes.h"

N_DEFINE_CLASSNAME(NIndexSet);
N_DEFINE_CLASSNAME(NMutableIndexSet);

// ------------------------------------------------------------------ NIndexSet

NSmartPtr<NIndexSet> NIndexSet::indexSet() { return NNew<NIndexSet>(); }
NSmartPtr<NIndexSet> NIndexSet::indexSetWithIndex(uint64_t index) { return NNew<NIndexSet>(index); }
NSmartPtr<NIndexSet> NIndexSet::indexSetWithIndexesInRange(NRange range) { return NNew<NIndexSet>(range); }

NIndexSet::NIndexSet() : m_ranges(NTRawArray<NRange>::kGrowPowerOfTwo) {}

NIndexSet::NIndexSet(uint64_t index) : NIndexSet() { m_ranges.addObject(NMakeRange(index, 1)); }

NIndexSet::NIndexSet(NRange range) : NIndexSet()
{
    // An empty range must not be stored: lastIndex, for one, subtracts 1 from the end of a range
    // and would name an index outside the set.
    if (range.length)
        m_ranges.addObject(range);
}

NIndexSet::NIndexSet(NIndexSet* other) : NIndexSet()
{
    NParameterAssert(other != nullptr);
    // The other set's ranges are already sorted and merged, so they are taken over as a block
    // without passing through addIndexesInRange.
    m_ranges.replaceItemsInRange(NMakeRange(0, 0), other->m_ranges.items(), other->m_ranges.count());
}

uint64_t NIndexSet::rangeAtOrAfter(uint64_t location) const
{
    // Ranges before low end at or before the location, and those from high on end after it. With
    // ranges 2-4 and 8-8 (ends 5 and 9) and location 5, the end 9 lowers high to 1, the end 5
    // raises low to 1, and the answer is position 1.
    uint64_t low = 0, high = m_ranges.count();
    // The ranges are sorted and disjoint, so their ends ascend too.
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        if (maxRange(m_ranges.items()[middle]) > location)
            high = middle;
        else
            low = middle + 1;
    }
    return low;
}

uint64_t NIndexSet::rangeAtOrBefore(uint64_t location) const
{
    uint64_t low = 0, high = m_ranges.count();
    while (low < high) {
        uint64_t middle = low + (high - low) / 2;
        if (m_ranges.items()[middle].location <= location)
            low = middle + 1;
        else
            high = middle;
    }
    // low is now the number of ranges that start at or before the location, so the last of them is
    // one position lower.
    return low == 0 ? kNone : low - 1;
}

NSmartPtr<NString> NIndexSet::description()
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    text->appendFormat("[number of indexes: %llu (in %llu ranges), indexes: (", (unsigned long long)count(),
                       (unsigned long long)m_ranges.count());
    // The first index brings the inner opening bracket with it; an empty set never enters the loop
    // body and gets its bracket afterwards, which gives "indexes: ([])".
    bool first = true;
    for (uint64_t i = 0; i < m_ranges.count(); ++i) {
        NRange range = m_ranges[i];
        for (uint64_t index = range.location; index < maxRange(range); ++index) {
            text->appendFormat(first ? "[%llu" : ", %llu", (unsigned long long)index);
            first = false;
        }
    }
    if (first)
        text->appendUTF8("[");
    text->appendUTF8("])");
    return text;
}

bool NIndexSet::isEqualToIndexSet(NIndexSet* other)
{
    if (!other || other->m_ranges.count() != m_ranges.count())
        return false;
    // Comparing position by position is enough, because merged ranges leave just one way to store
    // a given set of indexes.
    for (uint64_t i = 0; i < m_ranges.count(); ++i) {
        if (!NEqualRanges(m_ranges[i], other->m_ranges[i]))
            return false;
    }
    return true;
}

uint64_t NIndexSet::count()
{
    uint64_t total = 0;
    for (uint64_t i = 0; i < m_ranges.count(); ++i)
        total += m_ranges[i].length;
    return total;
}

uint64_t NIndexSet::firstIndex() { return m_ranges.count() ? m_ranges[0].location : NIndexNotFound; }

uint64_t NIndexSet::lastIndex()
{
    return m_ranges.count() ? maxRange(m_ranges[m_ranges.count() - 1]) - 1 : NIndexNotFound;
}

uint64_t NIndexSet::indexes(uint64_t* buffer, uint64_t capacity, NRange* range)
{
    uint64_t from = range ? range->location : 0;
    uint64_t end = range ? maxRange(*range) : UINT64_MAX;
    uint64_t written = 0;
    for (uint64_t i = rangeAtOrAfter(from); i < m_ranges.count() && written < capacity; ++i) {
        NRange r = m_ranges[i];
        // The first range found may begin before the requested start, so its lower part is
        // skipped.
        uint64_t index = r.location > from ? r.location : from;
        uint64_t stop = maxRange(r) < end ? maxRange(r) : end;
        for (; index < stop && written < capacity; ++index)
            buffer[written++] = index;
        // This range reaches the requested end or lies beyond it, so no later range can
        // contribute.
        if (stop == end)
            break;
    }
    // When nothing was written the range stays as it was, so a caller reading in pieces must stop
    // on a result of 0. For a set of 2-4 and a range at 0 of length 10, a capacity of 2 writes 2
    // and 3 and leaves the range at 4 with length 6.
    if (range && written) {
        uint64_t next = buffer[written - 1] + 1;
        range->length -= next - range->location;
        range->location = next;
    }
    return written;
}

bool NIndexSet::containsIndexesInRange(NRange range)
{
    if (range.length == 0)
        return true;
    // Since a gap separates neighbouring ranges, a wholly contained range must lie within a single
    // stored one, and only the last range starting at or before its location can be that one.
    uint64_t i = rangeAtOrBefore(range.location);
    return i != kNone && maxRange(m_ranges[i]) >= maxRange(range);
}

bool NIndexSet::containsIndexes(NIndexSet* other)
{
    if (!other)
        return true;
    for (uint64_t i = 0; i < other->m_ranges.count(); ++i) {
        if (!containsIndexesInRange(other->m_ranges[i]))
            return false;
    }
    return true;
}

bool NIndexSet::containsIndex(uint64_t index) { return containsIndexesInRange(NMakeRange(index, 1)); }

uint64_t NIndexSet::indexGreaterThanIndex(uint64_t index)
{
    // The largest value has no successor; adding 1 would wrap to 0 and return the first index of
    // the set.
    return index == UINT64_MAX ? NIndexNotFound : indexGreaterThanOrEqualToIndex(index + 1);
}

uint64_t NIndexSet::indexGreaterThanOrEqualToIndex(uint64_t index)
{
    uint64_t i = rangeAtOrAfter(index);
    if (i == m_ranges.count())
        return NIndexNotFound;
    // Either the range starts later and its first index is the nearest, or it already covers the
    // index itself.
    return m_ranges[i].location > index ? m_ranges[i].location : index;
}

uint64_t NIndexSet::indexLessThanIndex(uint64_t index)
{
    // Without the test for 0 the subtraction would wrap to the largest value and return the last
    // index of the set.
    return index == 0 ? NIndexNotFound : indexLessThanOrEqualToIndex(index - 1);
}

uint64_t NIndexSet::indexLessThanOrEqualToIndex(uint64_t index)
{
    uint64_t i = rangeAtOrBefore(index);
    if (i == kNone)
        return NIndexNotFound;
    uint64_t last = maxRange(m_ranges[i]) - 1;
    return last < index ? last : index;
}

bool NIndexSet::intersectsIndexesInRange(NRange range)
{
    uint64_t i = rangeAtOrAfter(range.location);
    return i < m_ranges.count() && m_ranges[i].location < maxRange(range);
}

// ----------------------------------------------------------- NMutableIndexSet

NSmartPtr<NMutableIndexSet> NMutableIndexSet::mutableIndexSet() { return NNew<NMutableIndexSet>(); }

NSmartPtr<NMutableIndexSet> NMutableIndexSet::mutableIndexSetWithIndex(uint64_t index)
{
    return NNew<NMutableIndexSet>(index);
}

NSmartPtr<NMutableIndexSet> NMutableIndexSet::mutableIndexSetWithIndexesInRange(NRange range)
{
    return NNew<NMutableIndexSet>(range);
}

void NMutableIndexSet::mergeFrom(uint64_t position)
{
    // The comparison includes equality so that touching ranges merge: 2-5 ends at 6, and a next
    // range 6-7 starting there turns it into 2-7.
    while (position + 1 < m_ranges.count() && m_ranges[position + 1].location <= maxRange(m_ranges[position])) {
        NRange next = m_ranges[position + 1];
        NRange& current = m_ranges[position];
        // A next range that lies inside the current one is just removed; taking its end would
        // shorten the current range.
        if (maxRange(next) > maxRange(current))
            current.length = maxRange(next) - current.location;
        m_ranges.removeObjectAtIndex(position + 1);
    }
}

void NMutableIndexSet::addIndexesInRange(NRange range)
{
    if (range.length == 0)
        return;
    uint64_t position = rangeAtOrBefore(range.location);
    if (position == kNone) {
        position = 0;
        m_ranges.insertObjectAtIndex(range, 0);
    } else {
        NRange& before = m_ranges[position];
        // The range is already covered in full, so the set does not change.
        if (maxRange(before) >= maxRange(range))
            return;
        if (maxRange(before) < range.location) {
            ++position;
            m_ranges.insertObjectAtIndex(range, position);
        } else {
            // The new range overlaps or touches the one before it, so that one grows: 2-4 with 5-6
            // added gets length 7 - 2 = 5.
            before.length = maxRange(range) - before.location;
        }
    }
    // The new or grown range may now reach the ranges after it.
    mergeFrom(position);
}

void NMutableIndexSet::addIndexes(NIndexSet* other)
{
    NParameterAssert(other != nullptr);
    // A copy, in case the other set is this one.
    NTRawArray<NRange> ranges(other->ranges());
    for (uint64_t i = 0; i < ranges.count(); ++i)
        addIndexesInRange(ranges[i]);
}

void NMutableIndexSet::addIndex(uint64_t index) { addIndexesInRange(NMakeRange(index, 1)); }

void NMutableIndexSet::removeAllIndexes() { m_ranges.resize(0); }

void NMutableIndexSet::removeIndexesInRange(NRange range)
{
    if (range.length == 0)
        return;
    uint64_t start = range.location;
    uint64_t end = maxRange(range);
    uint64_t position = rangeAtOrBefore(start);
    if (position == kNone)
        position = 0;
    while (position < m_ranges.count() && m_ranges[position].location < end) {
        NRange current = m_ranges[position];
        uint64_t currentEnd = maxRange(current);
        // The search returns the last range starting at or before the start, which may end before
        // the removal begins.
        if (currentEnd <= start) {
            ++position;
            continue;
        }
        bool left = current.location < start;
        bool right = currentEnd > end;
        if (!left && !right) {
            // The position stays, because the next range has moved into it.
            m_ranges.removeObjectAtIndex(position);
        } else if (left && !right) {
            m_ranges[position].length = start - current.location;
            ++position;
        } else if (!left) {
            m_ranges[position] = NMakeRange(end, currentEnd - end);
            ++position;
        } else {
            // The removal lies strictly inside this range and splits it: taking 3-6 out of 0-9
            // leaves 0-2 and 7-9.
            m_ranges[position].length = start - current.location;
            m_ranges.insertObjectAtIndex(NMakeRange(end, currentEnd - end), position + 1);
            position += 2;
        }
    }
}

void NMutableIndexSet::removeIndexes(NIndexSet* other)
{
    NParameterAssert(other != nullptr);
    // Iterating over a copy matters when a set is removed from itself, since each removal changes
    // the array.
    NTRawArray<NRange> ranges(other->ranges());
    for (uint64_t i = 0; i < ranges.count(); ++i)
        removeIndexesInRange(ranges[i]);
}

void NMutableIndexSet::removeIndex(uint64_t index) { removeIndexesInRange(NMakeRange(index, 1)); }

void NMutableIndexSet::shiftIndexes(uint64_t start, int64_t delta)
{
    if (delta == 0)
        return;
    if (delta > 0) {
        uint64_t position = rangeAtOrBefore(start);
        if (position != kNone) {
            NRange current = m_ranges[position];
            // A range that straddles the start is split first, so that only its upper part moves:
            // 2-5 shifted by 3 from 4 becomes 2-3 and 7-8. The two touching halves exist only
            // until the loop below separates them.
            if (current.location < start && start < maxRange(current)) {
                m_ranges[position].length = start - current.location;
                m_ranges.insertObjectAtIndex(NMakeRange(start, maxRange(current) - start), position + 1);
            }
        }
        for (uint64_t i = rangeAtOrAfter(start); i < m_ranges.count(); ++i) {
            if (m_ranges[i].location >= start)
                m_ranges[i].location += uint64_t(delta);
        }
        return;
    }
    // Negating in unsigned arithmetic also works for INT64_MIN, whose magnitude does not fit in an
    // int64_t.
    uint64_t magnitude = uint64_t(0) - uint64_t(delta);
    uint64_t dropFrom = start >= magnitude ? start - magnitude : 0;
    // The indexes that the shift lands on, and those it would take below 0.
    uint64_t dropEnd = start >= magnitude ? start : magnitude;
    // This must come before the move. With start 5 and delta -2 it clears 3 and 4; with start 2
    // and delta -5 it clears 0 to 4, so that 5 becomes 0 and no location drops below 0.
    removeIndexesInRange(NMakeRange(dropFrom, dropEnd - dropFrom));
    uint64_t first = rangeAtOrAfter(start);
    for (uint64_t i = first; i < m_ranges.count(); ++i)
        m_ranges[i].location -= magnitude;
    // Only the last range below the shift and the first one moved can touch.
    if (first > 0)
        mergeFrom(first - 1);
}
