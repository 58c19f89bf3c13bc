// The drawn scene objects on the recording back end: effects chosen by key,
// models and their boxes, bitmaps and textures, levels of detail, and the
// minimal effect's link rules.
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLLODObject.h"
#include "NGLModel.h"
#include "NGLRecordingStateManager.h"
#include "NGLTexture.h"
#include "NGLTexturedObject.h"
#include "NMutableDictionary.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

// The x values run from 0 to the given width, with one vertex at x = 1, so the box is as wide as
// asked for widths from 1 up. Width 0 passes a vertex count of 0 and asks for no box, which gives
// a model whose box is undefined.
NSmartPtr<NGLModel> modelWithBox(double width, int32_t key = 1)
{
    NGLModelSettings settings(key);
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    const float vertices[] = {0, 0, 0, float(width), 1, 1, 0, 1, 0, 1, 0, 0};
    const uint32_t indices[] = {0, 1, 2, 1, 2, 3};
    return NGLModel::modelCopyingVerticesAndIndices(settings, vertices, width > 0 ? 12 : 0, indices, 6, width > 0);
}

NSmartPtr<NBitmap> bitmapOfSize(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{width, height});
    return bitmap;
}

// Each call makes a new effect, so linking one does not affect the next caller's.
NSmartPtr<NGLEffect> sourceEffect()
{
    return NGLEffect::effectWithCode(
        NGLEffectTypedSourceCode::typedSourceCode(NSTR("void main() {}"), NSTR("void main() {}")));
}

class Drawn : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        params.contentScale = 2.0f;
        params.float1 = 1.0f;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        // A bare pointer to the manager's own state manager, usable while the fixture holds the
        // manager.
        recording = NGLRecording(manager->stateManager());
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    template <class T> NSmartPtr<T> make() { return manager->createDefaultGLObject<T>(); }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace

// ------------------------------------------------------------------ effects

TEST_F(Drawn, EffectKeysComeFromTheRepositoryAndUnknownKeysLeaveNoEffect)
{
    NSmartPtr<NGLEffect> effect = sourceEffect();
    // The effect has to be registered before the frame that looks up key 3.
    manager->shaderRepo()->registerEffect(effect, 3);
    NSmartPtr<NGLShadedObject> object = make<NGLShadedObject>();
    EXPECT_EQ(object->contentScaleNonatomic(), 2.0f) << "the manager's scale, copied when made";
    object->setEffectKey(3);
    object->setSelectionEffectKey(3);
    EXPECT_EQ(object->effectKey(), 3) << "read through the pending entry";
    frame(manager);
    EXPECT_EQ(object->effectNonatomic(), effect.get());
    EXPECT_NE(effect->program(), nullptr) << "linked on the render side";
    // The effect and the selection effect share key 3, so one effect is linked for both.
    EXPECT_EQ(recording->effectCount(), 1u);

    // An unknown key is no error. The object ends up without an effect and its key reads 0, not
    // 42, while the selection effect keeps its own key.
    object->setEffectKey(42);
    frame(manager);
    EXPECT_EQ(object->effectNonatomic(), nullptr);
    EXPECT_EQ(object->effectKey(), 0);
    EXPECT_EQ(object->selectionEffectKey(), 3);
}

TEST_F(Drawn, LinkingAsksForTheCodeTheInterfaceTakes)
{
    NSmartPtr<NGLEffect> unready =
        NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(NSTR("void main() {}"), nullptr));
    // The second part is null, and one absent part is enough to make the code unready. The
    // parentheses are escaped because the message is matched as a regular expression.
    EXPECT_DEATH(unready->link(recording),
                 "NGLEffect: effect code is not ready \\(not at all or a part is undefined\\)");
    NSmartPtr<NGLEffect> names = NGLEffect::effectWithCode(NGLEffectTypedNames::typedNames(
        NSTR("vertexMain"), NSTR("pixelMain"), NMutableDictionary::mutableDictionary()));
    // The recording manager can claim to be another interface, so one object serves for both
    // rules: OpenGL takes source text and refuses names, Metal the reverse.
    recording->reportAPI(NGLAPIOpenGL);
    // A death test runs its statement in a child process. The effect in this process stays
    // unlinked and can be linked under Metal below.
    EXPECT_DEATH(names->link(recording), "NGLEffect: specified effect code is inappropriate for OpenGL");
    EXPECT_TRUE(sourceEffect()->link(recording));
    recording->reportAPI(NGLAPIMetal);
    EXPECT_DEATH(sourceEffect()->link(recording), "NGLEffect: specified effect code is inappropriate for Metal");
    EXPECT_TRUE(names->link(recording));
    // Without a state manager linking reports failure and does not abort, unlike the cases above.
    EXPECT_FALSE(sourceEffect()->link(nullptr)) << "no state manager yet";
}

