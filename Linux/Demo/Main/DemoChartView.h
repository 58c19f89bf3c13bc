// The chart the demo window shows: a public chart view over the window's
// chart area and the chart controller that drives its chart, with the
// controller's services taken from Qt (translations of context
// "ChartController", the shell's bundle images and the world map among its
// resources, Qt's single-shot timer for delayed calls and the event loop
// as the main-thread queue), and the
// audio input of the streaming charts: the microphone through PulseAudio,
// or a synthetic source for machines without a sound server.
#pragma once

#include <functional>
#include <memory>

#include "ChartControlling.h"

class ChartArea;

namespace demo {

enum class DemoAudioSource {
    Microphone,
    // A tone sweeping from 200 Hz to 4 kHz every three seconds over a
    // steady 440 Hz, handed out at the sample rate.
    Synthetic,
};

// The source the environment asks for: VISTRANE_DEMO_AUDIO=synthetic picks
// the synthetic one. The program reads it once, at start-up.
DemoAudioSource demoAudioSourceFromEnvironment();

// Puts a new chart view in the area and makes the chart controller over its
// chart, whose streaming charts capture from the microphone; null when the
// view made no chart.
std::shared_ptr<ChartControlling> makeViewChartController(ChartArea* area);
// The same with the streaming charts capturing from `source`.
std::function<std::shared_ptr<ChartControlling>(ChartArea*)> viewChartControllerFactory(DemoAudioSource source);

} // namespace demo
