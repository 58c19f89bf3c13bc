// When the host view may run its next frame: at most once per refresh of
// the display, on a grid of refresh periods that starts at the first frame,
// as a display link fires. Window systems that answer an update request at
// once, or after a short fixed delay (an X server without a compositor, a
// virtual one), would otherwise let the view draw as fast as it can.
//
// Times are seconds on any monotonic clock; the pacer reads none itself.
#pragma once

class NGLFramePacer {
public:
    // The rate a display is taken to have when it tells none.
    static constexpr double kDefaultRefreshRate = 60.0;

    // Refreshes per second; zero, negative or not finite means the
    // default. A new rate takes effect from the next frame on.
    void setRefreshRate(double rate);
    double refreshRate() const { return m_rate; }
    double refreshPeriod() const { return 1.0 / m_rate; }

    // Seconds from now until a frame may run; zero when one may run now.
    double secondsUntilNextFrame(double now) const;
    // A frame ran at now: the next may run at the first refresh after it.
    // A view that fell behind does not catch up with the refreshes it
    // missed.
    void frameDidRun(double now);
    // Forgets the grid: the next frame may run at once.
    void reset() { m_hasFrame = false; }

private:
    double m_rate = kDefaultRefreshRate;
    bool m_hasFrame = false;
    double m_nextFrame = 0;
};
