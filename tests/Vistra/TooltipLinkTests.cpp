// Tooltips, labels, brushes, scales and dashes handed to the public series,
// points and settings: the receiver's core object gets the wrapper's own
// core object, and tooltips get the chart of the series they are shown
// with, whenever the point joins it.
#include <memory>

#include <gtest/gtest.h>

#include "GrafonHierarchySeries.h"
#include "GrafonLineSeries.h"
#include "GrafonSeriesSettings.h"
#include "VistraBrushScale.h"
#include "VistraColumnSeries.h"
#include "VistraLineDash.h"
#include "VistraLineSeries.h"
#include "VistraPieSeries.h"
#include "VistraSankeySeries.h"
#include "VistraTestSupport.h"
#include "VistraTooltip.h"
#include "VistraTreeSeries.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraLabelAccess.h"

using namespace vistra;

namespace tooltiplinktests {

struct PublicChart {
    vistratest::RecordingChart core;
    std::shared_ptr<Vistra> chart = ChartAccess::createWithGrafon(core.grafon);
};

} // namespace tooltiplinktests

using tooltiplinktests::PublicChart;

// A tooltip set on a point before the point joins a series has no chart;
// it gets the series' chart when the point joins, keeps it when set again,
// and loses it when replaced.
TEST(TooltipLink, PointTooltipsAndLabelsGetTheChartOfTheSeriesTheyJoin)
{
    PublicChart c;
    auto series = VistraColumnSeries::create();
    c.chart->addSeries(series);
    ASSERT_EQ(series->chart(), c.chart);

    auto point = VistraPoint::create();
    auto tooltip = VistraTooltip::create();
    auto label = VistraTooltip::create();
    point->setTooltip(tooltip);
    point->setLabel(label);
    EXPECT_EQ(tooltip->chart(), nullptr);
    point->setSeries(series);
    EXPECT_EQ(tooltip->chart(), c.chart);
    EXPECT_EQ(label->chart(), c.chart);

    point->setTooltip(tooltip);
    EXPECT_EQ(tooltip->chart(), c.chart) << "the same tooltip set twice stays linked";
    EXPECT_EQ(point->tooltip(), tooltip);

    auto other = VistraTooltip::create();
    point->setTooltip(other);
    EXPECT_EQ(tooltip->chart(), nullptr) << "a replaced tooltip is unlinked";
    EXPECT_EQ(other->chart(), c.chart);
}

// The core series, settings and point take the wrapped core objects
// themselves, so later changes through the wrappers show there.
TEST(TooltipLink, ReceiversGetTheWrappersCoreObjects)
{
    auto tree = VistraTreeSeries::create();
    auto treeLabel = VistraTooltip::create();
    auto treeTooltip = VistraTooltip::create();
    tree->setLabel(treeLabel);
    tree->setTooltip(treeTooltip);
    auto* tree3D = NQueryClass<GrafonTreeSeries>(SeriesAccess::series3D(*tree));
    ASSERT_NE(tree3D, nullptr);
    EXPECT_EQ(tree3D->label(), LabelAccess::tooltip3D(treeLabel.get()));
    EXPECT_EQ(tree3D->tooltip(), LabelAccess::tooltip3D(treeTooltip.get()));

    auto sankey = VistraSankeySeries::create();
    auto sankeyLabel = VistraTooltip::create();
    sankey->setLabel(sankeyLabel);
    auto* sankey3D = NQueryClass<GrafonSankeySeries>(SeriesAccess::series3D(*sankey));
    ASSERT_NE(sankey3D, nullptr);
    EXPECT_EQ(sankey3D->label(), LabelAccess::tooltip3D(sankeyLabel.get()));

    auto pie = VistraPieSeriesSettings::create();
    auto caption = VistraTooltip::create();
    pie->setCenterCaption(caption);
    auto* pie3D = NQueryClass<GrafonPieSeriesSettings>(SeriesSettingsAccess::seriesSettings3D(*pie));
    ASSERT_NE(pie3D, nullptr);
    EXPECT_EQ(pie3D->centerCaption(), LabelAccess::tooltip3D(caption.get()));
    pie->setCenterCaption(nullptr);
    EXPECT_EQ(pie3D->centerCaption(), nullptr);

    auto column = VistraColumnSeries::create();
    auto brush = VistraSolidColorBrush::create(Color::rgb(1, 0, 0));
    column->setBrush(brush);
    EXPECT_EQ(NQueryClass<GrafonSolidSeries>(SeriesAccess::series3D(*column))->brush(),
              BrushAccess::brush3D(brush.get()));
    auto scale = VistraBrushScale::create(VistraBrushes{{brush}}, std::vector<double>{1});
    column->setScale(scale);
    EXPECT_EQ(SeriesAccess::series3D(*column)->scale(), BrushAccess::scale3D(*scale));

    auto line = VistraLineSeries::create();
    auto dash = VistraLineDash::create(std::vector<float>{4, 2});
    line->setLineDash(dash);
    auto* line3D = NQueryClass<GrafonLineSeries>(SeriesAccess::series3D(*line));
    ASSERT_NE(line3D, nullptr);
    EXPECT_EQ(line3D->lineDash(), BrushAccess::lineDash3D(*dash));
}
