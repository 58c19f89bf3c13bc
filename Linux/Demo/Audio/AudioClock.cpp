/*
 * Implements the clock on the standard steady clock, so changes to the wall time do not disturb
 * measured intervals.
 */
#include "AudioClock.h"

#include <chrono>
#include <thread>

namespace demo {

namespace {

class SystemAudioClock : public AudioClock {
public:
    double now() override
    {
        return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
    }
    void sleep(double seconds) override
    {
        if (seconds > 0)
            std::this_thread::sleep_for(std::chrono::duration<double>(seconds));
    }
};

} // namespace

AudioClock& AudioClock::system()
{
    // Built on first use, which C++ makes thread-safe.
    static SystemAudioClock clock;
    return clock;
}

} // namespace demo
