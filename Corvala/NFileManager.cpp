/*
 * Reads and replaces whole files, and gives fixed answers for several operations left to
 * subclasses. Reading measures the file by seeking to its end, then fills a buffer of that size.
 * Replacing keeps a strict order: resolve the target, write a temporary file beside it, set mode
 * and owner, close, rename. The old file is untouched until the rename, and a failure after the
 * temporary file was created removes that file again.
 */
#include "NFileManager.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <unistd.h>

#include "NClassFactory.h"
#include "NData.h"
#include "NDirectoryEnumerator.h"
#include "NFileHandle.h"
#include "NMutableData.h"
#include "Posix/NResultPosix.h"

N_DEFINE_CLASSNAME(NDirectoryEnumerator);

NSmartPtr<NFileManager> NFileManager::defaultManager() { return NClassFactory::singleton<NFileManager>(); }

NSmartPtr<NMutableData> NFileManager::contentsAtPath(NString* path)
{
    NSmartPtr<NFileHandle> handle;
    if (fileHandleForReadingAtPath(path, handle) < 0)
        return nullptr;
    int64_t length = handle->seekToEndOfFile();
    // A file that cannot seek, such as a pipe, answers -1 and is refused here too.
    if (length < 0 || length > 2147483646)
        return nullptr;
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithLength(uint64_t(length));
    if (!data)
        return nullptr;
    if (length == 0)
        return data;
    // Measuring left the offset at the end, where a read would find nothing.
    if (handle->seekToFileOffset(0) != 0)
        return nullptr;
    // A read may deliver less than asked: read on until the whole length is
    // there. The file ending early is a failure, not a shorter result.
    uint8_t* bytes = static_cast<uint8_t*>(data->mutableBytes());
    uint64_t done = 0;
    // With 10 bytes expected and reads of 6 and 4, done goes 0, 6, 10. Bytes added to the file
    // after the measuring are not read.
    while (done < uint64_t(length)) {
        uint64_t count = 0;
        if (handle->read(bytes + done, uint64_t(length) - done, &count) != 0 || count == 0)
            return nullptr;
        done += count;
    }
    return data;
}

namespace {
// Writes all the bytes, going on after short writes.
NResult writeAll(int descriptor, const uint8_t* bytes, uint64_t length)
{
    while (length > 0) {
        // write() answers with a signed count, so a single request is capped at the largest value
        // that count can hold.
        ssize_t n = ::write(descriptor, bytes, length > SSIZE_MAX ? size_t(SSIZE_MAX) : size_t(length));
        if (n < 0) {
            // A signal came before anything was written: the same bytes are tried again.
            if (errno == EINTR)
                continue;
            return NResultPosix::fromErrno();
        }
        if (n == 0)
            return NResultFail;
        bytes += n;
        length -= uint64_t(n);
    }
    return 0;
}

mode_t currentUmask()
{
    // umask() tells the old mask only while setting a new one, so the mask goes to 0 and is put
    // back at once.
    mode_t mask = umask(0);
    umask(mask);
    return mask;
}
} // namespace

