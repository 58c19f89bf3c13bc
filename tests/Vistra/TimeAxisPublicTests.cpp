// The public time and size axes: continuous playback, the clamped index,
// tick sizes, the frame measured from the top of the screen, the slider's
// caps as texture coordinates, the one-axis tooltip, the refused tick
// shapes and slider images, and the size axis' mapping of marker sizes.
#include <gtest/gtest.h>

#include <cmath>

#include "NGLDiscreteSlider.h"
#include "NGLNotifierRenderer.h"
#include "TestSupport.h"
#include "VistraMarker.h"
#include "VistraPoint.h"
#include "VistraPointState.h"
#include "VistraSizeAxis.h"
#include "VistraTestSupport.h"
#include "VistraTimeAxis.h"
#include "VistraTypesConverter.h"

namespace timeaxispublictests {

// Supplies the time axis with its ticks: the number of titles decides the last index, so a count
// of 5 gives indices 0 to 4. The tests keep the source in a local variable while the axis uses it.
class Stamps : public vistra::VistraTimeAxisDataSource {
public:
    explicit Stamps(int count) : count(count) {}
    // The titles are "t0", "t1" and so on. A count of 0 would return an empty list, which is still
    // an answer, unlike an empty optional.
    std::optional<std::vector<std::string>> timeAxisDataSourceTimestampsForAxis(vistra::VistraTimeAxis&) override
    {
        std::vector<std::string> titles;
        for (int i = 0; i < count; ++i)
            titles.push_back("t" + std::to_string(i));
        return titles;
    }
    int count;
};

struct PublicTimeAxis {
    // The chart needs ground and the axis needs the chart, so the declaration order of the members
    // below must stay as it is. axis3D is filled in the body, from the finished axis.
    PublicTimeAxis() : chart(vistra::ChartAccess::createWithGrafon(ground.grafon)), axis(chart->timeAxis())
    {
        axis3D = vistra::TimeAxisAccess::axis3D(*axis);
    }
    // Carries public changes through to the render side. The first run of the queue does the work
    // already waiting, the commit passes on the open transaction, and the second run handles
    // whatever the commit queued. Tests call it before reading values that the slider or the
    // render side holds.
    void frame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        ground.manager->commitTransaction();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<vistra::VistraTimeAxis> axis;
    // A plain pointer that owns nothing, valid only while the chart lives.
    GrafonTimeAxis* axis3D = nullptr;
};

// A plain image of the given point size.
vistra::Image blankImage(int32_t width, int32_t height)
{
    vistra::Image image;
    image.width = width;
    image.height = height;
    // Four entries per pixel, so 100 by 8 gives 3200. The factors are widened before multiplying,
    // which keeps the product out of 32-bit arithmetic. A width of 0 gives no pixels at all, which
    // the refusal test relies on.
    image.pixels.assign(size_t(width) * size_t(height) * 4, 255);
    return image;
}

// Answers only the marker sizes, leaving the data range to the chart.
class SizesOnly : public vistra::VistraSizeAxisDataSource {
public:
    SizesOnly(float minSize, float maxSize) : minSize(minSize), maxSize(maxSize) {}
    // The answer is a plain float, so the source can't decline. A size of 0 for both ends is the
    // special case: the axis then uses the data value itself as the size.
    float sizeAxisDataSourceMinSizeForSizeAxis(vistra::VistraSizeAxis&) override { return minSize; }
    float sizeAxisDataSourceMaxSizeForSizeAxis(vistra::VistraSizeAxis&) override { return maxSize; }
    float minSize;
    float maxSize;
};

// Points whose markers carry the given sizes.
class SizedPoints : public vistra::VistraSeriesDataSource {
public:
    // The parameter hides the member of the same name, so the move takes from the parameter into
    // the member.
    explicit SizedPoints(std::vector<float> sizes) : sizes(std::move(sizes)) {}
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries& series) override
    {
        vistra::VistraPointList points;
        for (size_t i = 0; i < sizes.size(); ++i) {
            // The points stand at x 0, 1, 2 and so on, all with y 1, so only the marker sizes
            // differ between them.
            std::shared_ptr<vistra::VistraPointState> state = vistra::VistraPointState::alignedToX(int64_t(i), 1);
            std::shared_ptr<vistra::VistraMarker> marker = vistra::VistraMarker::create();
            marker->setSize(sizes[i]);
            state->setMarker(marker);
            // shared_from_this needs a series already owned by a shared_ptr, as those made by
            // TestSeries::create are.
            points.push_back(vistra::VistraPoint::create(state, series.shared_from_this()));
        }
        return points;
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "sized"; }
    std::vector<float> sizes;
};

} // namespace timeaxispublictests

