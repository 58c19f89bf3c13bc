// The capturer's serial queue and its delivery permit.
#include <gtest/gtest.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <vector>

#include "AudioPermit.h"
#include "AudioSerialQueue.h"

using namespace demo;

TEST(AudioQueue, TasksRunInQueueOrderOnTheQueuesThreadAlsoWhenTheRingGrows)
{
    AudioSerialQueue queue("AudioCapturer::FrameDropper");
    EXPECT_EQ(queue.name(), "AudioCapturer::FrameDropper");
    std::mutex mutex;
    std::condition_variable opened;
    bool open = false;
    // The first task holds the queue while more pile up than the ring holds
    // at first, with the ring's start moved off its first slot.
    queue.async([&] {
        std::unique_lock<std::mutex> lock(mutex);
        opened.wait(lock, [&] { return open; });
    });
    std::vector<int> order;
    std::atomic<int> onQueue{0};
    for (int i = 0; i < 100; ++i)
        queue.async([&, i] {
            order.push_back(i);
            onQueue += queue.isCurrent();
        });
    {
        std::lock_guard<std::mutex> lock(mutex);
        open = true;
    }
    opened.notify_all();
    // sync from the queue's own thread runs at once instead of waiting for itself.
    bool nested = false;
    queue.sync([&] { queue.sync([&] { nested = true; }); });
    EXPECT_TRUE(nested);
    EXPECT_FALSE(queue.isCurrent());
    ASSERT_EQ(order.size(), 100u);
    for (int i = 0; i < 100; ++i)
        EXPECT_EQ(order[size_t(i)], i);
    EXPECT_EQ(onQueue.load(), 100);
}

TEST(AudioQueue, PermitReleasedTwiceLetsOneHolderIn)
{
    AudioPermit permit;
    EXPECT_FALSE(permit.tryAcquire());
    permit.release();
    permit.release();
    EXPECT_TRUE(permit.tryAcquire());
    EXPECT_FALSE(permit.tryAcquire());

    // A waiting taker gets it once it comes back.
    std::atomic<bool> taken{false};
    std::thread taker([&] {
        permit.acquire();
        taken = true;
    });
    permit.release();
    taker.join();
    EXPECT_TRUE(taken);
    EXPECT_FALSE(permit.isAvailable());
}
