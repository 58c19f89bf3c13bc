// The pipeline cache kept on disk between runs.
//
// A device starts its Vulkan pipeline cache from the file of its physical
// device, pipeline-cache-<vendor>-<device>.bin (hexadecimal identifiers) in
// the folder "vistrane" of the user's cache folder ($XDG_CACHE_HOME when it
// is an absolute path, else $HOME/.cache; neither: no file is kept).
//
// The file is outside input: it may be empty, cut short, written by another
// driver or version, or damaged. Only bytes whose header is the one the
// Vulkan standard lays down (header version one: the header's length of at
// least 32 bytes and within the file, the version 1, the vendor and device
// identifiers and the 16-byte cache identifier of this very device) reach
// the driver, which checks the rest; anything else is ignored (and replaced
// at the next save). Only a regular file is opened, and the open never waits
// (a FIFO or a device at the path is ignored); its header is read first, and
// a file of another device or driver, or longer than kMaxFileBytes, is read
// no further.
//
// Saving checks the driver's own bytes the same way, then writes them to a
// temporary file in the same folder and renames it over the old one, so a
// reader never sees half a file. Failures are logged once each and never
// stop the device: it then runs with an empty cache.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace vmtl {

struct PipelineCacheIdentity {
    uint32_t vendorID = 0;
    uint32_t deviceID = 0;
    uint8_t cacheUUID[16] = {};
};

class PipelineCacheFile {
public:
    static constexpr size_t kHeaderBytes = 32;
    static constexpr size_t kMaxFileBytes = size_t(256) << 20;

    // Whether the bytes begin with a header of version one that names this
    // identity and whose length lies within them.
    static bool headerMatches(const uint8_t* bytes, size_t length, const PipelineCacheIdentity& identity);
    // The file's path for the identity, in the cache folder the environment
    // names; empty when it names none.
    static std::string pathFor(const PipelineCacheIdentity& identity);

    // Reads the file; empty when there is none, or it is not one of this
    // identity's (logged).
    static std::vector<uint8_t> read(const std::string& path, const PipelineCacheIdentity& identity);
    // Writes the bytes when their header is this identity's; false (logged)
    // when they are not, or the file cannot be written.
    static bool write(const std::string& path, const std::vector<uint8_t>& bytes,
                      const PipelineCacheIdentity& identity);
};

} // namespace vmtl
