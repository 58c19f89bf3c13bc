// Every demo chart type in the window with its real chart view, drawn on
// Metal (lavapipe) and read back as a user looks at it: in 2D and in 3D
// where the type offers both, and each colour scheme on the Column chart.
// Each picture must show the chart's own colours, keep everything inside
// the chart area (no label or shape cut by its edge), and in 3D show the
// faces of columns and bars in one colour each (no two series fighting
// over the same depth). On the dark schemes the text must be lighter than
// the background. Screenshots land in /tmp/vistrane-demo-type-*.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <algorithm>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ChartArea.h"
#include "DemoChartView.h"
#include "DemoColorSchemes.h"
#include "DemoTestSupport.h"
#include "DemoTypes.h"
#include "MainController.h"
#include "NGLOSXMetalView.h"
#include "Vistra.h"
#include "VistraLegend.h"
#include "VistraView.h"
#include "VistraViewProto.h"

namespace charttypewindowtests {

// A colour the chart must show, by its hue (degrees), and how many of the
// list must be found.
struct Expected {
    std::vector<demo::Color> colours;
    size_t wanted;
};

double hueOf(const demo::Color& colour)
{
    return QColor::fromRgbF(float(colour.red), float(colour.green), float(colour.blue)).toHsv().hsvHueF() * 360.0;
}

demo::Color middle(const demo::Gradient& gradient)
{
    return demo::Color{(gradient.from.red + gradient.to.red) / 2, (gradient.from.green + gradient.to.green) / 2,
                       (gradient.from.blue + gradient.to.blue) / 2, 1};
}

// The colours of the first three series (of five shown at most) of each
// type in the palette, or the type's own colours.
Expected expectedColours(int64_t type, const demo::Palette& palette)
{
    auto brushes = [&](size_t count) {
        std::vector<demo::Color> colours;
        for (size_t k = 0; k < count; ++k)
            colours.push_back(palette.brushes[k]);
        return colours;
    };
    auto gradients = [&](size_t count) {
        std::vector<demo::Color> colours;
        for (size_t k = 0; k < count; ++k)
            colours.push_back(middle(palette.gradients[k]));
        return colours;
    };
    const std::vector<demo::Color> rainbow = demo::rainbowColors(palette);
    switch (type) {
    case 0:
    case 1:
    case 6:
    case 7:
    case 16:
    case 22:
        return {gradients(3), 3};
    case 2:
    case 3:
    case 4:
    case 14:
    case 15:
        return {brushes(3), 3};
    case 8:
    case 9:
    case 20:
        return {brushes(5), 3};
    case 5:
        return {{middle(palette.contrastGradients[0]), middle(palette.contrastGradients[1]),
                 middle(palette.contrastGradients[2])},
                3};
    case 10:
        return {{demo::rgb255(36, 136, 201), demo::rgb255(122, 254, 254)}, 2};
    case 11:
    case 12:
        return {{demo::rgb255(73, 226, 141), demo::rgb255(221, 73, 73)}, 2};
    case 13:
        return {{demo::Color{0.41, 0.67, 0.95, 1}, demo::Color{0.77, 0.94, 0.36, 1}}, 2};
    case 17:
        return {rainbow, 5};
    case 18:
    case 19:
        return {{demo::Color{0.99, 0.68, 0.0, 1}, demo::Color{0.38, 0.85, 0.21, 1}}, 2};
    case 21:
        return {{demo::rgb255(255, 66, 161), demo::rgb255(97, 216, 54), demo::rgb255(242, 114, 0)}, 3};
    case 23:
        return {{middle(palette.gradients[0]), middle(palette.gradients[7]), demo::Color{0, 0.6, 0.2, 1}}, 3};
    default:
        // The spectra: the rainbow along the frequencies (in 3D the
        // history in its last colour, the newest row along the rainbow).
        return {rainbow, 1};
    }
}

bool saturated(const QColor& hsv) { return hsv.hsvSaturationF() >= 0.3 && hsv.valueF() >= 0.25 && hsv.hsvHueF() >= 0; }

double hueDistance(double a, double b)
{
    const double distance = std::fabs(a - b);
    return std::min(distance, 360.0 - distance);
}

// How many of the colours have at least 40 pixels of their hue above the
// legend (whose swatches show the colours whatever the chart draws).
size_t coloursFound(const QImage& image, const std::vector<demo::Color>& colours, std::string& counts)
{
    std::vector<int> found(colours.size(), 0);
    std::vector<double> hues;
    for (const demo::Color& colour : colours)
        hues.push_back(hueOf(colour));
    for (int y = 0; y < image.height() * 9 / 10; ++y)
        for (int x = 0; x < image.width(); ++x) {
            const QColor hsv = QColor::fromRgb(image.pixel(x, y)).toHsv();
            if (!saturated(hsv))
                continue;
            for (size_t i = 0; i < hues.size(); ++i)
                if (hueDistance(hsv.hsvHueF() * 360.0, hues[i]) <= 6.0)
                    ++found[i];
        }
    size_t seen = 0;
    for (int count : found) {
        counts += std::to_string(count) + " ";
        seen += count >= 40 ? 1 : 0;
    }
    return seen;
}

// The largest step between neighbouring pixels along the picture's top,
// left and right edge lines (one pixel in), above the legend docked along
// the bottom: the background runs smoothly along an edge, while a label or
// shape cut by it makes a sharp step.
int edgeStep(const QImage& image)
{
    auto step = [](QRgb a, QRgb b) {
        return std::max({std::abs(qRed(a) - qRed(b)), std::abs(qGreen(a) - qGreen(b)), std::abs(qBlue(a) - qBlue(b))});
    };
    int largest = 0;
    const int w = image.width(), h = image.height();
    for (int x = 1; x + 1 < w; ++x)
        largest = std::max(largest, step(image.pixel(x, 1), image.pixel(x + 1, 1)));
    for (int y = 1; y + 1 < h * 17 / 20; ++y) {
        largest = std::max(largest, step(image.pixel(1, y), image.pixel(1, y + 1)));
        largest = std::max(largest, step(image.pixel(w - 2, y), image.pixel(w - 2, y + 1)));
    }
    return largest;
}

// The largest step from a row's own colour in the few rows just above the
// legend: a shape or label that runs into the legend shows there.
int stepAboveLegend(const QImage& image, int legendTop)
{
    int largest = 0;
    const int w = image.width();
    for (int y = std::max(0, legendTop - 6); y < legendTop; ++y) {
        const QRgb reference = image.pixel(1, y);
        for (int x = 1; x + 1 < w; ++x) {
            const QRgb p = image.pixel(x, y);
            largest = std::max({largest, std::abs(qRed(p) - qRed(reference)), std::abs(qGreen(p) - qGreen(reference)),
                                std::abs(qBlue(p) - qBlue(reference))});
        }
    }
    return largest;
}

// Depth fighting shows as stripes of two series' colours across a face:
// the share of saturated pixels whose right-hand neighbour is saturated in
// a clearly different hue. Whole faces meet along few such pixels.
double hueFlipShare(const QImage& image)
{
    int64_t coloured = 0, flips = 0;
    for (int y = 0; y < image.height(); ++y) {
        QColor previous;
        bool previousSaturated = false;
        for (int x = 0; x < image.width(); ++x) {
            const QColor hsv = QColor::fromRgb(image.pixel(x, y)).toHsv();
            const bool now = saturated(hsv);
            if (now) {
                ++coloured;
                if (previousSaturated && hueDistance(hsv.hsvHueF() * 360.0, previous.hsvHueF() * 360.0) > 30.0)
                    ++flips;
            }
            previous = hsv;
            previousSaturated = now;
        }
    }
    return coloured ? double(flips) / double(coloured) : 0.0;
}

struct TypeCase {
    int64_t type;
    bool in3D;
    int scheme;
};

std::string caseName(const ::testing::TestParamInfo<TypeCase>& info)
{
    return "Type" + std::to_string(info.param.type) + (info.param.in3D ? "In3D" : "In2D") + "Scheme"
        + std::to_string(info.param.scheme);
}

std::vector<TypeCase> everyType()
{
    std::vector<TypeCase> cases;
    for (int64_t type = 0; type < demo::kTypeCount; ++type) {
        const bool both = demo::showsSettingsGroup(type, demo::SettingsGroup::Dimension, false);
        const bool fixed3D = type == 5 || type == 10 || type == 22 || type == 23 || type == 28;
        if (both || !fixed3D)
            cases.push_back({type, false, 0});
        if (both || fixed3D)
            cases.push_back({type, true, 0});
    }
    return cases;
}

class ChartTypeWindowTest : public demotest::ViewWindowTest, public ::testing::WithParamInterface<TypeCase> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(demotest::openViewWindow(
            m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic), 1100, 800, m_view));
    }

    void show(const TypeCase& c)
    {
        const int layoutItems[] = {demo::LayoutLightColors, demo::LayoutDarkColors, demo::LayoutSimpleColors,
                                   demo::LayoutImage};
        if (c.scheme != 0)
            m_controller->layoutItem(layoutItems[c.scheme])->trigger();
        ASSERT_NO_FATAL_FAILURE(ViewWindowTest::show(c.type, c.in3D));
    }
};