using timeaxispublictests::PublicTimeAxis;

TEST(PublicTimeAxisTest, PlaysContinuouslyThoughTheWidgetDefaultsToStepByStep)
{
    // A bare widget, made without a chart, shows the default that the chart's own axis has to
    // override.
    EXPECT_TRUE(NNew<NWTimeAxis>()->playTimelineStepByStep());
    PublicTimeAxis fixture;
    EXPECT_FALSE(fixture.axis3D->playTimelineStepByStep());
    // The mirrors start from the widget's own values.
    EXPECT_EQ(fixture.axis->tickColor(), vistra::VistraTypesConverter::convertColor(fixture.axis3D->tickColor()));
}

TEST(PublicTimeAxisTest, AnIndexBeyondTheLastTickReadsTheLastAndStopsPlayback)
{
    PublicTimeAxis fixture;
    auto stamps = std::make_shared<timeaxispublictests::Stamps>(5);
    fixture.axis->setDataSource(stamps);
    fixture.chart->updateData();
    fixture.frame();
    // The end index follows the titles only after the source is set, the data updated and a frame
    // run. Stopping here keeps the clamping checks below from running against an empty axis.
    ASSERT_EQ(fixture.axis3D->endIndex(), 4);

    fixture.axis->play();
    fixture.frame();
    // Playback has to be running at this point, or the stopped state checked below would prove
    // nothing about the index.
    EXPECT_TRUE(fixture.axis->playing());
    fixture.axis->setCurrentIndex(99);
    fixture.frame();
    EXPECT_EQ(fixture.axis->currentIndex(), 4);
    EXPECT_FALSE(fixture.axis->playing());
    // No frame runs between this set and the read, so the lower clamp has to show at once.
    fixture.axis->setCurrentIndex(-3);
    EXPECT_EQ(fixture.axis->currentIndex(), 0);
}

// An index beyond what 32 bits hold lands on the nearer end too: past the
// last tick on the last, before the first on the first.
TEST(PublicTimeAxisTest, AnIndexBeyondThirtyTwoBitsLandsOnTheNearerEnd)
{
    PublicTimeAxis fixture;
    auto stamps = std::make_shared<timeaxispublictests::Stamps>(3);
    fixture.axis->setDataSource(stamps);
    fixture.chart->updateData();
    fixture.frame();
    ASSERT_EQ(fixture.axis3D->endIndex(), 2);
    // The values are picked so that cutting them to 32 bits before clamping would give a
    // believable wrong index. 2^32 would become 0 and 2^32 + 1 would become 1 instead of 2, while
    // -2^32 + 1 would become 1 instead of 0. The clamp therefore has to come before any narrowing.
    const std::pair<int64_t, int64_t> cases[] = {
        {1000000, 2},
        {INT64_MAX, 2},
        {int64_t(1) << 32, 2},
        {(int64_t(1) << 32) + 1, 2},
        {INT64_MIN, 0},
        {-(int64_t(1) << 32) + 1, 0},
        {1, 1},
    };
    // The cases share one axis without a reset, so the final row also shows that an ordinary index
    // still works after the extremes.
    for (const auto& [index, landed] : cases) {
        fixture.axis->setCurrentIndex(index);
        EXPECT_EQ(fixture.axis->currentIndex(), landed) << index;
    }
}

TEST(PublicTimeAxisTest, TickSizeGivesTheTicksWidthAndLength)
{
    PublicTimeAxis fixture;
    fixture.axis->setTickSize(vistra::Size2D{4, 10});
    EXPECT_EQ(fixture.axis->tickSize(), (vistra::Size2D{4, 10}));
    fixture.frame();
    ASSERT_TRUE(fixture.axis3D->slider());
    // The second number of the size, 10, is the length that reaches the slider; the width of 4
    // isn't read here.
    EXPECT_EQ(fixture.axis3D->slider()->tickLength(), 10.0f);
}

TEST(PublicTimeAxisTest, FrameIsMeasuredFromTheTopOfTheScreen)
{
    PublicTimeAxis fixture;
    // The conversion needs the height of the screen, so a known 600 is set before any frame is
    // read.
    fixture.ground.manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {800, 600}});
    const struct {
        // The core's y is the lower edge measured from the bottom, so the expected value is 600 -
        // y - height: for y 100 and height 40 that is 460. At y 560 the frame touches the top and
        // gives 0.
        double y, height, expected;
    } cases[] = {{0, 40, 560}, {100, 40, 460}, {560, 40, 0}};
    for (const auto& c : cases) {
        fixture.axis3D->setFrame(NRect{{20, c.y}, {300, c.height}});
        vistra::Rect2D frame = fixture.axis->frame();
        // Only y is turned over; x and the size come through unchanged.
        EXPECT_EQ(frame, (vistra::Rect2D{{20, c.expected}, {300, c.height}})) << c.y;
    }
}

