// A one-level walk of a directory's entries (NFileManager::enumeratorAtPath):
// nextObject gives each name once, "." and ".." left out; the other
// operations describe the entry that the last nextObject returned.
#pragma once

#include <cstdint>

#include "NEnumerator.h"

class NDictionary;
class NString;

N_DECLARE_CLASSNAME(NDirectoryEnumerator);

class NDirectoryEnumerator : public NInherits<NDirectoryEnumerator, NEnumerator, NDirectoryEnumerator_className> {
public:
    // The entry's size (links not followed), or -1 when it cannot be read.
    virtual int64_t fileSize() = 0;
    // One of the kNFileManagerFileType... constants.
    virtual NSmartPtr<NString> fileType() = 0;
    // NFileManager::attributesOfItemAtPath of the entry, or null.
    virtual NSmartPtr<NDictionary> fileAttributes() = 0;
};
