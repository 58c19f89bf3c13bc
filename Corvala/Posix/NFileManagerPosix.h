// The file manager over POSIX calls: stat/statx and the *at() calls for
// attributes, user extended attributes where the file system has them, and
// descriptor-relative walks for copying and removing trees, which never
// follow a symbolic link out of the tree.
#pragma once

#include <cstdint>

#include "NFileManager.h"

N_DECLARE_CLASSNAME(NFileManagerPosix);

class NFileManagerPosix : public NInherits<NFileManagerPosix, NFileManager, NFileManagerPosix_className> {
public:
    NFileManagerPosix() = default;

    NResult createDirectoryAtPath(NString* path, bool withIntermediates, NDictionary* attributes) override;
    using NFileManager::fileExistsAtPath;
    bool fileExistsAtPath(NString* path, bool followLinks, bool* isDirectory) override;
    bool isSymlinkAtPath(NString* path) override;
    NSmartPtr<NDictionary> attributesOfItemAtPath(NString* path, NSmartPtr<NError>* error) override;
    // Permissions, owner, group, extended attributes and the modification
    // date are applied; the creation and attribute-modification dates and
    // the hidden flag cannot be set here and answer -7. Returns 0 or the
    // code of the last change that failed; -5 for a value of the wrong class.
    NResult setAttributesOfItemAtPath(NDictionary* attributes, NString* path) override;
    // An entry that is not a directory (a symbolic link included) is
    // unlinked; a directory is emptied depth first, links unlinked and
    // never followed.
    NResult removeItemAtPath(NString* path) override;
    NSmartPtr<NArray> contentsOfDirectoryAtPath(NString* path, NSmartPtr<NError>* error) override;
    using NFileManager::enumeratorAtPath;
    NResult enumeratorAtPath(NString* path, NSmartPtr<NDirectoryEnumerator>& out) override;
    // Contents, permissions, ownership (where allowed), times and extended
    // attributes, recursively for a directory; symbolic links are copied as
    // links. The destination must not exist.
    NResult copyItemAtPathToPath(NString* source, NString* destination) override;
    NResult moveItemAtPathToPath(NString* source, NString* destination) override;
    NResult createSymlinkAtPathToPath(NString* path, NString* destination) override;
    NResult destinationOfSymlinkAtPath(NString* path, NSmartPtr<NString>& out) override;
    // No lock flag on this platform: -7.
    NResult setLockStateForPath(NString* path, bool lock) override;
    // No sandbox bookmarks here: the portable class's -1 stands.

    // A name from the operating system as a string (UTF-8).
    NSmartPtr<NString> stringWithFileSystemRepresentation(const char* bytes, uint64_t length);
    // The type constant of a mode word's file type.
    static NString* fileTypeOfMode(uint32_t mode);
};
