// The background tree on the recording back end: where the background
// image lands for each image position, what is drawn for each kind of
// brush, and the colour left in the main target after a frame, read back.
#include <gtest/gtest.h>

#include <string>

#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NNumber.h"
#include "NWGradientBrush.h"
#include "NWGradientRenderTree.h"
#include "NWTestSupport.h"
#include "NWTextureBrush.h"
#include "TestSupport.h"

namespace gradienttreetests {

// Compares exactly, with no tolerance, which suits the whole-number rectangles that the tests
// below expect.
bool sameRect(const NRect& a, const NRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

std::string describeRect(const NRect& r)
{
    return "(" + std::to_string(r.origin.x) + "," + std::to_string(r.origin.y) + "," + std::to_string(r.size.width)
        + "," + std::to_string(r.size.height) + ")";
}

// Sets only the format and size and writes no pixels, which is enough where a test looks at
// placement or at recorded calls.
NSmartPtr<NBitmap> imageOfSize(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{width, height});
    return bitmap;
}

// A 200 x 100 surface with one background tree covering it, effects 3
// and 5 registered.
class GradientTrees : public ::testing::Test {
protected:
    // Effects 3 and 5 are registered before the tree exists, as the tests compare the sprite's
    // effect with these two. The closing frame lets the tree and its 200 x 100 frame take effect
    // before a test starts.
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        recording = NGLRecording(manager->stateManager());
        for (int32_t key : {3, 5})
            manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                      NSTR("void main() {}"), NSTR("void main() {}"))),
                                                  key);
        tree = manager->createDefaultGLObject<NWGradientRenderTree>();
        tree->setFrame(NRect{{0, 0}, {200, 100}});
        frame();
    }
    // TearDown runs before the fixture's members are destroyed, so the tree is released while the
    // engine and its manager still exist.
    void TearDown() override { tree = nullptr; }
    // The tests call this after changing a property and before reading the result, because changes
    // to the tree are taken up by a frame.
    void frame() { engine.frame(); }
    // One ordinary frame of the tree, with the calls it made.
    void draw()
    {
        // Dropping the earlier calls makes the later counts cover this one pass alone.
        recording->clearCalls();
        tree->prepareScene(0);
        tree->renderScene();
    }
    int callsContaining(const std::string& text) const
    {
        int count = 0;
        // Adds the comparison as 0 or 1, so a call is counted once even if the text occurs in it
        // twice.
        for (const std::string& line : recording->calls())
            count += line.find(text) != std::string::npos;
        return count;
    }
    uint32_t centrePixel() { return recording->target().at(100, 50); }

    // Has to stay the first member: manager below is a reference into it, and members are
    // initialised in the order they are declared.
    nwtest::WidgetEngine engine{nwtest::WidgetEngine::WithRecordingContext{200, 100}};
    NSmartPtr<NGLRenderManager>& manager = engine.manager;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<NWGradientRenderTree> tree;
};

} // namespace gradienttreetests

using namespace gradienttreetests;

