// The chart controller's microphone spectrum: the audio capturer of the
// streaming builds, the zeroed points of the streaming series and the
// mapping of each delivered spectrum onto them.
//
// The capturer computes its spectra on its own threads and hands each
// delivery over to the main thread (AudioMainThreadHandoff), so the
// mapping below, like every other road into the chart, runs on the main
// thread only, inside a chart transaction.
#include <algorithm>
#include <cmath>

#include "ChartController.h"
#include "DemoAxisAnswers.h"
#include "DemoFormulas.h"
#include "SyntheticAudioInput.h"
#include "VistraBrush.h"
#include "VistraCaption.h"
#include "VistraCartesianSystem.h"
#include "VistraLegend.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSeries.h"
#include "VistraValueAxis.h"

using namespace vistra;

namespace demo {

namespace {

std::shared_ptr<VistraBrush> solidBrushOf(const demo::Color& color)
{
    return VistraSolidColorBrush::create(
        vistra::Color::rgb(float(color.red), float(color.green), float(color.blue), float(color.alpha)));
}

// The current states of a series' points, in their order.
std::vector<std::shared_ptr<VistraPointState>> currentStates(const VistraSeries& series)
{
    std::vector<std::shared_ptr<VistraPointState>> states;
    if (!series.points())
        return states;
    states.reserve(series.points()->size());
    for (const std::shared_ptr<VistraPoint>& point : *series.points())
        states.push_back(point ? point->currentState() : nullptr);
    return states;
}

// The value and brush of one state into another.
void copyState(const std::shared_ptr<VistraPointState>& from, const std::shared_ptr<VistraPointState>& to)
{
    if (!from || !to)
        return;
    to->setDoubleY(from->doubleY());
    to->setBrush(from->brush());
}

} // namespace

ChartController::~ChartController()
{
    if (m_audioCapturer) {
        m_audioCapturer->setDelegate(nullptr);
        m_audioCapturer.reset();
    }
}

int64_t ChartController::spectrumStep() const
{
    if (!m_audioCapturer)
        return 0;
    return demo::spectrumStep(double(AudioCapturer::sampleRate()), m_audioCapturer->spectrumSize());
}

void ChartController::prepareAudioCapture()
{
    if (!m_audioCapturer) {
        if (m_services.audioCapturer)
            m_audioCapturer = m_services.audioCapturer();
        if (!m_audioCapturer) {
            // No audio at all: an input that finds no microphone.
            SyntheticAudioInput::Signal absent;
            absent.present = false;
            m_audioCapturer = std::make_unique<AudioCapturer>(std::make_unique<SyntheticAudioInput>(absent));
        }
        m_audioCapturer->setDelegate(this);
        m_audioCapturer->initDevice();
    }
    if (std::shared_ptr<VistraCaption> caption = m_chart->caption())
        caption->setText(
            localized(m_audioCapturer->isInited() ? "Microphone spectrum" : "Microphone spectrum <not working>"));
    m_audioCapturer->setSpectrumSize(requestedSpectrumSize(AudioCapturer::sampleRate(), m_spectrumCount));
    if (std::shared_ptr<VistraLegend> legend = m_chart->legend())
        legend->setVisible(false);
    if (std::shared_ptr<VistraCartesianSystem> system = m_chart->cartesianSystem())
        if (system->zAxis())
            system->zAxis()->setShouldBeautifyMinAndMax(false);
}

void ChartController::startAudioCapture()
{
    if (!m_audioCapturer || !m_audioCapturer->isInited() || !isStreamingType(m_seriesType))
        return;
    m_audioCapturer->startCaptureSession();
    m_audioStreaming = true;
}

void ChartController::stopAudioCapture()
{
    // Spectra already handed to the main thread arrive after the stop;
    // they find the flag down and leave the chart alone.
    m_audioStreaming = false;
    if (m_audioCapturer)
        m_audioCapturer->stopCaptureSession();
}

VistraPointList ChartController::streamingPoints(const std::shared_ptr<VistraSeries>& series) const
{
    VistraPointList points;
    const bool in3D = m_chart->drawIn3D();
    const int64_t type = m_seriesType;
    const std::vector<demo::Color>& colors = rainbow();
    const std::vector<StreamingState> states =
        streamingStates(type, series->tag(), m_spectrumCount, spectrumStep(), in3D, colors);
    points.reserve(states.size());
    for (const StreamingState& state : states) {
        const PointXYZ& at = state.position;
        std::shared_ptr<VistraPointState> made = type == 24 && !in3D
            ? VistraPointState::alignedToXZ(int64_t(at.x), at.y, int64_t(at.z))
            : VistraPointState::withXYZ(at.x, at.y, at.z);
        made->setBrush(solidBrushOf(state.color));
        points.push_back(VistraPoint::create(made, series));
    }
    return points;
}

void ChartController::audioCapturerSpectrumData(const float* spectrum, int64_t count)
{
    if (!m_audioStreaming || !m_audioCapturer || !m_audioCapturer->isInited() || !isStreamingType(m_seriesType))
        return;
    const std::vector<std::shared_ptr<VistraSeries>>& allSeries = m_chart->series();
    if (allSeries.empty() || !spectrum || count < 0)
        return;
    const int64_t K = m_spectrumCount;
    // value(k) of the spectrum; bins past the delivered ones (a spectrum
    // count above half the spectrum size) stay silent.
    auto value = [&](int64_t k) { return k >= 0 && k < count ? std::sqrt(double(spectrum[size_t(k)])) : 0.0; };
    const std::vector<demo::Color>& colors = rainbow();
    auto setValue = [&](const std::shared_ptr<VistraPointState>& state, double v) {
        if (!state)
            return;
        state->setDoubleY(v);
        state->setBrush(solidBrushOf(interpolatedColor(colors, float(1 - v / 0.2))));
    };

    Vistra::Transaction transaction = m_chart->transaction();
    const int64_t type = m_seriesType;
    if (type == 28) {
        // K rows of K: the history runs along each row.
        const std::vector<std::shared_ptr<VistraPointState>> states = currentStates(*allSeries.back());
        const int64_t rows = K > 0 ? std::min<int64_t>(K, int64_t(states.size()) / K) : 0;
        for (int64_t r = 0; r < rows && K >= 3; ++r) {
            const size_t row = size_t(r * K);
            for (int64_t c = 1; c <= K - 2; ++c)
                copyState(states[row + size_t(c + 1)], states[row + size_t(c)]);
            setValue(states[row + size_t(K - 2)], value(r));
        }
    } else if (m_chart->drawIn3D() && type == 24) {
        // K - 1 rows of K - 1, row r holding the history of bin r + 1.
        const int64_t side = K - 1;
        const std::vector<std::shared_ptr<VistraPointState>> states = currentStates(*allSeries.back());
        const int64_t rows = side > 0 ? std::min<int64_t>(side, int64_t(states.size()) / side) : 0;
        for (int64_t r = 0; r < rows; ++r) {
            const size_t row = size_t(r * side);
            for (int64_t c = 0; c <= K - 3; ++c)
                copyState(states[row + size_t(c + 1)], states[row + size_t(c)]);
            setValue(states[row + size_t(side - 1)], value(r + 1));
        }
    } else if (m_chart->drawIn3D()) {
        // One series a step of the history, the newest last.
        if (K >= 3 && int64_t(allSeries.size()) >= K - 1) {
            std::vector<std::shared_ptr<VistraPointState>> newer = currentStates(*allSeries[0]);
            for (int64_t g = 0; g <= K - 3; ++g) {
                std::vector<std::shared_ptr<VistraPointState>> older = std::move(newer);
                newer = currentStates(*allSeries[size_t(g + 1)]);
                const size_t points = std::min({older.size(), newer.size(), size_t(K)});
                for (size_t i = 0; i < points; ++i)
                    copyState(newer[i], older[i]);
            }
            const size_t points = std::min(newer.size(), size_t(K));
            for (size_t i = 0; i < points; ++i)
                setValue(newer[i], value(int64_t(i) + 1));
        }
    } else {
        const std::vector<std::shared_ptr<VistraPointState>> states = currentStates(*allSeries.back());
        const int64_t points = std::min<int64_t>(int64_t(states.size()), std::min(K, count));
        for (int64_t k = 0; k < points; ++k)
            if (states[size_t(k)])
                states[size_t(k)]->setDoubleY(value(k));
    }
    m_chart->streamData();
}

} // namespace demo
