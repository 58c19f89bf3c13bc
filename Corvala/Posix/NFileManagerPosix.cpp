/*
 * Implements file management on Linux system calls: querying and setting attributes, listing,
 * creating, removing, copying, moving and linking. The methods turn string objects into system
 * paths, make the calls and map errno to result codes. Copying and removing whole trees is left to
 * recursive helpers in the unnamed namespace, which work relative to open directory descriptors,
 * so below the starting folder they need no full paths. None of the methods touches a member
 * variable: the state they share is the file system itself, which other processes may change
 * between two calls, and several steps are written with that in mind.
 */
#include "NFileManagerPosix.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <dirent.h>
#include <fcntl.h>
#include <string>
#include <sys/stat.h>
#include <sys/xattr.h>
#include <unistd.h>
#include <vector>

#include "NArray.h"
#include "NClassFactory.h"
#include "NClassFactoryTable.h"
#include "NDate.h"
#include "NDirectoryEnumeratorPosix.h"
#include "NError.h"
#include "NModuleLog.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NResultPosix.h"

// The constructor of this static object runs during static initialisation and hands over the class
// name together with a function that makes a new manager.
static NClassFactoryRegistration s_NFileManagerPosixRegistration(NFileManagerPosix_className,
                                                                 []() -> NObject* { return new NFileManagerPosix(); });