// The position comes from the brush, and the sprite's rectangle follows from it, the image size
// and the tree's frame.
TEST_F(GradientTrees, ATextureBrushPlacesItsImageByItsPositionRelativeToTheOrigin)
{
    struct Case {
        NWTexturePosition position;
        int64_t width, height;
        NRect expected;
    };
    // Fill takes the larger scale: 200/100 = 2 gives 200 x 200, with y at (100 - 200)/2 = -50. Fit
    // takes the smaller: 1 leaves 100 x 100 with x at 50. Natural keeps the size and puts y at 100
    // - 40 = 60. Centered drops the half, 69.5 to 69 and 29.5 to 29. The last row scales by 2.5 to
    // 75 x 100.
    const Case cases[] = {
        {NWTexturePositionFill, 100, 100, NRect{{0, -50}, {200, 200}}},
        {NWTexturePositionFit, 100, 100, NRect{{50, 0}, {100, 100}}},
        {NWTexturePositionNatural, 60, 40, NRect{{0, 60}, {60, 40}}},
        {NWTexturePositionCentered, 61, 41, NRect{{69, 29}, {61, 41}}},
        {NWTexturePositionStretched, 10, 10, NRect{{0, 0}, {200, 100}}},
        {NWTexturePositionFit, 30, 40, NRect{{63, 0}, {75, 100}}}, // 62.5 rounds away from zero
    };
    for (const Case& c : cases) {
        tree->setBackground(NWTextureBrush::textureBrush(imageOfSize(c.width, c.height), nullptr, c.position));
        frame();
        EXPECT_EQ(tree->imagePosition(), c.position);
        tree->setFrameForBackgroundImageNonatomic(NRect{{0, 0}, {200, 100}});
        NRect placed = tree->backgroundSprite()->frameNonatomic();
        EXPECT_TRUE(sameRect(placed, c.expected)) << c.position << " " << describeRect(placed);
    }
    // A new frame of the tree places the image again.
    tree->setBackground(NWTextureBrush::textureBrush(imageOfSize(100, 100), nullptr, NWTexturePositionFill));
    frame();
    // This time the placing method is not called by the test; the frame has to do it. Fill scales
    // the 100 x 100 image by 3 to cover the height of 300, so x is (100 - 300)/2 = -100.
    tree->setFrame(NRect{{0, 0}, {100, 300}});
    frame();
    EXPECT_TRUE(sameRect(tree->backgroundSprite()->frameNonatomic(), NRect{{-100, 0}, {300, 300}}))
        << describeRect(tree->backgroundSprite()->frameNonatomic());
}

// One tree goes through all the brushes in turn, so each step also checks what is left over from
// the one before. The order matters: the gradient step expects the blue set by the texture brush.
TEST_F(GradientTrees, EachKindOfBrushGivesItsClearColourAndDrawing)
{
    const uint32_t red = gltest::packRGBA(1, 0, 0, 1);
    const uint32_t blue = gltest::packRGBA(0, 0, 1, 1);

    tree->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBAFloat(1, 0, 0, 1)));
    frame();
    draw();
    EXPECT_EQ(centrePixel(), red) << ::testing::PrintToString(recording->calls());
    EXPECT_EQ(callsContaining(".draw("), 0) << "a solid colour is only the clear colour";

    // Without a bitmap the quad draws nothing over the background colour.
    tree->setBackground(
        NWTextureBrush::textureBrush(nullptr, NColor::colorWithRGBAFloat(0, 0, 1, 1), NWTexturePositionFit));
    frame();
    draw();
    EXPECT_EQ(centrePixel(), blue);
    // The blue therefore comes from the clear alone, and the brush's position is taken over even
    // though there is no image to place.
    EXPECT_EQ(callsContaining(".draw("), 0);
    EXPECT_EQ(tree->imagePosition(), NWTexturePositionFit);

    // With one the quad is drawn textured.
    tree->setBackground(NWTextureBrush::textureBrush(imageOfSize(8, 8), NColor::colorWithRGBAFloat(0, 0, 1, 1),
                                                     NWTexturePositionStretched));
    frame();
    draw();
    EXPECT_EQ(callsContaining(".draw(4,"), 1);
    EXPECT_EQ(tree->backgroundSprite()->effectNonatomic(), manager->shaderRepo()->effectForKey(3));

    // A linear gradient: its own model with vertex colours, no bitmap, and
    // the background colour left as it was.
    tree->setImagePosition(NWTexturePositionFit);
    tree->setBackground(
        nwtest::gradient({{NColor::colorWithRGBAFloat(0, 1, 0, 1), 0}, {NColor::colorWithRGBAFloat(0, 0, 0, 1), 1}}));
    frame();
    draw();
    EXPECT_EQ(tree->backgroundSprite()->bitmapNonatomic(), nullptr);
    ASSERT_NE(tree->backgroundSprite()->modelNonatomic(), nullptr);
    EXPECT_NE(tree->backgroundSprite()->modelNonatomic()->modelKey(), 2);
    EXPECT_EQ(tree->backgroundSprite()->effectNonatomic(), manager->shaderRepo()->effectForKey(5));
    EXPECT_EQ(tree->imagePosition(), NWTexturePositionStretched);
    EXPECT_EQ(callsContaining(".draw(4,"), 1) << ::testing::PrintToString(recording->calls());
    // The quad's draw call is recorded but leaves no pixels in the target, so the centre still
    // shows the colour it was cleared to.
    EXPECT_EQ(centrePixel(), blue);

    // Nothing after a solid colour: transparent black, nothing drawn.
    tree->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBAFloat(1, 0, 0, 1)));
    frame();
    tree->setBackground(nullptr);
    frame();
    draw();
    EXPECT_EQ(centrePixel(), 0u);
    EXPECT_EQ(callsContaining(".draw("), 0);
    EXPECT_EQ(tree->background(), nullptr);
}

