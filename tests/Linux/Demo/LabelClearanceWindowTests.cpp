// Labels that must keep clear of what stands beside them, read back from
// the demo window as a user sees it: the Radar chart's radius labels (on
// the first spoke, over the filled data) against its year labels round the
// rim, and the 3D charts' axis captions against the docked legend, at the
// window's smallest size and at a usual one. Where each label stands comes
// from the chart's own scene (the label's projection and frame after the
// frame that drew it); what it looks like comes from the screen's pixels.
// Screenshots land in /tmp/vistrane-demo-clearance-*.png.
#include <gtest/gtest.h>

#include <QColor>
#include <QImage>
#include <QMainWindow>
#include <QTest>

#include <cstdlib>
#include <string>
#include <vector>

#include "DemoChartView.h"
#include "DemoTestSupport.h"
#include "GrafonValueAxisProjections.h"
#include "MainController.h"
#include "NForeachContainer.h"
#include "NGLTextLabel.h"
#include "Vistra.h"
#include "VistraView.h"
#include "internal/VistraAccess.h"

namespace labelclearancewindowtests {

struct WindowSize {
    int width, height;
    // The radius labels that have room there (at the smallest window the
    // year labels round the rim leave room for the centre's only).
    size_t radiusLabels = 0;
};

std::string sizeName(const WindowSize& size) { return std::to_string(size.width) + "x" + std::to_string(size.height); }

// A label the last frame drew, its box in the chart's points (y up from
// the bottom left), and its text.
struct DrawnLabel {
    NRect box;
    std::string text;
};

bool meet(const NRect& a, const NRect& b)
{
    return a.origin.x < b.origin.x + b.size.width && b.origin.x < a.origin.x + a.size.width
        && a.origin.y < b.origin.y + b.size.height && b.origin.y < a.origin.y + a.size.height;
}

// The box in the picture's pixels (y down from the top), a pixel inside
// its edges.
QRect pixelsOf(const NRect& box, const QImage& picture)
{
    const double scale = demotest::kScale;
    const int left = int(box.origin.x * scale) + 1, right = int((box.origin.x + box.size.width) * scale) - 2;
    const int top = picture.height() - int((box.origin.y + box.size.height) * scale) + 1;
    const int bottom = picture.height() - int(box.origin.y * scale) - 2;
    return QRect(QPoint(left, top), QPoint(right, bottom)).intersected(picture.rect());
}

// How many pixels in the box are dark (text).
int darkPixels(const QRect& box, const QImage& picture)
{
    int dark = 0;
    for (int y = box.top(); y <= box.bottom(); ++y)
        for (int x = box.left(); x <= box.right(); ++x)
            dark += QColor::fromRgb(picture.pixel(x, y)).valueF() < 0.3 ? 1 : 0;
    return dark;
}

// The labels of the polar system's projections of kind P that the picture
// shows: each where its projection last placed it (a projection that its
// origin never placed keeps no place) with its text's pixels there.
template <class P> std::vector<DrawnLabel> drawnPolarLabels(Grafon* chart, const QImage& picture)
{
    std::vector<DrawnLabel> drawn;
    NSmartPtr<NArray> nodes = chart->pickingTree()->subObjects();
    for (NGLSceneObject* node : NForeach<NGLSceneObject>(nodes)) {
        NSmartPtr<NArray> projections = node->subObjects();
        for (NGLSceneObject* object : NForeach<NGLSceneObject>(projections)) {
            P* projection = NQueryClass<P>(object);
            if (!projection || projection->transformNonatomic() == NTransform())
                continue;
            NSmartPtr<NArray> labels = projection->subObjects();
            for (NGLTextLabel* label : NForeach<NGLTextLabel>(labels)) {
                const NTransform& at = projection->transformNonatomic();
                const NRect frame = label->frameNonatomic();
                const DrawnLabel shown{NRect{{at.m[12] + frame.origin.x, at.m[13] + frame.origin.y}, frame.size},
                                       label->textNonatomic() ? label->textNonatomic()->UTF8String() : ""};
                if (darkPixels(pixelsOf(shown.box, picture), picture) > 20)
                    drawn.push_back(shown);
            }
        }
    }
    return drawn;
}

class RadarLabelsWindowTest : public demotest::ViewWindowTest, public ::testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            demotest::openViewWindow(m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic),
                                     GetParam().width, GetParam().height, m_view));
    }
};

