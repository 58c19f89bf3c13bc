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
    // VkPipelineCacheHeaderVersionOne, little-endian as the processors we
    // run on: header length, header version, vendor, device, cache UUID.
    if (!bytes || length < kHeaderBytes)
        return false;
    uint32_t headerLength = littleEndian32(bytes);
    return headerLength >= kHeaderBytes && headerLength <= length && littleEndian32(bytes + 4) == kHeaderVersionOne
        && littleEndian32(bytes + 8) == identity.vendorID && littleEndian32(bytes + 12) == identity.deviceID
        && std::memcmp(bytes + 16, identity.cacheUUID, sizeof identity.cacheUUID) == 0;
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
    int descriptor = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (descriptor < 0) {
        if (errno != ENOENT)
            log("the pipeline cache " + path + " cannot be opened: " + std::strerror(errno));
        return bytes;
    }
    struct stat status {};
    if (fstat(descriptor, &status) != 0 || !S_ISREG(status.st_mode) || status.st_size < 0
        || uint64_t(status.st_size) > kMaxFileBytes) {
        log("the pipeline cache " + path + " is not a file of a size to read: ignored");
        close(descriptor);
        return bytes;
    }
    bytes.resize(size_t(status.st_size));
    size_t filled = 0;
    while (filled < bytes.size()) {
        ssize_t got = ::read(descriptor, bytes.data() + filled, bytes.size() - filled);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            break;
        filled += size_t(got);
    }
    close(descriptor);
    bytes.resize(filled);
    if (!headerMatches(bytes.data(), bytes.size(), identity)) {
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
