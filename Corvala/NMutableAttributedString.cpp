/*
 * Edits a text together with the runs of attributes that lie over it. Run i in m_runs owns
 * dictionary i in m_attributes; runs are kept in order of location without overlap, and characters
 * without attributes need no run. An edit splits runs at the borders of its range, so that it
 * deals with whole runs only, then removes, shifts or fills them. Cleaning and merging afterwards
 * drop empty runs and join equal neighbours. The range helpers touch only the runs, so each text
 * edit must change the string by the same amount.
 */
#include "NMutableAttributedString.h"

N_DEFINE_CLASSNAME(NMutableAttributedString);

static NSmartPtr<NMutableString> mutableText(NString* text, NRange range)
{
    NSmartPtr<NMutableString> result = NMutableString::mutableString();
    if (text)
        result->appendSubstring(text, range);
    return result;
}

static NSmartPtr<NMutableDictionary> mutableDictionary(NDictionary* attributes)
{
    if (!attributes)
        return NMutableDictionary::mutableDictionary();
    // Each run gets a copy of its own, because attribute edits change a run's dictionary in place
    // and would otherwise show up in other runs.
    return attributes->mCopy<NMutableDictionary>();
}

// ---------------------------------------------------------------- creation

NMutableAttributedString::NMutableAttributedString(NAttributedString* other)
    : NInherits(mutableText(other ? other->m_string.get() : nullptr, NMakeRange(0, other ? other->length() : 0)),
                nullptr)
{
    // Both members refer to the same string; this one only gives access to it as a mutable string.
    m_mutableString = NQueryClass<NMutableString>(m_string.get());
    if (other)
        copyRuns(other, true);
}

NMutableAttributedString::NMutableAttributedString(NAttributedString* other, NRange range)
    : NInherits(mutableText(other->m_string, range), nullptr)
{
    NAssert(range.location <= other->length() && range.length <= other->length() - range.location,
            "Range out of bounds");
    m_mutableString = NQueryClass<NMutableString>(m_string.get());
    appendRunsInRange(other, range, true);
}

NMutableAttributedString::NMutableAttributedString(NString* text, NDictionary* attributes)
    : NInherits(mutableText(text, NMakeRange(0, text ? text->length() : 0)), nullptr)
{
    m_mutableString = NQueryClass<NMutableString>(m_string.get());
    if (attributes)
        insertRun(0, NMakeRange(0, m_string->length()), mutableDictionary(attributes));
}

NSmartPtr<NMutableAttributedString> NMutableAttributedString::mutableAttributedString(NAttributedString* other)
{
    return NNew<NMutableAttributedString>(other);
}

NSmartPtr<NMutableAttributedString> NMutableAttributedString::mutableAttributedSubstringFromRange(NRange range)
{
    return NNew<NMutableAttributedString>(this, range);
}

NSmartPtr<NMutableDictionary> NMutableAttributedString::mutableAttributesAtIndex(uint64_t index, NRange* range)
{
    return NQueryClass<NMutableDictionary>(attributesAtIndex(index, range).get());
}

// ------------------------------------------------------- run-list primitives

NMutableDictionary* NMutableAttributedString::dictionaryAt(uint64_t index)
{
    return NQueryClass<NMutableDictionary>(m_attributes->objectAtIndexNR(index));
}

void NMutableAttributedString::insertRun(uint64_t index, NRange run, NSmartPtr<NMutableDictionary> attributes)
{
    // Both lists must change at the same index, or runs would be paired with the wrong attributes.
    m_runs.insertObjectAtIndex(run, index);
    m_attributes->insertObjectAtIndex(attributes, index);
}

void NMutableAttributedString::removeRun(uint64_t index)
{
    m_runs.removeObjectAtIndex(index);
    m_attributes->removeObjectAtIndex(index);
}

uint64_t NMutableAttributedString::firstRunFrom(uint64_t position) const
{
    // Relies on the order of the runs. With runs at 0, 5 and 9, position 5 gives 1 and position 6
    // gives 2; past the last run the result is the count, which is a valid place to insert.
    uint64_t index = 0;
    while (index < m_runs.count() && m_runs[index].location < position)
        ++index;
    return index;
}

template <class Function> void NMutableAttributedString::forEachRunInside(NRange range, Function function)
{
    // A run that only partly overlaps the range is skipped, so callers use coverRange first.
    for (uint64_t i = 0; i < m_runs.count(); ++i)
        if (m_runs[i].location >= range.location && NMaxRange(m_runs[i]) <= NMaxRange(range))
            function(dictionaryAt(i));
}

