// The public value axis: its code maps, its range as the chart keeps it
// (exponents on a logarithmic axis), the refused logarithm bases, marks,
// grids, positions and the delivery of tapped tick labels.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "GrafonValueAxisMark.h"
#include "GrafonValueAxisSeriesMark.h"
#include "TestSupport.h"
#include "VistraBrush.h"
#include "VistraBrushAccess.h"
#include "VistraCartesianSystem.h"
#include "VistraLabelAccess.h"
#include "VistraLineDash.h"
#include "VistraPolarSystem.h"
#include "VistraTestSupport.h"
#include "VistraTypesConverter.h"
#include "VistraValueAxisSeriesMark.h"

namespace axisvaluetests {

// The tests work on both sides of the public axis: they set a value publicly and inspect the core
// object reached through the Access classes, or write a core field and read it publicly.
// PublicChart supplies the chart and looks up an axis by kind, while TapRecorder and
// BothFormsSource act as its delegate and data source. Taps need a fixed order: labelTapped queues
// the call, and the recorder sees it once the main thread dispatcher has run. The constant here is
// the opening of the message that the logarithm base test searches for in captured debug output.
constexpr const char* kLogBaseWarning = "Vistrane warning: logarithm base cannot be less than 0 but";

// A public chart around a recording core chart.
struct PublicChart {
    PublicChart() : chart(vistra::ChartAccess::createWithGrafon(ground.grafon)) {}
    // The polar kinds pass through here too, so the Cartesian system is fetched whichever kind is
    // asked for. The chart must still be set, since it is dereferenced at once.
    std::shared_ptr<vistra::VistraValueAxis> axis(vistra::VistraValueAxisKind kind) const
    {
        std::shared_ptr<vistra::VistraCartesianSystem> system = chart->cartesianSystem();
        switch (kind) {
        case vistra::VistraValueAxisKindX:
            return system->xAxis();
        case vistra::VistraValueAxisKindSX:
            return system->sxAxis();
        case vistra::VistraValueAxisKindY:
            return system->yAxis();
        case vistra::VistraValueAxisKindSY:
            return system->syAxis();
        case vistra::VistraValueAxisKindZ:
            return system->zAxis();
        case vistra::VistraValueAxisKindSZ:
            return system->szAxis();
        case vistra::VistraValueAxisKindAzimuth:
            return chart->polarSystem()->azimuthAxis();
        // The radius kind lands here, and so would a kind that has no case above.
        default:
            return chart->polarSystem()->radiusAxis();
        }
    }

    // Members are built in the order they are declared, and chart is built from ground.grafon, so
    // ground must stay first. On destruction the order reverses and the public pointer is released
    // before the core chart's holder.
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
};

// Keeps a record of each call instead of checking it on the spot, so that a test can also
// establish that no call came.
class TapRecorder : public vistra::VistraValueAxisDelegate {
public:
    void valueAxisDelegateTickTapped(const std::string& text, double value, vistra::VistraValueAxis& axis) override
    {
        // The thread is asked for inside the callback, because afterwards there would be no way to
        // tell which thread delivered the tap.
        taps.push_back({text, value, &axis, NMainThreadDispatcher::isMainThread()});
    }
    struct Tap {
        std::string text;
        double value;
        // Only an address to compare with; it does not keep the axis alive.
        vistra::VistraValueAxis* axis;
        bool onMainThread;
    };
    std::vector<Tap> taps;
};

// Answers every range question in both forms, so the tests see which was asked.
class BothFormsSource : public vistra::VistraValueAxisDataSource {
public:
    // The plain answers 3, 30 and 5 share no value with the date answers 86400, 172800 and 3600,
    // so a result alone tells which form was asked.
    std::optional<double> valueAxisDataSourceMinForValueAxis(vistra::VistraValueAxis&) override { return 3; }
    std::optional<double> valueAxisDataSourceMaxForValueAxis(vistra::VistraValueAxis&) override { return 30; }
    std::optional<double> valueAxisDataSourceStepForValueAxis(vistra::VistraValueAxis&) override { return 5; }
    std::optional<vistra::Date> valueAxisDataSourceMinDateForValueAxis(vistra::VistraValueAxis&) override
    {
        return vistra::Date{86400};
    }
    std::optional<vistra::Date> valueAxisDataSourceMaxDateForValueAxis(vistra::VistraValueAxis&) override
    {
        return vistra::Date{172800};
    }
    std::optional<double> valueAxisDataSourceDateStepForValueAxis(vistra::VistraValueAxis&) override { return 3600; }
};

} // namespace axisvaluetests

