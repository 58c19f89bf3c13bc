// NMutableAttributedString: an attributed string whose text and attributes
// can change.
//
// Every run owns its own NMutableDictionary (a mutable copy of what the
// caller gave), and no two runs share one. After every edit no two touching
// runs (one ending where the next begins) have equal dictionaries. Ranges
// given to the edits must lie within the text.
#pragma once

#include "NAttributedString.h"
#include "NMutableDictionary.h"

N_DECLARE_CLASSNAME(NMutableAttributedString);

class NMutableAttributedString
    : public NInherits<NMutableAttributedString, NAttributedString, NMutableAttributedString_className> {
public:
    // A mutable copy of the other's text (empty for null), a mutable copy of
    // each dictionary and the same runs.
    explicit NMutableAttributedString(NAttributedString* other);
    // The part of the other string in the range, with mutable copies.
    NMutableAttributedString(NAttributedString* other, NRange range);
    // A mutable copy of the text; with a dictionary, one run over the whole
    // text holding a mutable copy of it.
    NMutableAttributedString(NString* text, NDictionary* attributes);

    static NSmartPtr<NMutableAttributedString> mutableAttributedString(NAttributedString* other);
    NSmartPtr<NMutableAttributedString> mutableAttributedSubstringFromRange(NRange range);

    // The text itself (the same object as string()).
    NSmartPtr<NMutableString> mutableString() const { return m_mutableString; }
    // As attributesAtIndex, giving the run's own dictionary.
    NSmartPtr<NMutableDictionary> mutableAttributesAtIndex(uint64_t index, NRange* range);

    // Text editing. Plain new text carries no attributes.
    void replaceCharactersInRangeWithString(NRange range, NString* text);
    void deleteCharactersInRange(NRange range);
    // Inserts the other's text with its attributes; the index must be at
    // most the length ("Out of bounds"). A run the index falls inside is
    // cut in two around the inserted text.
    void insertAttributedString(NAttributedString* other, uint64_t index);
    void appendAttributedString(NAttributedString* other);
    // The range must lie within the text ("out of range").
    void replaceCharactersInRange(NRange range, NAttributedString* other);
    void setAttributedString(NAttributedString* other);

    // Attribute editing.
    // The range gets exactly the dictionary (not null; an empty one leaves a
    // run with no attributes in it).
    void setAttributes(NDictionary* attributes, NRange range);
    void addAttribute(NString* key, NObject* value, NRange range);
    // Adds the entries to every character of the range, replacing equal keys.
    void addAttributes(NDictionary* attributes, NRange range);
    void removeAttribute(NString* key, NRange range);

private:
    NMutableDictionary* dictionaryAt(uint64_t index);
    void insertRun(uint64_t index, NRange run, NSmartPtr<NMutableDictionary> attributes);
    void removeRun(uint64_t index);
    // The first run at or after the position.
    uint64_t firstRunFrom(uint64_t position) const;
    // Calls the function with the dictionary of every run inside the range.
    template <class Function> void forEachRunInside(NRange range, Function function);

    // Cuts the run that straddles the position in two (the second part with
    // a mutable copy of the dictionary), so that no run straddles it.
    void rangeSplit(uint64_t position);
    // Moves every run from the position on by delta; no run may straddle it.
    void rangeShift(uint64_t position, int64_t delta);
    // Gives every part of the range in no run a run of its own, with a
    // mutable copy of the dictionary (an empty one for null).
    void rangeFillGaps(NRange range, NDictionary* attributes);
    // Splits at both ends and fills the gaps with empty dictionaries, so
    // that runs cover exactly the range.
    void coverRange(NRange range);
    // Removes the runs of the range and moves the later ones back.
    void rangeDelete(NRange range);
    // Opens the range in the run list and fills it with the dictionary.
    void rangeInsert(NRange range, NDictionary* attributes);
    // Removes the runs whose dictionaries are empty.
    void rangeClean();
    // Joins touching runs with equal dictionaries.
    void rangeMerge();

    NSmartPtr<NMutableString> m_mutableString;
};
