// Carries delivered spectra from the delivery queue to the main thread.
//
// The delivery offers its spectrum and returns at once: the hand-off adds
// it to what waits and, unless a run is already posted, posts one run to
// the main thread's queue (NObject::performSelectorOnMainThread). That run
// takes the mean of every spectrum offered since the last run and hands it
// to the delegate, on the main thread. An offer that is itself the mean of
// several spectra counts as that many, so the mean handed over is the same
// however the spectra were grouped into deliveries. So a main thread that falls behind
// loses no data, and a delivery never waits for the main thread (the main
// thread may itself be waiting for the delivery, in stopCaptureSession).
//
// The hand-off outlives its capturer while a run is posted; a capturer
// going away detaches the delegate first, and the run then does nothing.
#pragma once

#include <cstdint>
#include <mutex>
#include <vector>

#include "NInherits.h"

class NSelector;

namespace demo {

class AudioCapturerDelegate;

N_DECLARE_CLASSNAME(AudioMainThreadHandoff);

class AudioMainThreadHandoff : public NInherits<AudioMainThreadHandoff, NObject, AudioMainThreadHandoff_className> {
public:
    AudioMainThreadHandoff();
    ~AudioMainThreadHandoff() override;

    // Spectra of `count` values from now on; drops what waits.
    void resize(int64_t count);
    // Adds a spectrum of the current count, the mean of `weight` spectra,
    // to what waits and makes sure a run is posted. Allocates nothing once
    // a run has been posted before.
    void offer(const float* spectrum, int64_t count, int64_t weight = 1);
    void setDelegate(AudioCapturerDelegate* delegate);
    AudioCapturerDelegate* delegate();

private:
    void apply(); // on the main thread

    std::mutex m_mutex;
    std::vector<float> m_sum;
    // Spectra in m_sum (each offer counted by its weight).
    int64_t m_offers = 0;
    bool m_posted = false;
    AudioCapturerDelegate* m_delegate = nullptr;
    NSmartPtr<NSelector> m_run;
    // The mean handed to the delegate; main thread only.
    std::vector<float> m_mean;
};

} // namespace demo
