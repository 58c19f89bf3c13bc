/*
 * Gathers weighted spectra under a mutex on the offering thread and empties them in a single
 * posted run on the main thread. The posted flag ties the two sides: an offer sets it and the run
 * clears it, so at most one run is pending.
 */
#include "AudioMainThreadHandoff.h"

#include <algorithm>

#include "AudioCapturer.h"
#include "NSelector.h"

namespace demo {

N_DEFINE_CLASSNAME(AudioMainThreadHandoff);

AudioMainThreadHandoff::AudioMainThreadHandoff()
    : m_run(NSmartPtr<NSelector>(new NSelector0<AudioMainThreadHandoff>(this, &AudioMainThreadHandoff::apply)))
{
}

AudioMainThreadHandoff::~AudioMainThreadHandoff() = default;

void AudioMainThreadHandoff::resize(int64_t count)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_sum.assign(size_t(count), 0.0f);
    m_offers = 0;
}

void AudioMainThreadHandoff::offer(const float* spectrum, int64_t count, int64_t weight)
{
    bool post = false;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        if (int64_t(m_sum.size()) != count)
            return; // from before a resize
        // Offers of 0.2 with weight 1 and 0.5 with weight 2 sum to 1.2, and apply divides by 3 to
        // give 0.4.
        for (int64_t i = 0; i < count; ++i)
            m_sum[size_t(i)] += spectrum[i] * float(weight);
        m_offers += weight;
        post = !m_posted;
        m_posted = true;
    }
    if (post)
        NObject::performSelectorOnMainThread(m_run.get(), false);
}

void AudioMainThreadHandoff::setDelegate(AudioCapturerDelegate* delegate)
{
    std::lock_guard<std::mutex> lock(m_mutex);
    m_delegate = delegate;
}

AudioCapturerDelegate* AudioMainThreadHandoff::delegate()
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_delegate;
}

void AudioMainThreadHandoff::apply()
{
    AudioCapturerDelegate* delegate;
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        // Cleared even when a resize has left nothing to hand over; otherwise no later offer would
        // post a run.
        m_posted = false;
        if (m_offers == 0)
            return;
        m_mean.resize(m_sum.size());
        const float scale = 1.0f / float(m_offers);
        for (size_t i = 0; i < m_sum.size(); ++i)
            m_mean[i] = m_sum[i] * scale;
        std::fill(m_sum.begin(), m_sum.end(), 0.0f);
        m_offers = 0;
        delegate = m_delegate;
    }
    // Called with the mutex released, so the delegate may use setDelegate here without deadlock.
    if (delegate)
        delegate->audioCapturerSpectrumData(m_mean.data(), int64_t(m_mean.size()));
}

} // namespace demo
