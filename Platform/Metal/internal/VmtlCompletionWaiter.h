// The completion waiter of a device.
//
// What it guarantees:
// - Command buffers complete in submission order, on the waiter's own thread:
//   their completed handlers run there, never on the thread that encoded.
// - It drops its reference to a command buffer (and so what that kept)
//   before it counts the submission as completed, so whoever waitFor()s a
//   submission finds the waiter holding nothing of it.
// - waitFor() from a completed handler (on the waiter's thread) waits only
//   for the graphics processor, never for the waiter itself.
// - The device may go away on the waiter's thread, when finished work held
//   the last reference to it; the waiter then outlives the device and the
//   process joins its thread on exit, before the driver's own exit handlers.
//   A process that exits with work still in flight first waits for that work
//   to complete and be let go of, so that a device whose last reference it
//   held is gone whole (its pipeline cache saved) before the exit goes on.
//
// VISTRANE_VULKAN_RELEASE_DELAY_US makes the waiter pause that many
// microseconds before it drops a completed command buffer: tests widen the
// window between completion and release with it.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <thread>

#include "VmtlObject.h"
#include "VmtlVulkan.h"

namespace vmtl {

class VulkanCommandBuffer;

class CompletionWaiter {
public:
    // Waits on the timeline semaphore that counts the device's submissions.
    CompletionWaiter(VkDevice device, VkSemaphore timeline);
    ~CompletionWaiter();

    // Starts the thread, which keeps the waiter alive while it runs.
    static void start(const std::shared_ptr<CompletionWaiter>& self);
    // Hands over the command buffer of the submission with the value.
    void push(uint64_t value, VulkanCommandBuffer* commandBuffer);
    // Waits until the graphics processor has finished the submission with
    // the value and, unless called from a completed handler, until its command
    // buffer has completed and the waiter has let go of it.
    void waitFor(uint64_t value);
    // Waits until everything pushed so far (not what comes while it waits)
    // has completed and been let go of. Returns at once on the waiter's own
    // thread (from a completed handler of its device).
    void waitUntilQuiet();
    // The same for every device's waiter (Device::waitForWorkInFlight).
    static void waitUntilAllQuiet();
    // Completes what was pushed, then ends the thread: joined, or left to the
    // process when called on the waiter's own thread.
    void stop();

private:
    struct Entry {
        uint64_t value = 0;
        Ref<VulkanCommandBuffer> commandBuffer;
    };

    void run();

    VkDevice m_device;
    VkSemaphore m_timeline;
    std::chrono::microseconds m_releaseDelay{0};
    std::mutex m_mutex;
    std::condition_variable m_condition;
    std::condition_variable m_completedCondition;
    std::deque<Entry> m_entries;
    uint64_t m_pushedValue = 0;
    uint64_t m_completedValue = 0;
    bool m_stopping = false;
    std::thread m_thread;
    std::thread::id m_threadId;
};

} // namespace vmtl
