// A worker thread that makes its own run loop and runs it until the object
// goes away, for the tests of everything that runs on a run loop.
#pragma once

#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

#include "Linux/NRunLoopLinux.h"
#include "NThread.h"

class LoopThread {
public:
    LoopThread()
        : m_thread([this] {
              NSmartPtr<NRunLoopLinux> loop = NRunLoopLinux::runLoopForCurrentThread();
              {
                  std::lock_guard<std::mutex> lock(m_mutex);
                  m_loop = loop;
                  m_threadId = NThread::currentThreadID();
              }
              m_started.notify_all();
              loop->run();
          })
    {
        std::unique_lock<std::mutex> lock(m_mutex);
        m_started.wait(lock, [this] { return m_loop != nullptr; });
    }
    ~LoopThread()
    {
        m_loop->stop();
        m_thread.join();
    }
    LoopThread(const LoopThread&) = delete;
    LoopThread& operator=(const LoopThread&) = delete;

    NRunLoopLinux* loop() const { return m_loop.get(); }
    uint64_t threadId() const { return m_threadId; }

private:
    std::mutex m_mutex;
    std::condition_variable m_started;
    NSmartPtr<NRunLoopLinux> m_loop;
    uint64_t m_threadId = 0;
    std::thread m_thread;
};
