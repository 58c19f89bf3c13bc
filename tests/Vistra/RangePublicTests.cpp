// The public range band: it wraps the chart's own core range, hands the
// core the brush it is given, and reads and writes the ranges in values of
// the X and secondary X axes, or in dates on an axis with dates.
#include <gtest/gtest.h>

#include <memory>

#include "GrafonRange.h"
#include "VistraAccess.h"
#include "VistraBrush.h"
#include "VistraBrushAccess.h"
#include "VistraRange.h"
#include "VistraTestSupport.h"

namespace rangepublictests {

struct RangeChart {
    RangeChart()
        : chart(vistra::ChartAccess::createWithGrafon(ground.grafon)),
          range(std::make_shared<vistra::VistraRange>(chart, ground.grafon->range()))
    {
        // Axis coordinates 0 .. 1 over values 0 .. 100 on both X axes.
        for (int kind : {0, 1}) {
            GrafonValueAxis* axis = ground.grafon->cartesianSystem()->valueAxisForKind(kind);
            axis->m_min = 0;
            axis->m_max = 100;
            axis->m_length = 1;
        }
    }
    vistratest::RecordingChart ground;
    std::shared_ptr<vistra::Vistra> chart;
    std::shared_ptr<vistra::VistraRange> range;
};

} // namespace rangepublictests

TEST(RangePublic, WrapsTheChartsRangeAndHandsItTheBrush)
{
    rangepublictests::RangeChart f;
    EXPECT_EQ(vistra::RangeAccess::range3D(*f.range), f.ground.grafon->range());
    EXPECT_EQ(f.range->chart(), f.chart);
    auto brush = vistra::VistraSolidColorBrush::create(vistra::Color::rgb(0, 1, 0));
    f.range->setBrush(brush);
    EXPECT_EQ(f.range->brush(), brush);
    EXPECT_EQ(f.ground.grafon->range()->brush(), vistra::BrushAccess::brush3D(brush.get()));
    f.range->setBrush(nullptr);
    EXPECT_EQ(f.ground.grafon->range()->brush(), nullptr);
}

// A new range lies at axis coordinates 0.3 .. 0.5: values 30 .. 50. With
// dates the values are seconds since 1970 both ways, and a range of the other kind passes its
// own numbers (its values, or its dates' seconds) through.
TEST(RangePublic, RangesInValuesOrDatesOnEitherAxis)
{
    rangepublictests::RangeChart f;
    std::shared_ptr<vistra::VistraValueAxisRange> x = f.range->xRange();
    ASSERT_NE(x, nullptr);
    EXPECT_NEAR(x->fromValue(), 30, 1e-4);
    EXPECT_NEAR(x->toValue(), 50, 1e-4);
    EXPECT_FALSE(x->fromDate().has_value());

    f.range->setSxRange(vistra::VistraValueAxisRange::valueAxisRangeWithValues(10, 20));
    f.range->setSxRangeMinimalLength(5);
    EXPECT_NEAR(f.range->sxRange()->fromValue(), 10, 1e-4);
    EXPECT_NEAR(f.range->sxRange()->toValue(), 20, 1e-4);
    EXPECT_NEAR(f.range->sxRangeMinimalLength(), 5, 1e-4);

    f.chart->cartesianSystem()->xAxis()->setHasDates(true);
    f.range->setXRange(vistra::VistraValueAxisRange::valueAxisRangeWithDates(vistra::Date{40}, vistra::Date{60}));
    x = f.range->xRange();
    ASSERT_TRUE(x->fromDate().has_value());
    EXPECT_NEAR(x->fromDate()->secondsSince1970, 40, 1e-4);
    EXPECT_NEAR(x->toDate()->secondsSince1970, 60, 1e-4);
    EXPECT_EQ(x->fromValue(), 0) << "a range of dates has values 0";
    EXPECT_FALSE(f.range->sxRange()->fromDate().has_value()) << "the secondary axis has no dates";

    // Values given on the axis with dates: no dates, so 0 .. 0.
    f.range->setXRange(vistra::VistraValueAxisRange::valueAxisRangeWithValues(70, 90));
    EXPECT_NEAR(f.range->xRange()->toDate()->secondsSince1970, 0, 1e-4);
    // Dates given on the axis without dates: their values, 0.
    f.range->setSxRange(vistra::VistraValueAxisRange::valueAxisRangeWithDates(vistra::Date{70}, vistra::Date{90}));
    EXPECT_NEAR(f.range->sxRange()->toValue(), 0, 1e-4);

    f.range->setXRangeMinimalLength(8);
    EXPECT_NEAR(f.range->xRangeMinimalLength(), 8, 1e-4);
    f.range->setXRange(nullptr);
    EXPECT_NEAR(f.range->xRange()->fromDate()->secondsSince1970, 0, 1e-4) << "none changes nothing";
}
