// A one-shot signal between a thread that posts work and waits for it, and
// the queue that runs the work: the queue signals once the work has run
// (or will never run), and the poster's wait returns.
#pragma once

#include <condition_variable>
#include <mutex>

class NCompletionLatch {
public:
    void signal()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_done = true;
        m_ran.notify_all();
    }

    void wait()
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_ran.wait(lock, [this] { return m_done; });
    }

private:
    std::mutex m_mutex;
    std::condition_variable m_ran;
    bool m_done = false;
};
