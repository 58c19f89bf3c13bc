// The public brushes, gradient stops and line dash over the widgets' and
// the chart's own objects: what the copies keep, the stops a gradient
// shares with its public stops, colour scaling of each kind, the wrapping
// of core brushes, and dash patterns the dash texture could not be made
// from.
#include <cmath>
#include <limits>
#include <string>

#include <gtest/gtest.h>

#include "NArray.h"
#include "NBitmap.h"
#include "NColor.h"
#include "TestSupport.h"
#include "VistraBrush.h"
#include "VistraLineDash.h"
#include "internal/VistraBrushAccess.h"

using namespace vistra;

namespace brushtests {

// A 2 x 1 image: opaque red, half-transparent blue (straight alpha).
Image twoPixelImage()
{
    Image image;
    image.width = 2;
    image.height = 1;
    image.pixels = {255, 0, 0, 255, 0, 0, 255, 128};
    return image;
}

// The packed colour of a core colour as bytes "r g b a".
std::string coreBytes(NColor* color)
{
    if (!color)
        return "none";
    const uint32_t v = color->rgba();
    return std::to_string(v & 0xff) + " " + std::to_string((v >> 8) & 0xff) + " " + std::to_string((v >> 16) & 0xff)
        + " " + std::to_string(v >> 24);
}

// A brush kind of the application's own: it knows nothing to scale.
class PatternBrush : public VistraBrush {
public:
    std::shared_ptr<VistraBrush> copy() const override { return std::make_shared<PatternBrush>(); }
};

} // namespace brushtests

using namespace brushtests;

// A copy is a new brush over a new core brush: the texture's copy keeps
// the image only (no background colour, position 2), the solid's the
// colour; neither keeps opacity or shading model.
TEST(Brush, CopiesKeepTheirKindsContentOnly)
{
    auto texture = VistraTextureBrush::create(twoPixelImage(), Color::rgb(0, 1, 0), 4);
    texture->setOpacity(0.5f);
    texture->setShadingModel(1);
    auto textureCopy = std::dynamic_pointer_cast<VistraTextureBrush>(texture->copy());
    ASSERT_NE(textureCopy, nullptr);
    ASSERT_TRUE(textureCopy->image());
    EXPECT_EQ(textureCopy->image()->pixels, twoPixelImage().pixels);
    EXPECT_FALSE(textureCopy->backgroundColor());
    EXPECT_EQ(textureCopy->position(), 2u);
    EXPECT_FLOAT_EQ(textureCopy->opacity(), 1.0f);
    EXPECT_EQ(textureCopy->shadingModel(), 0);
    NWTextureBrush* core = NQueryClass<NWTextureBrush>(BrushAccess::brush3D(textureCopy.get()));
    ASSERT_NE(core, nullptr);
    EXPECT_NE(static_cast<NWBrush*>(core), BrushAccess::brush3D(texture.get()));
    ASSERT_NE(core->bitmap(), nullptr);
    EXPECT_EQ(core->bitmap()->size().width, 2);
    EXPECT_EQ(core->backgroundColor(), nullptr);

    auto solid = VistraSolidColorBrush::create(Color::rgb(0, 0, 1));
    solid->setOpacity(0.25f);
    auto solidCopy = std::dynamic_pointer_cast<VistraSolidColorBrush>(solid->copy());
    ASSERT_NE(solidCopy, nullptr);
    EXPECT_EQ(solidCopy->color(), Color::rgb(0, 0, 1));
    EXPECT_FLOAT_EQ(solidCopy->opacity(), 1.0f);
}

