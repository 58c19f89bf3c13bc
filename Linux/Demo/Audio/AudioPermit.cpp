/*
 * One flag guarded by a mutex carries the whole state: acquire sleeps until release sets it, and
 * the taker clears it under the same lock.
 */
#include "AudioPermit.h"

namespace demo {

bool AudioPermit::tryAcquire()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    if (!m_available)
        return false;
    m_available = false;
    return true;
}

void AudioPermit::acquire()
{
    std::unique_lock<std::mutex> lock(m_mutex);
    m_released.wait(lock, [this] { return m_available; });
    m_available = false;
}

void AudioPermit::release()
{
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_available = true;
    }
    // One wake-up is enough, as one waiter at most can take it.
    m_released.notify_one();
}

bool AudioPermit::isAvailable()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_available;
}

} // namespace demo
