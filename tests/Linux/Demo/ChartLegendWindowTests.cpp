// The legend under the demo's charts, read back from the window as a user
// sees it: each entry's swatch shows the colours its series is drawn in.
// Screenshots land in /tmp/vistrane-demo-legend-*.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <array>
#include <cmath>
#include <memory>
#include <string>

#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "MainController.h"
#include "Vistra.h"
#include "VistraTimeAxis.h"
#include "VistraView.h"

namespace chartlegendwindowtests {

// The legend docked along the bottom of the chart area: the lowest
// twentieth of the picture.
int legendTop(const QImage& picture) { return picture.height() * 19 / 20; }

bool saturated(const QColor& hsv) { return hsv.hsvSaturationF() >= 0.3 && hsv.valueF() >= 0.25 && hsv.hsvHueF() >= 0; }

// How many legend pixels are saturated within 8 degrees of the hue.
int legendPixelsOfHue(const QImage& picture, double hue)
{
    int count = 0;
    for (int y = legendTop(picture); y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x) {
            const QColor hsv = QColor::fromRgb(picture.pixel(x, y)).toHsv();
            if (!saturated(hsv))
                continue;
            const double distance = std::fabs(hsv.hsvHueF() * 360.0 - hue);
            count += std::min(distance, 360.0 - distance) <= 8.0 ? 1 : 0;
        }
    return count;
}

class ChartLegendWindowTest : public demotest::ViewWindowTest {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 1100, 800, m_view));
    }
};

// The heat map, coloured by its scale alone, shows the scale's colours in
// its legend swatch.
TEST_F(ChartLegendWindowTest, TheHeatmapsSwatchShowsItsScale)
{
    ASSERT_NO_FATAL_FAILURE(show(17, false));
    const QImage picture = settledPicture();
    ASSERT_FALSE(picture.isNull());
    picture.save(QStringLiteral("/tmp/vistrane-demo-legend-heatmap.png"));
    int coloured = 0;
    for (int y = legendTop(picture); y < picture.height(); ++y)
        for (int x = 0; x < picture.width(); ++x)
            coloured += saturated(QColor::fromRgb(picture.pixel(x, y)).toHsv()) ? 1 : 0;
    EXPECT_GT(coloured, 100) << "no swatch beside the heat map's legend entry";
}

// The bubble chart's legend follows the time axis in 2D as in 3D: at the
// third year series t shows palette colour t + 2 (cyan, yellow-green,
// pink, blue, green), as its bubble does.
TEST_F(ChartLegendWindowTest, TheBubbleLegendTakesTheColoursOfTheYearOnShow)
{
    constexpr std::array<double, 5> kPaletteHues = {191.0, 65.0, 338.0, 234.0, 129.0};
    for (bool in3D : {false, true}) {
        const std::string what = in3D ? "3D" : "2D";
        ASSERT_NO_FATAL_FAILURE(show(8, in3D));
        m_view->chart()->timeAxis()->setCurrentIndex(0);
        (void)settledPicture();
        m_view->chart()->timeAxis()->setCurrentIndex(2);
        const QImage picture = settledPicture();
        ASSERT_FALSE(picture.isNull());
        picture.save(QString::fromStdString("/tmp/vistrane-demo-legend-bubble-" + what + ".png"));
        for (size_t colour = 0; colour < kPaletteHues.size(); ++colour) {
            const int count = legendPixelsOfHue(picture, kPaletteHues[colour]);
            if (colour >= 2) {
                EXPECT_GE(count, 40) << what << ": palette colour " << colour << " missing from the legend";
            } else {
                EXPECT_LT(count, 40) << what << ": palette colour " << colour << " of the first year still shown";
            }
        }
    }
}

} // namespace chartlegendwindowtests