TEST(PublicTimeAxisTest, SliderCapsBecomeTextureCoordinatesOfTheImageWidth)
{
    PublicTimeAxis fixture;
    NGLTickedSlider* slider = fixture.axis3D->slider();
    ASSERT_TRUE(slider);
    const struct {
        int32_t width;
        float scale;
        // The second inset is the left cap and the fourth the right one, in points. The image
        // width is therefore divided by its scale first: 200 pixels at scale 2 are 100 points, so
        // a left cap of 10 ends at 0.1 and a right cap of 30 starts at 1 - 0.3 = 0.7.
        vistra::EdgeInsets insets;
        float expected[4];
    } cases[] = {
        {100, 1, {5, 10, 5, 10}, {0.1f, 0.1f, 0.9f, 0.9f}},
        {200, 2, {0, 10, 0, 30}, {0.1f, 0.1f, 0.7f, 0.7f}},
        {40, 1, {0, 0, 0, 0}, {0, 0, 1, 1}},
    };
    for (const auto& c : cases) {
        vistra::Image image = timeaxispublictests::blankImage(c.width, 8);
        image.scale = c.scale;
        fixture.axis->setSliderImage(image, c.insets);
        fixture.frame();
        // Read only after the frame, because the new image has to reach the render side first.
        const float* coords = slider->texCoordsNonatomic();
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(coords[i], c.expected[i], 1e-6) << c.width << " coordinate " << i;
    }
}

TEST(PublicTimeAxisTest, ASliderImageWithoutWidthIsRefusedWithALogLine)
{
    PublicTimeAxis fixture;
    NGLTickedSlider* slider = fixture.axis3D->slider();
    ASSERT_TRUE(slider);
    // A good image goes in first, so there are known caps, 0.1 and 0.9, for the refused images to
    // leave untouched.
    fixture.axis->setSliderImage(timeaxispublictests::blankImage(100, 8), vistra::EdgeInsets{0, 10, 0, 10});
    fixture.frame();
    // Two ways to have no width: an image 0 pixels wide, and no image at all.
    for (const std::optional<vistra::Image>& image :
         {std::optional<vistra::Image>(timeaxispublictests::blankImage(0, 8)), std::optional<vistra::Image>()}) {
        std::string log = testsupport::captureDebugOutput([&] {
            fixture.axis->setSliderImage(image, vistra::EdgeInsets{0, 10, 0, 10});
        });
        fixture.frame();
        EXPECT_NE(log.find("slider image has no width"), std::string::npos) << log;
        const float* coords = slider->texCoordsNonatomic();
        // Dividing a cap by a width of 0 would give an infinite or undefined coordinate.
        for (int i = 0; i < 4; ++i)
            EXPECT_TRUE(std::isfinite(coords[i])) << i;
        // The refused image carries the same insets as the good one, so these checks show that the
        // old caps survive, not that new ones were worked out.
        EXPECT_NEAR(coords[0], 0.1f, 1e-6);
        EXPECT_NEAR(coords[3], 0.9f, 1e-6);
    }
}

TEST(PublicTimeAxisTest, TickShapesOtherThanZeroAreIgnoredWithALogLine)
{
    PublicTimeAxis fixture;
    for (int32_t shape : {1, -1, 7}) {
        // The log is captured around the setter alone, so the line looked for must come from this
        // call and name this shape.
        std::string log = testsupport::captureDebugOutput([&] { fixture.axis->setTickShape(shape); });
        EXPECT_EQ(fixture.axis->tickShape(), 0) << shape;
        EXPECT_NE(log.find("tick shape " + std::to_string(shape) + " is not supported"), std::string::npos) << log;
    }
    // The one supported shape must pass without the complaint.
    std::string log = testsupport::captureDebugOutput([&] { fixture.axis->setTickShape(0); });
    EXPECT_EQ(log.find("not supported"), std::string::npos);
}

