// Bars on the recording back end: the three-section strip of the plain
// bar, the filled and empty parts of the progress bar, the scroll bar's
// knob geometry, and the vertex buffer they rewrite.
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NGLBar.h"
#include "NGLEffect.h"
#include "NGLProgressBar.h"
#include "NGLRecordingStateManager.h"
#include "NGLScrollBar.h"
#include "TestSupport.h"

using namespace gltest;

namespace bartests {

// One vertex of a bar model.
struct Corner {
    float x, y, u, v;
};

// The model packs five floats per vertex: three for the position, then two for the texture. v[2],
// the third position component, is skipped. The index isn't checked, so the caller must stay
// inside the model.
Corner cornerOf(NGLModel* model, uint32_t index)
{
    const float* v = model->vertices() + 5 * index;
    return Corner{v[0], v[1], v[3], v[4]};
}

// Fixture for a 300 by 100 viewport on the recording back end. Setters without the Nonatomic
// suffix reach the render side at the next frame(manager), the Nonatomic ones act at once, and the
// tests mix both.
class Bars : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        // With a fake clock an animation moves only when a test advances it, so halfway values can
        // be checked.
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
        recording->setViewPort(0, 0, 300, 100, false);
        manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                  NSTR("void main() {}"), NSTR("void main() {}"))),
                                              3);
    }
    void TearDown() override
    {
        // Cleanup comes first, then the main-thread queue is drained, so that whatever is still
        // queued runs within this test and not during the next one.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    static NSmartPtr<NBitmap> bitmap(int64_t width, int64_t height)
    {
        NSmartPtr<NBitmap> made = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
        made->setSize(NIntSize{width, height});
        return made;
    }
    // Makes a bar whose texture has the given pixel size. The caps of the progress and scroll bars
    // are derived from that size, so it sets the numbers their tests expect. The closing frame
    // applies the bitmap before the bar is handed out.
    template <class T> NSmartPtr<T> make(int64_t textureWidth, int64_t textureHeight)
    {
        NSmartPtr<T> bar = manager->createDefaultGLObject<T>();
        bar->setBitmap(bitmap(textureWidth, textureHeight));
        frame(manager);
        return bar;
    }
    // Runs only the prepare step, with identity transforms, so that positions in the model aren't
    // moved or scaled. The progress and scroll bar tests read their vertices after it.
    void prepare(NGLSprite* sprite)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {300, 100}}, NRect{{0, 0}, {300, 100}}, 0, false, false, 1, NPoint{0, 0});
        sprite->prepare(info);
    }
    // Counts the calls that contain the text, not its occurrences: a call adds one at most.
    int callsContaining(const std::string& part)
    {
        int count = 0;
        for (const std::string& call : recording->calls())
            count += call.find(part) != std::string::npos;
        return count;
    }
    // Clears the recording before rendering, so the answer covers this sprite alone. Calls
    // recorded earlier are lost, so read them first.
    int draws(NGLSprite* sprite)
    {
        NSmartPtr<NGLRenderInfo> info = NGLRenderInfo::renderInfo(
            false, NRect{{0, 0}, {300, 100}}, NRect{{0, 0}, {300, 100}}, 1, NTransform::makeIdentity());
        recording->clearCalls();
        sprite->render(info);
        return callsContaining(".draw(4");
    }

    NSmartPtr<NGLRenderManager> manager;
    // Points at the manager's own state manager, so it is usable only as long as the manager keeps
    // that object.
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace bartests

using namespace bartests;

TEST_F(Bars, ABarKeepsItsCapsAtTheirLengthsAndStretchesTheMiddle)
{
    struct Case {
        float left, right, width;
    };
    // The defaults (no caps), caps within the width, caps wider than the
    // width (the middle turns over).
    const Case cases[] = {{0, 0, 200}, {10, 20, 200}, {60, 60, 100}};
    for (const Case& c : cases) {
        NSmartPtr<NGLBar> bar = make<NGLBar>(32, 16);
        // Coordinates and cap lengths go in before the rectangle, because setting the rectangle is
        // what rewrites the vertices; the next test shows that setting them afterwards changes
        // nothing by itself.
        bar->setTexCoords(0.25f, 0.4f, 0.6f, 0.75f);
        bar->setLeftClippingEndLength(c.left);
        bar->setRightClippingEndLength(c.right);
        bar->setFrame(NRect{{5, 7}, {c.width, 30}});
        // Drops the calls made while the bar was created, so that the count below sees only the
        // update from this frame.
        recording->clearCalls();
        frame(manager);
        // Three quads of four vertices with five floats each make 60, written in one update and
        // not one per section.
        EXPECT_EQ(callsContaining(".updateVertices(0,60)"), 1) << ::testing::PrintToString(recording->calls());
        NGLModel* model = bar->modelNonatomic();
        // Caps of 10 and 20 on a width of 200 put the middle at 10 to 180. Caps of 60 and 60 on
        // 100 put it at 60 to 40, so its edges swap sides; the lengths aren't clamped.
        const float xs[3][2] = {{0, c.left}, {c.left, c.width - c.right}, {c.width - c.right, c.width}};
        // The four coordinates bound the sections: the left cap shows 0 to 0.25, the middle 0.4 to
        // 0.6, the right cap 0.75 to 1. The stretches between them are not shown.
        const float us[3][2] = {{0, 0.25f}, {0.4f, 0.6f}, {0.75f, 1}};
        for (uint32_t quad = 0; quad < 3; ++quad) {
            // Corners go round the quad, and v falls from 1 to 0 as y rises. The rectangle's
            // origin (5, 7) doesn't appear, since vertices are relative to the bar.
            const Corner expected[4] = {{xs[quad][0], 0, us[quad][0], 1},
                                        {xs[quad][1], 0, us[quad][1], 1},
                                        {xs[quad][1], 30, us[quad][1], 0},
                                        {xs[quad][0], 30, us[quad][0], 0}};
            for (uint32_t k = 0; k < 4; ++k) {
                Corner got = cornerOf(model, 4 * quad + k);
                EXPECT_FLOAT_EQ(got.x, expected[k].x) << "width " << c.width << " quad " << quad << " corner " << k;
                EXPECT_FLOAT_EQ(got.y, expected[k].y) << "quad " << quad << " corner " << k;
                EXPECT_FLOAT_EQ(got.u, expected[k].u) << "quad " << quad << " corner " << k;
                EXPECT_FLOAT_EQ(got.v, expected[k].v) << "quad " << quad << " corner " << k;
            }
        }
    }
}