TEST_P(ChartTypeWindowTest, ShowsItsColoursInsideTheChartArea)
{
    const TypeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(show(c));
    const bool streaming = c.type >= 24;
    QImage picture = settledPicture(streaming);
    ASSERT_FALSE(picture.isNull());

    const demo::Palette& palette = c.scheme % 2 ? demo::darkPalette() : demo::lightPalette();
    const Expected expected = expectedColours(c.type, palette);
    std::string counts;
    if (streaming) {
        // A streaming chart is drawn as its spectra come: on a loaded
        // machine the first ones drawn in colour may come later than the
        // first one read, so the picture is taken again until they show.
        [[maybe_unused]] const bool shown = QTest::qWaitFor(
            [&] {
                std::string seen;
                if (coloursFound(picture, expected.colours, seen) >= expected.wanted)
                    return true;
                QTest::qWait(300);
                if (QImage shot = m_view->captureScreenshot(); !shot.isNull())
                    picture = shot.convertToFormat(QImage::Format_RGB32);
                return false;
            },
            60000);
    }
    picture.save(QString::fromStdString("/tmp/vistrane-demo-type-" + std::to_string(c.type) + (c.in3D ? "-3d" : "-2d")
                                        + "-scheme" + std::to_string(c.scheme) + ".png"));
    EXPECT_GE(coloursFound(picture, expected.colours, counts), expected.wanted) << "pixels of each colour: " << counts;

    EXPECT_LE(edgeStep(picture), 40) << "something is cut by the chart area's edge";
    // Whatever the chart draws keeps clear of its legend: in 3D the labels
    // at the axes box's corners, in 2D the plot (a funnel fills all of it).
    // Without a legend there is nothing to keep clear of (a line across the
    // picture is then the plot's own border).
    const bool legendShown = m_view->chart()->legend() && m_view->chart()->legend()->visible();
    if (const int legendTop = demotest::legendTopRow(picture); legendTop > 0 && legendShown) {
        EXPECT_LE(stepAboveLegend(picture, legendTop), 40) << "something runs into the legend at row " << legendTop;
    }

    if (c.in3D && (c.type == 0 || c.type == 1 || c.type == 23)) {
        EXPECT_LT(hueFlipShare(picture), 0.02) << "faces striped in several series' colours";
    }

    if (c.scheme % 2) {
        // Dark schemes: light text, no black text on the dark background.
        int light = 0, black = 0;
        for (int y = 0; y < picture.height(); ++y)
            for (int x = 0; x < picture.width(); ++x) {
                const QRgb p = picture.pixel(x, y);
                const int high = std::max({qRed(p), qGreen(p), qBlue(p)});
                const int low = std::min({qRed(p), qGreen(p), qBlue(p)});
                light += low > 225 && y < picture.height() / 8 ? 1 : 0;
                black += high < 20 ? 1 : 0;
            }
        EXPECT_GT(light, 100) << "no light caption text";
        EXPECT_LT(black, picture.width() * picture.height() / 1000) << "dark text on the dark background";
    }
}

