// Huge-page advice for large blocks: only the whole 2 MB pages inside the
// block are advised, so that memory of the mapping around it (other
// allocations' pages) keeps its flags.
#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>

#include "NMemoryManager.h"
#include "TestSupport.h"

namespace {

constexpr uintptr_t kHugePage = uintptr_t(2) << 20;

// An anonymous mapping of its own, unmapped with the object.
class Mapping {
public:
    explicit Mapping(size_t length) : m_length(length)
    {
        void* at = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
        m_start = at == MAP_FAILED ? nullptr : static_cast<uint8_t*>(at);
    }
    ~Mapping()
    {
        if (m_start)
            munmap(m_start, m_length);
    }
    Mapping(const Mapping&) = delete;
    Mapping& operator=(const Mapping&) = delete;

    uint8_t* start() const { return m_start; }
    // The first 2 MB boundary inside the mapping.
    uint8_t* firstHugePage() const
    {
        return reinterpret_cast<uint8_t*>((uintptr_t(m_start) + kHugePage - 1) & ~(kHugePage - 1));
    }

private:
    uint8_t* m_start = nullptr;
    size_t m_length;
};

TEST(HugePageAdvice, ALargeBlockAsksForItsWholePagesAndNothingAroundThem)
{
    Mapping mapping(20u << 20);
    ASSERT_NE(mapping.start(), nullptr);
    // A block that starts and ends in the middle of 2 MB pages: its whole
    // pages are the three between 2 MB and 8 MB past the boundary.
    uint8_t* boundary = mapping.firstHugePage();
    uint8_t* block = boundary + (1u << 20);
    const size_t length = 8u << 20;

    const bool advised = NAdviseHugePages(block, length);
    EXPECT_EQ(advised, testsupport::kernelHasHugePages());
    if (!advised)
        return;
    EXPECT_TRUE(testsupport::mappingAsksForHugePages(boundary + kHugePage));
    EXPECT_TRUE(testsupport::mappingAsksForHugePages(boundary + 4 * kHugePage - 1));
    EXPECT_FALSE(testsupport::mappingAsksForHugePages(block)) << "the block's first, partial page";
    EXPECT_FALSE(testsupport::mappingAsksForHugePages(boundary)) << "memory before the block";
    EXPECT_FALSE(testsupport::mappingAsksForHugePages(boundary + 4 * kHugePage)) << "the block's last, partial page";
    // The advised memory still reads and writes as any other.
    block[0] = 1;
    block[length - 1] = 2;
    boundary[kHugePage] = 3;
    EXPECT_EQ(block[0] + block[length - 1] + boundary[kHugePage], 6);
}

TEST(HugePageAdvice, SmallOrMissingBlocksAreLeftAsTheyAre)
{
    Mapping mapping(20u << 20);
    ASSERT_NE(mapping.start(), nullptr);
    uint8_t* boundary = mapping.firstHugePage();
    const struct {
        void* block;
        size_t length;
        const char* what;
    } cases[] = {
        {nullptr, 8u << 20, "no block"},
        {boundary, kHugePageAdviceLeast - 1, "just under the least size, though it holds a whole page"},
        {boundary, 0, "an empty block"},
    };
    for (const auto& one : cases) {
        EXPECT_FALSE(NAdviseHugePages(one.block, one.length)) << one.what;
        EXPECT_FALSE(testsupport::mappingAsksForHugePages(boundary)) << one.what;
    }
}

} // namespace