using axisvaluetests::PublicChart;
using vistra::ValueAxisAccess;

TEST(PublicValueAxis, LineBreakModesMapToTheCoreCodesAndBack)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindX);
    GrafonValueAxis* axis3D = ValueAxisAccess::axis3D(*axis);
    // public set -> core stored -> public read
    const struct {
        // Codes 0 and 2 trade places: 0 is stored as 2 and 2 as 0, while 1, 3, 4 and 5 are stored
        // as they are. The codes 6, 7 and 99 are stored as 0, which reads back as 2 and not as the
        // code that was set.
        uint64_t set;
        int32_t core;
        uint64_t read;
    } cases[] = {{0, 2, 0}, {1, 1, 1}, {2, 0, 2}, {3, 3, 3}, {4, 4, 4}, {5, 5, 5}, {6, 0, 2}, {7, 0, 2}, {99, 0, 2}};
    for (const auto& c : cases) {
        axis->setLabelsLineBreakMode(c.set);
        EXPECT_EQ(int32_t(axis3D->m_labelsLineBreakMode), c.core) << c.set;
        EXPECT_EQ(axis->labelsLineBreakMode(), c.read) << c.set;
    }
    // Codes only the core can hold.
    const std::pair<int32_t, uint64_t> coreOnly[] = {{6, 1}, {7, 0}, {8, 2}, {-3, 2}};
    // These values are written straight into the core field, since the setter stored nothing
    // outside 0 to 5 above. A core 6 reads as 1 and a core 7 as 0; 8 and -3 fall back to 2.
    for (const auto& [core, read] : coreOnly) {
        axis3D->m_labelsLineBreakMode = _NLineBreakMode(core);
        EXPECT_EQ(axis->labelsLineBreakMode(), read) << core;
    }
}

TEST(PublicValueAxis, MarkTextAlignmentOutsideTheFourCodesIsCentred)
{
    std::shared_ptr<vistra::VistraValueAxisMark> mark = vistra::VistraValueAxisMark::mark();
    // An unknown code is not clamped to the nearest known one: -1 reads as 2, not 0, and 4 reads
    // as 2, not 3.
    const std::pair<int64_t, int64_t> cases[] = {{0, 0}, {1, 1}, {2, 2}, {3, 3}, {4, 2}, {-1, 2}};
    for (const auto& [set, read] : cases) {
        mark->setTextAlignment(set);
        EXPECT_EQ(mark->textAlignment(), read) << set;
    }
    mark->setTextWrapping(7);
    EXPECT_EQ(mark->textWrapping(), 2u);
    // The label accessors act on the chart's mark.
    mark->setText(std::string("limit"));
    // The mark belongs to no axis yet, but its core mark already exists and takes the text
    // directly.
    GrafonValueAxisMark* mark3D = vistra::ValueAxisMarkAccess::mark3D(*mark);
    EXPECT_TRUE(mark3D->hasText());
    EXPECT_EQ(vistra::VistraTypesConverter::convertString(mark3D->text()), "limit");
    mark->setText(std::nullopt);
    EXPECT_FALSE(mark3D->hasText());
}

TEST(PublicValueAxis, LogarithmicRangeReadsAsPowersWhileTheStepStaysAnExponent)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindY);
    GrafonValueAxis* axis3D = ValueAxisAccess::axis3D(*axis);
    axis->setIsLogarithmic(true);
    // The fields are written on the core axis to fix the exponents: 0 reads as 10^0 = 1 and 3 as
    // 10^3 = 1000. The step is not raised to a power, so 1 stays 1 rather than becoming 10.
    axis3D->m_min = 0;
    axis3D->m_max = 3;
    axis3D->m_step = 1;
    EXPECT_DOUBLE_EQ(axis->minValue(), 1);
    EXPECT_DOUBLE_EQ(axis->maxValue(), 1000);
    EXPECT_DOUBLE_EQ(axis->step(), 1);
    // The stored maximum is still the exponent 3, and the power is taken with the current base
    // when it is read: 2^3 = 8.
    axis->setLogarithmBase(2);
    EXPECT_DOUBLE_EQ(axis->maxValue(), 8);
    // Turning the switch off converts nothing either; the stored 3 now reads as it is.
    axis->setIsLogarithmic(false);
    EXPECT_DOUBLE_EQ(axis->maxValue(), 3);
}

