// The demo window's streaming charts fed by the synthetic audio source: the
// whole road from the capture threads through the main-thread hand-off to
// the chart drawn on Metal (lavapipe), while the window is resized. Built
// with ThreadSanitizer it checks the road for races.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QElapsedTimer>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <memory>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "MainController.h"
#include "MetalTestSupport.h"
#include "Vistra.h"
#include "VistraView.h"

namespace streamingwindowtests {

// How long a wait for the first spectrum may last on a machine whose
// processors are shared with many other programs.
constexpr int kSpectrumWaitMs = 60000;

class StreamingWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 1024, 768, m_view));
    }

    // Resizes the window to and fro for that long; answers how many of the
    // turns saw the chart's values change (the synthetic sweep keeps them
    // moving).
    int resizeWhileStreaming(int milliseconds)
    {
        QElapsedTimer timer;
        timer.start();
        int changes = 0;
        double last = valueSum();
        for (int turn = 0; timer.elapsed() < milliseconds; ++turn) {
            m_controller->window()->resize(turn % 2 ? 1024 : 800, turn % 2 ? 768 : 600);
            QTest::qWait(100);
            const double now = valueSum();
            changes += now != last ? 1 : 0;
            last = now;
            m_turns = turn + 1;
        }
        return changes;
    }

    int m_turns = 0;
};

TEST_F(StreamingWindowTest, SpectraStreamIntoTheChartsWhileTheWindowIsResized)
{
    m_controller->switchTabs(2);
    ASSERT_GE(m_controller->typeOnShow(), 24);
    ASSERT_TRUE(QTest::qWaitFor([&] { return valueSum() > 0; }, kSpectrumWaitMs)) << "no spectrum reached the chart";
    int changes = resizeWhileStreaming(2500);
    EXPECT_GE(changes, 1) << "in " << m_turns << " turns";

    // The surface, streaming the same way.
    ASSERT_NO_FATAL_FAILURE(demotest::chooseTypeNamed(*m_controller, "Surface"));
    EXPECT_EQ(m_controller->typeOnShow(), 28);
    ASSERT_TRUE(QTest::qWaitFor([&] { return valueSum() > 0; }, kSpectrumWaitMs)) << "no spectrum reached the surface";
    changes = resizeWhileStreaming(2500);
    EXPECT_GE(changes, 1) << "in " << m_turns << " turns";
    EXPECT_FALSE(m_view->captureScreenshot().isNull());

    // Leaving the streaming tab stops the capture: the column chart stays
    // as it was built.
    m_controller->switchTabs(0);
    QTest::qWait(300);
    const double built = valueSum();
    QTest::qWait(500);
    EXPECT_EQ(valueSum(), built);
}

} // namespace streamingwindowtests