void NMutableAttributedString::rangeSplit(uint64_t position)
{
    // Nothing lies before position 0, so there is no run to cut there.
    if (position < 1)
        return;
    // Looks up the character before the position, since only a run that holds it can straddle the
    // position.
    uint64_t index = findRangeIndex(int64_t(position - 1));
    if (index == NIndexNotFound)
        return;
    NRange run = m_runs[index];
    uint64_t end = NMaxRange(run);
    if (end <= position)
        return;
    // A run at 2 of length 6, split at 5, becomes one at 2 of length 3 and one at 5 of length 3,
    // the second with its own copy of the attributes.
    m_runs[index].length = position - run.location;
    insertRun(index + 1, NMakeRange(position, end - position), mutableDictionary(dictionaryAt(index)));
}

void NMutableAttributedString::rangeShift(uint64_t position, int64_t delta)
{
    // With no run straddling the position, the run containing it starts there.
    for (uint64_t i = firstRunFrom(position); i < m_runs.count(); ++i)
        m_runs[i].location = uint64_t(int64_t(m_runs[i].location) + delta);
}

void NMutableAttributedString::rangeFillGaps(NRange range, NDictionary* attributes)
{
    // For a range from 0 to 10 with one run from 3 to 7, this adds a run from 0 to 3, jumps to 7
    // and adds one from 7 to 10. Existing runs keep their attributes; null attributes give the new
    // ones an empty dictionary.
    uint64_t position = range.location;
    uint64_t end = NMaxRange(range);
    while (position < end) {
        uint64_t inside = findRangeIndex(int64_t(position));
        if (inside != NIndexNotFound) {
            position = NMaxRange(m_runs[inside]);
            continue;
        }
        // No run contains the position, so the next run starts after it, and its index is also
        // where the new run belongs.
        uint64_t next = firstRunFrom(position + 1);
        uint64_t stop = end;
        if (next < m_runs.count() && m_runs[next].location < stop)
            stop = m_runs[next].location;
        insertRun(next, NMakeRange(position, stop - position), mutableDictionary(attributes));
        position = stop;
    }
}

void NMutableAttributedString::coverRange(NRange range)
{
    // Afterwards each character of the range lies in a run that is wholly inside it, some perhaps
    // with empty dictionaries that the caller must fill or clean away.
    rangeSplit(range.location);
    rangeSplit(NMaxRange(range));
    rangeFillGaps(range, nullptr);
}

void NMutableAttributedString::rangeDelete(NRange range)
{
    uint64_t end = NMaxRange(range);
    rangeSplit(range.location);
    rangeSplit(end);
    // Goes backwards, so a removal does not move the runs still to be visited.
    for (uint64_t i = m_runs.count(); i > 0; --i)
        if (m_runs[i - 1].location >= range.location && NMaxRange(m_runs[i - 1]) <= end)
            removeRun(i - 1);
    // Deleting 2 to 6 from a run of 10 characters leaves pieces at 0 and 6; the second moves back
    // by 4 to 2, where the merge joins it to the first again.
    rangeShift(end, -int64_t(range.length));
    rangeMerge();
}

void NMutableAttributedString::rangeInsert(NRange range, NDictionary* attributes)
{
    // The split must come before the shift, which moves only runs starting at or after the
    // location. Inserting 2 characters at 3 into a run of 5 gives runs at 0, 3 and 5 with lengths
    // 3, 2 and 2.
    rangeSplit(range.location);
    rangeShift(range.location, int64_t(range.length));
    rangeFillGaps(range, attributes);
}

void NMutableAttributedString::rangeClean()
{
    // An empty dictionary means the same as no run at all. Going backwards keeps the remaining
    // indexes valid.
    for (uint64_t i = m_runs.count(); i > 0; --i)
        if (dictionaryAt(i - 1)->count() == 0)
            removeRun(i - 1);
}

void NMutableAttributedString::rangeMerge()
{
    // After a merge the grown run is compared with its new neighbour, so
    // one pass joins whole chains of equal runs.
    uint64_t i = 0;
    while (i + 1 < m_runs.count()) {
        // Runs must touch as well as be equal; a gap between them is text without attributes and
        // keeps them apart.
        if (NMaxRange(m_runs[i]) == m_runs[i + 1].location && dictionaryAt(i)->isEqual(dictionaryAt(i + 1))) {
            m_runs[i].length += m_runs[i + 1].length;
            removeRun(i + 1);
        } else {
            ++i;
        }
    }
}

// ---------------------------------------------------------------- text edits

// The source of an edit, copied when it is the string being edited, so that
// the edit reads it as it was before.
static NSmartPtr<NAttributedString> unchangingSource(NAttributedString* edited, NAttributedString* source)
{
    if (source == edited)
        return NNew<NAttributedString>(source);
    return source;
}

