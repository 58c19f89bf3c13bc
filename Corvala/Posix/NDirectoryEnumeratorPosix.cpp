/*
 * Walks one directory stream and answers questions about the entry reached last. setPath() has to
 * succeed first; each nextObject() then moves on and resets the state that fileSize(), fileType()
 * and fileAttributes() read. Size and attributes are fetched when first asked for and kept until
 * the next step.
 */
#include "NDirectoryEnumeratorPosix.h"

#include <cerrno>
#include <cstring>
#include <sys/stat.h>

#include "NDictionary.h"
#include "NFileManagerPosix.h"
#include "NModuleLog.h"
#include "NResultPosix.h"

N_DEFINE_CLASSNAME(NDirectoryEnumeratorPosix);

NDirectoryEnumeratorPosix::NDirectoryEnumeratorPosix(NFileManagerPosix* manager) : m_manager(manager) {}

NDirectoryEnumeratorPosix::~NDirectoryEnumeratorPosix()
{
    if (m_directory && closedir(m_directory) != 0)
        NModuleLog("NDirectoryEnumeratorPosix", nullptr, NLogLevelError, "closedir() error: %s.",
                   NResult_string(NResultPosix::fromErrno()));
}

bool NDirectoryEnumeratorPosix::isListedEntry(const struct dirent* entry)
{
    return strcmp(entry->d_name, ".") != 0 && strcmp(entry->d_name, "..") != 0;
}

NResult NDirectoryEnumeratorPosix::setPath(NString* path)
{
    // The new stream is opened before the old one is closed, so a failure leaves the current
    // listing as it was.
    DIR* directory = path ? opendir(path->fileSystemRepresentation()) : nullptr;
    if (!directory)
        return path ? NResultPosix::fromErrno() : NResultInvalidArguments;
    if (m_directory)
        closedir(m_directory);
    m_directory = directory;
    // The entry lies in storage owned by the stream just closed, so the pointer must go with it.
    m_entry = nullptr;
    m_path = path;
    return 0;
}

NSmartPtr<NObject> NDirectoryEnumeratorPosix::nextObject()
{
    // Clearing comes before the read, so that at the end of the listing no data of the last entry
    // remains: the size is -1 and the type null.
    m_attributes = nullptr;
    m_name = nullptr;
    m_size = -1;
    m_entry = nullptr;
    if (!m_directory)
        return nullptr;
    while (struct dirent* entry = readdir(m_directory)) {
        if (!isListedEntry(entry))
            continue;
        // readdir() may overwrite this entry on its next call, so the pointer holds only until
        // then; the name is kept as a string.
        m_entry = entry;
        m_name = m_manager->stringWithFileSystemRepresentation(entry->d_name, strlen(entry->d_name));
        return m_name;
    }
    return nullptr;
}

NSmartPtr<NString> NDirectoryEnumeratorPosix::currentPath()
{
    if (!m_name)
        return nullptr;
    return m_path->stringByAppendingPathComponent(m_name);
}

int64_t NDirectoryEnumeratorPosix::fileSize()
{
    // -1 means not known yet, so an empty file's 0 is kept as well. lstat() gives a symbolic
    // link's own size, not its target's.
    if (m_size >= 0)
        return m_size;
    NSmartPtr<NString> path = currentPath();
    struct stat status {};
    if (!path || lstat(path->fileSystemRepresentation(), &status) != 0)
        return -1;
    m_size = int64_t(status.st_size);
    return m_size;
}

NSmartPtr<NString> NDirectoryEnumeratorPosix::fileType()
{
    if (!m_entry)
        return nullptr;
    switch (m_entry->d_type) {
    case DT_FIFO:
        return kNFileManagerFileTypeFIFO;
    case DT_CHR:
        return kNFileManagerFileTypeCharacterSpecial;
    case DT_DIR:
        return kNFileManagerFileTypeDirectory;
    case DT_BLK:
        return kNFileManagerFileTypeBlockSpecial;
    case DT_REG:
        return kNFileManagerFileTypeRegular;
    case DT_LNK:
        return kNFileManagerFileTypeSymbolicLink;
    case DT_SOCK:
        return kNFileManagerFileTypeSocket;
    default:
        break;
    }
    // Some file systems leave the type to a status call.
    NSmartPtr<NString> path = currentPath();
    struct stat status {};
    if (path && lstat(path->fileSystemRepresentation(), &status) == 0)
        return NFileManagerPosix::fileTypeOfMode(status.st_mode);
    return kNFileManagerFileTypeUnknown;
}

NSmartPtr<NDictionary> NDirectoryEnumeratorPosix::fileAttributes()
{
    // A failed lookup leaves null here and is tried again on the next call.
    if (!m_attributes) {
        NSmartPtr<NString> path = currentPath();
        if (path)
            m_attributes = m_manager->attributesOfItemAtPath(path, nullptr);
    }
    return m_attributes;
}
