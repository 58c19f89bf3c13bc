// A permit that at most one holder has at a time: a mutex and a condition
// in place of a counting semaphore. Giving it back is idempotent: however
// often it is released, there is at most one to take, so a release too many
// (a start after a capture that stopped by itself) can never let two
// holders in. Any thread may take or release it.
#pragma once

#include <condition_variable>
#include <mutex>

namespace demo {

class AudioPermit {
public:
    // Starts without the permit.
    AudioPermit() = default;
    AudioPermit(const AudioPermit&) = delete;
    AudioPermit& operator=(const AudioPermit&) = delete;

    // Takes the permit when it is free; false at once otherwise.
    bool tryAcquire();
    // Waits without limit until the permit is free, and takes it.
    void acquire();
    // Makes the permit free (it stays free when it already was).
    void release();
    bool isAvailable();

private:
    std::mutex m_mutex;
    std::condition_variable m_released;
    bool m_available = false;
};

} // namespace demo
