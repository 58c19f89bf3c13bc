/*
 * Lends out runs of 1024-byte grains from uniform buffer pages, tracking each page's grains in a
 * bitmap. acquire() tries pages in use, then empty ones, then makes a new page; release() clears
 * the bits and destroys surplus empty pages. A destroyed page's descriptor set is kept and pointed
 * at the buffer of a later page. The ring's mutex covers the pages, sets and counts, and is held
 * while the memory allocator takes its own.
 */
#include "VmtlParameterRing.h"

#include <algorithm>

namespace vmtl {

namespace {

constexpr uint32_t kSetsPerDescriptorPool = 64;
// Blocks start at multiples of the offset alignment, which Vulkan bounds by
// 256, and the largest block fits the largest span.
static_assert(ParameterRing::kGrain % 256 == 0);
static_assert(kMaxParameterBytes <= ParameterRing::kMaxSpanGrains * ParameterRing::kGrain);

} // namespace

// The allocator and the set layout must outlive the ring: pages made later use both, and the
// destructor returns memory to the allocator.
ParameterRing::ParameterRing(VkDevice device, MemoryAllocator& allocator, VkDescriptorSetLayout setLayout)
    : m_device(device), m_allocator(allocator), m_setLayout(setLayout)
{
}

// Destroying the pools also frees their sets, including those that destroyPage() has just put in
// m_freeSets. No span may still be in use.
ParameterRing::~ParameterRing()
{
    for (auto& page : m_pages)
        destroyPage(page.get());
    for (VkDescriptorPool pool : m_descriptorPools)
        vkDestroyDescriptorPool(m_device, pool, nullptr);
}

// Called with m_mutex held. The new page is not counted in m_emptyPages, because acquire() takes
// grains from it at once.
ParameterRing::Page* ParameterRing::createPage()
{
    auto page = std::make_unique<Page>();
    VkBufferCreateInfo bufferInfo{VK_STRUCTURE_TYPE_BUFFER_CREATE_INFO};
    // A block may start anywhere in the page and reads up to the limit on.
    bufferInfo.size = kPageGrains * kGrain + kMaxParameterBytes;
    bufferInfo.usage = VK_BUFFER_USAGE_UNIFORM_BUFFER_BIT;
    VkResult result = vkCreateBuffer(m_device, &bufferInfo, nullptr, &page->buffer);
    VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a parameter page: %s", resultName(result));
    VkMemoryRequirements requirements;
    vkGetBufferMemoryRequirements(m_device, page->buffer, &requirements);
    // Coherent memory is required, so writes by the processor need no flush; device local memory
    // is only a preference.
    result = m_allocator.allocate(requirements, MemoryAllocator::Kind::Buffer,
                                  VK_MEMORY_PROPERTY_HOST_VISIBLE_BIT | VK_MEMORY_PROPERTY_HOST_COHERENT_BIT,
                                  VK_MEMORY_PROPERTY_DEVICE_LOCAL_BIT, page->allocation);
    VMTL_REQUIRE(result == VK_SUCCESS, "no memory for a parameter page: %s", resultName(result));
    vkBindBufferMemory(m_device, page->buffer, page->allocation.memory, page->allocation.offset);

    // The pools are made without the flag for freeing single sets, so a set is reused from this
    // list instead of going back to its pool.
    if (!m_freeSets.empty()) {
        page->set = m_freeSets.back();
        m_freeSets.pop_back();
    } else {
        // A new pool is made only when the last one is used up, so the last pool is the one with
        // sets left. With no set to reuse, the 65th page makes the second pool.
        if (m_setsLeft == 0) {
            VkDescriptorPoolSize size{VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC, kSetsPerDescriptorPool};
            VkDescriptorPoolCreateInfo poolInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_POOL_CREATE_INFO};
            poolInfo.maxSets = kSetsPerDescriptorPool;
            poolInfo.poolSizeCount = 1;
            poolInfo.pPoolSizes = &size;
            VkDescriptorPool pool;
            result = vkCreateDescriptorPool(m_device, &poolInfo, nullptr, &pool);
            VMTL_REQUIRE(result == VK_SUCCESS, "cannot create a descriptor pool: %s", resultName(result));
            m_descriptorPools.push_back(pool);
            m_setsLeft = kSetsPerDescriptorPool;
        }
        VkDescriptorSetAllocateInfo setInfo{VK_STRUCTURE_TYPE_DESCRIPTOR_SET_ALLOCATE_INFO};
        setInfo.descriptorPool = m_descriptorPools.back();
        setInfo.descriptorSetCount = 1;
        setInfo.pSetLayouts = &m_setLayout;
        result = vkAllocateDescriptorSets(m_device, &setInfo, &page->set);
        VMTL_REQUIRE(result == VK_SUCCESS, "cannot allocate a descriptor set: %s", resultName(result));
        --m_setsLeft;
    }

