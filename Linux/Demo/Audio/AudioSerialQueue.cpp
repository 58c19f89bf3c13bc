/*
 * Runs tasks on one worker thread, fed through a ring under a mutex. async appends at the tail and
 * wakes the worker; run takes from the head and calls the task with the mutex released, so a task
 * may itself queue more.
 */
#include "AudioSerialQueue.h"

#include <pthread.h>

namespace demo {

namespace {
constexpr size_t kInitialRingSize = 16;
// pthread_setname_np takes at most 15 bytes and the terminating zero.
constexpr size_t kThreadNameLength = 15;
} // namespace

AudioSerialQueue::AudioSerialQueue(const char* name) : m_name(name), m_ring(kInitialRingSize)
{
    // Started in the body, when the mutex, condition and ring that run uses exist.
    m_thread = std::thread([this] { run(); });
    pthread_setname_np(m_thread.native_handle(), m_name.substr(0, kThreadNameLength).c_str());
}

AudioSerialQueue::~AudioSerialQueue()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_ending = true;
    }
    m_queued.notify_one();
    m_thread.join();
}

void AudioSerialQueue::async(std::function<void()> task)
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (m_count == m_ring.size()) {
            // Full: unroll the ring into a larger one.
            std::vector<std::function<void()>> larger(m_ring.size() * 2);
            // With 16 slots and the head at 5, i = 11 reads slot 0; the copy starts at 0, oldest
            // first.
            for (size_t i = 0; i < m_count; ++i)
                larger[i] = std::move(m_ring[(m_head + i) % m_ring.size()]);
            m_ring.swap(larger);
            m_head = 0;
        }
        m_ring[(m_head + m_count) % m_ring.size()] = std::move(task);
        ++m_count;
    }
    m_queued.notify_one();
}

void AudioSerialQueue::sync(const std::function<void()>& task)
{
    // Waiting here on the queue's own thread would block the very thread that has to run the task.
    if (isCurrent()) {
        task();
        return;
    }
    std::mutex doneMutex;
    std::condition_variable doneCondition;
    bool done = false;
    async([&] {
        task();
        std::lock_guard<std::mutex> lock(doneMutex);
        done = true;
        // Notified under the lock, so that sync cannot return and destroy the condition during the
        // call.
        doneCondition.notify_one();
    });
    std::unique_lock<std::mutex> lock(doneMutex);
    doneCondition.wait(lock, [&] { return done; });
}

bool AudioSerialQueue::isCurrent() const { return std::this_thread::get_id() == m_thread.get_id(); }

void AudioSerialQueue::run()
{
    for (;;) {
        std::function<void()> task;
        {
            std::unique_lock<std::mutex> lock(m_mutex);
            m_queued.wait(lock, [this] { return m_count > 0 || m_ending; });
            // The end flag counts only once the ring is empty, so tasks already queued still run.
            if (m_count == 0)
                return;
            task = std::move(m_ring[m_head]);
            m_ring[m_head] = nullptr;
            m_head = (m_head + 1) % m_ring.size();
            --m_count;
        }
        task();
    }
}

} // namespace demo
