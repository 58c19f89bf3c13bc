// Sets of unsigned 64-bit indexes kept as sorted ranges: NIndexSet
// (immutable) and NMutableIndexSet.
//
// The ranges are sorted by location, none is empty, and two neighbours are
// separated by at least one index outside the set (touching ranges are
// merged on every edit). NIndexNotFound (INT64_MAX) stands for "no such
// index" in every answer. Equality, hashing and copying are those of
// NObject: two sets are the same only when they are one object; compare
// contents with isEqualToIndexSet.
#pragma once

#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"
#include "NString.h"
#include "NTRawArray.h"

N_DECLARE_CLASSNAME(NIndexSet);
N_DECLARE_CLASSNAME(NMutableIndexSet);

class NIndexSet : public NInherits<NIndexSet, NObject, NIndexSet_className> {
public:
    static NSmartPtr<NIndexSet> indexSet();
    static NSmartPtr<NIndexSet> indexSetWithIndex(uint64_t index);
    // An empty range gives the empty set.
    static NSmartPtr<NIndexSet> indexSetWithIndexesInRange(NRange range);

    NIndexSet();
    explicit NIndexSet(uint64_t index);
    explicit NIndexSet(NRange range);
    // All of the other set's ranges; the other set must not be null.
    explicit NIndexSet(NIndexSet* other);

    // The first index after the range.
    static uint64_t maxRange(NRange range) { return range.location + range.length; }

    // "[number of indexes: N (in R ranges), indexes: ([i, j, ...])".
    NSmartPtr<NString> description() override;

    // The same ranges; a null set is not equal.
    virtual bool isEqualToIndexSet(NIndexSet* other);
    virtual uint64_t count();
    // NIndexNotFound for the empty set.
    virtual uint64_t firstIndex();
    virtual uint64_t lastIndex();
    // Writes, in ascending order and at most `capacity` of them, the indexes
    // that lie in *range (every index with a null range) and returns how
    // many it wrote. A given range then starts after the last index written
    // and is shorter by as much, so that repeated calls read the set in
    // pieces.
    virtual uint64_t indexes(uint64_t* buffer, uint64_t capacity, NRange* range);
    // Whether every index of the range is in the set; true for an empty range.
    virtual bool containsIndexesInRange(NRange range);
    // Whether every index of the other set is in this one; true for an
    // empty or null other set.
    virtual bool containsIndexes(NIndexSet* other);
    virtual bool containsIndex(uint64_t index);
    // The nearest index of the set in that relation, or NIndexNotFound.
    virtual uint64_t indexGreaterThanIndex(uint64_t index);
    virtual uint64_t indexGreaterThanOrEqualToIndex(uint64_t index);
    virtual uint64_t indexLessThanIndex(uint64_t index);
    virtual uint64_t indexLessThanOrEqualToIndex(uint64_t index);
    // Whether the first range that ends after the range's location starts
    // before the range's end.
    virtual bool intersectsIndexesInRange(NRange range);

    // The ranges themselves, sorted.
    const NTRawArray<NRange>& ranges() const { return m_ranges; }

protected:
    static constexpr uint64_t kNone = UINT64_MAX;
    // The position of the first range that ends after the location; the
    // range count when there is none.
    uint64_t rangeAtOrAfter(uint64_t location) const;
    // The position of the last range that starts at or before the location;
    // kNone when there is none.
    uint64_t rangeAtOrBefore(uint64_t location) const;

    NTRawArray<NRange> m_ranges;
};

class NMutableIndexSet : public NInherits<NMutableIndexSet, NIndexSet, NMutableIndexSet_className> {
public:
    static NSmartPtr<NMutableIndexSet> mutableIndexSet();
    static NSmartPtr<NMutableIndexSet> mutableIndexSetWithIndex(uint64_t index);
    static NSmartPtr<NMutableIndexSet> mutableIndexSetWithIndexesInRange(NRange range);

    NMutableIndexSet() = default;
    explicit NMutableIndexSet(uint64_t index) : NInherits(index) {}
    explicit NMutableIndexSet(NRange range) : NInherits(range) {}
    explicit NMutableIndexSet(NIndexSet* other) : NInherits(other) {}

    // A length of 0 changes nothing.
    virtual void addIndexesInRange(NRange range);
    virtual void addIndexes(NIndexSet* other);
    virtual void addIndex(uint64_t index);
    virtual void removeAllIndexes();
    virtual void removeIndexesInRange(NRange range);
    virtual void removeIndexes(NIndexSet* other);
    virtual void removeIndex(uint64_t index);
    // A positive delta moves every index at or after `start` up by delta. A
    // negative one drops the indexes from start + delta to start - 1 and
    // moves every index at or after `start` down by its magnitude; indexes
    // that would fall below 0 are dropped too. Indexes below start + delta
    // stay.
    virtual void shiftIndexes(uint64_t start, int64_t delta);

private:
    // Absorbs into the range at the position the ranges after it that
    // overlap or touch it.
    void mergeFrom(uint64_t position);
};