TEST_F(Bars, ABarsGeometryFollowsNewCoordinatesOnlyAtTheNextFrame)
{
    NSmartPtr<NGLBar> bar = make<NGLBar>(32, 16);
    bar->setFrame(NRect{{0, 0}, {100, 20}});
    frame(manager);
    // Vertex 4 is the first corner of the second quad, where the middle section starts.
    EXPECT_FLOAT_EQ(cornerOf(bar->modelNonatomic(), 4).u, 0.44f) << "the default middle starts at 0.44";
    bar->setTexCoords(0.1f, 0.2f, 0.8f, 0.9f);
    bar->setLeftClippingEndLength(15);
    frame(manager);
    // The new values have been applied by now, yet the vertices still hold the old ones, because
    // no rectangle was set since.
    EXPECT_FLOAT_EQ(cornerOf(bar->modelNonatomic(), 4).u, 0.44f);
    EXPECT_FLOAT_EQ(cornerOf(bar->modelNonatomic(), 4).x, 0);
    // The same rectangle again is enough: the geometry is rebuilt even though the size hasn't
    // changed.
    bar->setFrame(NRect{{0, 0}, {100, 20}});
    frame(manager);
    EXPECT_FLOAT_EQ(cornerOf(bar->modelNonatomic(), 4).u, 0.2f);
    EXPECT_FLOAT_EQ(cornerOf(bar->modelNonatomic(), 4).x, 15);
    EXPECT_EQ(draws(bar), 1);
}

TEST_F(Bars, AProgressBarFillsFromTheLeftCapToItsPosition)
{
    // A 40-pixel texture at content scale 1: caps of trunc(0.42 x 40) = 16
    // points; a 200-point bar leaves a middle of 168.
    struct Case {
        float position;
        bool rightToLeft;
        float fillEdge;
    };
    // Filling from the left, the edge is 16 + 168 x position, so 0.5 gives 100. From right to left
    // it is measured back from 184: 0.25 gives 184 - 42 = 142.
    const Case cases[] = {{0, false, 16}, {1, false, 184}, {0.25f, true, 142}, {0.5f, false, 100}};
    for (const Case& c : cases) {
        NSmartPtr<NGLProgressBar> bar = make<NGLProgressBar>(40, 10);
        bar->setFrame(NRect{{10, 10}, {200, 20.7}});
        bar->setPosition(c.position);
        bar->setUsingRightToLeft(c.rightToLeft);
        frame(manager);
        // The progress bar writes its vertices while preparing, unlike the plain bar, which does
        // so when its rectangle is set.
        prepare(bar);
        NGLModel* model = bar->modelNonatomic();
        // One texel of the 40-pixel texture. The filled part stops a texel short of the texture's
        // centre, at 0.475, and the empty part starts a texel past it, at 0.525.
        const float e = 1.0f / 40;
        // Two rows of eight vertices, top and bottom alike in x and u. Inner edges appear twice so
        // that u can jump at the fill edge while x stays the same.
        const float xs[8] = {0, 16, 16, c.fillEdge, c.fillEdge, 184, 184, 200};
        const float us[8] = {0, 0.42f, 0.42f, 0.5f - e, 0.5f + e, 0.58f, 0.58f, 1};
        for (uint32_t k = 0; k < 16; ++k) {
            Corner got = cornerOf(model, k);
            EXPECT_FLOAT_EQ(got.x, xs[k % 8]) << "position " << c.position << " vertex " << k;
            EXPECT_FLOAT_EQ(got.u, us[k % 8]) << "vertex " << k;
            EXPECT_FLOAT_EQ(got.y, k < 8 ? 0 : 20) << "height truncated, vertex " << k;
            EXPECT_FLOAT_EQ(got.v, k < 8 ? 0 : 1) << "vertex " << k;
        }
        EXPECT_EQ(draws(bar), 1);
    }
}