    // The set of a page that went back is no longer in use by any work.
    VkDescriptorBufferInfo bufferDescriptor{page->buffer, 0, kMaxParameterBytes};
    VkWriteDescriptorSet write{VK_STRUCTURE_TYPE_WRITE_DESCRIPTOR_SET};
    write.dstSet = page->set;
    write.descriptorCount = 1;
    // The offset given at binding is added to the descriptor's offset of 0, so one set reaches
    // every block. From the last grain, at 1047552, the range still ends inside the buffer.
    write.descriptorType = VK_DESCRIPTOR_TYPE_UNIFORM_BUFFER_DYNAMIC;
    write.pBufferInfo = &bufferDescriptor;
    // Needed for a reused set too, which still names the destroyed buffer of its former page.
    vkUpdateDescriptorSets(m_device, 1, &write, 0, nullptr);

    m_pages.push_back(std::move(page));
    return m_pages.back().get();
}

// Leaves the page in m_pages; the caller removes it. The buffer goes before its memory, so the
// allocator cannot hand out a range that a live buffer is bound to.
void ParameterRing::destroyPage(Page* page)
{
    vkDestroyBuffer(m_device, page->buffer, nullptr);
    m_allocator.free(page->allocation);
    m_freeSets.push_back(page->set);
}

namespace {

// Finds `grains` free grains (a power of two) starting at a multiple of their
// count, and marks them used.
bool takeGrains(ParameterRing::Page& page, uint32_t grains, uint32_t& first)
{
    constexpr uint32_t kWords = ParameterRing::kPageGrains / 64;
    // Spans of 64 grains and up take whole words: 128 grains need two clear words, tried at words
    // 0, 2, 4 and so on. This also keeps the shift below under 64, where it would be undefined.
    if (grains >= 64) {
        uint32_t words = grains / 64;
        for (uint32_t start = 0; start < kWords; start += words) {
            if (std::all_of(page.usedGrains + start, page.usedGrains + start + words,
                            [](uint64_t word) { return word == 0; })) {
                std::fill(page.usedGrains + start, page.usedGrains + start + words, ~uint64_t(0));
                first = start * 64;
                return true;
            }
        }
        return false;
    }
    uint64_t mask = (uint64_t(1) << grains) - 1;
    for (uint32_t word = 0; word < kWords; ++word) {
        if (page.usedGrains[word] == ~uint64_t(0))
            continue;
        // Stepping by the span's size keeps it aligned and within one word. For 4 grains, a word 2
        // with bits 0, 1 and 4 set is refused at bits 0 and 4 and taken at bit 8, so first is 136.
        for (uint32_t bit = 0; bit < 64; bit += grains) {
            if (!(page.usedGrains[word] & (mask << bit))) {
                page.usedGrains[word] |= mask << bit;
                first = word * 64 + bit;
                return true;
            }
        }
    }
    return false;
}

// Needs the same first and count that takeGrains() gave. For 136 and 4 it clears bits 8 to 11 of
// word 2.
void giveBackGrains(ParameterRing::Page& page, uint32_t first, uint32_t grains)
{
    if (grains >= 64) {
        std::fill(page.usedGrains + first / 64, page.usedGrains + (first + grains) / 64, uint64_t(0));
        return;
    }
    page.usedGrains[first / 64] &= ~(((uint64_t(1) << grains) - 1) << (first % 64));
}

} // namespace

ParameterRing::Span ParameterRing::acquire(uint32_t grains)
{
    // The last test accepts only powers of two: 8 & 7 is 0, but 6 & 5 is 4.
    VMTL_REQUIRE(grains >= 1 && grains <= kMaxSpanGrains && (grains & (grains - 1)) == 0,
                 "a parameter span of %u grains", grains);
    std::lock_guard<std::mutex> lock(m_mutex);
    Span span;
    span.grains = grains;
    // Pages in use first, so that empty ones can go back.
    for (bool empty : {false, true}) {
        for (const auto& page : m_pages) {
            if ((page->grainsInUse == 0) != empty || kPageGrains - page->grainsInUse < grains)
                continue;
            // Enough free grains may still be scattered or badly aligned, so this can fail and the
            // next page is tried.
            if (takeGrains(*page, grains, span.firstGrain)) {
                if (empty)
                    --m_emptyPages;
                page->grainsInUse += grains;
                span.page = page.get();
                return span;
            }
        }
    }
    span.page = createPage();
    // Always succeeds, since no grain of a new page is used and a span is at most a quarter of it.
    takeGrains(*span.page, grains, span.firstGrain);
    span.page->grainsInUse = grains;
    return span;
}

// Each span must be given back exactly once; a second time would take its grains off the page's
// count again and could free grains since lent to another.
void ParameterRing::release(const std::vector<Span>& spans)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    for (const Span& span : spans) {
        giveBackGrains(*span.page, span.firstGrain, span.grains);
        span.page->grainsInUse -= span.grains;
        if (span.page->grainsInUse == 0)
            ++m_emptyPages;
    }
    // Runs after all spans are returned, so no page goes while a later span in the list points to
    // it. Going backwards, an erase shifts only pages already looked at.
    for (size_t i = m_pages.size(); i-- > 0 && m_emptyPages > kPagesKept;) {
        if (m_pages[i]->grainsInUse)
            continue;
        destroyPage(m_pages[i].get());
        m_pages.erase(m_pages.begin() + std::ptrdiff_t(i));
        --m_emptyPages;
    }
}

} // namespace vmtl