TEST(PublicValueAxis, LogarithmBasesWithoutAUsableLogarithmAreRefusedWithAWarning)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindY);
    // A base of 1 divides every logarithm by ln 1 = 0.
    ASSERT_TRUE(std::isinf(std::log(10.0) / std::log(1.0)));
    // NaN needs its own case because it compares false with every number, so a check such as base
    // <= 0 would let it through.
    const double refused[] = {0, -2, 1, std::numeric_limits<double>::quiet_NaN()};
    for (double base : refused) {
        std::string log = testsupport::captureDebugOutput([&] { axis->setLogarithmBase(base); });
        // A refused base leaves the earlier one in force, here the 10 the axis started with, so
        // each round begins from the same state.
        EXPECT_EQ(axis->logarithmBase(), 10) << base;
        // The constant ends at "but", where the message goes on, so the test searches for a part
        // of the log and does not compare the whole.
        EXPECT_NE(log.find(axisvaluetests::kLogBaseWarning), std::string::npos) << base << ": " << log;
        EXPECT_NE(log.find("Changing is prevented."), std::string::npos) << base;
    }
    // A base between 0 and 1 is accepted: ln 0.5 is negative but not zero, so dividing by it
    // works.
    for (double base : {0.5, 2.0, 10.0}) {
        std::string log = testsupport::captureDebugOutput([&] { axis->setLogarithmBase(base); });
        EXPECT_EQ(axis->logarithmBase(), base);
        EXPECT_EQ(log.find(axisvaluetests::kLogBaseWarning), std::string::npos) << base;
    }
}

TEST(PublicValueAxis, DatesAndDateQuestionsOnlyWithHasDates)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindX);
    GrafonValueAxis* axis3D = ValueAxisAccess::axis3D(*axis);
    auto source = std::make_shared<axisvaluetests::BothFormsSource>();
    axis->setDataSource(source);
    axis3D->m_min = 86400;
    axis3D->m_max = 172800;
    axis3D->m_step = 3600;

    // The range and step were set just above, yet without hasDates the dates stay empty and the
    // date step is 0.
    EXPECT_FALSE(axis->minDate());
    EXPECT_FALSE(axis->maxDate());
    EXPECT_EQ(axis->dateStep(), 0);
    EXPECT_EQ(axis->minFromDataSource(), 3);
    EXPECT_EQ(axis->maxFromDataSource(), 30);
    EXPECT_EQ(axis->stepFromDataSource(), 5);

    // Only this switch changes. The same stored range now reads as dates, and the source is asked
    // its date questions, so the minimum it gives goes from 3 to 86400.
    axis->setHasDates(true);
    EXPECT_EQ(axis->minDate(), vistra::Date{86400});
    EXPECT_EQ(axis->maxDate(), vistra::Date{172800});
    EXPECT_EQ(axis->dateStep(), 3600);
    EXPECT_EQ(axis->minFromDataSource(), 86400);
    EXPECT_EQ(axis->maxFromDataSource(), 172800);
    EXPECT_EQ(axis->stepFromDataSource(), 3600);
}