TEST_F(Bars, AProgressBarClampsItsPositionAndAnswersItsKeys)
{
    NSmartPtr<NGLProgressBar> bar = make<NGLProgressBar>(40, 10);
    EXPECT_EQ(bar->position(), 0);
    EXPECT_FALSE(bar->usingRightToLeft());
    bar->setPosition(1.5f);
    EXPECT_EQ(bar->position(), 1);
    bar->setValue(-3);
    EXPECT_EQ(bar->value(), 0);
    // The animation starts from the 0 left by the clamped value. The first frame lets it begin
    // before the clock moves; advancing by 0.5 then finds it halfway to 1.
    bar->setPositionAnimated(1, 1, 0);
    frame(manager);
    static_cast<FakeClock*>(manager->clock().get())->advance(0.5);
    frame(manager);
    EXPECT_NEAR(bar->positionNonatomic(), 0.5f, 1e-4);
}

TEST_F(Bars, ABarWhoseModelIsSmallerThanItsGeometryAsserts)
{
    NSmartPtr<NGLBar> bar = make<NGLBar>(32, 16);
    NSmartPtr<NGLProgressBar> progress = make<NGLProgressBar>(32, 16);
    // The rectangle is set while the progress bar still has its own model, so that the later
    // failure comes from preparing and not from this call.
    progress->setFrame(NRect{{0, 0}, {100, 20}});
    frame(manager);
    NGLModelSettings settings;
    settings.vertexComponents = 5;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    // 40 floats hold eight vertices, fewer than the 60 floats of a plain bar or the 80 (16
    // vertices) of a progress bar.
    float small[40] = {};
    NSmartPtr<NGLModel> smaller = NGLModel::modelCopyingVerticesAndIndices(settings, small, 40, nullptr, 0, false);
    bar->setModelNonatomic(smaller);
    progress->setModelNonatomic(smaller);
    // Each bar is driven through the step that writes its vertices: setting the rectangle for the
    // plain one, preparing for the progress bar.
    EXPECT_DEATH(bar->setFrameNonatomic(NRect{{0, 0}, {100, 20}}), "NGLModel: vertex array updating out of range");
    EXPECT_DEATH(prepare(progress), "NGLModel: vertex array updating out of range");
}

TEST_F(Bars, AScrollBarDrawsItsKnobAlongEitherAxisAndNothingAtAlphaZero)
{
    for (bool vertical : {false, true}) {
        // The texture is 10 pixels wide and 6 high: the caps are half of it
        // along the bar, and the bar is as thick as the other side.
        NSmartPtr<NGLScrollBar> bar = make<NGLScrollBar>(10, 6);
        bar->setVertical(vertical);
        bar->setFrame(NRect{{5, 5}, {290, 90}});
        bar->setTexCoords(0.1f, 0.4f, 0.6f, 0.9f);
        frame(manager);
        // The knob's length is set apart from the rectangle: the ends below lie at 0 and 100, not
        // at 290 or 90.
        bar->setLengthNonatomic(100);
        prepare(bar);
        NGLModel* model = bar->modelNonatomic();
        // Horizontal: caps of 10 / 2 = 5 and a thickness of 6. Vertical: caps of 6 / 2 = 3 and a
        // thickness of 10.
        float half = vertical ? 3 : 5, thick = vertical ? 10 : 6;
        struct Expected {
            uint32_t index;
            float along, across, u, v;
        };
        // The near and far corners of each section's first edge: start cap,
        // middle (u reversed), end cap.
        const Expected expected[] = {
            {4, 0, 0, 0, 0},           {9, 0, thick, 1, 0},         {1, half, 0, 1, 0.6f},
            {3, half, thick, 0, 0.6f}, {0, 100 - half, 0, 0, 0.1f}, {11, 100 - half, thick, 1, 0.1f},
            {8, half, thick, 1, 0.9f}, {2, 100, 0, 0, 1},
        };
        // One table serves both axes: for a vertical bar x and y change places and u is mirrored,
        // while v stays. Vertex 11 is at x 95, y 6 with u 1 when horizontal, and at y 97, x 10
        // with u 0 when vertical.
        for (const Expected& e : expected) {
            Corner got = cornerOf(model, e.index);
            EXPECT_FLOAT_EQ(vertical ? got.y : got.x, e.along) << "vertical " << vertical << " vertex " << e.index;
            EXPECT_FLOAT_EQ(vertical ? got.x : got.y, e.across) << "vertical " << vertical << " vertex " << e.index;
            EXPECT_FLOAT_EQ(got.u, vertical ? 1 - e.u : e.u) << "vertical " << vertical << " vertex " << e.index;
            EXPECT_FLOAT_EQ(got.v, e.v) << "vertical " << vertical << " vertex " << e.index;
        }
        EXPECT_EQ(draws(bar), 1);
        bar->setAlphaNonatomic(0);
        EXPECT_EQ(draws(bar), 0) << "hidden";
    }
}