namespace {

const char* const kModule = "FileManagerPosix";

#define FM_LOG(level, ...) NModuleLog(kModule, nullptr, level, __VA_ARGS__)

// Null counts as empty, so a caller that has passed this check may dereference the string.
bool isEmpty(NString* string) { return !string || string->length() == 0; }

const char* errorText(NResult result) { return NResult_string(result); }

NSmartPtr<NDate> dateOf(const struct statx_timestamp& time)
{
    return NDate::dateWithTimeIntervalSince1970(double(time.tv_sec) + double(time.tv_nsec) / 1e9);
}

// The content of a symbolic link, however long; false with errno set on failure.
bool readLink(int directory, const char* path, std::string& out)
{
    // The call reports a link that is too long by filling the buffer, not by failing, so a full
    // buffer may hold a cut-off target. Only a count below the buffer size proves the target
    // complete: one of exactly 1024 bytes is read again with 2048.
    std::vector<char> buffer(1024);
    for (;;) {
        ssize_t n = readlinkat(directory, path, buffer.data(), buffer.size());
        if (n < 0)
            return false;
        if (size_t(n) < buffer.size()) {
            // The bytes come without a terminating zero, so the count has to give the length.
            out.assign(buffer.data(), size_t(n));
            return true;
        }
        buffer.resize(buffer.size() * 2);
    }
}

// Removes what the open directory holds, depth first; symbolic links are
// unlinked, never followed. The descriptor is taken over.
NResult emptyDirectory(int descriptor, bool& stop)
{
    // On success the stream owns the descriptor and closedir closes it. On failure it is still
    // ours to close, after errno has been turned into a result, as close could change it.
    DIR* directory = fdopendir(descriptor);
    if (!directory) {
        NResult result = NResultPosix::fromErrno();
        close(descriptor);
        return result;
    }
    NResult result = 0;
    // Two kinds of failure are kept apart. An entry that cannot be examined or opened is recorded
    // in the result and the loop goes on; an entry that cannot be removed sets stop, which ends
    // the loops at every level of the recursion, because the folders above it can no longer become
    // empty.
    while (!stop) {
        // A null from readdir means either the end or an error. Only errno tells them apart, and
        // readdir leaves it alone at the end, so it has to be zero beforehand.
        errno = 0;
        struct dirent* entry = readdir(directory);
        if (!entry) {
            if (errno != 0) {
                FM_LOG(NLogLevelDetail, "err");
                result = NResultFail;
            }
            break;
        }
        if (!NDirectoryEnumeratorPosix::isListedEntry(entry))
            continue;
        struct stat status {};
        if (fstatat(dirfd(directory), entry->d_name, &status, AT_SYMLINK_NOFOLLOW) != 0) {
            FM_LOG(NLogLevelDetail, "err");
            result = NResultFail;
            continue;
        }
        if (S_ISDIR(status.st_mode)) {
            // If the entry has been replaced by a symbolic link since its status was read,
            // O_NOFOLLOW makes the open fail instead of leading the removal into another tree.
            int child = openat(dirfd(directory), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
            if (child < 0) {
                FM_LOG(NLogLevelDetail, "dnr");
                result = NResultNoPermission;
            } else {
                // The child descriptor belongs to the inner call from here on, whatever it
                // returns. Each level keeps its stream open while the inner ones run, so the depth
                // of the tree counts against the process's descriptor limit.
                NResult inner = emptyDirectory(child, stop);
                if (inner != 0)
                    result = inner;
                // Something below is still there, so removing this folder would fail too, and its
                // "not empty" error would replace the one that explains the stop.
                if (stop)
                    break;
            }
            // Also tried after a failed open: removing an empty folder takes rights on its parent,
            // not the right to read the folder itself.
            int rc = unlinkat(dirfd(directory), entry->d_name, AT_REMOVEDIR);
            if (rc != 0) {
                // Taken before the log call, which could change errno.
                result = NResultPosix::fromErrno();
                FM_LOG(NLogLevelDetail, "failed to remove dir %d", rc);
                stop = true;
            }
        } else {
            int rc = unlinkat(dirfd(directory), entry->d_name, 0);
            if (rc != 0) {
                result = NResultPosix::fromErrno();
                FM_LOG(NLogLevelDetail, "failed to unlink %d", rc);
                stop = true;
            }
        }
    }
    closedir(directory);
    return result;
}

// Copies the extended attributes from one open file to another. Names
// outside the user namespace need rights the process may not have: those
// that cannot be set are left behind.
NResult copyExtendedAttributes(int from, int to)
{
    // A call with size 0 asks how much room the names need. A source file system without extended
    // attributes answers ENOTSUP, which counts as having nothing to copy.
    ssize_t size = flistxattr(from, nullptr, 0);
    if (size < 0)
        return errno == ENOTSUP ? 0 : NResultPosix::fromErrno();
    // The extra byte keeps the size above zero. With an empty list the second call would otherwise
    // get size 0 and be another size query; the same holds for empty values below.
    std::vector<char> names(size_t(size) + 1);
    size = flistxattr(from, names.data(), names.size());
    if (size < 0)
        return NResultPosix::fromErrno();
    // The list is a run of zero-terminated names. For "user.a" and "user.bc" the size is 15, and
    // the offset goes from 0 to 7 to 15, where the loop ends.
    for (ssize_t offset = 0; offset < size;) {
        const char* name = names.data() + offset;
        offset += ssize_t(strlen(name)) + 1;
        ssize_t length = fgetxattr(from, name, nullptr, 0);
        if (length < 0)
            return NResultPosix::fromErrno();
        std::vector<char> value(size_t(length) + 1);
        // The attribute may have changed since its size was asked. A shorter value is fine because
        // the new length is used; one that has outgrown the buffer makes the call fail, and the
        // copy with it.
        length = fgetxattr(from, name, value.data(), value.size());
        if (length < 0)
            return NResultPosix::fromErrno();
        if (fsetxattr(to, name, value.data(), size_t(length), 0) != 0 && strncmp(name, "user.", 5) == 0)
            return NResultPosix::fromErrno();
    }
    return 0;
}

// Owner (where allowed), permissions, extended attributes and times of an
// open copy, from its source's status.
NResult copyMetadata(int from, int to, const struct stat& status)
{
    (void)!fchown(to, status.st_uid, status.st_gid);
    // This has to follow the change of owner, which can clear the set-user-ID and set-group-ID
    // bits: a 04755 program would end up as 0755 the other way round. The mask drops the file type
    // bits from the mode.
    if (fchmod(to, status.st_mode & 07777) != 0)
        return NResultPosix::fromErrno();
    NResult result = copyExtendedAttributes(from, to);
    if (result != 0)
        return result;
    // The status was taken before the source was read, so its access time is the one from before
    // the copy. The contents must be in place by now, since a later write would move the
    // modification time again.
    struct timespec times[2] = {status.st_atim, status.st_mtim};
    if (futimens(to, times) != 0)
        return NResultPosix::fromErrno();
    return 0;
}

// Copies from the current offsets until the source reports its end, so both descriptors are
// expected at the start of their files. Interrupted calls are repeated; any other error ends the
// copy and leaves what was written so far.
NResult copyFileContents(int from, int to)
{
    std::vector<char> buffer(1 << 16);
    for (;;) {
        ssize_t n = read(from, buffer.data(), buffer.size());
        if (n < 0) {
            if (errno == EINTR)
                continue;
            return NResultPosix::fromErrno();
        }
        if (n == 0)
            return 0;
        // A write may take fewer bytes than offered. If 65536 bytes were read and the first write
        // takes 40000, the next one offers the remaining 25536 from position 40000.
        for (ssize_t done = 0; done < n;) {
            ssize_t written = write(to, buffer.data() + done, size_t(n - done));
            if (written < 0) {
                if (errno == EINTR)
                    continue;
                return NResultPosix::fromErrno();
            }
            done += written;
        }
    }
}

// Copies the entry `name` of the source folder into the destination folder
// under `newName`; both folders are open descriptors.
NResult copyEntry(int fromDirectory, const char* name, int toDirectory, const char* newName)
{
    // The status describes the entry itself, so a symbolic link is copied as a link. It also
    // serves as the source of owner, mode and times further down.
    struct stat status {};
    if (fstatat(fromDirectory, name, &status, AT_SYMLINK_NOFOLLOW) != 0)
        return NResultPosix::fromErrno();
    if (S_ISLNK(status.st_mode)) {
        std::string target;
        if (!readLink(fromDirectory, name, target) || symlinkat(target.c_str(), toDirectory, newName) != 0)
            return NResultPosix::fromErrno();
        (void)!fchownat(toDirectory, newName, status.st_uid, status.st_gid, AT_SYMLINK_NOFOLLOW);
        // A link has times of its own. AT_SYMLINK_NOFOLLOW is needed here, or the times of the
        // file it points to would be changed.
        struct timespec times[2] = {status.st_atim, status.st_mtim};
        if (utimensat(toDirectory, newName, times, AT_SYMLINK_NOFOLLOW) != 0)
            return NResultPosix::fromErrno();
        return 0;
    }
    if (S_ISREG(status.st_mode)) {
        int from = openat(fromDirectory, name, O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0)
            return NResultPosix::fromErrno();
        // O_EXCL makes an existing destination an error instead of overwriting it; the calls that
        // make links, folders and FIFOs refuse an existing name as well. Mode 0600 keeps the
        // unfinished copy to its owner until copyMetadata sets the real permissions.
        int to = openat(toDirectory, newName, O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
        if (to < 0) {
            NResult result = NResultPosix::fromErrno();
            close(from);
            return result;
        }
        NResult result = copyFileContents(from, to);
        if (result == 0)
            result = copyMetadata(from, to, status);
        // Some file systems report a failed write only at close, so a copy counts as good only if
        // this succeeds. An earlier error keeps precedence.
        if (close(to) != 0 && result == 0)
            result = NResultPosix::fromErrno();
        close(from);
        return result;
    }
    if (S_ISDIR(status.st_mode)) {
        int from = openat(fromDirectory, name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (from < 0)
            return NResultPosix::fromErrno();
        // Made with 0700 whatever the source has, so that it can be filled: a copy of a 0555
        // folder would otherwise refuse its own entries. The source's mode is set once the
        // contents are there.
        if (mkdirat(toDirectory, newName, 0700) != 0) {
            NResult result = NResultPosix::fromErrno();
            close(from);
            return result;
        }
        int to = openat(toDirectory, newName, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
        if (to < 0) {
            NResult result = NResultPosix::fromErrno();
            close(from);
            return result;
        }
        NResult result = 0;
        // The stream takes over the descriptor it is given and closes it in closedir. Giving it a
        // duplicate keeps the original open for the entries' openat calls and for copyMetadata at
        // the end. A failed dup ends up here too, as fdopendir rejects -1.
        DIR* listing = fdopendir(dup(from));
        if (!listing)
            result = NResultPosix::fromErrno();
        // The first entry that fails ends the listing, and through the recursion the whole copy.
        // Entries already copied stay in the destination.
        while (listing && result == 0) {
            errno = 0;
            struct dirent* entry = readdir(listing);
            if (!entry) {
                if (errno != 0)
                    result = NResultPosix::fromErrno();
                break;
            }
            if (NDirectoryEnumeratorPosix::isListedEntry(entry))
                result = copyEntry(from, entry->d_name, to, entry->d_name);
        }
        if (listing)
            closedir(listing);
        // The folder's own times last: filling it changed them.
        if (result == 0)
            result = copyMetadata(from, to, status);
        close(to);
        close(from);
        return result;
    }
    if (S_ISFIFO(status.st_mode)) {
        if (mkfifoat(toDirectory, newName, status.st_mode & 07777) != 0)
            return NResultPosix::fromErrno();
        return 0;
    }
    // Sockets and device nodes end here. One of them inside a folder therefore makes the copy of
    // that folder fail.
    return NResultNotImplemented;
}

// Splits a path into its folder (opened) and last name.
int openParent(const std::string& path, std::string& name)
{
    // Trailing slashes are dropped first, so that "/a/b/" gives folder "/a" and name "b", not an
    // empty name. "b" alone gives "." and "b", and "/b" gives "/" and "b". A path of slashes alone
    // has no name to split off and leaves the name empty.
    std::string::size_type slash = path.find_last_not_of('/');
    std::string trimmed = slash == std::string::npos ? path : path.substr(0, slash + 1);
    std::string::size_type last = trimmed.rfind('/');
    std::string folder;
    if (last == std::string::npos) {
        folder = ".";
        name = trimmed;
    } else {
        folder = last == 0 ? "/" : trimmed.substr(0, last);
        name = trimmed.substr(last + 1);
    }
    // The caller owns the descriptor and must close it; it is -1 with errno set if the folder
    // cannot be opened, and the name is filled in either way.
    return open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
}

} // namespace

// S_IFMT cuts the mode down to its type field, which is a number and not a set of flags, so it has
// to be compared as a whole.
NString* NFileManagerPosix::fileTypeOfMode(uint32_t mode)
{
    switch (mode & S_IFMT) {
    case S_IFREG:
        return kNFileManagerFileTypeRegular;
    case S_IFDIR:
        return kNFileManagerFileTypeDirectory;
    case S_IFLNK:
        return kNFileManagerFileTypeSymbolicLink;
    case S_IFBLK:
        return kNFileManagerFileTypeBlockSpecial;
    case S_IFCHR:
        return kNFileManagerFileTypeCharacterSpecial;
    case S_IFIFO:
        return kNFileManagerFileTypeFIFO;
    case S_IFSOCK:
        return kNFileManagerFileTypeSocket;
    default:
        return kNFileManagerFileTypeUnknown;
    }
}

// Used for names that come from the system, which are taken as UTF-8. The length is passed along
// because a link target from readLink has no terminating zero that belongs to it.
NSmartPtr<NString> NFileManagerPosix::stringWithFileSystemRepresentation(const char* bytes, uint64_t length)
{
    return NString::stringWithBytes(reinterpret_cast<const unsigned char*>(bytes), length, NUTF8StringEncoding);
}

// With followLinks, a symbolic link whose target is missing counts as absent; without it, the link
// itself is enough. isDirectory is written only when the result is true, so callers that read it
// regardless must set it first.
bool NFileManagerPosix::fileExistsAtPath(NString* path, bool followLinks, bool* isDirectory)
{
    NAssert(path != nullptr, "path is NULL");
    struct stat status {};
    int rc = followLinks ? stat(path->fileSystemRepresentation(), &status)
                         : lstat(path->fileSystemRepresentation(), &status);
    if (rc != 0)
        return false;
    if (isDirectory)
        *isDirectory = S_ISDIR(status.st_mode);
    return true;
}

// Uses lstat because stat would report on the target. A failure of the call also gives false, so
// false does not prove that something else is there.
bool NFileManagerPosix::isSymlinkAtPath(NString* path)
{
    if (isEmpty(path)) {
        FM_LOG(NLogLevelDetail, "path invalid!");
        return false;
    }
    struct stat status {};
    if (lstat(path->fileSystemRepresentation(), &status) != 0) {
        FM_LOG(NLogLevelDetail, "lstat() error: %s.", errorText(NResultPosix::fromErrno()));
        return false;
    }
    return S_ISLNK(status.st_mode);
}

NSmartPtr<NDictionary> NFileManagerPosix::attributesOfItemAtPath(NString* path, NSmartPtr<NError>* error)
{
    struct statx status {};
    const char* bytes = path ? path->fileSystemRepresentation() : "";
    // Describes a symbolic link itself, not its target. The birth time is not among the basic
    // fields and has to be asked for separately.
    if (statx(AT_FDCWD, bytes, AT_SYMLINK_NOFOLLOW, STATX_BASIC_STATS | STATX_BTIME, &status) != 0) {
        if (error)
            *error = NError::error(NResultPosix::fromErrno(), nullptr);
        return nullptr;
    }
    NSmartPtr<NMutableDictionary> attributes = NMutableDictionary::mutableDictionary();
    attributes->setObjectForKey(fileTypeOfMode(status.stx_mode), kNFileManagerFileType);
    attributes->setObjectForKey(NNumber::numberWithInteger(int64_t(status.stx_size)), kNFileManagerFileSize);
    // Not every file system keeps a birth time: the key is left out there.
    if (status.stx_mask & STATX_BTIME)
        attributes->setObjectForKey(dateOf(status.stx_btime), kNFileManagerFileCreationDate);
    // This is the status change time, which moves on a change of mode, owner or name count as well
    // as on a write; the modification time below follows the contents.
    attributes->setObjectForKey(dateOf(status.stx_ctime), kNFileManagerAttributeModificationDate);
    attributes->setObjectForKey(dateOf(status.stx_mtime), kNFileManagerFileModificationDate);
    attributes->setObjectForKey(dateOf(status.stx_atime), kNFileManagerAccessDate);
    attributes->setObjectForKey(NNumber::numberWithUInt(status.stx_uid), kNFileOwnerAccountID);
    attributes->setObjectForKey(NNumber::numberWithUInt(status.stx_gid), kNFileGroupOwnerAccountID);
    // The whole mode is stored, type bits included: a regular file with permissions 0644 gives
    // 0100644, which is 33188.
    attributes->setObjectForKey(NNumber::numberWithUInt(status.stx_mode), kNFilePosixPermissions);
    // Hidden, by this platform's convention: the name starts with a dot.
    std::string text = bytes;
    // Finds the last name without trailing slashes. For "/a/.cfg/" end is 6 and start is 2, so the
    // name is the 4 characters from position 3, ".cfg", which counts as hidden. A path of slashes
    // alone gives an empty name, which does not.
    std::string::size_type end = text.find_last_not_of('/');
    std::string::size_type start = end == std::string::npos ? std::string::npos : text.rfind('/', end);
    std::string name = end == std::string::npos ? std::string()
                                                : text.substr(start == std::string::npos ? 0 : start + 1,
                                                              end - (start == std::string::npos ? 0 : start + 1) + 1);
    attributes->setObjectForKey(NNumber::numberWithBool(!name.empty() && name[0] == '.' && name != "." && name != ".."),
                                kNFileManagerHidden);
    return attributes;
}

// Applies the attributes one by one in the order of allKeys, with no rollback. A failing system
// call is remembered and the loop goes on, so the last failure is the one returned. A value of the
// wrong type returns at once, leaving the earlier keys applied and the later ones untouched. The
// calls follow symbolic links, unlike attributesOfItemAtPath.
NResult NFileManagerPosix::setAttributesOfItemAtPath(NDictionary* attributes, NString* path)
{
    if (!attributes || !path)
        return NResultFail;
    const char* bytes = path->fileSystemRepresentation();
    NResult result = 0;
    NSmartPtr<NArray> keys = attributes->allKeys();
    for (uint64_t index = 0; index < keys->count(); ++index) {
        NObject* keyObject = keys->objectAtIndexNR(index);
        NString* key = NQueryClass<NString>(keyObject);
        NSmartPtr<NObject> valueHeld = attributes->objectForKey(keyObject);
        NObject* value = valueHeld.get();
        if (key
            && (key->isEqual(kNFilePosixPermissions) || key->isEqual(kNFileOwnerAccountID)
                || key->isEqual(kNFileGroupOwnerAccountID))) {
            NNumber* number = NQueryClass<NNumber>(value);
            if (!number)
                return NResultInvalidArguments;
            // An id of -1 tells chown to leave that half alone, so owner and group can be set by
            // separate keys.
            int rc;
            if (key->isEqual(kNFilePosixPermissions))
                rc = chmod(bytes, mode_t(number->uintValue()));
            else if (key->isEqual(kNFileOwnerAccountID))
                rc = chown(bytes, uid_t(number->uintValue()), gid_t(-1));
            else
                rc = chown(bytes, uid_t(-1), gid_t(number->uintValue()));
            if (rc != 0)
                result = NResultPosix::fromErrno();
        } else if (key && key->isEqual(kNFileManagerMacOSXExtendedAttribute)) {
            NDictionary* pair = NQueryClass<NDictionary>(value);
            NString* name = pair ? pair->objectForKey<NString>(NSTR("key")).get() : nullptr;
            NString* text = pair ? pair->objectForKey<NString>(NSTR("value")).get() : nullptr;
            if (!name || !text)
                return NResultInvalidArguments;
            // The value is stored without its terminating zero. Flags of 0 create the attribute or
            // replace an existing one.
            const char* textBytes = text->UTF8String();
            if (setxattr(bytes, name->UTF8String(), textBytes, strlen(textBytes), 0) != 0) {
                result = NResultPosix::fromErrno();
                FM_LOG(NLogLevelError, "setxattr() failed with %s.", errorText(result));
            }
        } else if (key && key->isEqual(kNFileManagerFileModificationDate)) {
            NDate* date = NQueryClass<NDate>(value);
            if (!date)
                return NResultInvalidArguments;
            double seconds = date->diffTimeIntervalSince1970();
            // UTIME_OMIT leaves the access time as it is; only the second element, the
            // modification time, is set.
            struct timespec times[2] = {{0, UTIME_OMIT}, {}};
            times[1].tv_sec = time_t(seconds);
            // The conversion to time_t cuts towards zero, so dates before 1970 leave a negative
            // remainder, which utimensat rejects. For -1.5 the parts are -1 and -500000000; the
            // correction makes them -2 and 500000000, the same moment.
            long nanoseconds = long((seconds - double(times[1].tv_sec)) * 1e9);
            if (nanoseconds < 0) {
                nanoseconds += 1000000000L;
                times[1].tv_sec -= 1;
            }
            times[1].tv_nsec = nanoseconds;
            if (utimensat(AT_FDCWD, bytes, times, 0) != 0) {
                result = NResultPosix::fromErrno();
                FM_LOG(NLogLevelError, "utimensat() failed with %s.", errorText(result));
            }
        } else if (key
                   && (key->isEqual(kNFileManagerFileCreationDate)
                       || key->isEqual(kNFileManagerAttributeModificationDate))) {
            if (!NQueryClass<NDate>(value))
                return NResultInvalidArguments;
            // Birth and status-change times are the kernel's to keep.
            FM_LOG(NLogLevelError, "setAttributesOfItemAtPath: cannot set [%s] here.", key->UTF8String());
            result = NResultNotImplemented;
        } else if (key && key->isEqual(kNFileManagerHidden)) {
            // Hidden is a name starting with a dot here, not a flag to set.
            FM_LOG(NLogLevelError, "setAttributesOfItemAtPath: cannot set [%s] here.", key->UTF8String());
            result = NResultNotImplemented;
        } else {
            // An unknown key is only logged: it does not change the result, so the call can still
            // return 0.
            FM_LOG(NLogLevelError, "setAttributesOfItemAtPath: unknown attribute: [%s].",
                   key ? key->UTF8String() : "NULL");
        }
    }
    return result;
}

// Without withIntermediates this is a single mkdir, and an existing folder is an error. With it,
// an existing folder is a success and keeps its mode, and missing folders above the leaf are made
// as well.
NResult NFileManagerPosix::createDirectoryAtPath(NString* path, bool withIntermediates, NDictionary* attributes)
{
    NSmartPtr<NArray> components = path ? path->pathComponents() : nullptr;
    if (!components || components->count() == 0)
        return NResultInvalidArguments;
    mode_t mode = 0777;
    if (attributes) {
        NSmartPtr<NNumber> number = attributes->objectForKey<NNumber>(kNFilePosixPermissions);
        if (number)
            mode = mode_t(number->integerValue() & 0xFFFF);
    }
    if (!withIntermediates) {
        if (mkdir(path->fileSystemRepresentation(), mode) != 0) {
            NResult result = NResultPosix::fromErrno();
            FM_LOG(NLogLevelError, "mkdir(%s) 1 error: %s.", path->UTF8String(), errorText(result));
            return result;
        }
        return 0;
    }

    // Down the existing folders to the first component that is missing.
    uint64_t count = components->count();
    // From here on, next is the index of the first component not yet part of current. With the
    // components "/", "a", "b", "c" and only "/a" present, the loop stops at current "/a/b" and
    // next 3; "/a/b" is then made as an intermediate folder and "/a/b/c" as the leaf.
    NSmartPtr<NString> current(NQueryClass<NString>(components->objectAtIndexNR(0)));
    uint64_t next = 1;
    while (next < count) {
        bool isDirectory = false;
        if (!fileExistsAtPath(current, true, &isDirectory))
            break;
        // A file in the middle of the path can hold no folder, so there is no point in going on.
        if (!isDirectory)
            return NResultFail;
        current = current->stringByAppendingPathComponent(NQueryClass<NString>(components->objectAtIndexNR(next)));
        ++next;
    }
    bool isDirectory = false;
    // The loop can end with the full path in current but not yet checked. If it is a folder, the
    // work is done; if it is a file, mkdir below fails with EEXIST and that error is returned.
    if (fileExistsAtPath(current, true, &isDirectory) && isDirectory)
        return 0;

    // The requested mode is the leaf's; the folders above it are made open
    // (less the creation mask) so that the leaf can be reached. A folder
    // that someone else made meanwhile is as good as one made here.
    auto make = [&](NString* folder, bool leaf) -> NResult {
        if (mkdir(folder->fileSystemRepresentation(), leaf ? mode : 0777) == 0)
            return 0;
        // Saved because the check below makes a system call of its own, which could replace the
        // error.
        int error = errno;
        bool madeMeanwhile = false;
        if (error == EEXIST && fileExistsAtPath(folder, true, &madeMeanwhile) && madeMeanwhile)
            return 0;
        return NResultPosix::fromErrnoCode(error);
    };
    // next has reached count when only the leaf is missing, or when there is just one component;
    // the requested mode applies then.
    NResult result = make(current, next >= count);
    if (result != 0) {
        FM_LOG(NLogLevelError, "mkdir(%s) 1 error: %s.", current->UTF8String(), errorText(result));
        return result;
    }
    for (; next < count; ++next) {
        current = current->stringByAppendingPathComponent(NQueryClass<NString>(components->objectAtIndexNR(next)));
        result = make(current, next + 1 == count);
        if (result != 0) {
            FM_LOG(NLogLevelError, "mkdir(%s) 2 error: %s.", current->UTF8String(), errorText(result));
            return result;
        }
    }
    return 0;
}

// Removes a file or link directly, and a folder with all its contents. The contents go first, as
// rmdir takes only empty folders.
NResult NFileManagerPosix::removeItemAtPath(NString* path)
{
    if (isEmpty(path)) {
        FM_LOG(NLogLevelDetail, "path invalid!");
        return NResultInvalidArguments;
    }
    const char* bytes = path->fileSystemRepresentation();
    // The entry itself: a dangling symbolic link exists and can be removed.
    struct stat status {};
    if (lstat(bytes, &status) != 0) {
        FM_LOG(NLogLevelDetail, "item not found.");
        return NResultFileNotFound;
    }
    if (!S_ISDIR(status.st_mode)) {
        if (unlink(bytes) != 0) {
            NResult result = NResultPosix::fromErrno();
            FM_LOG(NLogLevelError, "remove() error: %s.", errorText(result));
            return result;
        }
        return 0;
    }
    int descriptor = open(bytes, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (descriptor < 0)
        return NResultPosix::fromErrno();
    bool stop = false;
    NResult result = emptyDirectory(descriptor, stop);
    // An entry could not be removed, so the folder is not empty and rmdir could only hide the
    // first error behind its own.
    if (stop)
        return result;
    int rc = rmdir(bytes);
    if (rc != 0) {
        FM_LOG(NLogLevelDetail, "failed to remove dir %d", rc);
        return NResultPosix::fromErrno();
    }
    // Can still be an error although the folder is gone, if emptyDirectory recorded a problem that
    // did not stop it.
    return result;
}

// Lists the names of one level, without their folder and in the order readdir gives them, not
// sorted. Null means that the folder could not be opened; an empty folder gives an empty array.
NSmartPtr<NArray> NFileManagerPosix::contentsOfDirectoryAtPath(NString* path, NSmartPtr<NError>* error)
{
    DIR* directory = path ? opendir(path->fileSystemRepresentation()) : nullptr;
    if (!directory) {
        int number = path ? errno : ENOENT;
        FM_LOG(NLogLevelDetail, "opendir err %d", number);
        if (error) {
            // Keeps the error object from carrying 0, which stands for success.
            NResult result = NResultPosix::fromErrnoCode(number);
            *error = NError::error(result != 0 ? result : NResultFail, nullptr);
        }
        return nullptr;
    }
    NSmartPtr<NMutableArray> names = NMutableArray::mutableArray();
    while (struct dirent* entry = readdir(directory)) {
        if (!NDirectoryEnumeratorPosix::isListedEntry(entry))
            continue;
        NSmartPtr<NString> name = stringWithFileSystemRepresentation(entry->d_name, strlen(entry->d_name));
        // A name that could not be made into a string is left out, so the array may be shorter
        // than the folder.
        if (name)
            names->addObject(name);
    }
    if (closedir(directory) != 0)
        FM_LOG(NLogLevelError, "closedir() error: %s.", errorText(NResultPosix::fromErrno()));
    return names;
}

// Non-negative results count as success here, not just 0. On failure out keeps its previous value.
NResult NFileManagerPosix::enumeratorAtPath(NString* path, NSmartPtr<NDirectoryEnumerator>& out)
{
    NSmartPtr<NDirectoryEnumeratorPosix> enumerator = NNew<NDirectoryEnumeratorPosix>(this);
    NResult result = enumerator->setPath(path);
    if (result >= 0)
        out = enumerator;
    return result;
}

// The folder of the destination must exist already, and the destination itself must not. A failure
// midway leaves the part copied so far in place.
NResult NFileManagerPosix::copyItemAtPathToPath(NString* source, NString* destination)
{
    if (isEmpty(source)) {
        FM_LOG(NLogLevelDetail, "sourcePath invalid!");
        return NResultInvalidArguments;
    }
    if (isEmpty(destination)) {
        FM_LOG(NLogLevelDetail, "destinationPath invalid!");
        return NResultInvalidArguments;
    }
    // Both paths are split into an open folder and a name, the form copyEntry needs, so that the
    // top entry and those found in the recursion take the same route.
    std::string fromName, toName;
    int from = openParent(source->fileSystemRepresentation(), fromName);
    int to = openParent(destination->fileSystemRepresentation(), toName);
    NResult result =
        from < 0 || to < 0 ? NResultPosix::fromErrno() : copyEntry(from, fromName.c_str(), to, toName.c_str());
    if (from >= 0)
        close(from);
    if (to >= 0)
        close(to);
    if (result != 0)
        FM_LOG(NLogLevelError, "copyfile() error: %s.", errorText(result));
    return result;
}

// Unlike the copy, rename replaces an existing destination file in one step. It works only within
// one file system; across two it fails with EXDEV, and nothing here falls back to copying.
NResult NFileManagerPosix::moveItemAtPathToPath(NString* source, NString* destination)
{
    if (isEmpty(source)) {
        FM_LOG(NLogLevelDetail, "sourcePath invalid!");
        return NResultInvalidArguments;
    }
    if (isEmpty(destination)) {
        FM_LOG(NLogLevelDetail, "destinationPath invalid!");
        return NResultInvalidArguments;
    }
    if (rename(source->fileSystemRepresentation(), destination->fileSystemRepresentation()) != 0) {
        NResult result = NResultPosix::fromErrno();
        FM_LOG(NLogLevelError, "rename() error: %s.", errorText(result));
        return result;
    }
    return 0;
}

// path is where the link is made and destination is the text it holds, hence the swapped order in
// the symlink call. The target need not exist, and a relative one is resolved from the link's
// folder, not from the current one.
NResult NFileManagerPosix::createSymlinkAtPathToPath(NString* path, NString* destination)
{
    if (isEmpty(path)) {
        FM_LOG(NLogLevelDetail, "path invalid!");
        return NResultInvalidArguments;
    }
    if (isEmpty(destination)) {
        FM_LOG(NLogLevelWarning, "linkToPath invalid!");
        return NResultInvalidArguments;
    }
    if (symlink(destination->fileSystemRepresentation(), path->fileSystemRepresentation()) != 0) {
        NResult result = NResultPosix::fromErrno();
        FM_LOG(NLogLevelError, "symlink() error: %s.", errorText(result));
        return result;
    }
    return 0;
}

// Gives the target as stored in the link: a relative one is not resolved, and whether it exists is
// not checked. On an error, out is left alone.
NResult NFileManagerPosix::destinationOfSymlinkAtPath(NString* path, NSmartPtr<NString>& out)
{
    if (isEmpty(path)) {
        FM_LOG(NLogLevelDetail, "path invalid!");
        return NResultFail;
    }
    std::string target;
    if (!readLink(AT_FDCWD, path->fileSystemRepresentation(), target)) {
        NResult result = NResultPosix::fromErrno();
        FM_LOG(NLogLevelError, "readlink() error: %s.", errorText(result));
        return result;
    }
    out = stringWithFileSystemRepresentation(target.data(), target.size());
    return 0;
}

NResult NFileManagerPosix::setLockStateForPath(NString* path, bool lock)
{
    (void)path;
    (void)lock;
    return NResultNotImplemented;
}