// The numeric values matter here: Natural is 0 and Stretched is 2, so a null position must not be
// read as the number 0.
TEST_F(GradientTrees, ANullImagePositionMeansStretchedAndANewTreeStartsAtNaturalSize)
{
    EXPECT_EQ(tree->imagePosition(), NWTexturePositionNatural);
    // Moves away from the starting position first, so the later result can't be a value that was
    // there all along.
    tree->setImagePosition(NWTexturePositionFill);
    frame();
    EXPECT_EQ(tree->imagePosition(), NWTexturePositionFill);
    // Goes through the transaction because setImagePosition takes a position and has no way to
    // pass null.
    manager->addToTransaction(tree.get(), nullptr, NWGradientRenderTreeImagePositionPropKey);
    frame();
    EXPECT_EQ(tree->imagePosition(), NWTexturePositionStretched);
    // Reading by property key gives the position as a number object, and after the null that
    // number is 2, not null.
    NSmartPtr<NNumber> read = NQueryClass<NNumber>(tree->getValueForProp(NWGradientRenderTreeImagePositionPropKey));
    ASSERT_NE(read, nullptr);
    EXPECT_EQ(read->intValue(), 2);
}

TEST_F(GradientTrees, AHiddenBackgroundSpriteIsNeitherClearedUnderNorPlaced)
{
    tree->setBackground(NWTextureBrush::textureBrush(imageOfSize(100, 100), NColor::colorWithRGBAFloat(1, 0, 0, 1),
                                                     NWTexturePositionFill));
    frame();
    // Places the visible sprite once to get a known rectangle. The second call uses a very
    // different 50 x 400 area, which would move the sprite if hiding it did not stop the placing.
    tree->setFrameForBackgroundImageNonatomic(NRect{{0, 0}, {200, 100}});
    NRect before = tree->backgroundSprite()->frameNonatomic();
    tree->backgroundSprite()->setVisibleNonatomic(false);
    tree->setFrameForBackgroundImageNonatomic(NRect{{0, 0}, {50, 400}});
    EXPECT_TRUE(sameRect(tree->backgroundSprite()->frameNonatomic(), before));
    // Green stands in neither the brush nor the clear colour, so a clear to the red background
    // would show at the centre as well as in the calls.
    recording->fill(0, 0, 200, 100, gltest::packRGBA(0, 1, 0, 1));
    draw();
    EXPECT_EQ(callsContaining("clearBuffer(1)"), 0) << ::testing::PrintToString(recording->calls());
    EXPECT_EQ(centrePixel(), gltest::packRGBA(0, 1, 0, 1)) << "what was there stays";
}

TEST_F(GradientTrees, ThePickingPassClearsToOpaqueWhite)
{
    tree->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBAFloat(1, 0, 0, 1)));
    frame();
    draw();
    // Confirms that the target is red beforehand, so white afterwards can only come from the
    // picking pass.
    ASSERT_EQ(centrePixel(), gltest::packRGBA(1, 0, 0, 1));
    NSmartPtr<NGLRenderInfo> picking = NGLRenderInfo::renderInfo(
        true, NRect{{0, 0}, {200, 100}}, NRect{{0, 0}, {200, 100}}, 1, NTransform::makeIdentity());
    // Calls render directly because draw() has no way to pass the render info that selects this
    // pass.
    tree->render(picking);
    EXPECT_EQ(centrePixel(), gltest::packRGBA(1, 1, 1, 1));
}
