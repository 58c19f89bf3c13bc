// The directory enumerator over a POSIX directory stream.
#pragma once

#include <dirent.h>

#include "NDirectoryEnumerator.h"
#include "NResult.h"

class NFileManagerPosix;

N_DECLARE_CLASSNAME(NDirectoryEnumeratorPosix);

class NDirectoryEnumeratorPosix
    : public NInherits<NDirectoryEnumeratorPosix, NDirectoryEnumerator, NDirectoryEnumeratorPosix_className> {
public:
    explicit NDirectoryEnumeratorPosix(NFileManagerPosix* manager);
    ~NDirectoryEnumeratorPosix() override;

    // Opens the directory: 0, or the mapped error number (nothing kept).
    NResult setPath(NString* path);

    NSmartPtr<NObject> nextObject() override;
    int64_t fileSize() override;
    // From the listing's type; an entry the listing gives no type for is
    // asked about (links not followed).
    NSmartPtr<NString> fileType() override;
    NSmartPtr<NDictionary> fileAttributes() override;

    // Whether a listed entry is one of the directory's own ("." and ".."
    // are not, whatever type the listing reports for them).
    static bool isListedEntry(const struct dirent* entry);

private:
    NSmartPtr<NString> currentPath();

    NSmartPtr<NString> m_path;
    NSmartPtr<NFileManagerPosix> m_manager;
    DIR* m_directory = nullptr;
    struct dirent* m_entry = nullptr;
    NSmartPtr<NString> m_name;
    NSmartPtr<NDictionary> m_attributes;
    int64_t m_size = -1;
};
