// The enumerator of an attributed string's runs. It holds the string, so
// it may outlive every other reference to it, and it reads the current
// runs at each step: after an edit it goes on at the same run index.
#pragma once

#include "NAttributedString.h"
#include "NEnumerator.h"

N_DECLARE_CLASSNAME(NAttributedStringEnumerator);

class NAttributedStringEnumerator
    : public NInherits<NAttributedStringEnumerator, NEnumerator, NAttributedStringEnumerator_className> {
public:
    explicit NAttributedStringEnumerator(NAttributedString* string) : m_string(string), m_index(0) {}

    // The next run's dictionary, or null after the last run.
    NSmartPtr<NObject> nextObject() override;
    // The same, storing the run's range.
    NSmartPtr<NDictionary> nextObject(NRange& range);

private:
    NSmartPtr<NAttributedString> m_string;
    uint64_t m_index;
};