TEST(PublicValueAxis, MarksAreNoneUntilTheFirstIsAddedThenAListTheCoreFollows)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindY);
    GrafonValueAxis* axis3D = ValueAxisAccess::axis3D(*axis);
    EXPECT_FALSE(axis->marks());
    axis->removeAllMarks();
    EXPECT_FALSE(axis->marks());
    // Neither adding null nor removing a mark that was never added may create the list, so marks()
    // still has no value after both.
    axis->addMark(nullptr);
    axis->removeMark(vistra::VistraValueAxisMark::mark());
    EXPECT_FALSE(axis->marks());

    std::shared_ptr<vistra::VistraValueAxisMark> first = vistra::VistraValueAxisMark::mark();
    std::shared_ptr<vistra::VistraValueAxisMark> second = vistra::VistraValueAxisMark::mark();
    axis->addMark(first);
    axis->addMark(second);
    ASSERT_TRUE(axis->marks());
    EXPECT_EQ(*axis->marks(), (std::vector<std::shared_ptr<vistra::VistraValueAxisMark>>{first, second}));
    ASSERT_TRUE(axis3D->marks());
    EXPECT_EQ(axis3D->marks()->count(), 2u);
    // Adding a mark also points its core mark back at the core axis. Removal has to clear that
    // pointer, which is checked below, or the mark would go on naming an axis it no longer belongs
    // to.
    EXPECT_EQ(vistra::ValueAxisMarkAccess::mark3D(*first)->axis(), axis3D);

    axis->removeMark(first);
    EXPECT_EQ(*axis->marks(), (std::vector<std::shared_ptr<vistra::VistraValueAxisMark>>{second}));
    EXPECT_EQ(vistra::ValueAxisMarkAccess::mark3D(*first)->axis(), nullptr);
    axis->removeMark(second);
    // Removing the last mark leaves a list with no entries, not the missing list of the start, so
    // code that reads marks() must handle both.
    ASSERT_TRUE(axis->marks());
    EXPECT_TRUE(axis->marks()->empty());
    EXPECT_EQ(axis3D->marks()->count(), 0u);
}

TEST(PublicValueAxis, MarkValuesPerTimeIndex)
{
    std::shared_ptr<vistra::VistraValueAxisMark> mark = vistra::VistraValueAxisMark::mark();
    EXPECT_EQ(mark->value(), 0);
    // The value comes first and the time index second. Writing index 3 on a mark with nothing set
    // before it fills indices 0 to 2 with 0, giving four values.
    mark->setValueForTimeIndex(7, 3);
    EXPECT_EQ(vistra::ValueAxisMarkAccess::mark3D(*mark)->values(), (std::vector<double>{0, 0, 0, 7}));
    EXPECT_EQ(mark->valueForTimeIndex(3), 7);
    // Index 9 lies past the four stored values and reads as 0 instead of failing.
    EXPECT_EQ(mark->valueForTimeIndex(9), 0);
    mark->setValue(2.5);
    EXPECT_EQ(mark->value(), 2.5);
    ASSERT_TRUE(mark->tick());
    EXPECT_FALSE(mark->tick()->visible());
    // The mark has not been added to an axis, so its tick has no chart to report.
    EXPECT_FALSE(mark->tick()->chart());
}

TEST(PublicValueAxis, GridColourAndThicknessReachEveryLineSet)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraAxisGrid> grid = fixture.chart->cartesianSystem()->yAlongX();
    ASSERT_TRUE(grid);
    GrafonAxisGrid* grid3D = vistra::AxisGridAccess::grid3D(*grid);
    grid->setColor(vistra::Color::rgb(1, 0, 0));
    grid->setThickness(3);
    // One call on the grid has to reach all three line sets, including the minor and tiny ones
    // that are hidden at first.
    for (GrafonAxisGridLines* lines : {grid3D->majorGridLines(), grid3D->minorGridLines(), grid3D->tinyGridLines()}) {
        ASSERT_TRUE(lines->color());
        EXPECT_EQ(lines->color()->rgba(), NColor::colorWithRGBA(255, 0, 0, 255)->rgba());
        EXPECT_EQ(lines->m_thickness, 3);
    }
    grid->majorGridLines()->setColor(vistra::Color::rgb(0, 0, 1));
    // Only the major lines turned blue, yet the grid reports blue: its colour is read from the
    // major lines, although setting it writes all three sets.
    EXPECT_EQ(grid->color(), vistra::Color::rgb(0, 0, 1));
    // Major lines show, minor and tiny ones are hidden at first.
    EXPECT_TRUE(grid->majorGridLines()->visible());
    EXPECT_FALSE(grid->minorGridLines()->visible());
    EXPECT_FALSE(grid->tinyGridLines()->visible());
}