// Scaling reaches the core colours and the mirrors follow them; a texture
// has nothing to scale, and a kind of the application's own says so.
TEST(Brush, ColourScalingOfEachKind)
{
    auto solid = VistraSolidColorBrush::create(Color::rgb(0.4f, 0.4f, 0.4f));
    solid->scaleColor(2, 0.5f, 0);
    NWSolidColorBrush* core = NQueryClass<NWSolidColorBrush>(BrushAccess::brush3D(solid.get()));
    EXPECT_EQ(coreBytes(core->color()), "204 51 0 255");
    ASSERT_TRUE(solid->color());
    EXPECT_NEAR(solid->color()->rgba().red, 204 / 255.0, 1e-6);
    EXPECT_NEAR(solid->color()->rgba().green, 51 / 255.0, 1e-6);

    auto gradient = VistraLinearGradientBrush::create(Color::rgb(1, 0, 0), Color::rgb(0, 0, 1));
    gradient->scaleColorHSV(1, 1, 0.5f);
    ASSERT_TRUE(gradient->gradientStops());
    ASSERT_EQ(gradient->gradientStops()->size(), 2u);
    EXPECT_NEAR((*gradient->gradientStops())[0]->color()->rgba().red, 0.5, 1.0 / 255);
    EXPECT_NEAR((*gradient->gradientStops())[1]->color()->rgba().blue, 0.5, 1.0 / 255);

    auto texture = VistraTextureBrush::create(twoPixelImage(), Color::rgb(0, 1, 0), 1);
    texture->scaleColor(0, 0, 0);
    EXPECT_EQ(coreBytes(NQueryClass<NWTextureBrush>(BrushAccess::brush3D(texture.get()))->backgroundColor()),
              "0 255 0 255");

    PatternBrush own;
    std::string log = testsupport::captureDebugOutput([&] {
        own.scaleColor(1, 1, 1);
        own.scaleColorHSV(1, 1, 1);
    });
    EXPECT_NE(log.find("Vistra: trying to scale color of abstarct brush"), std::string::npos) << log;
    EXPECT_FLOAT_EQ(own.opacity(), 1.0f);
}

// A gradient and its public stops share the core stops: a stop changed
// after it was given changes the brush.
TEST(Brush, GradientSharesItsStops)
{
    auto gradient = VistraLinearGradientBrush::create(Color::rgb(1, 0, 0), Color::rgb(0, 1, 0));
    ASSERT_TRUE(gradient->gradientStops());
    ASSERT_EQ(gradient->gradientStops()->size(), 2u);
    EXPECT_FLOAT_EQ((*gradient->gradientStops())[0]->offset(), 0.0f);
    EXPECT_FLOAT_EQ((*gradient->gradientStops())[1]->offset(), 1.0f);
    NWLinearGradientBrush* core = NQueryClass<NWLinearGradientBrush>(BrushAccess::brush3D(gradient.get()));
    ASSERT_NE(core, nullptr);
    (*gradient->gradientStops())[1]->setColor(Color::rgb(0, 0, 1));
    (*gradient->gradientStops())[1]->setOffset(0.75f);
    NWGradientStop* second = NQueryClass<NWGradientStop>(core->gradientStops()->objectAtIndexNR(1));
    EXPECT_EQ(coreBytes(second->color()), "0 0 255 255");
    EXPECT_DOUBLE_EQ(second->offset(), 0.75);

    gradient->setStartPoint(Point2D{0.25, 0.5});
    auto copy = std::dynamic_pointer_cast<VistraLinearGradientBrush>(gradient->copy());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->startPoint(), (Point2D{0.25, 0.5}));
    EXPECT_EQ(copy->endPoint(), (Point2D{0, 1}));
    ASSERT_EQ(copy->gradientStops()->size(), 2u);
    EXPECT_NE((*copy->gradientStops())[1], (*gradient->gradientStops())[1]) << "the copy's stops are its own";
    EXPECT_FLOAT_EQ((*copy->gradientStops())[1]->offset(), 0.75f);

    gradient->setGradientStops(std::nullopt);
    ASSERT_NE(core->gradientStops(), nullptr) << "no stops gives the core an empty array";
    EXPECT_EQ(core->gradientStops()->count(), 0u);
}

