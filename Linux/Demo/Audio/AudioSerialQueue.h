// A serial queue on a thread of its own: tasks run one after another, in
// the order they were queued, on that thread.
//
// Queuing allocates nothing once the queue has room: tasks wait in a ring
// that grows only when it is full, and a task small enough for
// std::function's own storage (a lambda that captures a pointer or two)
// is moved into place. The capture callback queues its deliveries this way.
//
// The destructor runs what is still queued, then ends the thread.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace demo {

class AudioSerialQueue {
public:
    // The name is the thread's name too, cut to the 15 bytes the system keeps.
    explicit AudioSerialQueue(const char* name);
    ~AudioSerialQueue();
    AudioSerialQueue(const AudioSerialQueue&) = delete;
    AudioSerialQueue& operator=(const AudioSerialQueue&) = delete;

    const std::string& name() const { return m_name; }
    // Queues the task and returns at once.
    void async(std::function<void()> task);
    // Runs the task on the queue after everything queued before it, and
    // returns when it has run: so also a way to wait until the queue has
    // done all that was queued. On the queue's own thread it runs at once.
    void sync(const std::function<void()>& task);
    // True on the queue's thread.
    bool isCurrent() const;

private:
    void run();

    std::string m_name;
    std::mutex m_mutex;
    std::condition_variable m_queued;
    std::vector<std::function<void()>> m_ring;
    size_t m_head = 0;
    size_t m_count = 0;
    bool m_ending = false;
    std::thread m_thread;
};

} // namespace demo