TEST(PublicValueAxis, PositionsByKindAndTheirFirstBinding)
{
    PublicChart fixture;
    // For each kind: the bound kind and value type of positionX, Y, Z
    // (-1: no such position).
    const struct {
        vistra::VistraValueAxisKind kind;
        // In each pair the first number is the bound kind and the second the value type. For the X
        // axis {2, 1} under y means positionY is bound to kind 2 with value type 1. The plain
        // kinds bind with value type 1 and the SX, SY and SZ kinds with 2. No Cartesian axis has a
        // position along its own direction, and the two polar axes have none.
        int32_t x[2], y[2], z[2];
    } cases[] = {
        {vistra::VistraValueAxisKindX, {-1, 0}, {2, 1}, {4, 1}},
        {vistra::VistraValueAxisKindSX, {-1, 0}, {3, 2}, {5, 2}},
        {vistra::VistraValueAxisKindY, {0, 1}, {-1, 0}, {4, 1}},
        {vistra::VistraValueAxisKindSY, {1, 2}, {-1, 0}, {5, 2}},
        {vistra::VistraValueAxisKindZ, {0, 1}, {2, 1}, {-1, 0}},
        {vistra::VistraValueAxisKindSZ, {1, 2}, {3, 2}, {-1, 0}},
        {vistra::VistraValueAxisKindAzimuth, {-1, 0}, {-1, 0}, {-1, 0}},
        {vistra::VistraValueAxisKindRadius, {-1, 0}, {-1, 0}, {-1, 0}},
    };
    for (const auto& c : cases) {
        std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(c.kind);
        ASSERT_TRUE(axis) << c.kind;
        EXPECT_EQ(axis->kind(), c.kind);
        const std::pair<std::shared_ptr<vistra::VistraAxisPositionCoord>, const int32_t*> positions[] = {
            {axis->positionX(), c.x}, {axis->positionY(), c.y}, {axis->positionZ(), c.z}};
        for (int i = 0; i < 3; ++i) {
            const auto& [position, expected] = positions[i];
            // The check for a missing position must come before the dereferences below; the 0 that
            // stands beside a -1 is never compared.
            if (expected[0] < 0) {
                EXPECT_FALSE(position) << c.kind << " position " << i;
                continue;
            }
            ASSERT_TRUE(position) << c.kind << " position " << i;
            EXPECT_EQ(vistra::AxisCoordsAccess::coord3D(*position)->m_kind, expected[0]) << c.kind << " " << i;
            EXPECT_EQ(position->valueType(), uint32_t(expected[1])) << c.kind << " " << i;
        }
    }
}

TEST(PublicValueAxis, ATappedTickReachesTheDelegateOnTheMainThreadAfterThePump)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindX);
    auto recorder = std::make_shared<axisvaluetests::TapRecorder>();
    axis->setDelegate(recorder);
    ValueAxisAccess::axis3D(*axis)->labelTapped(NSTR("April"), 3);
    // The tap must not reach the delegate from inside labelTapped; it waits until the dispatcher
    // runs.
    EXPECT_TRUE(recorder->taps.empty());
    NMainThreadDispatcher::shared().runUntilIdle();
    ASSERT_EQ(recorder->taps.size(), 1u);
    EXPECT_EQ(recorder->taps[0].text, "April");
    EXPECT_EQ(recorder->taps[0].value, 3);
    // The delegate is handed the same wrapper the test holds, not a second one around the same
    // core axis.
    EXPECT_EQ(recorder->taps[0].axis, axis.get());
    EXPECT_TRUE(recorder->taps[0].onMainThread);

    // A delegate that gone, or none at all, hears nothing.
    recorder->taps.clear();
    // The recorder itself stays alive, so an empty list below shows that the axis let go of it,
    // not that the recorder had gone.
    axis->setDelegate(nullptr);
    ValueAxisAccess::axis3D(*axis)->labelTapped(NSTR("May"), 4);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_TRUE(recorder->taps.empty());
}

