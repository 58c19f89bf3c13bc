#include "VmtlCompletionWaiter.h"

#include <cstdlib>
#include <vector>

#include "VulkanCommandBuffer.h"

namespace vmtl {

namespace {

// Waiter threads left behind by devices that went away on them: the process
// joins them as it exits, before the libraries' own exit handlers (the
// driver's among them) run, so that no device is still being taken apart
// inside the driver then. Every running waiter is listed too: a device whose
// last reference went with work still in flight goes only once that work
// completes, and the process waits for that before it joins.
std::mutex g_orphanMutex;
std::vector<std::thread> g_orphanWaiters;
std::vector<std::weak_ptr<CompletionWaiter>> g_runningWaiters;
bool g_exiting = false;

void joinOrphanWaiters()
{
    CompletionWaiter::waitUntilAllQuiet();
    std::vector<std::thread> threads;
    {
        std::lock_guard<std::mutex> lock(g_orphanMutex);
        g_exiting = true;
        threads.swap(g_orphanWaiters);
    }
    for (std::thread& thread : threads)
        thread.join();
}

void adoptOrphanWaiter(std::thread thread)
{
    std::lock_guard<std::mutex> lock(g_orphanMutex);
    if (g_exiting) {
        thread.detach();
        return;
    }
    g_orphanWaiters.push_back(std::move(thread));
}

// Registered once a device has loaded the driver, so that it runs before the
// driver's exit handlers.
void joinOrphanWaitersAtExit()
{
    static const bool registered = std::atexit(joinOrphanWaiters) == 0;
    (void)registered;
}

void listRunningWaiter(const std::shared_ptr<CompletionWaiter>& waiter)
{
    std::lock_guard<std::mutex> lock(g_orphanMutex);
    std::erase_if(g_runningWaiters, [](const std::weak_ptr<CompletionWaiter>& weak) { return weak.expired(); });
    g_runningWaiters.push_back(waiter);
}

} // namespace

CompletionWaiter::CompletionWaiter(VkDevice device, VkSemaphore timeline) : m_device(device), m_timeline(timeline)
{
    if (const char* delay = std::getenv("VISTRANE_VULKAN_RELEASE_DELAY_US"))
        m_releaseDelay = std::chrono::microseconds(std::strtoul(delay, nullptr, 10));
}

CompletionWaiter::~CompletionWaiter() = default;

void CompletionWaiter::start(const std::shared_ptr<CompletionWaiter>& self)
{
    self->m_thread = std::thread([self] { self->run(); });
    self->m_threadId = self->m_thread.get_id();
    joinOrphanWaitersAtExit();
    listRunningWaiter(self);
}

void CompletionWaiter::push(uint64_t value, VulkanCommandBuffer* commandBuffer)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_entries.push_back(Entry{value, Ref<VulkanCommandBuffer>(commandBuffer)});
    m_pushedValue = value;
    m_condition.notify_all();
}

void CompletionWaiter::waitFor(uint64_t value)
{
    VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
    info.semaphoreCount = 1;
    info.pSemaphores = &m_timeline;
    info.pValues = &value;
    vkWaitSemaphores(m_device, &info, UINT64_MAX);
    if (std::this_thread::get_id() == m_threadId)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    m_completedCondition.wait(lock, [&] { return m_completedValue >= value; });
}

void CompletionWaiter::waitUntilQuiet()
{
    if (std::this_thread::get_id() == m_threadId)
        return;
    std::unique_lock<std::mutex> lock(m_mutex);
    const uint64_t pushed = m_pushedValue;
    m_completedCondition.wait(lock, [&] { return m_completedValue >= pushed; });
}

void CompletionWaiter::waitUntilAllQuiet()
{
    std::vector<std::weak_ptr<CompletionWaiter>> running;
    {
        std::lock_guard<std::mutex> lock(g_orphanMutex);
        running = g_runningWaiters;
    }
    for (const std::weak_ptr<CompletionWaiter>& weak : running)
        if (std::shared_ptr<CompletionWaiter> waiter = weak.lock())
            waiter->waitUntilQuiet();
}

void CompletionWaiter::stop()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_stopping = true;
        m_condition.notify_all();
    }
    if (std::this_thread::get_id() == m_threadId)
        adoptOrphanWaiter(std::move(m_thread));
    else if (m_thread.joinable())
        m_thread.join();
}

void CompletionWaiter::run()
{
    for (;;) {
        Entry entry;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_condition.wait(lock, [&] { return m_stopping || !m_entries.empty(); });
            if (m_entries.empty())
                return;
            entry = std::move(m_entries.front());
            m_entries.pop_front();
        }
        VkSemaphoreWaitInfo info{VK_STRUCTURE_TYPE_SEMAPHORE_WAIT_INFO};
        info.semaphoreCount = 1;
        info.pSemaphores = &m_timeline;
        info.pValues = &entry.value;
        VkResult result = vkWaitSemaphores(m_device, &info, UINT64_MAX);
        vk(entry.commandBuffer)->complete(result != VK_SUCCESS);
        if (m_releaseDelay.count())
            std::this_thread::sleep_for(m_releaseDelay);
        // Before the completion is told: a waiter may drop the last
        // references as soon as it hears of it. When the device goes here,
        // this object lives on through the thread's own reference.
        entry.commandBuffer = nullptr;
        std::lock_guard<std::mutex> lock(m_mutex);
        m_completedValue = entry.value;
        m_completedCondition.notify_all();
    }
}

} // namespace vmtl