TEST_F(Drawn, ALinkedEffectSetsItsUniformsOnItsProgram)
{
    NSmartPtr<NMutableDictionary> uniforms = NMutableDictionary::mutableDictionary();
    // The first number of each uniform comes back in the recorded calls, 16 for the matrix and 80
    // for the alpha.
    uniforms->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{16, 0, 0}), NSTR("u_mvpMatrix"));
    uniforms->setObjectForKey(NGLUniformValue::uniformValue(NGLUniform{80, 0, 1}), NSTR("u_alpha"));
    NSmartPtr<NGLEffect> effect =
        NGLEffect::effectWithCode(NGLEffectTypedNames::typedNames(NSTR("v"), NSTR("p"), uniforms), 5);
    ASSERT_TRUE(effect->link(recording));
    // Drops what linking recorded, so that the comparison starts at activate.
    recording->clearCalls();
    NTransform mvp;
    const float pixel[2] = {1, 1};
    effect->activate();
    effect->setMVP(mvp.m);
    effect->setAlpha(0.5f);
    effect->setPixelSize(pixel); // the program has no such uniform
    effect->deactivate();
    std::vector<std::string> calls;
    // Cuts the object's name off at the first dot; the dot in 0.5 comes later and stays. With no
    // dot, find gives npos, and npos + 1 wraps to 0, so the whole call is kept.
    for (const std::string& call : recording->calls())
        calls.push_back(call.substr(call.find('.') + 1));
    EXPECT_EQ(calls,
              (std::vector<std::string>{"activate", "setUniformMatrix4fv(16)", "setUniform1f(80,0.5)", "deactivate"}));
}

// ------------------------------------------------------------------- models

TEST_F(Drawn, AModelWithABoxReplacesTheObjectsBoxAnUndefinedOneKeepsItNullZeroesIt)
{
    NSmartPtr<NGLPolyObject> object = make<NGLPolyObject>();
    object->setModel(modelWithBox(4));
    frame(manager);
    EXPECT_EQ(object->boundingBoxNonatomic().width, 4);
    EXPECT_NE(object->modelNonatomic()->vertexBuffer(), nullptr) << "linked";

    // A model whose box is undefined leaves the object's box alone, so the 4 from the model before
    // remains.
    object->setModel(modelWithBox(0)); // a model without box
    frame(manager);
    EXPECT_EQ(object->boundingBoxNonatomic().width, 4) << "the old box stays";

    // Taking the model away does reset the box, and the counts and key fall back to 0.
    object->setModel(nullptr);
    frame(manager);
    EXPECT_TRUE(object->boundingBoxNonatomic().undefined());
    EXPECT_EQ(object->vertexCount(), 0);
    EXPECT_EQ(object->modelKey(), 0);
}

TEST_F(Drawn, CountsAndKeyComeFromTheModelAsTheCallerSeesIt)
{
    NGLModelSettings settings(7);
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    // Zeros will do, since the counts come from the array lengths and no box is asked for.
    const float vertices[10] = {};
    const uint32_t indices[7] = {};
    NSmartPtr<NGLPolyObject> object = make<NGLPolyObject>();
    object->setModel(NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 10, indices, 7, false));
    // Whole vertices are counted and the remainder is dropped: 10 / 3 gives 3. In the same way 7
    // indices make 2 triangles with one index left over.
    EXPECT_EQ(object->vertexCount(), 3) << "10 floats of 3";
    EXPECT_EQ(object->polygonCount(), 2);
    EXPECT_EQ(object->modelKey(), 7);
    // No frame runs in this test, so the values read here come from the model still waiting to be
    // handed over.
    object->setModel(modelWithBox(6));
    EXPECT_EQ(object->boundingBox().width, 6) << "the pending model's box";
}