TEST(PublicValueAxis, ATapPendingWhenThePublicChartGoesDoesNothing)
{
    PublicChart fixture;
    auto recorder = std::make_shared<axisvaluetests::TapRecorder>();
    // This reference keeps the core axis alive after the public chart is reset, so that it can
    // still be tapped.
    NSmartPtr<GrafonValueAxis> axis3D;
    {
        // This pointer has to end with the block: held any longer, it would keep the wrapper alive
        // past the reset below and the late tap could still arrive.
        std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindY);
        axis->setDelegate(recorder);
        axis3D = ValueAxisAccess::axis3D(*axis);
    }
    // The tap is queued while the wrapper lives; the public chart and its
    // wrappers go before the queue runs. The core axis lives on.
    axis3D->labelTapped(NSTR("late"), 1);
    // From here on the fixture's axis lookup must not be used, since it dereferences the chart.
    // The recorder is still held by the test, so its silence comes from the missing wrapper.
    fixture.chart.reset();
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_TRUE(recorder->taps.empty());
    // A tap after the wrapper is gone is not even queued to it.
    axis3D->labelTapped(NSTR("later"), 2);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_TRUE(recorder->taps.empty());
}

TEST(PublicValueAxis, InterlacedStripesDrawWithTheSolidBrushesWhileTheMirrorKeepsThemAll)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraAxisGrid> grid = fixture.chart->cartesianSystem()->xAlongY();
    GrafonAxisGrid* grid3D = vistra::AxisGridAccess::grid3D(*grid);
    EXPECT_FALSE(grid->interlacedBackground());
    std::shared_ptr<vistra::VistraBrush> red = vistra::VistraSolidColorBrush::create(vistra::Color::rgb(1, 0, 0));
    std::shared_ptr<vistra::VistraBrush> fade =
        vistra::VistraLinearGradientBrush::create(vistra::Color::rgb(0, 0, 0), vistra::Color::rgb(1, 1, 1));
    std::shared_ptr<vistra::VistraBrush> blue = vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0, 0, 1));
    // The gradient sits between the two solid brushes, so the test also shows that the core list
    // closes the gap: blue is third here but second in the core.
    const std::vector<std::shared_ptr<vistra::VistraBrush>> given{red, fade, blue};
    grid->setInterlacedBackground(given);
    EXPECT_EQ(grid->interlacedBackground(), given);
    NArray* stripes = grid3D->interlacedBackground();
    ASSERT_TRUE(stripes);
    ASSERT_EQ(stripes->count(), 2u);
    // The core list holds the brushes' own core objects, not copies, so the pointers must match.
    EXPECT_EQ(stripes->objectAtIndexNR(0), vistra::BrushAccess::brush3D(red.get()));
    EXPECT_EQ(stripes->objectAtIndexNR(1), vistra::BrushAccess::brush3D(blue.get()));

    // Only gradients: an empty list; none: no stripes at all.
    grid->setInterlacedBackground(std::vector<std::shared_ptr<vistra::VistraBrush>>{fade, nullptr});
    ASSERT_TRUE(grid3D->interlacedBackground());
    EXPECT_EQ(grid3D->interlacedBackground()->count(), 0u);
    // Having no value differs from having an empty list: here the core list goes away altogether
    // and the pointer is null.
    grid->setInterlacedBackground(std::nullopt);
    EXPECT_FALSE(grid->interlacedBackground());
    EXPECT_EQ(grid3D->interlacedBackground(), nullptr);
}

TEST(PublicValueAxis, LineDashesReachTheAxisAndEveryGridLineSet)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindX);
    std::shared_ptr<vistra::VistraLineDash> dash = vistra::VistraLineDash::create(std::vector<float>{4, 2});
    axis->setLineDash(dash);
    EXPECT_EQ(axis->lineDash(), dash);
    // The axis must hold the dash's own core object, so this compares addresses and not patterns.
    EXPECT_EQ(ValueAxisAccess::axis3D(*axis)->m_lineDash.get(), vistra::BrushAccess::lineDash3D(*dash));
    axis->setLineDash(nullptr);
    EXPECT_EQ(ValueAxisAccess::axis3D(*axis)->m_lineDash.get(), nullptr);

    std::shared_ptr<vistra::VistraAxisGrid> grid = fixture.chart->cartesianSystem()->zAlongX();
    grid->setLineDash(dash);
    EXPECT_EQ(grid->lineDash(), dash);
    GrafonAxisGrid* grid3D = vistra::AxisGridAccess::grid3D(*grid);
    // A dash set on the grid is shared by its three line sets, each of which must return the same
    // core object.
    for (GrafonAxisGridLines* lines : {grid3D->majorGridLines(), grid3D->minorGridLines(), grid3D->tinyGridLines()})
        EXPECT_EQ(lines->lineDash(), vistra::BrushAccess::lineDash3D(*dash));
}

