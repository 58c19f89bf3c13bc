// The parameter ring of a device: the memory that setVertexBytes and
// setFragmentBytes copy into.
//
// Pages of memory that the processor writes and the graphics processor
// reads, each with a descriptor set whose dynamic offset selects a block.
// Command buffers take spans of a page (a few grains at first, twice as many
// each time they run out, a quarter of a page at most) and hand them back
// when they complete, so a command buffer with one small block holds one
// grain, not a page.
//
// What it guarantees:
// - A span is a power of two of grains starting at a multiple of its size,
//   within one page, and no two spans out at once overlap.
// - Any block of up to kMaxParameterBytes starting anywhere in a page can be
//   read through the page's set: pages reach that far past their last grain.
// - Pages in use are filled before empty ones, so that empty ones can go
//   back; pages left empty go back to the driver but for kPagesKept (the
//   public Device::kParameterPagesKept), whose sets are reused.
// - Safe to use from any thread. A driver that cannot make a page aborts,
//   with the Vulkan result named.
#pragma once

#include <memory>
#include <mutex>
#include <vector>

#include "VmtlDevice.h"
#include "VmtlMemoryAllocator.h"
#include "VmtlVulkan.h"

namespace vmtl {

class ParameterRing {
public:
    static constexpr VkDeviceSize kGrain = 1024;
    static constexpr uint32_t kPageGrains = 1024;
    static constexpr uint32_t kMaxSpanGrains = kPageGrains / 4;
    static constexpr size_t kPagesKept = Device::kParameterPagesKept;

    struct Page {
        VkBuffer buffer = VK_NULL_HANDLE;
        MemoryAllocator::Allocation allocation;
        VkDescriptorSet set = VK_NULL_HANDLE;
        uint64_t usedGrains[kPageGrains / 64] = {}; // a bit per grain
        uint32_t grainsInUse = 0;
    };
    struct Span {
        Page* page = nullptr;
        uint32_t firstGrain = 0;
        uint32_t grains = 0; // a power of two, and the span starts at a multiple of it
    };

    // Sets of the ring have the layout given: one dynamic uniform buffer.
    ParameterRing(VkDevice device, MemoryAllocator& allocator, VkDescriptorSetLayout setLayout);
    ~ParameterRing();
    ParameterRing(const ParameterRing&) = delete;
    ParameterRing& operator=(const ParameterRing&) = delete;

    // A span of `grains` grains, a power of two from 1 to kMaxSpanGrains.
    Span acquire(uint32_t grains);
    // Spans whose blocks no unfinished work reads.
    void release(const std::vector<Span>& spans);

private:
    Page* createPage();
    void destroyPage(Page* page);

    VkDevice m_device;
    MemoryAllocator& m_allocator;
    VkDescriptorSetLayout m_setLayout;
    std::mutex m_mutex;
    std::vector<VkDescriptorPool> m_descriptorPools;
    uint32_t m_setsLeft = 0;
    std::vector<std::unique_ptr<Page>> m_pages;
    std::vector<VkDescriptorSet> m_freeSets; // of pages that went back
    size_t m_emptyPages = 0;
};

} // namespace vmtl
