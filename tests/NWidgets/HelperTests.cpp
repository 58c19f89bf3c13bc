// The widget helpers: thinning tick counts and the coloured unit-square
// models made from brushes.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "NMutableArray.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWHelper.h"
#include "NWTestSupport.h"

// The step is the smallest one whose rounded count/step is no more than maxCount, taken from the
// odd numbers if oddStep is set; the rounded quotient is returned. A count or maximum of zero or
// less gives step -1 and result 0.
TEST(Helper, ClampTickCount)
{
    // For a maximum of 1 and a count of 7, step 4 gives 1.75, rounded to 2, while step 5 gives
    // 1.4, rounded to 1. For 2^53 and 10 the quotient must stay below 10.5, so the step is
    // 2^53/10.5 rounded up, ending in 524, and the next odd one ends in 525.
    struct Case {
        long long maxCount, count;
        bool oddStep;
        long long step, result;
    } cases[] = {
        {10, 25, false, 3, 8}, // 25/2 = 12.5 rounds to 13, over 10
        {10, 25, true, 3, 8},
        {13, 25, true, 3, 8}, // step 2 would do, but is even
        {13, 25, false, 2, 13},
        {10, 5, false, 1, 5},
        {10, 5, true, 1, 5},
        {5, 5, false, 1, 5},
        {0, 5, false, -1, 0},
        {10, 0, false, -1, 0},
        {-3, 5, true, -1, 0},
        {1, 7, false, 5, 1},
        {2, 7, true, 3, 2},
        {1, 1000000, false, 666667, 1},
        // Counts no search could walk: found at once.
        {10, 1LL << 53, false, 857828500451524, 10},
        {10, 1LL << 53, true, 857828500451525, 10},
    };
    for (const Case& c : cases) {
        // Starts at a value that no row expects, so a call that left the step unset would fail.
        long long step = 42;
        EXPECT_EQ(NWHelper::clampTickCount(c.maxCount, c.count, step, c.oddStep), c.result)
            << c.maxCount << " " << c.count << " " << c.oddStep;
        EXPECT_EQ(step, c.step) << c.maxCount << " " << c.count << " " << c.oddStep;
    }
    // The largest count: the fewest steps that fit.
    long long step = 0;
    EXPECT_LE(NWHelper::clampTickCount(7, LLONG_MAX, step, true), 7);
    EXPECT_EQ(step % 2, 1);
    // The next smaller odd step must give more than 7, which shows that the step found is the
    // smallest one without spelling out the number.
    long long smaller = step - 2;
    EXPECT_GT(std::llround(double(LLONG_MAX) / double(smaller)), 7);
}

namespace helpertests {

// The y and premultiplied colour of each row (the row's left vertex), after
// checking that its right vertex matches at x = 1.
std::vector<std::vector<float>> rowsOf(NGLModel* model)
{
    std::vector<std::vector<float>> rows;
    const float* v = model->vertices();
    // Vertices come in pairs, left then right, with seven floats each: x, y, z and four colour
    // components. An odd vertex at the end would be skipped.
    for (uint32_t i = 0; i + 1 < model->vertexCount(); i += 2) {
        const float* left = v + i * 7;
        const float* right = left + 7;
        EXPECT_EQ(left[0], 0.0f);
        EXPECT_EQ(right[0], 1.0f);
        EXPECT_EQ(left[1], right[1]);
        // Starts at 2 so that z is compared between the two sides too, although it is left out of
        // the returned row.
        for (int k = 2; k < 7; ++k)
            EXPECT_EQ(left[k], right[k]) << "component " << k;
        rows.push_back({left[1], left[3], left[4], left[5], left[6]});
    }
    return rows;
}

} // namespace helpertests

using namespace helpertests;