// The radius labels stand on the first spoke over the filled data: none
// is printed over a year label round the rim (the rim's own, "25.00",
// stood under "2009"), and each stands on a box that keeps the fill's
// colours from its text: no saturated pixel inside it, dark text on it.
TEST_P(RadarLabelsWindowTest, RadiusLabelsKeepClearOfTheYearsAndReadOverTheFill)
{
    ASSERT_NO_FATAL_FAILURE(show(15, false));
    const QImage picture = settledPicture();
    ASSERT_FALSE(picture.isNull());
    picture.save(QString::fromStdString("/tmp/vistrane-demo-clearance-radar-" + sizeName(GetParam()) + ".png"));
    Grafon* chart = vistra::ChartAccess::grafon(*m_view->chart());
    const std::vector<DrawnLabel> years = drawnPolarLabels<GrafonRadiusProjection>(chart, picture);
    const std::vector<DrawnLabel> radii = drawnPolarLabels<GrafonAzimuthProjection>(chart, picture);
    ASSERT_EQ(years.size(), 5u) << "a year label round the rim is missing";
    EXPECT_GE(radii.size(), GetParam().radiusLabels) << "radius labels left out that have room";

    for (const DrawnLabel& radius : radii)
        for (const DrawnLabel& year : years)
            EXPECT_FALSE(meet(radius.box, year.box))
                << "\"" << radius.text << "\" is printed over \"" << year.text << "\"";

    int overFill = 0;
    for (const DrawnLabel& radius : radii) {
        const QRect inside = pixelsOf(radius.box, picture);
        int saturated = 0;
        for (int y = inside.top(); y <= inside.bottom(); ++y)
            for (int x = inside.left(); x <= inside.right(); ++x) {
                const QColor hsv = QColor::fromRgb(picture.pixel(x, y)).toHsv();
                saturated += hsv.hsvSaturationF() >= 0.3 && hsv.valueF() >= 0.25 ? 1 : 0;
            }
        // The fill beside the box (a few pixels left or right of it) tells
        // whether the label stands over the data.
        const int middleY = inside.center().y();
        for (int x : {inside.left() - 6, inside.right() + 6})
            if (x >= 0 && x < picture.width()
                && QColor::fromRgb(picture.pixel(x, middleY)).toHsv().hsvSaturationF() >= 0.3) {
                ++overFill;
                break;
            }
        EXPECT_EQ(saturated, 0) << "the fill shows through behind \"" << radius.text << "\"";
    }
    EXPECT_GE(overFill, 1) << "no radius label stands over the filled data: the case shows nothing";
}

INSTANTIATE_TEST_SUITE_P(Sizes, RadarLabelsWindowTest,
                         ::testing::Values(WindowSize{740, 351, 1}, WindowSize{1100, 800, 5}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return sizeName(info.param); });

class CaptionsWindowTest : public demotest::ViewWindowTest, public ::testing::WithParamInterface<WindowSize> {
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(
            demotest::openViewWindow(m_controller, demo::viewChartControllerFactory(demo::DemoAudioSource::Synthetic),
                                     GetParam().width, GetParam().height, m_view));
    }
};

// The 3D Column chart's axis captions ("X-Axis", "Y-Axis", "Z-Axis") keep
// clear of the legend docked under the chart: no text pixel (dark) on the
// legend's top line or in the band of the labels' gap above it and its
// padding below it ("Z-Axis" ran across that line at the window's smallest
// size).
TEST_P(CaptionsWindowTest, AxisCaptionsIn3DKeepClearOfTheLegend)
{
    ASSERT_NO_FATAL_FAILURE(show(0, true));
    const QImage picture = settledPicture();
    ASSERT_FALSE(picture.isNull());
    picture.save(QString::fromStdString("/tmp/vistrane-demo-clearance-column3d-" + sizeName(GetParam()) + ".png"));
    const int legendTop = demotest::legendTopRow(picture);
    ASSERT_GT(legendTop, 0) << "no legend docked under the chart";
    const int gap = int(5 * demotest::kScale);
    int dark = 0, firstX = -1;
    for (int y = legendTop - gap; y <= legendTop + gap; ++y)
        for (int x = 0; x < picture.width(); ++x)
            if (QColor::fromRgb(picture.pixel(x, y)).valueF() < 0.45) {
                ++dark;
                firstX = firstX < 0 ? x : firstX;
            }
    EXPECT_EQ(dark, 0) << "text on the legend's top line (row " << legendTop << "), first at x " << firstX;
}

INSTANTIATE_TEST_SUITE_P(Sizes, CaptionsWindowTest, ::testing::Values(WindowSize{740, 351}, WindowSize{900, 500}),
                         [](const ::testing::TestParamInfo<WindowSize>& info) { return sizeName(info.param); });

} // namespace labelclearancewindowtests