NResult NFileManager::createFileAtPath(NString* path, NData* data, NDictionary* attributes)
{
    (void)attributes;
    if (!path || !data)
        return NResultFail;
    std::string target = path->fileSystemRepresentation();
    if (target.empty())
        return NResultFail;
    // Through a symbolic link, the file it names is replaced.
    struct stat status {};
    bool exists = lstat(target.c_str(), &status) == 0;
    if (exists && S_ISLNK(status.st_mode)) {
        // realpath follows the whole chain of links and allocates its result, hence the free. When
        // it fails, as for a link to nothing, target stays the link's own path and the rename
        // replaces the link.
        char* resolved = realpath(target.c_str(), nullptr);
        if (resolved) {
            target = resolved;
            free(resolved);
            exists = lstat(target.c_str(), &status) == 0;
        }
    }
    // A new file gets 0644 less the creation mask, a replaced one keeps its mode.
    mode_t mode = exists && S_ISREG(status.st_mode) ? (status.st_mode & 07777) : (0644 & ~currentUmask());

    std::string::size_type slash = target.rfind('/');
    std::string folder = slash == std::string::npos ? std::string() : target.substr(0, slash + 1);
    std::string name = slash == std::string::npos ? target : target.substr(slash + 1);
    // "/tmp/a.txt" gives "/tmp/.a.txt.XXXXXX", whose six X's mkostemp fills in; a bare "a.txt"
    // stays in the current directory. Sharing the folder keeps both names on one file system,
    // which rename needs.
    std::string temporary = folder + "." + name + ".XXXXXX";
    int descriptor = mkostemp(temporary.data(), O_CLOEXEC);
    if (descriptor < 0)
        return NResultFail;
    NResult result = writeAll(descriptor, static_cast<const uint8_t*>(data->bytes()), data->length());
    // mkostemp gives access to the owner alone, so the mode must be set here. fchmod ignores the
    // creation mask, which is why the mask was already taken off above.
    if (result == 0 && fchmod(descriptor, mode) != 0)
        result = NResultPosix::fromErrno();
    // Keeping the owner is best effort: a process without the right to change it still replaces
    // the file.
    if (result == 0 && exists && S_ISREG(status.st_mode))
        (void)!fchown(descriptor, status.st_uid, status.st_gid);
    // The descriptor is closed whatever happened before. close can report a late write error,
    // which must stop the rename; an earlier error is kept.
    if (close(descriptor) != 0 && result == 0)
        result = NResultPosix::fromErrno();
    if (result == 0 && rename(temporary.c_str(), target.c_str()) != 0)
        result = NResultPosix::fromErrno();
    if (result != 0)
        unlink(temporary.c_str());
    return result;
}

bool NFileManager::isSymlinkAtPath(NString* path)
{
    (void)path;
    return false;
}

NResult NFileManager::setAttributesOfItemAtPath(NDictionary* attributes, NString* path)
{
    (void)attributes;
    (void)path;
    return NResultFail;
}

NSmartPtr<NDirectoryEnumerator> NFileManager::enumeratorAtPath(NString* path)
{
    NSmartPtr<NDirectoryEnumerator> enumerator;
    // The error code is dropped here; callers that need it use the two-argument form.
    if (enumeratorAtPath(path, enumerator) < 0)
        return nullptr;
    return enumerator;
}

NResult NFileManager::copyItemAtPathToPath(NString*, NString*) { return NResultFail; }
NResult NFileManager::moveItemAtPathToPath(NString*, NString*) { return NResultFail; }
NResult NFileManager::createSymlinkAtPathToPath(NString*, NString*) { return NResultFail; }
NResult NFileManager::destinationOfSymlinkAtPath(NString*, NSmartPtr<NString>&) { return NResultNotImplemented; }
NResult NFileManager::setLockStateForPath(NString*, bool) { return NResultFail; }

// contentsAtPath opens its file through this virtual method, so an override changes that read as
// well.
NResult NFileManager::fileHandleForReadingAtPath(NString* path, NSmartPtr<NFileHandle>& out)
{
    return NFileHandle::fileHandleForReadingAtPath(path, out);
}

NResult NFileManager::fileHandleForWritingAtPath(NString* path, NSmartPtr<NFileHandle>& out)
{
    return NFileHandle::fileHandleForWritingAtPath(path, out);
}

NResult NFileManager::fileHandleForUpdatingAtPath(NString* path, NSmartPtr<NFileHandle>& out)
{
    return NFileHandle::fileHandleForUpdatingAtPath(path, out);
}

NResult NFileManager::enableSandboxBookmarkAccess(NData*, NSmartPtr<NString>&) { return NResultFail; }
NResult NFileManager::disableSandboxBookmarkAccess(NData*) { return NResultFail; }
NResult NFileManager::sandboxBookmarkPath(NData*, NSmartPtr<NString>&) { return NResultFail; }
NResult NFileManager::sandboxBookmarkDataForPath(NString*, NSmartPtr<NData>&) { return NResultFail; }