TEST(Helper, ModelsOfBrushes)
{
    // Alpha 51 is 51/255 = 0.2, and red is stored multiplied by it, so both the first and last
    // colour components are 0.2.
    NSmartPtr<NGLModel> solid = NWHelper::createModelForSolidColor(
        NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(255, 0, 0, 51)).get());
    ASSERT_TRUE(solid);
    EXPECT_EQ(solid->vertexComponents(), 7u);
    EXPECT_EQ(solid->settings().vertexSize, 3u);
    EXPECT_EQ(solid->settings().diffuseSize, 4u);
    EXPECT_EQ(solid->settings().texCoordSize, 0u);
    ASSERT_EQ(solid->vertexCount(), 4u);
    // The corners go round the square, so the triangles are 0, 1, 2 and 2, 3, 0. The gradient
    // models below order their vertices in rows and need other indices.
    const float corners[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (int i = 0; i < 4; ++i) {
        const float* v = solid->vertices() + i * 7;
        EXPECT_EQ(v[0], corners[i][0]);
        EXPECT_EQ(v[1], corners[i][1]);
        EXPECT_EQ(v[2], 0.0f);
        EXPECT_FLOAT_EQ(v[3], 0.2f);
        EXPECT_EQ(v[4], 0.0f);
        EXPECT_FLOAT_EQ(v[6], 0.2f);
    }
    EXPECT_EQ(std::vector<uint32_t>(solid->indices(), solid->indices() + solid->indexCount()),
              (std::vector<uint32_t>{0, 1, 2, 2, 3, 0}));
    EXPECT_FALSE(NWHelper::createModelForSolidColor(nullptr));
    EXPECT_FALSE(NWHelper::createModelForSolidColor(NWSolidColorBrush::solidColorBrush(nullptr).get()));

    NSmartPtr<NColor> red = NColor::colorWithRGBA(255, 0, 0, 255), blue = NColor::colorWithRGBA(0, 0, 255, 255);
    // Rows follow the order of the stops, with a row added at 0 if the first stop isn't there and
    // one at 1 if the last isn't. For blue at 1 then red at 0, that gives 0 blue, 1 blue, 0 red, 1
    // red; nothing is sorted.
    struct Case {
        const char* name;
        NSmartPtr<NWLinearGradientBrush> brush;
        std::vector<std::vector<float>> rows;
    } cases[] = {
        {"one stop at 0.5", nwtest::gradient({{red, 0.5}}), {{0, 1, 0, 0, 1}, {0.5f, 1, 0, 0, 1}, {1, 1, 0, 0, 1}}},
        {"stops at 0 and 1", nwtest::gradient({{red, 0}, {blue, 1}}), {{0, 1, 0, 0, 1}, {1, 0, 0, 1, 1}}},
        {"0.25 and 0.75",
         nwtest::gradient({{red, 0.25}, {blue, 0.75}}),
         {{0, 1, 0, 0, 1}, {0.25f, 1, 0, 0, 1}, {0.75f, 0, 0, 1, 1}, {1, 0, 0, 1, 1}}},
        {"unsorted",
         nwtest::gradient({{blue, 1}, {red, 0}}),
         {{0, 0, 0, 1, 1}, {1, 0, 0, 1, 1}, {0, 1, 0, 0, 1}, {1, 1, 0, 0, 1}}},
        {"a stop without a colour is clear",
         nwtest::gradient({{nullptr, 0}, {red, 1}}),
         {{0, 0, 0, 0, 0}, {1, 1, 0, 0, 1}}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLModel> model = NWHelper::createModelForLinearGradient(c.brush.get());
        ASSERT_TRUE(model) << c.name;
        EXPECT_EQ(model->vertexComponents(), 7u) << c.name;
        EXPECT_EQ(rowsOf(model.get()), c.rows) << c.name;
        uint32_t n = model->vertexCount();
        // n vertices make n/2 rows and n/2 - 1 bands of six indices, which is 3n - 6. Six vertices
        // give 12.
        ASSERT_EQ(model->indexCount(), 3 * n - 6) << c.name;
        for (uint32_t i = 0; i + 4 <= n; i += 2) {
            // Each band moves on by two vertices and six indices, so the band starting at vertex i
            // has its indices from 3i.
            std::vector<uint32_t> pair(model->indices() + 3 * i, model->indices() + 3 * i + 6);
            EXPECT_EQ(pair, (std::vector<uint32_t>{i, i + 1, i + 3, i + 3, i + 2, i})) << c.name << " rows at " << i;
        }
    }
    EXPECT_EQ(NWHelper::createModelForLinearGradient(nwtest::gradient({{red, 0.5}}).get())->indexCount(), 12u);
    EXPECT_FALSE(NWHelper::createModelForLinearGradient(nullptr));
    EXPECT_FALSE(NWHelper::createModelForLinearGradient(NWLinearGradientBrush::linearGradientBrush().get()));
    NSmartPtr<NWLinearGradientBrush> emptyStops = NWLinearGradientBrush::linearGradientBrush();
    // Sets an empty list, as opposed to the brush above that has no list; both have to end without
    // a model.
    emptyStops->setGradientStops(NMutableArray::mutableArray().get());
    EXPECT_FALSE(NWHelper::createModelForLinearGradient(emptyStops.get()));
}
