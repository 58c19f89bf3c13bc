/*
 * Joins a chart view to a chart controller and gives the controller its outside services as
 * callbacks. The factory returns a closure that remembers the audio source; called with an area,
 * it creates the view, checks that a chart came out of it and passes that chart on with the
 * services. The callbacks can outlive the function that builds them, so the audio one holds the
 * source by value.
 */
#include "DemoChartView.h"

#include <QApplication>
#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QMetaObject>
#include <QTimer>

#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "AudioCapturer.h"
#include "ChartArea.h"
#include "ChartController.h"
#include "SyntheticAudioInput.h"
#include "VistraView.h"

namespace demo {

namespace {

// A bundle image of the shell's resources, decoded by the engine; "@2x"
// names are drawn at twice the scale.
std::optional<vistra::Image> bundleImage(const std::string& name)
{
    QFile file(QStringLiteral(":/resources/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return vistra::Image::fromData(std::vector<uint8_t>(bytes.begin(), bytes.end()),
                                   name.find("@2x") != std::string::npos ? 2.0f : 1.0f);
}

// The bytes of a bundle resource of the shell (the world map).
std::optional<std::vector<uint8_t>> bundleResource(const std::string& name)
{
    QFile file(QStringLiteral(":/resources/") + QString::fromStdString(name));
    if (!file.open(QIODevice::ReadOnly))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    return std::vector<uint8_t>(bytes.begin(), bytes.end());
}

// Three seconds of a tone sweeping from 200 Hz to 4 kHz over a steady
// 440 Hz, so that the synthetic spectrum keeps moving.
std::vector<float> sweepRecording()
{
    constexpr double kRate = double(AudioCapturer::kSampleRate);
    constexpr double kSeconds = 3, kFrom = 200, kTo = 4000;
    constexpr double kPi = 3.14159265358979323846;
    std::vector<float> samples(size_t(kRate * kSeconds));
    for (size_t n = 0; n < samples.size(); ++n) {
        const double t = double(n) / kRate;
        // The phase is the integral of the frequency 200 + 3800·t/3, hence the division by twice
        // the duration; frequency times t would sweep twice as fast. At t = 3 it has run 600 +
        // 5700 = 6300 whole cycles, and the 440 Hz tone 1320, so a repeat joins on without a jump.
        const double sweep = 2 * kPi * (kFrom * t + (kTo - kFrom) * t * t / (2 * kSeconds));
        samples[n] = float(0.05 * std::sin(sweep) + 0.01 * std::sin(2 * kPi * 440 * t));
    }
    return samples;
}

ChartServices qtChartServices(DemoAudioSource source)
{
    ChartServices services;
    services.audioCapturer = [source]() -> std::unique_ptr<AudioCapturer> {
        if (source == DemoAudioSource::Microphone)
            return std::make_unique<AudioCapturer>();
        SyntheticAudioInput::Signal signal;
        signal.recording = sweepRecording();
        return std::make_unique<AudioCapturer>(
            std::make_unique<SyntheticAudioInput>(std::move(signal), &AudioClock::system()));
    };
    services.localizedString = [](const std::string& key) {
        return QCoreApplication::translate("ChartController", key.c_str()).toStdString();
    };
    services.image = bundleImage;
    services.resource = bundleResource;
    services.performAfterDelay = [](double seconds, std::function<void()> call) {
        // The delay is cut to whole milliseconds: 0.25 s gives 250, anything under 0.001 s gives
        // 0. With qApp as context the call runs on the application's thread.
        QTimer::singleShot(int(seconds * 1000), qApp, std::move(call));
    };
    services.dispatchMain = [](std::function<void()> call) {
        // Queued even when posted from the main thread, so the call runs from the event loop and
        // not inside the caller.
        QMetaObject::invokeMethod(qApp, std::move(call), Qt::QueuedConnection);
    };
    return services;
}

} // namespace

DemoAudioSource demoAudioSourceFromEnvironment()
{
    const char* value = std::getenv("VISTRANE_DEMO_AUDIO");
    // The match is exact and case-sensitive; an unset variable or another value means the
    // microphone.
    return value && std::strcmp(value, "synthetic") == 0 ? DemoAudioSource::Synthetic : DemoAudioSource::Microphone;
}

std::function<std::shared_ptr<ChartControlling>(ChartArea*)> viewChartControllerFactory(DemoAudioSource source)
{
    return [source](ChartArea* area) -> std::shared_ptr<ChartControlling> {
        auto* view = new vistra::VistraView(area);
        // The area gets the view before the chart is checked, so a null result still leaves the
        // view in place.
        area->setChartView(view);
        if (!view->chart())
            return nullptr;
        return ChartController::create(view->chart(), qtChartServices(source));
    };
}

std::shared_ptr<ChartControlling> makeViewChartController(ChartArea* area)
{
    return viewChartControllerFactory(DemoAudioSource::Microphone)(area);
}

} // namespace demo
