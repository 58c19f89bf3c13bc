// Render trees on the recording back end: when a tree draws offscreen,
// its render-target texture, frustum culling, nested trees and the
// rebuild of its offscreen structure.
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "NGLTexture.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

N_DECLARE_CLASSNAME(Counted);
N_DEFINE_CLASSNAME(Counted);

// A scene object that counts its passes.
class Counted : public NInherits<Counted, NGLSceneObject, Counted_className> {
public:
    // Counts the call and leaves the work to the base class, whose prepare still has to handle the
    // object and whatever lies below it.
    NTransform prepare(NGLPrepareInfo* info) override
    {
        ++prepares;
        return NGLSceneObject::prepare(info);
    }
    // Only counts: the base class is not called, so the object itself draws nothing.
    void render(NGLRenderInfo*) override { ++renders; }
    int prepares = 0;
    int renders = 0;
};

// Holds a manager on the recording back end. The trees are never added to its renderers, so a
// frame of the manager commits changes without drawing them; each test calls `prepareScene` and
// `renderScene` itself and can count the passes exactly.
class Trees : public ::testing::Test {
protected:
    // At a content scale of 1 a tree's frame and its texture have the same size in numbers.
    void SetUp() override { start(1, 1.0f); }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Runs for every test and may be called again for other parameters.
    void start(int multisample, float contentScale)
    {
        testsupport::routeDebugOutputToStderr();
        // On a second call the manager of the first is still there and is cleaned up before it is
        // replaced.
        if (manager)
            TearDown();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        params.multisample = multisample;
        params.contentScale = contentScale;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
        recording->setViewPort(0, 0, 100, 100, false);
        manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                  NSTR("void main() {}"), NSTR("void main() {}"))),
                                              2);
    }
    NSmartPtr<NGLRenderTree> tree(const NRect& rect)
    {
        NSmartPtr<NGLRenderTree> made = manager->createDefaultGLObject<NGLRenderTree>();
        made->setFrame(rect);
        // Commits the frame rectangle, so that the render side knows it before the test prepares
        // the tree.
        frame(manager);
        return made;
    }
    NSmartPtr<Counted> counted(const NGLBoundingBox& box)
    {
        NSmartPtr<Counted> object = manager->createDefaultGLObject<Counted>();
        // Written straight to the render side. The line after keeps it as given: an object that
        // followed its sub-objects would lose the chosen box when one is added.
        object->setBoundingBoxNonatomic(box);
        object->setBoundingBoxFollowsSubObjects(false);
        return object;
    }
    // A flat box at depth 0, from its corner and size: 90, 90, 20, 20 reaches from 90 to 110 both
    // ways.
    static NGLBoundingBox box(double x, double y, double w, double h)
    {
        NGLBoundingBox b;
        b.make(x, y, 0, w, h, 0);
        return b;
    }
    // A tree without a texture gives a zero size, so a check of the expected size fails instead of
    // reading through null.
    NIntSize textureSize(NGLRenderTree* t)
    {
        return t->textureNonatomic() ? t->textureNonatomic()->size() : NIntSize{};
    }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace

TEST_F(Trees, ARootTreeWithoutPostprocessingDrawsDirectlyWithoutAFrameBuffer)
{
    NSmartPtr<NGLRenderTree> root = tree(NRect{{0, 0}, {100, 100}});
    NSmartPtr<Counted> child = counted(box(10, 10, 5, 5));
    root->addSubObject(child);
    frame(manager);
    recording->clearCalls();
    // Called in this order by hand, as a frame would: the prepare pass settles what the render
    // pass draws.
    root->prepareScene(0);
    root->renderScene();
    EXPECT_EQ(root->frameBufferNonatomic(), nullptr);
    EXPECT_EQ(recording->count("createFrameBuffer"), 0);
    EXPECT_EQ(recording->count("bindFrameBuffer"), 0);
    EXPECT_EQ(recording->count("clearBuffer(3)"), 1) << "colour and depth by default";
    EXPECT_EQ(child->renders, 1);
}

TEST_F(Trees, SampleScaleScalesTheOffscreenTextureAndTheSameValueChangesNothing)
{
    // Replaces the manager of `SetUp` with one at content scale 2, so the 40 x 30 frame needs an
    // 80 x 60 texture.
    start(1, 2.0f);
    NSmartPtr<NGLRenderTree> post = tree(NRect{{0, 0}, {40, 30}});
    post->setShouldPostprocess(true);
    frame(manager);
    post->prepareScene(0);
    ASSERT_NE(post->frameBufferNonatomic(), nullptr);
    EXPECT_EQ(textureSize(post).width, 80) << "frame x content scale";
    EXPECT_EQ(textureSize(post).height, 60);

    // The two scales multiply: 40 x 2 x 2 is 160 and 30 x 2 x 2 is 120.
    post->setSampleScale(2);
    frame(manager);
    post->prepareScene(0);
    EXPECT_EQ(textureSize(post).width, 160);
    EXPECT_EQ(textureSize(post).height, 120);

    // Kept to compare after the same value is set again: an equal pointer means the tree still has
    // the texture it had.
    NGLTexture* built = post->textureNonatomic();
    post->setSampleScale(2);
    frame(manager);
    EXPECT_FALSE(post->needsInternalStructure());
    post->prepareScene(0);
    EXPECT_EQ(post->textureNonatomic(), built) << "not rebuilt";
}

