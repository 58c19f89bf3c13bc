/*
 * Checks that the pool keys its string wrappers by the address of the constant text, not by its
 * characters, and that it holds a reference of its own to each wrapper. Both tests work on the one
 * shared pool, so each disposes it first, to count from zero, and again at the end.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "NConstStringPool.h"
#include "TestSupport.h"

namespace {

// The texts all differ, so they lie at different addresses and must give sixteen entries. The
// empty text and one with a unit beyond ASCII are among them.
const char16_t* const kTexts[] = {u"alpha", u"beta",  u"gamma",  u"delta", u"epsilon", u"zeta",        u"eta", u"theta",
                                  u"iota",  u"kappa", u"lambda", u"mu",    u"",        u"\u20ac sign", u"nu",  u"xi"};
constexpr size_t kTextCount = sizeof(kTexts) / sizeof(kTexts[0]);

} // namespace

TEST(ConstStringPool, SameAddressGivesSameWrapper)
{
    NConstStringPool::constStringPoolDispose();
    NConstStringPool* pool = NConstStringPool::constStringPool();
    EXPECT_EQ(NConstStringPool::constStringPool(), pool);
    NSmartPtr<NString> first = pool->stringWithConstVoid(u"hello");
    NSmartPtr<NString> again = pool->stringWithConstVoid(u"hello");
    EXPECT_EQ(first.get(), again.get());
    EXPECT_EQ(testsupport::utf8(first), "hello");
    // The wrapper reads the text where it lies.
    static const char16_t text[] = u"in place";
    EXPECT_EQ(pool->stringWithConstVoid(text)->UTF16String(), reinterpret_cast<const NUniChar*>(text));
    // Another address of equal text is another constant.
    static const char16_t copy[] = u"in place";
    EXPECT_NE(pool->stringWithConstVoid(copy).get(), pool->stringWithConstVoid(text).get());
    EXPECT_TRUE(pool->stringWithConstVoid(copy)->isEqual(pool->stringWithConstVoid(text)));
    // Lookups stay right whatever order the addresses come in.
    for (size_t i = kTextCount; i-- > 0;)
        pool->stringWithConstVoid(kTexts[i]);
    for (size_t i = 0; i < kTextCount; ++i) {
        NSmartPtr<NString> string = pool->stringWithConstVoid(kTexts[i]);
        EXPECT_EQ(string->UTF16String(), reinterpret_cast<const NUniChar*>(kTexts[i]));
    }
    // Sixteen texts plus "hello", text and copy make 19; the repeated lookups add nothing.
    EXPECT_EQ(pool->count(), kTextCount + 3);
    NConstStringPool::constStringPoolDispose();
    // first and again are the two holders left. A pool that kept its reference would make this 3.
    EXPECT_EQ(first->retainCount(), 2) << "the pool let its reference go";
}

// Eight threads that ask at once for the same texts, each in its own order,
// all receive one wrapper per text.
TEST(ConstStringPool, OneWrapperPerTextAcrossThreads)
{
    NConstStringPool::constStringPoolDispose();
    constexpr int kThreads = 8;
    // Each thread writes only its own row, and the rows are read after the joins, so they need no
    // lock.
    std::vector<std::vector<NString*>> seen(kThreads, std::vector<NString*>(kTextCount));
    std::atomic<int> ready{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t) {
        threads.emplace_back([&, t] {
            ready.fetch_add(1);
            // Holds every thread until all eight are running, so that their first requests for a
            // text collide while the pool is still empty.
            while (ready.load() < kThreads)
                std::this_thread::yield();
            for (int round = 0; round < 200; ++round) {
                for (size_t k = 0; k < kTextCount; ++k) {
                    // 7 and 16 share no factor, so k * 7 visits all sixteen texts once a round,
                    // while thread and round shift the start. Thread 1 in round 0 takes texts 3,
                    // 10, 1 and so on.
                    size_t i = (k * 7 + size_t(t) * 3 + size_t(round)) % kTextCount;
                    NSmartPtr<NString> string = NConstStringPool::constStringPool()->stringWithConstVoid(kTexts[i]);
                    // Round 0 records the wrapper and later rounds compare with it. The pool's own
                    // reference keeps the wrapper alive after string goes, so the raw pointers
                    // stay comparable. A mismatch leaves null, which no later round can turn back.
                    if (round == 0)
                        seen[size_t(t)][i] = string.get();
                    else if (seen[size_t(t)][i] != string.get())
                        seen[size_t(t)][i] = nullptr; // a second wrapper for the text
                }
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    for (size_t i = 0; i < kTextCount; ++i) {
        ASSERT_NE(seen[0][i], nullptr) << i;
        for (int t = 1; t < kThreads; ++t)
            EXPECT_EQ(seen[size_t(t)][i], seen[0][i]) << "thread " << t << ", text " << i;
    }
    // Also rules out a second entry left behind by a thread that lost the race.
    EXPECT_EQ(NConstStringPool::constStringPool()->count(), kTextCount);
    NConstStringPool::constStringPoolDispose();
}
