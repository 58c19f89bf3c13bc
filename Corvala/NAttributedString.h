// NAttributedString: a text with attribute dictionaries over ranges of it.
//
// The attributes are a list of runs: ranges of the text, sorted by location
// and not overlapping, each with one dictionary (at the same index of the
// attribute array). Characters in no run carry no attributes. A run has
// length 0 only when it comes from an empty text made with a dictionary.
// Run positions count UTF-16 units, as the text's do.
#pragma once

#include "NDictionary.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NTRawArray.h"

N_DECLARE_CLASSNAME(NAttributedString);

class NAttributedStringEnumerator;

class NAttributedString : public NInherits<NAttributedString, NObject, NAttributedString_className> {
    friend class NAttributedStringEnumerator;
    friend class NMutableAttributedString;

public:
    // The empty text without runs.
    NAttributedString();
    // Holds the text itself (null is the empty text); with a dictionary, one
    // run over the whole text holding that very dictionary.
    NAttributedString(NString* text, NDictionary* attributes);
    // The same runs with immutable copies of the dictionaries. The text is
    // shared, unless it is the changing text of a mutable attributed string:
    // then the copy holds an immutable copy of it.
    explicit NAttributedString(NAttributedString* other);
    // The part of the other string in the range, which must lie within its
    // text: the runs cut to the range and moved to start at 0.
    NAttributedString(NAttributedString* other, NRange range);
    ~NAttributedString() override;

    NSmartPtr<NString> string() const { return m_string; }
    NSmartPtr<NArray> attributes() const;
    uint64_t length() const { return m_string->length(); }

    // The index of the run containing the position, or NIndexNotFound.
    uint64_t findRangeIndex(int64_t position) const;
    // With a negative direction, the run containing the position or else the
    // first run after it; with a positive direction, the run containing it or
    // else the last run ending at or before it. NIndexNotFound when there is
    // no such run, for direction 0 and when there are no runs.
    uint64_t findNearestRangeIndex(int64_t position, int direction) const;
    // The dictionary of the run containing the index, with the run's range
    // through `range` when given; null (and `range` untouched) outside every run.
    NSmartPtr<NDictionary> attributesAtIndex(uint64_t index, NRange* range);
    NSmartPtr<NAttributedString> attributedSubstringFromRange(NRange range);
    // Walks the runs in order. The enumerator keeps this string alive.
    NSmartPtr<NAttributedStringEnumerator> enumerateAttributes();

    // NObject
    // Equal text, equal dictionaries and the same runs.
    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    // The text with each run marked up, then the run list:
    // "<r 0:5k:v>Hello</r> world[0:5 ]".
    NSmartPtr<NString> description() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

private:
    // Takes the other's runs with a copy (mutable or not) of each dictionary.
    void copyRuns(NAttributedString* other, bool mutableDictionaries);
    // Appends the runs of `other` that overlap the range, moved to start at
    // 0, with a copy (mutable or not) of each dictionary.
    void appendRunsInRange(NAttributedString* other, NRange range, bool mutableDictionaries);

    NTRawArray<NRange> m_runs;
    NSmartPtr<NMutableArray> m_attributes;
    NSmartPtr<NString> m_string;
};
