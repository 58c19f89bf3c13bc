// Internal to the GPU layer: device memory for buffers and textures.
//
// Small resources share large blocks of device memory (a block per memory type
// and resource kind, so that buffers and images never meet within the buffer
// and image granularity); large ones get memory of their own. One empty block
// per kind is kept for the next resource, the others go back to the driver.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <set>
#include <vector>

#include "VmtlVulkan.h"

namespace vmtl {

class MemoryAllocator {
public:
    struct Allocation {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize offset = 0;
        VkDeviceSize size = 0;
        uint8_t* mapped = nullptr; // null unless the memory is visible to the processor
        void* block = nullptr;     // the block the range belongs to; null for memory of its own
    };

    enum class Kind {
        Buffer,
        Image
    };

    MemoryAllocator(VkDevice device, const VkPhysicalDeviceMemoryProperties& properties);
    ~MemoryAllocator();

    // Finds memory for the requirements, with every flag of `required` and as
    // many of `preferred` as a memory type offers.
    VkResult allocate(const VkMemoryRequirements& requirements, Kind kind, VkMemoryPropertyFlags required,
                      VkMemoryPropertyFlags preferred, Allocation& allocation);
    void free(Allocation& allocation);

    // For a renderer on the processor, whose device memory is the process's
    // own: the whole 2 MB pages of the memory of each large resource (one
    // with memory of its own) are asked to be huge pages before anything
    // writes them, so that filling a large buffer takes one page fault a
    // 2 MB page, not one every 4 KB (where the kernel gives huge pages to
    // memory that asks). A large buffer is placed on a 2 MB boundary of a
    // memory object 2 MB larger than it (address room only: the part before
    // the buffer is never written), so that only its last partial page is
    // left to small pages. The blocks that small resources share are not:
    // they are written a little at a time, and a huge page would make the
    // process's resident size jump by 2 MB for the first few bytes written
    // in it.
    void setAdvisesHugePages(bool advises) { m_advisesHugePages = advises; }

    // Live allocations handed out, and device memory objects held.
    uint64_t allocationCount() const;
    uint64_t deviceMemoryCount() const;
    // Device memory objects allocated so far, including those since freed.
    uint64_t deviceMemoryAllocationsMade() const;

private:
    struct Block {
        VkDeviceMemory memory = VK_NULL_HANDLE;
        VkDeviceSize size = 0;
        uint8_t* mapped = nullptr;
        uint32_t pool = 0;
        std::map<VkDeviceSize, VkDeviceSize> freeRanges; // offset -> size
        // The same ranges by size, so that a request skips every range too
        // small for it (the gaps alignment leaves pile up at the front).
        std::set<std::pair<VkDeviceSize, VkDeviceSize>> rangesBySize; // (size, offset)
        uint64_t used = 0;                                            // allocations in the block
        void addRange(VkDeviceSize offset, VkDeviceSize size);
        void removeRange(std::map<VkDeviceSize, VkDeviceSize>::iterator range);
    };

    int findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required, VkMemoryPropertyFlags preferred) const;
    // The whole 2 MB pages of [start, start + size) asked to be huge pages,
    // when the allocator advises and the range is large.
    void adviseHugePages(uint8_t* start, VkDeviceSize size) const;
    // ownResource: the memory is a large resource's own, not a shared block.
    VkResult allocateDeviceMemory(uint32_t type, VkDeviceSize size, VkDeviceMemory& memory, uint8_t*& mapped,
                                  bool ownResource);
    static bool carve(Block& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize& offset);

    VkDevice m_device;
    VkPhysicalDeviceMemoryProperties m_properties;
    mutable std::mutex m_mutex;
    std::vector<std::vector<std::unique_ptr<Block>>> m_pools; // per memory type and kind
    uint64_t m_allocationCount = 0;
    uint64_t m_deviceMemoryCount = 0;
    uint64_t m_deviceMemoryAllocationsMade = 0;
    bool m_advisesHugePages = false;
};

} // namespace vmtl
