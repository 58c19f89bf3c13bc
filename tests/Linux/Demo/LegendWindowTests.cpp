// The demo's legends in the window with the real chart view, drawn on Metal
// (lavapipe) and read back from the legend docked along the bottom of the
// chart: the surface's legend names the formula on show. Screenshots land
// in /tmp/vistrane-demo-legend-*.png.
#include <gtest/gtest.h>

#include <QComboBox>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <memory>
#include <string>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "MainController.h"
#include "Vistra.h"
#include "VistraView.h"

namespace legendwindowtests {

class LegendWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 1100, 800, m_view));
    }

    // The strip along the bottom where the legend is docked.
    static QImage legendStrip(const QImage& picture)
    {
        const int height = picture.height() / 16;
        return picture.copy(0, picture.height() - height, picture.width(), height);
    }
};

// Another formula picked from the function menu renames the surface: the
// legend's text changes with the surface, and picking the first formula
// again brings the first text back.
TEST_F(LegendWindowTest, TheSurfaceLegendNamesTheFormulaOnShow)
{
    ASSERT_NO_FATAL_FAILURE(show(10, true));
    auto* functions = m_controller->window()->findChild<QComboBox*>(QStringLiteral("functionTypesControl"));
    ASSERT_TRUE(functions);
    auto choose = [&](qlonglong function) {
        const int index = functions->findData(function);
        ASSERT_GE(index, 0) << function;
        functions->setCurrentIndex(index);
        emit functions->activated(index);
    };
    ASSERT_NO_FATAL_FAILURE(choose(0));
    const QImage first = settledPicture();
    ASSERT_NO_FATAL_FAILURE(choose(5));
    const QImage other = settledPicture();
    ASSERT_NO_FATAL_FAILURE(choose(0));
    const QImage again = settledPicture();
    first.save(QStringLiteral("/tmp/vistrane-demo-legend-surface-first.png"));
    other.save(QStringLiteral("/tmp/vistrane-demo-legend-surface-other.png"));
    ASSERT_FALSE(first.isNull() || other.isNull() || again.isNull());
    EXPECT_GT(demotest::changedShare(legendStrip(first), legendStrip(other)), 0.005) << "the legend kept its text";
    EXPECT_LT(demotest::changedShare(legendStrip(first), legendStrip(again)), 0.001);
}

} // namespace legendwindowtests
