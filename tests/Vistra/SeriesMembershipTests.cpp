// A series belongs to one chart and is listed there once: added again it
// stays where it is; added to another chart it leaves the first, in the
// public lists and in the core charts alike, and its points reach the
// chart it is in.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "VistraTestSupport.h"

namespace seriesmembershiptests {

struct Values : vistra::VistraSeriesDataSource {
    std::optional<vistra::VistraPointList> seriesDataSourcePointsForSeries(vistra::VistraSeries&) override
    {
        return vistra::VistraPointList{vistratest::point(0, 4), vistratest::point(1, 5)};
    }
    std::optional<std::string> seriesDataSourceNameForSeries(vistra::VistraSeries&) override { return "values"; }
};

// The core series a core chart lists.
std::vector<GrafonSeries*> coreSeries(Grafon* grafon)
{
    std::vector<GrafonSeries*> listed;
    for (uint64_t i = 0; i < grafon->series()->count(); ++i)
        listed.push_back(NQueryClass<GrafonSeries>(grafon->series()->objectAtIndexNR(i)));
    return listed;
}

} // namespace seriesmembershiptests

using seriesmembershiptests::coreSeries;

TEST(SeriesMembership, ASeriesAddedElsewhereMovesAndAChartListsItOnce)
{
    vistratest::RecordingChart groundA, groundB;
    auto first = vistra::ChartAccess::createWithGrafon(groundA.grafon);
    auto second = vistra::ChartAccess::createWithGrafon(groundB.grafon);
    auto source = std::make_shared<seriesmembershiptests::Values>();
    auto series = vistratest::TestSeries::create();
    series->setDataSource(source);
    GrafonSeries* series3D = vistra::SeriesAccess::series3D(*series);
    using Listed = std::vector<std::shared_ptr<vistra::VistraSeries>>;

    // Twice to one chart: listed once.
    first->addSeries(series);
    first->addSeries(series);
    first->updateData();
    EXPECT_EQ(first->series(), Listed{series});
    EXPECT_EQ(coreSeries(groundA.grafon), std::vector<GrafonSeries*>{series3D});

    // To a second chart without removeSeries: it moves.
    second->addSeries(series);
    second->updateData();
    EXPECT_TRUE(first->series().empty());
    EXPECT_TRUE(coreSeries(groundA.grafon).empty());
    EXPECT_EQ(second->series(), Listed{series});
    EXPECT_EQ(coreSeries(groundB.grafon), std::vector<GrafonSeries*>{series3D});
    EXPECT_EQ(series->chart(), second);
    EXPECT_EQ(vistratest::coreYs(series3D), (std::vector<double>{4, 5}));

    // And back: listed once in the first, gone from the second.
    first->addSeries(series);
    first->updateData();
    second->updateData();
    EXPECT_EQ(first->series(), Listed{series});
    EXPECT_EQ(coreSeries(groundA.grafon), std::vector<GrafonSeries*>{series3D});
    EXPECT_TRUE(second->series().empty());
    EXPECT_TRUE(coreSeries(groundB.grafon).empty());
    EXPECT_EQ(series->chart(), first);
}
