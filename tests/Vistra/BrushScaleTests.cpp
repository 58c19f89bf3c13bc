// The public brush scale: the step rule against the bands the chart draws
// with, the clamped sharpness, and the gradient colours with straight
// alpha, or none where the core scale has no colour to give.
#include <cmath>
#include <limits>
#include <optional>

#include <gtest/gtest.h>

#include "NWBrushScale.h"
#include "VistraBrushScale.h"
#include "internal/VistraBrushAccess.h"

using namespace vistra;

namespace brushscaletests {

std::shared_ptr<VistraBrush> solid(float r, float g, float b, float a = 1)
{
    return VistraSolidColorBrush::create(Color::rgb(r, g, b, a));
}

VistraBrushes fourBrushes() { return VistraBrushes{{solid(1, 0, 0), solid(0, 1, 0), solid(0, 0, 1), solid(1, 1, 0)}}; }

// The index of `brush` in `brushes`, -1 for null, -2 for a brush not there.
int indexOfBrush(const VistraBrushes& brushes, const std::shared_ptr<VistraBrush>& brush)
{
    if (!brush)
        return -1;
    for (size_t i = 0; i < brushes->size(); ++i)
        if ((*brushes)[i] == brush)
            return int(i);
    return -2;
}

// A brush kind of the application's own, without a core brush.
class ScaleOwnBrush : public VistraBrush {
public:
    std::shared_ptr<VistraBrush> copy() const override { return std::make_shared<ScaleOwnBrush>(); }
};

} // namespace brushscaletests

using namespace brushscaletests;

// Values (10, 20, 30): a value belongs to the first boundary it does not
// exceed; past the last one it needs a fourth brush. The public answer is
// the brush the core scale would draw with, brush for brush.
TEST(BrushScale, StepScaleAnswersTheBandsBrushAsTheChartDraws)
{
    struct Case {
        double value;
        int brushCount;
        int expected;
    };
    const Case cases[] = {{5, 4, 0},   {10, 4, 0},     {10.5, 4, 1},
                          {25, 4, 2},  {30, 4, 2},     {35, 4, 3},
                          {35, 3, -1}, {-1e300, 3, 0}, {std::numeric_limits<double>::quiet_NaN(), 4, 3}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.value << " with " << c.brushCount << " brushes");
        VistraBrushes brushes = fourBrushes();
        brushes->resize(size_t(c.brushCount));
        auto scale = VistraBrushScale::create(brushes, std::vector<double>{10, 20, 30});
        scale->setIsGradient(false);
        std::shared_ptr<VistraBrush> brush = scale->brushForValue(c.value);
        EXPECT_EQ(indexOfBrush(brushes, brush), c.expected);
        NSmartPtr<NWBrush> core = BrushAccess::scale3D(*scale)->brushForValue(c.value);
        EXPECT_EQ(core.get(), BrushAccess::brush3D(brush.get())) << "the core scale's band";
    }
}

TEST(BrushScale, MissingValueBrushesOrBoundaries)
{
    VistraBrushes brushes = fourBrushes();
    auto noValues = VistraBrushScale::create(brushes, std::nullopt);
    EXPECT_EQ(noValues->brushForValue(1e9), brushes->front()) << "without values, the first brush";
    EXPECT_EQ(noValues->brushForValue(std::nullopt), nullptr);
    EXPECT_EQ(VistraBrushScale::create(VistraBrushes{std::vector<std::shared_ptr<VistraBrush>>{}}, std::nullopt)
                  ->brushForValue(1),
              nullptr);
    EXPECT_EQ(VistraBrushScale::create(std::nullopt, std::vector<double>{1})->brushForValue(1), nullptr);
    EXPECT_EQ(noValues->brushes(), brushes) << "the arrays given are kept";
}

TEST(BrushScale, SharpnessIsClampedToZeroToOne)
{
    auto scale = VistraBrushScale::create(fourBrushes(), std::vector<double>{10, 20, 30});
    EXPECT_FLOAT_EQ(scale->gradientSharpness(), 0.2f);
    EXPECT_TRUE(scale->isGradient());
    const std::pair<float, float> cases[] = {{1.5f, 1.0f}, {-0.25f, 0.0f}, {0.5f, 0.5f}, {1.0f, 1.0f}};
    for (auto [given, stored] : cases) {
        scale->setGradientSharpness(given);
        EXPECT_FLOAT_EQ(scale->gradientSharpness(), stored) << given;
        EXPECT_FLOAT_EQ(BrushAccess::scale3D(*scale)->gradientSharpness(), stored) << given;
    }
}