// The pointer over the middle of the chart and a click there run the
// picking pass of every drawer the chart shows (hovers only where the
// chart hovers); every pipeline of the pass is built, as one that cannot
// be is logged, and fails the test.
TEST_P(ChartTypeWindowTest, PicksUnderThePointerThroughPipelinesThatBuild)
{
    const TypeCase c = GetParam();
    ASSERT_NO_FATAL_FAILURE(show(c));
    ASSERT_FALSE(settledPicture(c.type >= 24).isNull());
    auto* host = dynamic_cast<NGLOSXMetalView*>(m_view->chartView()->hostWindow());
    ASSERT_TRUE(host);
    const QPoint middle(m_view->width() / 2, m_view->height() / 2);
    const uint64_t drawn = host->drawnFrameCount();
    QTest::mouseMove(host, middle);
    QTest::mouseClick(host, Qt::LeftButton, Qt::NoModifier, middle);
    // The picks run in the frame after them; a still chart then rests.
    EXPECT_TRUE(QTest::qWaitFor([&] { return host->drawnFrameCount() > drawn; }, 60000))
        << "no frame drawn after the click";
    if (c.type < 24) {
        EXPECT_TRUE(QTest::qWaitFor([&] { return !host->wantsFrame(); }, 60000)) << "the chart never rests";
    } else {
        // A streaming chart draws on: two frames more.
        const uint64_t after = host->drawnFrameCount();
        EXPECT_TRUE(QTest::qWaitFor([&] { return host->drawnFrameCount() > after + 1; }, 60000));
    }
}

INSTANTIATE_TEST_SUITE_P(EveryType, ChartTypeWindowTest, ::testing::ValuesIn(everyType()), caseName);
INSTANTIATE_TEST_SUITE_P(EveryScheme, ChartTypeWindowTest,
                         ::testing::Values(TypeCase{0, false, 1}, TypeCase{0, false, 2}, TypeCase{0, false, 3},
                                           TypeCase{3, true, 1}),
                         caseName);

} // namespace charttypewindowtests