TEST_F(Drawn, ModelKeysComeFromTheVertexRepository)
{
    NSmartPtr<NGLPolyObject> object = make<NGLPolyObject>();
    NSmartPtr<NGLModel> shared = manager->vertexRepo()->modelForKey(NGLVertexRepo::kSphereModelKey);
    ASSERT_NE(shared, nullptr);
    object->setModelKey(NGLVertexRepo::kSphereModelKey);
    // The repository hands out the shared model itself and not a copy, and the caller sees it
    // before any frame has run.
    EXPECT_EQ(object->model().get(), shared.get());
    EXPECT_EQ(object->modelKey(), NGLVertexRepo::kSphereModelKey);
    frame(manager);
    EXPECT_EQ(object->modelNonatomic(), shared.get());

    // This key carries a number besides the model key, so the repository generates a model for the
    // pair.
    NSmartPtr<NGLModelKey> key = NGLModelKey::modelKey(NGLVertexRepo::kSphereModelKey, NNumber::numberWithInt(8));
    object->setModelKey(key);
    // Looking the key up again must give the same pointer, which holds because the repository
    // keeps what it generated.
    EXPECT_EQ(object->model().get(), manager->vertexRepo()->modelForKey(key).get()) << "the same generated model";
    object->setModelKey(7);
    EXPECT_EQ(object->model(), nullptr) << "no model under key 7";
}

// ------------------------------------------------------------------ bitmaps

TEST_F(Drawn, BitmapSizeScalesByGUIOverContentScaleRoundingHalvesUp)
{
    // The size is pixels * GUI scale / content scale. 101 * 1 / 2 = 50.5 becomes 51, 3 / 2 = 1.5
    // becomes 2, and 1 / 2 = 0.5 becomes 1, so a one pixel side does not vanish. 10 * 1.5 / 1 = 15
    // shows the GUI scale enlarging.
    struct Case {
        int64_t width, height;
        float gui, content;
        int64_t expectedWidth, expectedHeight;
    } cases[] = {
        {101, 50, 1, 2, 51, 25},
        {3, 1, 1, 2, 2, 1},
        {10, 10, 1.5f, 1, 15, 15},
        {7, 5, 1, 1, 7, 5},
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLTexturedObject> object = make<NGLTexturedObject>();
        // Without a bitmap the size is 0.
        EXPECT_EQ(object->bitmapSize().width, 0);
        object->setGUIScale(c.gui);
        object->setContentScale(c.content);
        object->setBitmap(bitmapOfSize(c.width, c.height));
        // Read before the frame, so the size is already right for the caller; the check after the
        // frame covers the render side.
        NIntSize size = object->bitmapSize();
        EXPECT_EQ(size.width, c.expectedWidth) << c.width;
        EXPECT_EQ(size.height, c.expectedHeight) << c.height;
        frame(manager);
        EXPECT_EQ(object->bitmapSizeNonatomic().width, c.expectedWidth);
    }
}

