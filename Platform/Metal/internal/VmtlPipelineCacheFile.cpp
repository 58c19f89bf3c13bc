#include "VmtlPipelineCacheFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>

#include "VmtlError.h"

namespace vmtl {

namespace {

constexpr uint32_t kHeaderVersionOne = 1;

uint32_t littleEndian32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Makes the folder and those above it; true when it exists afterwards.
bool makeFolders(const std::string& folder)
{
    for (size_t slash = folder.find('/', 1);; slash = folder.find('/', slash + 1)) {
        std::string part = folder.substr(0, slash);
        if (mkdir(part.c_str(), 0700) != 0 && errno != EEXIST)
            return false;
        if (slash == std::string::npos)
            return true;
    }
}

// Reads up to length bytes; the count read (fewer at the end of the file or
// on an error).
size_t readAll(int descriptor, uint8_t* into, size_t length)
{
    size_t filled = 0;
    while (filled < length) {
        ssize_t got = ::read(descriptor, into + filled, length - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    return filled;
}

// VkPipelineCacheHeaderVersionOne, little-endian as the processors we run
// on: header length, header version, vendor, device, cache UUID. True when
// the header's 32 bytes name this identity and its length lies within the
// length of the whole.
bool headerNamesIdentity(const uint8_t* header, uint64_t length, const PipelineCacheIdentity& identity)
{
    uint32_t headerLength = littleEndian32(header);
    return headerLength >= PipelineCacheFile::kHeaderBytes && headerLength <= length
        && littleEndian32(header + 4) == kHeaderVersionOne && littleEndian32(header + 8) == identity.vendorID
        && littleEndian32(header + 12) == identity.deviceID
        && std::memcmp(header + 16, identity.cacheUUID, sizeof identity.cacheUUID) == 0;
}

bool writeAll(int descriptor, const uint8_t* bytes, size_t length)
{
    while (length) {
        ssize_t written = ::write(descriptor, bytes, length);
        if (written < 0 && errno == EINTR)
            continue;
        if (written <= 0)
            return false;
        bytes += written;
        length -= size_t(written);
    }
    return true;
}

} // namespace

bool PipelineCacheFile::headerMatches(const uint8_t* bytes, size_t length, const PipelineCacheIdentity& identity)
{
    return bytes && length >= kHeaderBytes && headerNamesIdentity(bytes, length, identity);
}

std::string PipelineCacheFile::pathFor(const PipelineCacheIdentity& identity)
{
    std::string folder;
    const char* cache = std::getenv("XDG_CACHE_HOME");
    const char* home = std::getenv("HOME");
    if (cache && cache[0] == '/')
        folder = cache;
    else if (home && home[0] == '/')
        folder = std::string(home) + "/.cache";
    else
        return std::string();
    char name[64];
    std::snprintf(name, sizeof name, "/vistrane/pipeline-cache-%08x-%08x.bin", unsigned(identity.vendorID),
                  unsigned(identity.deviceID));
    return folder + name;
}

std::vector<uint8_t> PipelineCacheFile::read(const std::string& path, const PipelineCacheIdentity& identity)
{
    std::vector<uint8_t> bytes;
    if (path.empty())
        return bytes;
    // Only a regular file is opened: opening a FIFO waits for a writer, and
    // a device may never answer. The open itself does not wait either, in
    // case something else has taken the file's place since, and what it
    // opened is checked again.
    struct stat status {};
    if (stat(path.c_str(), &status) != 0) {
        if (errno != ENOENT)
            log("the pipeline cache " + path + " cannot be read: " + std::strerror(errno));
        return bytes;
    }
    if (!S_ISREG(status.st_mode)) {
        log("the pipeline cache " + path + " is not a regular file: ignored");
        return bytes;
    }
    int descriptor = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
    if (descriptor < 0) {
        log("the pipeline cache " + path + " cannot be opened: " + std::strerror(errno));
        return bytes;
    }
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || uint64_t(status.st_size) > kMaxFileBytes) {
        log("the pipeline cache " + path + " is not a file of a size to read: ignored");
        close(descriptor);
        return bytes;
    }
    // The header first: the file of another device or driver is left unread.
    uint8_t header[kHeaderBytes];
    size_t size = size_t(status.st_size);
    bool matches =
        readAll(descriptor, header, kHeaderBytes) == kHeaderBytes && headerNamesIdentity(header, size, identity);
    if (matches) {
        bytes.resize(size);
        std::memcpy(bytes.data(), header, kHeaderBytes);
        bytes.resize(kHeaderBytes + readAll(descriptor, bytes.data() + kHeaderBytes, size - kHeaderBytes));
        // The file may have changed size since: the whole is checked again.
        matches = headerMatches(bytes.data(), bytes.size(), identity);
    }
    close(descriptor);
    if (!matches) {
        log("the pipeline cache " + path + " is not one of this device's: ignored");
        bytes.clear();
    }
    return bytes;
}

bool PipelineCacheFile::write(const std::string& path, const std::vector<uint8_t>& bytes,
                              const PipelineCacheIdentity& identity)
{
    if (path.empty())
        return false;
    if (!headerMatches(bytes.data(), bytes.size(), identity)) {
        log("the driver's pipeline cache has no header of this device: not saved");
        return false;
    }
    size_t slash = path.rfind('/');
    if (slash == std::string::npos || slash == 0 || !makeFolders(path.substr(0, slash))) {
        log("the folder of the pipeline cache " + path + " cannot be made: " + std::strerror(errno));
        return false;
    }
    std::string temporary = path + ".tmp." + std::to_string(long(getpid()));
    int descriptor = open(temporary.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (descriptor < 0) {
        log("the pipeline cache " + temporary + " cannot be written: " + std::strerror(errno));
        return false;
    }
    // No fsync: a file that a crash leaves short or empty fails the header
    // check at the next start and is ignored.
    bool written = writeAll(descriptor, bytes.data(), bytes.size());
    written = close(descriptor) == 0 && written;
    if (!written || rename(temporary.c_str(), path.c_str()) != 0) {
        log("the pipeline cache " + path + " cannot be written: " + std::strerror(errno));
        unlink(temporary.c_str());
        return false;
    }
    return true;
}

} // namespace vmtl