void NMutableAttributedString::replaceCharactersInRangeWithString(NRange range, NString* text)
{
    uint64_t length = text ? text->length() : 0;
    rangeDelete(range);
    // What counts here is the shift of the later runs by the new length; the empty run that fills
    // the gap is only temporary.
    rangeInsert(NMakeRange(range.location, length), nullptr);
    m_mutableString->replaceCharactersInRangeWithString(range, text);
    // The new text has no attributes: its empty run goes, and the runs on
    // either side join when they are equal.
    rangeClean();
    rangeMerge();
}

void NMutableAttributedString::deleteCharactersInRange(NRange range)
{
    m_mutableString->deleteCharactersInRange(range);
    rangeDelete(range);
    rangeClean();
    rangeMerge();
}

void NMutableAttributedString::insertAttributedString(NAttributedString* other, uint64_t index)
{
    NParameterAssert(other != nullptr);
    NAssert(index <= length(), "Out of bounds");
    NSmartPtr<NAttributedString> source = unchangingSource(this, other);
    uint64_t inserted = source->length();
    rangeSplit(index);
    // Opens a gap in the runs as long as the inserted text. It is not filled, so inserted
    // characters without attributes do not take on those around them.
    rangeShift(index, int64_t(inserted));
    m_mutableString->insertStringAtIndex(source->m_string, index);
    // This is the first shifted run, or the end of the list; the source's runs go in front of it
    // in their own order.
    uint64_t at = firstRunFrom(index);
    for (uint64_t i = 0; i < source->m_runs.count(); ++i) {
        NRange run = source->m_runs[i];
        NDictionary* attributes = NQueryClass<NDictionary>(source->m_attributes->objectAtIndexNR(i));
        // Run locations count from the start of the source, so the index is added: a run at 1,
        // inserted at 2, lands at 3.
        insertRun(at++, NMakeRange(run.location + index, run.length), mutableDictionary(attributes));
    }
    rangeMerge();
}

void NMutableAttributedString::appendAttributedString(NAttributedString* other)
{
    insertAttributedString(other, length());
}

void NMutableAttributedString::replaceCharactersInRange(NRange range, NAttributedString* other)
{
    NAssert(range.location <= length() && range.length <= length() - range.location, "out of range");
    NParameterAssert(other != nullptr);
    // The copy must be made before the deletion, which would otherwise change the source too when
    // it is this string.
    NSmartPtr<NAttributedString> source = unchangingSource(this, other);
    deleteCharactersInRange(range);
    insertAttributedString(source, range.location);
}

void NMutableAttributedString::setAttributedString(NAttributedString* other)
{
    NParameterAssert(other != nullptr);
    // A complete copy is built first, so passing this string itself works, and its parts are then
    // taken over.
    NSmartPtr<NMutableAttributedString> replacement = mutableAttributedString(other);
    m_mutableString = replacement->m_mutableString;
    // Both string members have to move together, or edits would go to a text that m_string no
    // longer shows.
    m_string = m_mutableString;
    m_attributes = replacement->m_attributes;
    m_runs = replacement->m_runs;
}

// ----------------------------------------------------------- attribute edits

void NMutableAttributedString::setAttributes(NDictionary* attributes, NRange range)
{
    NParameterAssert(attributes != nullptr);
    // Replaces rather than adds: the runs of the range are taken out as if its text were deleted,
    // and rangeInsert then opens the same space again. The string itself stays untouched, as both
    // shifts cancel out.
    rangeDelete(range);
    rangeClean();
    rangeInsert(range, attributes);
    rangeMerge();
}

void NMutableAttributedString::addAttribute(NString* key, NObject* value, NRange range)
{
    addAttributes(NDictionary::dictionaryWithObjectForKey(value, key), range);
}

void NMutableAttributedString::addAttributes(NDictionary* attributes, NRange range)
{
    NParameterAssert(attributes != nullptr);
    // Gives characters without a run an empty dictionary, so that the entries have somewhere to
    // go.
    coverRange(range);
    forEachRunInside(range, [&](NMutableDictionary* run) { run->addEntriesFromDictionary(attributes); });
    // The added entries may have made a run equal to its neighbour.
    rangeMerge();
}

void NMutableAttributedString::removeAttribute(NString* key, NRange range)
{
    NParameterAssert(key != nullptr);
    coverRange(range);
    forEachRunInside(range, [&](NMutableDictionary* run) { run->removeObjectForKey(key); });
    // Drops the runs that lost their last attribute and the empty ones coverRange made for the
    // gaps.
    rangeClean();
    rangeMerge();
}
