/*
 * Loads the render manager's transactions from several threads at once and checks that no final
 * value is lost. Each writer has its own block of probes, so no two threads post to the same
 * object, and the last value of each object and key follows from the loop index alone. The main
 * thread keeps committing until the writers are done, joins them and runs one more frame before it
 * compares.
 */
#include <atomic>
#include <gtest/gtest.h>
#include <mutex>
#include <thread>
#include <vector>

#include "GLTestSupport.h"

using namespace gltest;

// Four threads post batches inside transactions while the main thread
// runs frames; every last value must arrive. Brackets belong to the render
// manager, not to a thread, so the writers take turns with them, as any
// caller posting from several threads must.
TEST(TransactionStress, EveryLastValueOfConcurrentBatchesIsApplied)
{
    constexpr int kThreads = 4;
    constexpr int kObjectsPerThread = 25;
    constexpr int kKeys = 4;              // keys 1 .. kKeys are posted
    // Must be a multiple of kBatch, because the inner loop runs whole batches without checking
    // this limit: 2500 / 20 = 125 batches.
    constexpr int kPostsPerThread = 2500; // 10,000 entries in all
    constexpr int kBatch = 20;

    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager();
    std::vector<NSmartPtr<Probe>> probes;
    for (int i = 0; i < kThreads * kObjectsPerThread; ++i)
        probes.push_back(manager->createDefaultGLObject<Probe>());

    std::mutex brackets;
    std::atomic<int> running{kThreads};
    std::atomic<int> misreads{0};
    std::vector<std::thread> writers;
    for (int t = 0; t < kThreads; ++t) {
        // The thread number is captured by value since the loop goes on changing it. The other
        // locals are shared by reference, which holds because the threads are joined before the
        // test ends.
        writers.emplace_back([&, t] {
            for (int n = 0; n < kPostsPerThread; n += kBatch) {
                std::lock_guard<std::mutex> turn(brackets);
                manager->beginTransaction();
                for (int i = n; i < n + kBatch; ++i) {
                    Probe* probe = probes[t * kObjectsPerThread + i % kObjectsPerThread];
                    // The key changes after each pass over the thread's 25 objects: posts 0 to 24
                    // use key 2, 25 to 49 key 3, 50 to 74 key 4, and 75 starts again with key 2.
                    int key = 2 + (i / kObjectsPerThread) % (kKeys - 1);
                    manager->addToTransaction(probe, NNumber::numberWithInt(i), key);
                    // Read while the transaction is still open, so the value must be visible
                    // before its batch is closed.
                    NSmartPtr<NNumber> back = manager->getAtomicValueFromObject<NNumber>(probe, key);
                    if (!back || back->intValue() != i)
                        ++misreads;
                }
                manager->endTransaction();
            }
            --running;
        });
    }
    while (running.load() > 0) {
        NMainThreadDispatcher::shared().runPending();
        manager->commitTransaction();
        std::this_thread::yield();
    }
    for (std::thread& writer : writers)
        writer.join();
    // Applies batches that were closed after the loop's last commit.
    frame(manager);

    EXPECT_EQ(misreads.load(), 0) << "each writer reads its own values back";
    for (int t = 0; t < kThreads; ++t) {
        for (int o = 0; o < kObjectsPerThread; ++o) {
            Probe* probe = probes[t * kObjectsPerThread + o];
            for (int key = 2; key <= kKeys; ++key) {
                // The last post of this object and key.
                int last = -1;
                // Replays the writer's index arithmetic. For object 0 the last posts are 2475 for
                // key 2, 2425 for key 3 and 2450 for key 4.
                for (int i = 0; i < kPostsPerThread; ++i) {
                    if (i % kObjectsPerThread == o && 2 + (i / kObjectsPerThread) % (kKeys - 1) == key)
                        last = i;
                }
                NNumber* stored = NQueryClass<NNumber>(probe->stored(key));
                ASSERT_NE(stored, nullptr) << "object " << t * kObjectsPerThread + o << " key " << key;
                EXPECT_EQ(stored->intValue(), last) << "object " << t * kObjectsPerThread + o << " key " << key;
            }
        }
    }
    EXPECT_EQ(manager->workingEntryCount() + manager->mainEntryCount() + manager->requestedEntryCount(), 0u);
    manager->cleanup();
}
