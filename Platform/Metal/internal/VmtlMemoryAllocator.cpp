/*
 * Hands out ranges of device memory for buffers and images. A request first picks a memory type.
 * Above 2 MB it then gets a memory object of its own; otherwise it is carved from a 16 MB block in
 * the pool of its type and kind. Host visible memory is mapped once, when it is allocated, and
 * stays mapped until it is freed. Freed ranges are joined with their free neighbours, so an
 * emptied block is one range again. One mutex guards the pools and the counters.
 */
#include "VmtlMemoryAllocator.h"

#include <algorithm>
#include <cstdint>

#include <sys/mman.h>

namespace vmtl {

namespace {

constexpr VkDeviceSize kBlockSize = 16u << 20;
// Resources above this size get memory of their own: a long line's strip
// models (about 3.4 MB each) fill whole huge pages then, not the small pages
// of a shared block.
constexpr VkDeviceSize kDedicatedThreshold = 2u << 20;
constexpr VkDeviceSize kHugePage = 2u << 20;

// Rounds by division, so the alignment need not be a power of two, but it must not be zero. For
// 5000 and 4096: 9095 / 4096 is 2, giving 8192.
VkDeviceSize alignUp(VkDeviceSize value, VkDeviceSize alignment)
{
    return (value + alignment - 1) / alignment * alignment;
}

} // namespace

// Two pools for each memory type: index type * 2 holds buffers and the next one images.
MemoryAllocator::MemoryAllocator(VkDevice device, const VkPhysicalDeviceMemoryProperties& properties)
    : m_device(device), m_properties(properties), m_pools(properties.memoryTypeCount * 2)
{
}

// Frees the shared blocks only. Memory that a large resource has to itself is recorded in its
// Allocation alone, so it must go through free() before this runs.
MemoryAllocator::~MemoryAllocator()
{
    for (auto& pool : m_pools)
        for (auto& block : pool)
            vkFreeMemory(m_device, block->memory, nullptr);
}

int MemoryAllocator::findMemoryType(uint32_t typeBits, VkMemoryPropertyFlags required,
                                    VkMemoryPropertyFlags preferred) const
{
    int best = -1;
    // Starts below zero so that a type with none of the preferred flags still beats no type at
    // all.
    int bestScore = -1;
    for (uint32_t i = 0; i < m_properties.memoryTypeCount; ++i) {
        VkMemoryPropertyFlags flags = m_properties.memoryTypes[i].propertyFlags;
        if (!(typeBits & (1u << i)) || (flags & required) != required)
            continue;
        int score = __builtin_popcount(flags & preferred);
        // Strictly greater, so the lowest index wins a tie; Vulkan lists the faster of otherwise
        // equal types first.
        if (score > bestScore) {
            best = int(i);
            bestScore = score;
        }
    }
    return best;
}

// Runs with m_mutex held, since it changes the counters. They change only on success, so a failed
// mapping frees the memory and leaves no trace.
VkResult MemoryAllocator::allocateDeviceMemory(uint32_t type, VkDeviceSize size, VkDeviceMemory& memory,
                                               uint8_t*& mapped, bool ownResource)
{
    VkMemoryAllocateInfo info{VK_STRUCTURE_TYPE_MEMORY_ALLOCATE_INFO};
    info.allocationSize = size;
    info.memoryTypeIndex = type;
    VkResult result = vkAllocateMemory(m_device, &info, nullptr, &memory);
    if (result != VK_SUCCESS)
        return result;
    mapped = nullptr;
    if (m_properties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT) {
        void* pointer = nullptr;
        result = vkMapMemory(m_device, memory, 0, VK_WHOLE_SIZE, 0, &pointer);
        if (result != VK_SUCCESS) {
            vkFreeMemory(m_device, memory, nullptr);
            return result;
        }
        mapped = static_cast<uint8_t*>(pointer);
        if (ownResource)
            adviseHugePages(mapped, size);
    }
    ++m_deviceMemoryCount;
    ++m_deviceMemoryAllocationsMade;
    return VK_SUCCESS;
}

void MemoryAllocator::adviseHugePages(uint8_t* start, VkDeviceSize size) const
{
    if (!m_advisesHugePages || size < kHugePage)
        return;
    // Start rounds up and end rounds down, so no page shared with other memory is touched. A range
    // from 3 MB to 7 MB gives 4 MB to 6 MB; a range without a whole page gives nothing.
    const uintptr_t first = (uintptr_t(start) + kHugePage - 1) & ~uintptr_t(kHugePage - 1);
    const uintptr_t end = (uintptr_t(start) + size) & ~uintptr_t(kHugePage - 1);
    if (end > first)
        madvise(reinterpret_cast<void*>(first), end - first, MADV_HUGEPAGE);
}

// Both indexes must hold the same ranges, so they are changed only here and in removeRange().
// Joining neighbours is left to free().
void MemoryAllocator::Block::addRange(VkDeviceSize offset, VkDeviceSize size)
{
    freeRanges.emplace(offset, size);
    rangesBySize.emplace(size, offset);
}

void MemoryAllocator::Block::removeRange(std::map<VkDeviceSize, VkDeviceSize>::iterator range)
{
    // Goes first because it reads the iterator, which the erase below makes invalid.
    rangesBySize.erase({range->second, range->first});
    freeRanges.erase(range);
}

// Splits a free range and puts back what is left on either side. A request of 100 bytes aligned to
// 256, in a range at 16 of size 1000, starts at 256 and leaves 16 to 256 and 356 to 1016 free.
bool MemoryAllocator::carve(Block& block, VkDeviceSize size, VkDeviceSize alignment, VkDeviceSize& offset)
{
    // The smallest ranges that can hold the size first; the lowest offset
    // among ranges of one size.
    for (auto bySize = block.rangesBySize.lower_bound({size, 0}); bySize != block.rangesBySize.end(); ++bySize) {
        const VkDeviceSize rangeStart = bySize->second;
        const VkDeviceSize end = rangeStart + bySize->first;
        const VkDeviceSize start = alignUp(rangeStart, alignment);
        // A range may be long enough and still fail once its start is aligned, so the search goes
        // on to larger ones.
        if (start + size > end)
            continue;
        // Invalidates bySize, which is why the bounds were copied out above and the loop is left
        // afterwards.
        block.removeRange(block.freeRanges.find(rangeStart));
        if (start > rangeStart)
            block.addRange(rangeStart, start - rangeStart);
        if (start + size < end)
            block.addRange(start + size, end - (start + size));
        offset = start;
        return true;
    }
    return false;
}

VkResult MemoryAllocator::allocate(const VkMemoryRequirements& requirements, Kind kind, VkMemoryPropertyFlags required,
                                   VkMemoryPropertyFlags preferred, Allocation& allocation)
{
    int type = findMemoryType(requirements.memoryTypeBits, required, preferred);
    if (type < 0)
        return VK_ERROR_OUT_OF_DEVICE_MEMORY;

    std::lock_guard<std::mutex> lock(m_mutex);
    // A range of no bytes would share its offset with a neighbour and break the maps, so an empty
    // request takes one byte.
    VkDeviceSize size = std::max<VkDeviceSize>(requirements.size, 1);
    if (size > kDedicatedThreshold) {
        // A large buffer of the processor's renderer starts on a 2 MB
        // boundary of its memory (which holds a page more for that), so
        // that all of its whole 2 MB pages can be huge pages: a buffer
        // placed where the memory happens to begin loses a part of one to
        // small pages, each of which costs a fault of its own when written.
        const bool placed = kind == Kind::Buffer && m_advisesHugePages
            && (m_properties.memoryTypes[type].propertyFlags & VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT);
        uint8_t* mapped = nullptr;
        // Memory that will be placed is not advised in this call, because the buffer's start is
        // known only after mapping; it is advised below.
        VkResult result =
            allocateDeviceMemory(uint32_t(type), placed ? size + kHugePage : size, allocation.memory, mapped, !placed);
        if (result != VK_SUCCESS)
            return result;
        VkDeviceSize offset = 0;
        if (placed && mapped) {
            // The distance to the next 2 MB boundary. A mapping 0.5 MB past one gives 1.5 MB; the
            // outer remainder turns a full 2 MB into 0 for a mapping already on a boundary.
            const VkDeviceSize start = (kHugePage - uintptr_t(mapped) % kHugePage) % kHugePage;
            // The offset within the memory object must also meet the resource's own alignment;
            // otherwise the buffer stays at 0.
            if (start % std::max<VkDeviceSize>(requirements.alignment, 1) == 0)
                offset = start;
            adviseHugePages(mapped + offset, size);
        }
        allocation.offset = offset;
        allocation.size = size;
        allocation.mapped = mapped ? mapped + offset : nullptr;
        allocation.block = nullptr;
        ++m_allocationCount;
        return VK_SUCCESS;
    }

    uint32_t poolIndex = uint32_t(type) * 2 + (kind == Kind::Image ? 1 : 0);
    auto& pool = m_pools[poolIndex];
    VkDeviceSize alignment = std::max<VkDeviceSize>(requirements.alignment, 16);
    Block* chosen = nullptr;
    VkDeviceSize offset = 0;
    // The oldest block with room wins, which lets newer ones run empty.
    for (auto& block : pool) {
        if (carve(*block, size, alignment, offset)) {
            chosen = block.get();
            break;
        }
    }
    if (!chosen) {
        auto block = std::make_unique<Block>();
        VkResult result = allocateDeviceMemory(uint32_t(type), kBlockSize, block->memory, block->mapped, false);
        if (result != VK_SUCCESS)
            return result;
        block->size = kBlockSize;
        block->pool = poolIndex;
        block->addRange(0, kBlockSize);
        // Cannot fail: the size is at most 2 MB, and offset 0 of an empty block meets any
        // alignment.
        carve(*block, size, alignment, offset);
        chosen = block.get();
        // Moves the pointer, not the Block, so the address kept in allocations stays valid when
        // the pool grows or shrinks.
        pool.push_back(std::move(block));
    }
    ++chosen->used;
    allocation.memory = chosen->memory;
    allocation.offset = offset;
    allocation.size = size;
    allocation.mapped = chosen->mapped ? chosen->mapped + offset : nullptr;
    allocation.block = chosen;
    ++m_allocationCount;
    return VK_SUCCESS;
}

// Resets the allocation, so a second call with the same object does nothing. The resource bound to
// the range must no longer be in use.
void MemoryAllocator::free(Allocation& allocation)
{
    if (allocation.memory == VK_NULL_HANDLE)
        return;
    std::lock_guard<std::mutex> lock(m_mutex);
    --m_allocationCount;
    if (!allocation.block) {
        vkFreeMemory(m_device, allocation.memory, nullptr);
        --m_deviceMemoryCount;
        allocation = Allocation{};
        return;
    }

    Block& block = *static_cast<Block*>(allocation.block);
    VkDeviceSize start = allocation.offset;
    VkDeviceSize end = allocation.offset + allocation.size;
    // No free range starts inside the one being freed, so this is the first one after it. With 0
    // to 100 and 300 to 400 free, freeing 100 to 300 leaves a single range, 0 to 400.
    auto next = block.freeRanges.lower_bound(start);
    if (next != block.freeRanges.end() && next->first == end) {
        end += next->second;
        // Steps past the range before it is erased, as next is still needed to find the previous
        // one.
        auto joined = next++;
        block.removeRange(joined);
    }
    if (next != block.freeRanges.begin()) {
        auto previous = std::prev(next);
        if (previous->first + previous->second == start) {
            start = previous->first;
            block.removeRange(previous);
        }
    }
    block.addRange(start, end - start);
    allocation = Allocation{};

    if (--block.used != 0)
        return;
    // Keep one empty block of the pool; release any other.
    auto& pool = m_pools[block.pool];
    // The count includes the block just emptied, so two means that another empty one is already
    // kept and this one can go.
    size_t empty = 0;
    for (auto& candidate : pool)
        empty += candidate->used == 0 ? 1 : 0;
    if (empty < 2)
        return;
    auto it = std::find_if(pool.begin(), pool.end(), [&](const auto& candidate) { return candidate.get() == &block; });
    vkFreeMemory(m_device, block.memory, nullptr);
    --m_deviceMemoryCount;
    // Destroys the Block, so the reference to it must not be used after this.
    pool.erase(it);
}

// The counters are read under the mutex that allocate() and free() change them under.
uint64_t MemoryAllocator::allocationCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_allocationCount;
}

uint64_t MemoryAllocator::deviceMemoryCount() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceMemoryCount;
}

uint64_t MemoryAllocator::deviceMemoryAllocationsMade() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_deviceMemoryAllocationsMade;
}

} // namespace vmtl