TEST(PublicValueAxis, TheCaptionWrapsTheCoreAxisCaption)
{
    PublicChart fixture;
    // One primary, one secondary and one polar axis stand for the different ways PublicChart finds
    // an axis.
    for (vistra::VistraValueAxisKind kind :
         {vistra::VistraValueAxisKindX, vistra::VistraValueAxisKindSZ, vistra::VistraValueAxisKindRadius}) {
        std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(kind);
        ASSERT_TRUE(axis->caption()) << kind;
        EXPECT_EQ(vistra::LabelAccess::object3D(axis->caption().get()),
                  ValueAxisAccess::axis3D(*axis)->m_caption.get());
        EXPECT_EQ(axis->caption()->chart(), fixture.chart);
    }
    // The axis is looked up anew for the check below, so the text must have reached the core
    // caption and not just this wrapper.
    std::shared_ptr<vistra::VistraLabel> caption = fixture.axis(vistra::VistraValueAxisKindY)->caption();
    caption->setText(std::string("Revenue"));
    EXPECT_EQ(vistra::VistraTypesConverter::convertString(
                  ValueAxisAccess::axis3D(*fixture.axis(vistra::VistraValueAxisKindY))->m_caption->text()),
              "Revenue");
}

TEST(PublicValueAxis, SeriesMarkMirrorsItsSeriesAndBindsTheChartsSeries)
{
    PublicChart fixture;
    std::shared_ptr<vistra::VistraValueAxisSeriesMark> mark = vistra::VistraValueAxisSeriesMark::seriesMark();
    GrafonValueAxisSeriesMark* mark3D = vistra::ValueAxisSeriesMarkAccess::mark3D(*mark);
    ASSERT_NE(mark3D, nullptr);
    // The plain mark's accessors reach the same core mark.
    EXPECT_EQ(vistra::ValueAxisMarkAccess::mark3D(*mark), mark3D);
    EXPECT_FALSE(mark->series());
    EXPECT_TRUE(mark->preventOverlapping());
    ASSERT_TRUE(mark->tick());
    EXPECT_FALSE(mark->tick()->visible());
    // Value 3 goes to time index 1, so index 0 is filled with 0, as on a plain mark.
    mark->setValueForTimeIndex(3, 1);
    EXPECT_EQ(mark3D->values(), (std::vector<double>{0, 3}));

    std::shared_ptr<vistratest::TestSeries> series = vistratest::TestSeries::create();
    fixture.chart->addSeries(series);
    mark->setSeries(series);
    mark->setPreventOverlapping(false);
    EXPECT_EQ(mark->series(), series);
    // The public mark returns the public series it was given, while its core mark must refer to
    // the core object behind that series.
    EXPECT_EQ(mark3D->series(), vistra::SeriesAccess::series3D(*series));
    EXPECT_FALSE(mark->preventOverlapping());
    EXPECT_FALSE(mark3D->preventOverlapping());

    std::shared_ptr<vistra::VistraValueAxis> axis = fixture.axis(vistra::VistraValueAxisKindY);
    axis->addMark(mark);
    ASSERT_TRUE(axis->marks());
    // The list holds plain mark pointers, and the series mark has to come back as the same object,
    // not as a plain mark wrapped around its core.
    EXPECT_EQ(*axis->marks(), (std::vector<std::shared_ptr<vistra::VistraValueAxisMark>>{mark}));
    EXPECT_EQ(vistra::ValueAxisAccess::axis3D(*axis)->marks()->objectAtIndexNR(0), mark3D);

    // None unbinds the chart's mark as well as the mirror.
    mark->setSeries(nullptr);
    EXPECT_FALSE(mark->series());
    EXPECT_EQ(mark3D->series(), nullptr);
    // The plain mark keeps its own core class.
    EXPECT_EQ(NQueryClass<GrafonValueAxisSeriesMark>(
                  vistra::ValueAxisMarkAccess::mark3D(*vistra::VistraValueAxisMark::mark())),
              nullptr);
}
