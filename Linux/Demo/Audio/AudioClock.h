// The time the capturer measures its deliveries with and sleeps by: the
// system's monotonic clock, or a clock of the tests' own.
#pragma once

namespace demo {

class AudioClock {
public:
    virtual ~AudioClock() = default;
    // Seconds from an arbitrary start; never goes back.
    virtual double now() = 0;
    // Returns after that many seconds (at once for 0 or less).
    virtual void sleep(double seconds) = 0;

    // The monotonic clock; lives as long as the program.
    static AudioClock& system();
};

} // namespace demo