// Red opaque at 0, blue half transparent at 10. The answer has straight
// alpha: the blue brush's own colour at 10 (not a darker blue), and in
// between the blend of the premultiplied colours, divided back by its alpha.
TEST(BrushScale, GradientColoursHaveStraightAlpha)
{
    const float halfAlpha = 127.0f / 255.0f; // the core colour keeps bytes
    auto scale =
        VistraBrushScale::create(VistraBrushes{{solid(1, 0, 0), solid(0, 0, 1, 0.5f)}}, std::vector<double>{0, 10});
    struct Case {
        double value;
        Color::RGBA expected;
    };
    // Premultiplied: (1, 0, 0, 1) and (0, 0, a, a); at the middle (0.5, 0,
    // a/2, (1 + a)/2), straight (0.5, 0, a/2) / ((1 + a)/2).
    const float midAlpha = (1 + halfAlpha) / 2;
    const Case cases[] = {
        {-5, {1, 0, 0, 1}}, {10, {0, 0, 1, halfAlpha}}, {5, {0.5f / midAlpha, 0, halfAlpha / 2 / midAlpha, midAlpha}}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        auto brush = std::dynamic_pointer_cast<VistraSolidColorBrush>(scale->brushForValue(c.value));
        ASSERT_NE(brush, nullptr);
        ASSERT_TRUE(brush->color());
        const Color::RGBA got = brush->color()->rgba();
        // The core colour keeps bytes: one step of 1/255.
        EXPECT_NEAR(got.red, c.expected.red, 1.0 / 255);
        EXPECT_NEAR(got.green, c.expected.green, 1.0 / 255);
        EXPECT_NEAR(got.blue, c.expected.blue, 1.0 / 255);
        EXPECT_NEAR(got.alpha, c.expected.alpha, 1.0 / 255);
    }
    EXPECT_NE(scale->brushForValue(10), scale->brushForValue(10)) << "a new brush at every call";
}

// Where the core writes no colour, no brush: above the last boundary
// without a brush after it, and where a brush involved is not solid.
TEST(BrushScale, GradientAnswersNoneWhereTheCoreHasNoColour)
{
    auto threeForThree = VistraBrushScale::create(VistraBrushes{{solid(1, 0, 0), solid(0, 1, 0), solid(0, 0, 1)}},
                                                  std::vector<double>{10, 20, 30});
    EXPECT_EQ(threeForThree->brushForValue(35), nullptr);
    EXPECT_NE(threeForThree->brushForValue(25), nullptr);
    auto withTexture = VistraBrushScale::create(VistraBrushes{{solid(1, 0, 0), VistraTextureBrush::create()}},
                                                std::vector<double>{0, 10});
    EXPECT_EQ(withTexture->brushForValue(5), nullptr);
    EXPECT_NE(withTexture->brushForValue(-1), nullptr);
}

// A brush without a core brush (a kind of the application's own) keeps its
// band: the brushes after it blend where they stand.
TEST(BrushScale, BrushesWithoutACoreBrushKeepTheirBands)
{
    auto scale = VistraBrushScale::create(
        VistraBrushes{{solid(1, 0, 0), std::make_shared<ScaleOwnBrush>(), solid(0, 0, 1)}}, std::vector<double>{0, 10});
    EXPECT_EQ(scale->brushForValue(5), nullptr) << "a blend with the own kind has no colour";
    auto above = std::dynamic_pointer_cast<VistraSolidColorBrush>(scale->brushForValue(20));
    ASSERT_NE(above, nullptr) << "above the last boundary: the third brush";
    EXPECT_EQ(above->color()->rgba().blue, 1);
    EXPECT_EQ(above->color()->rgba().red, 0);
    scale->setIsGradient(false);
    EXPECT_EQ(scale->brushForValue(20), (*scale->brushes())[2]);
}