TEST(PublicTimeAxisTest, ASecondTooltipLeavesTheFirstWithNoChart)
{
    PublicTimeAxis fixture;
    std::shared_ptr<vistra::VistraTimeAxisTooltip> first = vistra::VistraTimeAxisTooltip::create();
    std::shared_ptr<vistra::VistraTimeAxisTooltip> second = vistra::VistraTimeAxisTooltip::create();
    fixture.axis->setTooltip(first);
    EXPECT_EQ(first->chart(), fixture.chart);
    EXPECT_EQ(fixture.axis3D->tooltip(), vistra::TimeAxisTooltipAccess::tooltip3D(*first));
    fixture.axis->setTooltip(second);
    // The axis holds one tooltip at a time, so setting the second has to detach the first from the
    // chart.
    EXPECT_FALSE(first->chart());
    EXPECT_EQ(second->chart(), fixture.chart);
    EXPECT_EQ(fixture.axis->tooltip(), second);
    // Null is a valid argument: it detaches the current tooltip and clears the core's pointer too.
    fixture.axis->setTooltip(nullptr);
    EXPECT_FALSE(second->chart());
    EXPECT_EQ(fixture.axis3D->tooltip(), nullptr);

    // The first tooltip belongs to no axis by now and still takes settings. An alignment of 4
    // isn't kept and reads back as 2.
    first->setTextAlignment(4);
    EXPECT_EQ(first->textAlignment(), 2);
}

TEST(PublicTimeAxisTest, SizeAxisReadsTheCoreRanges)
{
    PublicTimeAxis fixture;
    std::shared_ptr<vistra::VistraSizeAxis> sizeAxis = fixture.chart->sizeAxis();
    GrafonSizeAxis* axis3D = vistra::SizeAxisAccess::axis3D(*sizeAxis);
    EXPECT_EQ(sizeAxis->minValue(), 0);
    EXPECT_EQ(sizeAxis->maxSize(), 0);
    // The core fields are written directly, so the getters are tested without any data. 2.5 has an
    // exact float form, which lets the comparison below be exact.
    axis3D->m_minValue = 2.5f;
    axis3D->m_maxValue = 10;
    axis3D->m_minSize = 4;
    axis3D->m_maxSize = 40;
    EXPECT_EQ(sizeAxis->minValue(), 2.5);
    EXPECT_EQ(sizeAxis->maxValue(), 10);
    EXPECT_EQ(sizeAxis->minSize(), 4);
    EXPECT_EQ(sizeAxis->maxSize(), 40);
    // This goes the other way, from the public setter to the core field.
    sizeAxis->setShouldIgnoreZoom(true);
    EXPECT_TRUE(axis3D->m_shouldIgnoreZoom);
}

TEST(PublicTimeAxisTest, SizeAxisMapsTheDataExtremesOntoTheSourcesSizes)
{
    // Marker sizes 2 to 10 in the data; the source gives only sizes.
    struct Row {
        const char* what;
        float minSize;
        float maxSize;
        // A data value maps along the straight line from (2, minSize) to (10, maxSize). For 6 with
        // sizes 4 to 40 that is 4 + 4/8 * 36 = 22. The line isn't cut off at the ends: 12 gives 4
        // + 10/8 * 36 = 49, beyond the largest size.
        float value;
        float size;
    };
    const Row rows[] = {
        {"smallest value", 4, 40, 2, 4},
        {"largest value", 4, 40, 10, 40},
        {"between", 4, 40, 6, 22},
        {"beyond the data", 4, 40, 12, 49},
        {"sizes 0: the value itself", 0, 0, 6, 6},
        {"sizes 0, beyond the data", 0, 0, 25, 25},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // Each row gets a new chart, so no range or source is left over from the row before.
        PublicTimeAxis fixture;
        std::shared_ptr<vistra::VistraSizeAxis> sizeAxis = fixture.chart->sizeAxis();
        auto sizes = std::make_shared<timeaxispublictests::SizesOnly>(row.minSize, row.maxSize);
        sizeAxis->setDataSource(sizes);
        auto series = vistratest::TestSeries::create();
        // The extremes 2 and 10 sit in the middle of the list, so taking the first and last points
        // as the range would fail.
        auto points = std::make_shared<timeaxispublictests::SizedPoints>(std::vector<float>{6, 2, 10, 4});
        series->setDataSource(points);
        fixture.chart->addSeries(series);
        fixture.chart->updateData();

        // The source gives no data range, so 2 and 10 must come from the markers.
        EXPECT_EQ(sizeAxis->minValue(), 2);
        EXPECT_EQ(sizeAxis->maxValue(), 10);
        EXPECT_EQ(sizeAxis->minSize(), row.minSize);
        EXPECT_EQ(sizeAxis->maxSize(), row.maxSize);
        GrafonSizeAxis* axis3D = vistra::SizeAxisAccess::axis3D(*sizeAxis);
        // Checked before the frame, so this is the main side's mapping, ready as soon as
        // updateData returns.
        EXPECT_FLOAT_EQ(axis3D->resolveSize(row.value), row.size);
        // The render side maps the same once the update has travelled.
        fixture.frame();
        EXPECT_FLOAT_EQ(axis3D->resolveSizeNonatomic(row.value), row.size);
    }
}
