#include "NGLFramePacer.h"

#include <cmath>

void NGLFramePacer::setRefreshRate(double rate)
{
    m_rate = std::isfinite(rate) && rate > 0 ? rate : kDefaultRefreshRate;
}

double NGLFramePacer::secondsUntilNextFrame(double now) const
{
    if (!m_hasFrame || now >= m_nextFrame)
        return 0;
    return m_nextFrame - now;
}

void NGLFramePacer::frameDidRun(double now)
{
    double period = refreshPeriod();
    if (!m_hasFrame || now < m_nextFrame - period) {
        // The first frame, or a clock that went back: a new grid.
        m_hasFrame = true;
        m_nextFrame = now + period;
        return;
    }
    // The first refresh of the grid strictly after now.
    double behind = now - m_nextFrame;
    double periods = behind < 0 ? 0 : std::floor(behind / period) + 1;
    m_nextFrame += periods * period;
    if (m_nextFrame <= now)
        m_nextFrame += period;
}