// A core brush becomes the public brush of its kind over the same core
// brush, with its mirrors filled from it.
TEST(Brush, CoreBrushesAreWrappedByKind)
{
    NSmartPtr<NWSolidColorBrush> solid = NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 0, 255, 128));
    auto wrappedSolid = std::dynamic_pointer_cast<VistraSolidColorBrush>(BrushAccess::createBrushForBrush3D(solid));
    ASSERT_NE(wrappedSolid, nullptr);
    EXPECT_EQ(BrushAccess::brush3D(wrappedSolid.get()), solid.get());
    EXPECT_NEAR(wrappedSolid->color()->rgba().alpha, 128 / 255.0, 1e-6);

    NSmartPtr<NWLinearGradientBrush> linear =
        NWLinearGradientBrush::linearGradientBrush(NColor::whiteColor(), NColor::blackColor());
    auto wrappedLinear =
        std::dynamic_pointer_cast<VistraLinearGradientBrush>(BrushAccess::createBrushForBrush3D(linear));
    ASSERT_NE(wrappedLinear, nullptr);
    ASSERT_TRUE(wrappedLinear->gradientStops());
    EXPECT_EQ(wrappedLinear->gradientStops()->size(), 2u);
    EXPECT_FALSE(std::dynamic_pointer_cast<VistraLinearGradientBrush>(
                     BrushAccess::createBrushForBrush3D(NWLinearGradientBrush::linearGradientBrush()))
                     ->gradientStops())
        << "a gradient without a stop array has none";

    auto wrappedTexture = std::dynamic_pointer_cast<VistraTextureBrush>(
        BrushAccess::createBrushForBrush3D(NWTextureBrush::textureBrush()));
    ASSERT_NE(wrappedTexture, nullptr);
    EXPECT_FALSE(wrappedTexture->image());
    EXPECT_EQ(wrappedTexture->position(), 2u);
    EXPECT_EQ(BrushAccess::createBrushForBrush3D(nullptr), nullptr);
}

TEST(LineDash, PatternAndPhaseReachTheCoreDash)
{
    auto dash = VistraLineDash::create(std::vector<float>{4, 2}, 1.5f);
    ASSERT_TRUE(dash->pattern());
    EXPECT_EQ(*dash->pattern(), (std::vector<float>{4.0f, 2.0f}));
    GrafonLineDash* core = BrushAccess::lineDash3D(*dash);
    ASSERT_EQ(core->pattern().count(), 2u);
    EXPECT_FLOAT_EQ(core->pattern().items()[0], 4.0f);
    EXPECT_FLOAT_EQ(core->pattern().items()[1], 2.0f);
    EXPECT_FLOAT_EQ(dash->phase(), 1.5f);
    EXPECT_FLOAT_EQ(core->phase, 1.5f);
    EXPECT_TRUE(dash->setPattern(std::nullopt));
    EXPECT_FALSE(dash->pattern());
    EXPECT_EQ(core->pattern().count(), 0u);
}

// A length that is not finite and above 0 would make a dash texture of no
// width: the pattern is refused with a log line and both the public and the
// core pattern stay as they were.
TEST(LineDash, PatternsWithoutAPositiveFiniteLengthAreRefused)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const std::vector<float> refused[] = {{0, 2}, {4, -1}, {inf, 2}, {4, nan}, {-0.0f}};
    for (const std::vector<float>& pattern : refused) {
        SCOPED_TRACE(testing::Message() << pattern.size() << " lengths, first " << pattern[0]);
        auto dash = VistraLineDash::create(std::vector<float>{4, 2});
        bool taken = true;
        std::string log = testsupport::captureDebugOutput([&] { taken = dash->setPattern(pattern); });
        EXPECT_FALSE(taken);
        EXPECT_NE(log.find("Vistra: line dash pattern refused"), std::string::npos) << log;
        ASSERT_TRUE(dash->pattern());
        EXPECT_EQ(*dash->pattern(), (std::vector<float>{4.0f, 2.0f}));
        GrafonLineDash* core = BrushAccess::lineDash3D(*dash);
        ASSERT_EQ(core->pattern().count(), 2u);
        EXPECT_FLOAT_EQ(core->patternLength(), 6.0f);
    }
}
