// The file-system facade: whole-file reading and writing, existence and type
// queries, attribute dictionaries, directory creation and removal, listings
// and a one-level enumerator, copy, move and symbolic links. The portable
// class reads and writes whole files through NFileHandle and gives neutral
// answers for the rest; NFileManagerPosix (Posix/) implements everything.
#pragma once

#include "NInherits.h"
#include "NResult.h"
#include "NString.h"

class NArray;
class NData;
class NDictionary;
class NError;
class NFileHandle;
class NMutableData;
class NDirectoryEnumerator;

N_DECLARE_CLASSNAME(NFileManager);

// Attribute keys; each text equals its name.
#define kNFileManagerFileType NSTR("kNFileManagerFileType")
#define kNFileManagerFileSize NSTR("kNFileManagerFileSize")
#define kNFileManagerFileCreationDate NSTR("kNFileManagerFileCreationDate")
#define kNFileManagerAttributeModificationDate NSTR("kNFileManagerAttributeModificationDate")
#define kNFileManagerFileModificationDate NSTR("kNFileManagerFileModificationDate")
#define kNFileOwnerAccountID NSTR("kNFileOwnerAccountID")
#define kNFileGroupOwnerAccountID NSTR("kNFileGroupOwnerAccountID")
#define kNFilePosixPermissions NSTR("kNFilePosixPermissions")
#define kNFileManagerAccessDate NSTR("kNFileManagerAccessDate")
#define kNFileManagerHidden NSTR("kNFileManagerHidden")
#define kNFileManagerMacOSXFinderInfo NSTR("kNFileManagerMacOSXFinderInfo")
#define kNFileManagerMacOSXFinderXInfo NSTR("kNFileManagerMacOSXFinderXInfo")
#define kNFileManagerMacOSXTextEncodingHint NSTR("kNFileManagerMacOSXTextEncodingHint")
// For setAttributesOfItemAtPath: a dictionary of "key" and "value" strings,
// an extended attribute's name and text.
#define kNFileManagerMacOSXExtendedAttribute NSTR("kNFileManagerMacOSXExtendedAttribute")

// File types, the values of kNFileManagerFileType.
#define kNFileManagerFileTypeRegular NSTR("kNFileManagerFileTypeRegular")
#define kNFileManagerFileTypeDirectory NSTR("kNFileManagerFileTypeDirectory")
#define kNFileManagerFileTypeSymbolicLink NSTR("kNFileManagerFileTypeSymbolicLink")
#define kNFileManagerFileTypeBlockSpecial NSTR("kNFileManagerFileTypeBlockSpecial")
#define kNFileManagerFileTypeCharacterSpecial NSTR("kNFileManagerFileTypeCharacterSpecial")
#define kNFileManagerFileTypeFIFO NSTR("kNFileManagerFileTypeFIFO")
#define kNFileManagerFileTypeSocket NSTR("kNFileManagerFileTypeSocket")
#define kNFileManagerFileTypeUnknown NSTR("kNFileManagerFileTypeUnknown")

class NFileManager : public NInherits<NFileManager, NObject, NFileManager_className> {
public:
    // The shared instance, made by the class factory on first use and kept
    // for the life of the process; null when the factory has no class.
    static NSmartPtr<NFileManager> defaultManager();

    // The whole file, or null when it cannot be opened or read, or is
    // larger than 2^31 - 2 bytes.
    virtual NSmartPtr<NMutableData> contentsAtPath(NString* path);
    // Replaces the file with the data: the bytes go to a new file in the
    // same folder, which then takes the path's place, so a failure leaves
    // what was there. -1 for null data (nothing is touched). The attributes
    // are not applied.
    virtual NResult createFileAtPath(NString* path, NData* data, NDictionary* attributes);
    virtual NResult createDirectoryAtPath(NString* path, bool withIntermediates, NDictionary* attributes) = 0;
    bool fileExistsAtPath(NString* path, bool* isDirectory) { return fileExistsAtPath(path, true, isDirectory); }
    virtual bool fileExistsAtPath(NString* path, bool followLinks, bool* isDirectory) = 0;
    virtual bool isSymlinkAtPath(NString* path);
    virtual NSmartPtr<NDictionary> attributesOfItemAtPath(NString* path, NSmartPtr<NError>* error) = 0;
    virtual NResult setAttributesOfItemAtPath(NDictionary* attributes, NString* path);
    virtual NResult removeItemAtPath(NString* path) = 0;
    virtual NSmartPtr<NArray> contentsOfDirectoryAtPath(NString* path, NSmartPtr<NError>* error) = 0;
    NSmartPtr<NDirectoryEnumerator> enumeratorAtPath(NString* path);
    virtual NResult enumeratorAtPath(NString* path, NSmartPtr<NDirectoryEnumerator>& out) = 0;
    virtual NResult copyItemAtPathToPath(NString* source, NString* destination);
    virtual NResult moveItemAtPathToPath(NString* source, NString* destination);
    virtual NResult createSymlinkAtPathToPath(NString* path, NString* destination);
    virtual NResult destinationOfSymlinkAtPath(NString* path, NSmartPtr<NString>& out);
    virtual NResult setLockStateForPath(NString* path, bool lock);
    virtual NResult fileHandleForReadingAtPath(NString* path, NSmartPtr<NFileHandle>& out);
    virtual NResult fileHandleForWritingAtPath(NString* path, NSmartPtr<NFileHandle>& out);
    virtual NResult fileHandleForUpdatingAtPath(NString* path, NSmartPtr<NFileHandle>& out);
    // Security-scoped bookmarks of sandboxed platforms: -1 where there are none.
    virtual NResult enableSandboxBookmarkAccess(NData* bookmark, NSmartPtr<NString>& out);
    virtual NResult disableSandboxBookmarkAccess(NData* bookmark);
    virtual NResult sandboxBookmarkPath(NData* bookmark, NSmartPtr<NString>& out);
    virtual NResult sandboxBookmarkDataForPath(NString* path, NSmartPtr<NData>& out);

protected:
    NFileManager() = default;
};
