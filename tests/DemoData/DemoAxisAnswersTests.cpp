// The fixed answers of the demo's axes by type and kind, and the tree and
// sankey names and links.
#include <gtest/gtest.h>

#include <map>
#include <optional>

#include "DemoAxisAnswers.h"
#include "DemoColorSchemes.h"

using namespace demo;

namespace demoaxisanswerstests {

// Answers come back as optionals, so an axis without a fixed value (empty) stays distinct from one
// fixed at zero, such as the 0.0 minimum of type 26's y axis. The comparisons are exact, with no
// tolerance for rounding.
TEST(DemoAxisAnswers, RangesStepsAndLengthsByTypeAndKind)
{
    const std::optional<double> none;
    struct Case {
        int64_t type, kind;
        std::optional<double> min, max, step;
    } cases[] = {
        // Streaming, spectrum of 80 points 11 Hz apart.
        {24, AxisKindX, none, 880.0, 11.0},      {26, AxisKindY, 0.0, 0.3, 0.05},   {28, AxisKindZ, none, 80.0, none},
        {25, AxisKindAzimuth, none, none, none}, {10, AxisKindY, -1.0, 1.0, 0.5},   {10, AxisKindX, none, none, none},
        {9, AxisKindX, -1.2, 1.2, 0.48},         {9, AxisKindY, -1.2, 1.2, 0.48},   {9, AxisKindZ, none, none, none},
        {0, AxisKindY, none, none, none},        {23, AxisKindX, none, none, none},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(valueAxisMin(c.type, c.kind), c.min) << c.type << "/" << c.kind;
        // 80 is the number of spectrum points and 11 the step in Hz. Type 24's x axis ends at
        // their product, 80 * 11 = 880, while type 28's z axis ends at the point count alone, 80.
        EXPECT_EQ(valueAxisMax(c.type, c.kind, 80, 11), c.max) << c.type << "/" << c.kind;
        EXPECT_EQ(valueAxisStep(c.type, c.kind, 11), c.step) << c.type << "/" << c.kind;
    }
    for (int64_t type = 0; type < 29; ++type) {
        for (int64_t axes : {0, 1, 2}) {
            // The z axis is shortened for types 2 to 5 once the axes mode is not 0. Type 3 with
            // mode 1 gives 0.3, type 3 with mode 0 and type 6 with mode 1 give no length, and the
            // x axis gets none in any of these combinations.
            bool shorter = type >= 2 && type <= 5 && axes != 0;
            EXPECT_EQ(zAxisShouldBeShorter(type, axes), shorter) << type << "/" << axes;
            EXPECT_EQ(valueAxisLength(type, AxisKindZ, axes), shorter ? std::optional<float>(0.3f) : std::nullopt);
            EXPECT_EQ(valueAxisLength(type, AxisKindX, axes), std::nullopt);
        }
    }
}

TEST(DemoAxisAnswers, NamesAndTickTitles)
{
    EXPECT_STREQ(valueAxisNameKey(0, AxisKindX), "X-Axis");
    EXPECT_STREQ(valueAxisNameKey(23, AxisKindY), "Y-Axis");
    EXPECT_STREQ(valueAxisNameKey(12, AxisKindZ), "Z-Axis");
    EXPECT_STREQ(valueAxisNameKey(24, AxisKindX), "Hz");
    EXPECT_STREQ(valueAxisNameKey(27, AxisKindY), "Amount");
    EXPECT_STREQ(valueAxisNameKey(28, AxisKindZ), "Time");
    // A kind without a name yields a null pointer, not an empty string, so a caller has to test
    // the result before using it as text.
    EXPECT_EQ(valueAxisNameKey(0, AxisKindAzimuth), nullptr);
    EXPECT_EQ(valueAxisNameKey(0, 1), nullptr);

    // The third number is the axes mode, which changes the z titles: type 2 shows its series names
    // in mode 0 but the one "All series" title in mode 1. Type 1 has its years on the y axis where
    // type 0 has them on the x axis.
    struct Case {
        int64_t type, kind, axes;
        TickTitles titles;
    } cases[] = {
        {0, AxisKindX, 0, TickTitles::Years},        {23, AxisKindX, 0, TickTitles::Years},
        {1, AxisKindX, 0, TickTitles::None},         {1, AxisKindY, 0, TickTitles::Years},
        {14, AxisKindY, 0, TickTitles::Greek},       {0, AxisKindY, 0, TickTitles::None},
        {2, AxisKindZ, 0, TickTitles::SeriesNames},  {2, AxisKindZ, 1, TickTitles::AllSeries},
        {12, AxisKindZ, 2, TickTitles::AllSeries},   {0, AxisKindZ, 1, TickTitles::Greek},
        {1, AxisKindZ, 0, TickTitles::Greek},        {23, AxisKindZ, 0, TickTitles::Multichart},
        {15, AxisKindAzimuth, 0, TickTitles::Years}, {6, AxisKindAzimuth, 0, TickTitles::None},
        {24, AxisKindX, 0, TickTitles::None},        {10, AxisKindZ, 0, TickTitles::None},
    };
    for (const Case& c : cases)
        EXPECT_EQ(valueAxisTicks(c.type, c.kind, c.axes), c.titles) << c.type << "/" << c.kind << "/" << c.axes;
    ASSERT_EQ(tickTitleKeys(TickTitles::AllSeries).size(), 1u);
    EXPECT_STREQ(tickTitleKeys(TickTitles::AllSeries)[0], "All series");
    EXPECT_EQ(tickTitleKeys(TickTitles::Greek).size(), 4u);
    EXPECT_STREQ(tickTitleKeys(TickTitles::Multichart)[2], "Line");
    // Years have no fixed keys, so this list is empty and a caller must get the year titles
    // elsewhere.
    EXPECT_TRUE(tickTitleKeys(TickTitles::Years).empty());
}

TEST(DemoAxisAnswers, SizeTimeAndSpectrumAnswers)
{
    // Type 9 has equal minimum and maximum, which gives one constant size; type 8 spreads its
    // sizes from 10 to 50.
    EXPECT_EQ(sizeAxisMin(9), 15);
    EXPECT_EQ(sizeAxisMax(9), 15);
    EXPECT_EQ(sizeAxisMin(8), 10);
    EXPECT_EQ(sizeAxisMax(8), 50);
    EXPECT_TRUE(timeAxisTakesYears(8));
    EXPECT_TRUE(timeAxisTakesYears(9));
    EXPECT_FALSE(timeAxisTakesYears(10));

    // 44,100 Hz over the capturer's sizes; halves round away from zero.
    struct Step {
        // The step is rate / size, rounded: 44100 / 4096 = 10.77 gives 11. The cases 100 / 8 =
        // 12.5 and 20 / 8 = 2.5 expect 13 and 3, where rounding halves to even would give 12 and
        // 2. A size of 0 gives 0 instead of a division.
        double rate;
        int64_t size, step;
    } steps[] = {{44100, 1024, 43}, {44100, 4096, 11}, {48000, 1024, 47}, {100, 8, 13}, {20, 8, 3}, {44100, 0, 0}};
    for (const Step& s : steps)
        EXPECT_EQ(spectrumStep(s.rate, s.size), s.step) << s.rate << "/" << s.size;
    // Both sizes equal count * rate / 4000: 80 * 11.025 = 882 and 7 * 12 = 84.
    EXPECT_EQ(requestedSpectrumSize(44100, 80), 882);
    EXPECT_EQ(requestedSpectrumSize(48000, 7), 84);
}

TEST(DemoAxisAnswers, TreeAndSankeyNamesAndLinksAgree)
{
    std::vector<const char*> tree = treeNameKeys();
    // The size is asserted, not just expected, because the lines below index up to the last entry.
    ASSERT_EQ(tree.size(), 11u);
    EXPECT_STREQ(tree[0], "Total Revenue");
    EXPECT_STREQ(tree[3], "R&D");
    EXPECT_STREQ(tree[10], "Housing");
    std::vector<const char*> sankey = sankeyNameKeys();
    ASSERT_EQ(sankey.size(), size_t(kSankeyNodeCount));
    EXPECT_STREQ(sankey[3], "Department 4");
    EXPECT_STREQ(sankey[4], "Total Revenue");

    std::vector<std::vector<double>> values = sankeyLinkValues();
    std::vector<SankeyLink> links = sankeyLinks();
    ASSERT_EQ(values.size(), size_t(kSankeyNodeCount));
    // Entry n lists the values leaving node n. Node 4 sends 18 to node 5, and node 5 passes the
    // same 18 on as 6 + 5 + 4 + 3.
    EXPECT_EQ(values[4], (std::vector<double>{18, 27}));
    EXPECT_EQ(values[5], (std::vector<double>{6, 5, 4, 3}));
    // Every value is one link, made in the order of the values.
    std::map<int64_t, size_t> outgoing;
    size_t total = 0;
    for (const auto& list : values)
        total += list.size();
    EXPECT_EQ(links.size(), total);
    for (const SankeyLink& link : links) {
        ASSERT_GE(link.source, 0);
        ASSERT_LT(link.target, kSankeyNodeCount);
        // Source below target makes each link run forward, so the graph has no cycle; with the two
        // bounds above, both ends are valid node indices.
        EXPECT_LT(link.source, link.target);
        ++outgoing[link.source];
    }
    // Reading the map with [] creates a zero for a node that has no outgoing link, which then
    // matches its empty value list.
    for (int64_t node = 0; node < kSankeyNodeCount; ++node)
        EXPECT_EQ(outgoing[node], values[size_t(node)].size()) << node;
    // Links follow the order of the values, so nodes 0 to 3 account for the first four links and
    // node 4's two values become links 4 and 5.
    EXPECT_EQ(links[4], (SankeyLink{4, 5}));
    EXPECT_EQ(links[5], (SankeyLink{4, 6}));
    EXPECT_EQ(links.back(), (SankeyLink{11, 14}));
}

} // namespace demoaxisanswerstests