TEST_F(Trees, FrustumCullingDropsAnObjectBeyondOnePlaneWithItsSubtree)
{
    NSmartPtr<NGLRenderTree> root = tree(NRect{{0, 0}, {100, 100}});
    root->setFrustumCulling(true);
    // The root shows 0 to 100 both ways. This box lies inside; the next crosses the corner and
    // stays; the two after it start at x 101 and y 100.5, just past one edge, and are dropped.
    NSmartPtr<Counted> inside = counted(box(10, 10, 20, 20));
    NSmartPtr<Counted> straddling = counted(box(90, 90, 20, 20));
    NSmartPtr<Counted> beyondRight = counted(box(101, 10, 20, 20));
    NSmartPtr<Counted> beyondTop = counted(box(10, 100.5, 20, 20));
    NSmartPtr<Counted> undefinedBox = counted(box(0, 0, 0, 0));
    // Moves the object far outside the frame. It would be culled if an empty box were tested like
    // the others.
    undefinedBox->setTransform(NTransform::makeTranslation(500, 500, 0));
    // Its own box lies well inside the frame, so only its place below the culled parent can keep
    // it from being prepared.
    NSmartPtr<Counted> underBeyond = counted(box(10, 10, 5, 5));
    for (Counted* object : {inside.get(), straddling.get(), beyondRight.get(), beyondTop.get(), undefinedBox.get()})
        root->addSubObject(object);
    beyondRight->addSubObject(underBeyond);
    frame(manager);
    frame(manager);

    root->prepareScene(0);
    root->renderScene();
    EXPECT_TRUE(inside->displayed());
    EXPECT_TRUE(straddling->displayed());
    EXPECT_FALSE(beyondRight->displayed());
    EXPECT_FALSE(beyondTop->displayed());
    EXPECT_TRUE(undefinedBox->displayed()) << "an undefined box is never culled";
    EXPECT_EQ(beyondRight->renders, 0);
    EXPECT_EQ(underBeyond->prepares, 0) << "the subtree goes with it";
    EXPECT_EQ(underBeyond->renders, 0);
    EXPECT_EQ(inside->renders, 1);

    // Takes effect in the very next prepare pass, without a frame of the manager between.
    root->setFrustumCulling(false);
    root->prepareScene(0);
    EXPECT_TRUE(beyondRight->displayed());
    EXPECT_EQ(underBeyond->prepares, 1);
}

TEST_F(Trees, TheFrustumPlanesOfAnOrthographicProjectionBoundTheFrame)
{
    NSmartPtr<NGLRenderTree> root = tree(NRect{{10, 20}, {100, 50}});
    root->setFrustumCulling(true);
    // Called directly, without preparing the scene, so the planes follow from the frame alone. The
    // x range is 10 to 110 and the y range 20 to 70: at x = 60 the first plane gives -60 + 110 =
    // 50, inside, and at x = 120 it gives -10, outside.
    root->extractFrustum();
    // x <= 110, x >= 10, y >= 20, y <= 70 (inside: a x + b y + c z + d > 0).
    const float expected[4][4] = {{-1, 0, 0, 110}, {1, 0, 0, -10}, {0, 1, 0, -20}, {0, -1, 0, 70}};
    for (int p = 0; p < 4; ++p)
        for (int c = 0; c < 4; ++c)
            EXPECT_NEAR(root->frustumPlane(p)[c], expected[p][c], 1e-4) << "plane " << p << " component " << c;
}

TEST_F(Trees, ANestedTreeIsPreparedAndDrawnOnceIntoItsOwnTexture)
{
    NSmartPtr<NGLRenderTree> root = tree(NRect{{0, 0}, {100, 100}});
    NSmartPtr<NGLRenderTree> nested = tree(NRect{{10, 10}, {30, 20}});
    NSmartPtr<Counted> leaf = counted(box(0, 0, 5, 5));
    nested->addSubObject(leaf);
    root->addSubObject(nested);
    frame(manager);
    frame(manager);

    root->prepareScene(0);
    // Preparing the root reaches the leaf through the nested tree, and exactly once.
    EXPECT_EQ(leaf->prepares, 1);
    ASSERT_NE(nested->frameBufferNonatomic(), nullptr) << "nested trees draw offscreen";
    EXPECT_EQ(textureSize(nested).width, 30);
    EXPECT_EQ(textureSize(nested).height, 20);
    EXPECT_EQ(root->frameBufferNonatomic(), nullptr);

    recording->clearCalls();
    root->renderScene();
    EXPECT_EQ(leaf->renders, 1);
    EXPECT_EQ(recording->count("bindFrameBuffer"), 1);
    // The nested tree draws from the origin of its own texture, so its place at 10, 10 in the root
    // does not appear in the view port.
    EXPECT_EQ(recording->count("setViewPort(0,0,30,20)"), 1);
    // After the nested tree the drawing goes back to the main frame buffer, where the root draws
    // directly.
    EXPECT_EQ(recording->count("bindMainFrameBuffer"), 1);
}

