// Pipeline cache files from disk: bytes that may be anything. The reader
// hands the driver only bytes whose header names this device; the check must
// never read past the bytes, must refuse a header that claims more bytes than
// there are, and a file that passes must pass again after a write and read
// through the same path.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "../Platform/Metal/internal/VmtlPipelineCacheFile.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The identity of the device comes from the input itself half the time,
    // so that the check's later fields are reached.
    vmtl::PipelineCacheIdentity identity;
    identity.vendorID = 0x10005;
    if (size >= vmtl::PipelineCacheFile::kHeaderBytes && (data[size - 1] & 1)) {
        std::memcpy(&identity.vendorID, data + 8, 4);
        std::memcpy(&identity.deviceID, data + 12, 4);
        std::memcpy(identity.cacheUUID, data + 16, sizeof identity.cacheUUID);
    }
    // The bytes go to the heap at their exact length, so that a read past
    // the end is caught.
    std::vector<uint8_t> bytes(data, data + size);
    bool matches = vmtl::PipelineCacheFile::headerMatches(bytes.data(), bytes.size(), identity);
    if (matches) {
        uint32_t headerLength = 0;
        std::memcpy(&headerLength, bytes.data(), 4);
        if (size < vmtl::PipelineCacheFile::kHeaderBytes || headerLength > size
            || headerLength < vmtl::PipelineCacheFile::kHeaderBytes)
            std::abort();
    }

    static const std::string folder = [] {
        char pattern[] = "/tmp/vistrane-fuzz-pipeline-cache-XXXXXX";
        const char* made = mkdtemp(pattern);
        return std::string(made ? made : "/tmp");
    }();
    const std::string path = folder + "/cache.bin";
    bool written = vmtl::PipelineCacheFile::write(path, bytes, identity);
    if (written != matches)
        std::abort();
    if (written && vmtl::PipelineCacheFile::read(path, identity) != bytes)
        std::abort();
    return 0;
}