TEST_F(Drawn, ABitmapMakesATextureWithTheModeSetBeforeAndNullReleasesBoth)
{
    NSmartPtr<NGLTexturedObject> object = make<NGLTexturedObject>();
    EXPECT_EQ(object->textureFilteringMode(), NGLTextureFilteringModeLinear);
    // There is no texture yet, so the object has to remember the mode and give it to the texture
    // made from the bitmap.
    object->setTextureFilteringMode(NGLTextureFilteringModeNearest);
    object->setBitmap(bitmapOfSize(4, 2));
    frame(manager);
    auto* texture = NQueryClass<NGLRecordingTexture>(object->textureNonatomic());
    ASSERT_NE(texture, nullptr);
    EXPECT_EQ(texture->filteringMode(), NGLTextureFilteringModeNearest);
    // Recorded calls begin with the object's name, which ties this one to the texture found above.
    EXPECT_EQ(recording->count(texture->name() + ".setBitmap(bitmap)"), 1) << "the texture took the bitmap";
    // Now that a texture exists, a new mode must reach it without the bitmap being set again.
    object->setTextureFilteringMode(NGLTextureFilteringModeLinear);
    frame(manager);
    EXPECT_EQ(texture->filteringMode(), NGLTextureFilteringModeLinear) << "passed on";
    object->setBitmap(nullptr);
    frame(manager);
    EXPECT_EQ(object->bitmapNonatomic(), nullptr);
    EXPECT_EQ(object->textureNonatomic(), nullptr);
    EXPECT_EQ(object->bitmap(), nullptr) << "no assertion without bitmap";
    // Asking for the absent texture by its property key aborts, whereas the bitmap getter above
    // answers null.
    EXPECT_DEATH(object->getValueForProp(NGLTexturedObjectTexturePropKey), "prop requested that is not in");
}

// ------------------------------------------------------------ level of detail

TEST_F(Drawn, LevelOfDetailFollowsTheProjectedSize)
{
    // Thresholds falling from the first level: level k is drawn from its
    // threshold up to the previous level's.
    const float thresholds[] = {100, 50, 10};
    NSmartPtr<NMutableArray> levels = NMutableArray::mutableArray();
    for (float threshold : thresholds) {
        // Every level's own box is 1 wide, which differs from all the sizes tried below, so a box
        // taken over from a level would be noticed.
        NSmartPtr<NGLModel> level = modelWithBox(1);
        level->setLodThreshold(threshold);
        levels->addObject(level);
    }
    NSmartPtr<NGLLODObject> object = make<NGLLODObject>();
    object->setLevels(levels);
    frame(manager);
    EXPECT_EQ(object->modelNonatomic(), levels->objectAtIndexNR(0)) << "the first level as the model";

    struct Case {
        double size; // pixels across: the ortho projection maps units to pixels
        // A threshold belongs to the level it starts: 100 still gives level 0 and 99 gives level
        // 1. The last level has no lower limit, so 5 stays at level 2 although its threshold is
        // 10.
        uint64_t level;
    } cases[] = {{150, 0}, {100, 0}, {99, 1}, {50, 1}, {30, 2}, {10, 2}, {5, 2}};
    // The projection spreads 100 units over a viewport 100 pixels wide, so one unit is one pixel
    // and a box's width is its size on screen.
    NSmartPtr<NGLPrepareInfo> info =
        NGLPrepareInfo::prepareInfo(NTransform(), NTransform::makeOrtho(0, 100, 0, 100, -1, 1), NTransform(), NRect{},
                                    NRect{{0, 0}, {100, 100}}, 0, false, false, 1, NPoint{});
    for (const Case& c : cases) {
        NGLBoundingBox box;
        box.make(0, 0, 0, c.size, 0, 0);
        // The box is set straight on the render side, so the selection sees it without a frame in
        // between.
        object->setBoundingBoxNonatomic(box);
        object->selectLevel(info);
        EXPECT_EQ(object->modelNonatomic(), levels->objectAtIndexNR(c.level)) << c.size;
        // Unlike setting a model, choosing a level must not replace the box. The size would
        // otherwise be measured from the level last chosen and not from the object.
        EXPECT_EQ(object->boundingBoxNonatomic().width, c.size) << "the box stays";
    }

    NSmartPtr<NGLLODObject> single = make<NGLLODObject>();
    // With one level there is nothing to choose from. It is drawn at all the sizes, including 5,
    // which is below its threshold of 10.
    single->setLevels(NArray::arrayWithObject(levels->objectAtIndexNR(2)));
    frame(manager);
    for (const Case& c : cases) {
        NGLBoundingBox box;
        box.make(0, 0, 0, c.size, 0, 0);
        single->setBoundingBoxNonatomic(box);
        single->selectLevel(info);
        EXPECT_EQ(single->modelNonatomic(), levels->objectAtIndexNR(2));
    }
}