// The back end refuses the nested tree's target (the texture factory
// answers null): the tree has no texture, draws nothing of its own, and
// the frame goes on; a later rebuild with the target granted draws again.
TEST_F(Trees, ANestedTreeWhoseTargetTheBackEndRefusesDrawsNothingOfItsOwn)
{
    NSmartPtr<NGLRenderTree> root = tree(NRect{{0, 0}, {100, 100}});
    NSmartPtr<NGLRenderTree> nested = tree(NRect{{10, 10}, {30, 20}});
    NSmartPtr<Counted> leaf = counted(box(0, 0, 5, 5));
    nested->addSubObject(leaf);
    root->addSubObject(nested);
    frame(manager);
    recording->failWith("initRenderTarget", NResultFail);
    root->prepareScene(0);
    EXPECT_EQ(nested->textureNonatomic(), nullptr);
    // Has no check of its own: the point is that the pass gets through with the target missing.
    root->renderScene();

    recording->failWith("initRenderTarget", NResultOK);
    // The new sample scale makes the tree build its target again, now granted, at 30 x 2 by 20 x
    // 2.
    nested->setSampleScale(2);
    frame(manager);
    root->prepareScene(0);
    EXPECT_EQ(textureSize(nested).width, 60);
    recording->clearCalls();
    root->renderScene();
    // At least once, because the count also includes whatever the pass with the refused target
    // did.
    EXPECT_GE(leaf->renders, 1);
    EXPECT_EQ(recording->count("setViewPort(0,0,60,40)"), 1);
}

TEST_F(Trees, ChangingTheDepthOrStencilAttachmentRebuildsTheFrameBuffer)
{
    NSmartPtr<NGLRenderTree> post = tree(NRect{{0, 0}, {16, 16}});
    post->setShouldPostprocess(true);
    frame(manager);
    post->prepareScene(0);
    ASSERT_NE(post->frameBufferNonatomic(), nullptr);

    // Each row changes one attachment, and the second starts from the result of the first.
    struct Change {
        const char* name;
        void (*apply)(NGLRenderTree*);
    } changes[] = {
        {"depth", [](NGLRenderTree* t) { t->setUseZBuffer(true); }},
        {"stencil", [](NGLRenderTree* t) { t->setHasStencilBuffer(true); }},
    };
    for (const Change& change : changes) {
        // The name is copied before the change. Comparing addresses would prove less, since a new
        // buffer may be given the address of the one released.
        std::string before = NQueryClass<NGLRecordingFrameBuffer>(post->frameBufferNonatomic())->name();
        change.apply(post);
        // The change is noted at once, without a commit; the rebuild itself waits for the prepare
        // pass.
        EXPECT_TRUE(post->needsInternalStructure()) << change.name;
        post->prepareScene(0);
        ASSERT_NE(post->frameBufferNonatomic(), nullptr) << change.name;
        EXPECT_NE(NQueryClass<NGLRecordingFrameBuffer>(post->frameBufferNonatomic())->name(), before) << change.name;
        // The new buffer has to draw into the texture the tree shows, not into one from before the
        // rebuild.
        EXPECT_EQ(post->frameBufferNonatomic()->renderTarget(), post->textureNonatomic()) << change.name;
    }
    recording->clearCalls();
    post->renderScene();
    EXPECT_EQ(recording->count("bindFrameBuffer(?)"), 0);
    EXPECT_EQ(recording->count("bindFrameBuffer"), 1);
}

TEST_F(Trees, ProjectionsComeFromTheBackEndAndReadBack)
{
    NSmartPtr<NGLRenderTree> root = tree(NRect{{0, 0}, {10, 10}});
    NRect rect{{-5, 2}, {20, 8}};
    root->setOrtho(rect);
    NTransform expected = recording->makeOrtho(rect);
    // Read before any frame has run, so the value comes from the change still waiting; after the
    // frame the same value has to come from the object.
    EXPECT_EQ(root->projection(), expected) << "through the pending entry";
    frame(manager);
    EXPECT_EQ(root->projection(), expected);
    EXPECT_EQ(root->renderProjectionNonatomic(), expected);
    // The form with six separate bounds has to agree with the back end's own function of the same
    // form.
    root->setOrtho(0, 4, 0, 2, -1, 1);
    frame(manager);
    EXPECT_EQ(root->projection(), recording->makeOrtho(0, 4, 0, 2, -1, 1));
}
