// The cloning render tree on the recording back end, with a stand-in for
// the chart's rotate tree as its source: its properties, what each
// antialiasing mode sets, the adaptive rest rule, the swapped frame
// buffers, what the zoomers under it receive and what its passes clear and
// draw.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "GrafonCloningRenderTree.h"
#include "GrafonUserInfo.h"
#include "GrafonZoomer.h"
#include "NGLClock.h"
#include "NGLContext.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMainThreadDispatcher.h"
#include "NNull.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace cloningtreetests {

// Stands for the chart's rotate tree: a fixed 2D transform and zoom
// record, the adaptive switch and the supersample factor as a test sets
// them; remembers the offscreen flag of every remapping.
class SourceTree : public GrafonCloningSource {
public:
    bool adaptiveAntialiasingOff() const override { return adaptiveOff; }
    float superSampleScale() override { return supersample; }
    void applyRemapping(NGLPrepareInfo* info, bool offscreen) override
    {
        remappings.push_back(offscreen);
        info->parentTransform = transform;
        info->userInfo = GrafonZoomInfo::zoomInfo(true, 0.5f, GrafonZoomDirectionBoth, zoom, pivot);
    }

    bool adaptiveOff = false;
    float supersample = 2.0f;
    NTransform transform = NTransform::makeScaleTranslate(2, 2, 1, -1, -1, -3);
    NPoint zoom{2, 3};
    NPoint pivot{0.25, 0.5};
    std::vector<bool> remappings;
};

N_DECLARE_CLASSNAME(RestlessObject);
N_DEFINE_CLASSNAME(RestlessObject);

// A scene object that asks for further frames while its count lasts.
class RestlessObject : public NInherits<RestlessObject, NGLSceneObject, RestlessObject_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override
    {
        if (restlessFrames > 0) {
            --restlessFrames;
            info->needsRedraw = true;
        }
        return NGLSceneObject::prepare(info);
    }
    int restlessFrames = 0;
};

N_DECLARE_CLASSNAME(SteppedClock);
N_DEFINE_CLASSNAME(SteppedClock);

// A clock that stands still until a test moves it.
class SteppedClock : public NInherits<SteppedClock, NGLClock, SteppedClock_className> {
public:
    double now() override { return time; }
    double time = 1.0;
};

int occurrences(const std::vector<std::string>& calls, const std::string& part)
{
    return int(std::count_if(calls.begin(), calls.end(),
                             [&](const std::string& call) { return call.find(part) != std::string::npos; }));
}

// A 200 x 100 recording surface, effects 2 and 50 registered, one cloning
// tree of frame (20, 10, 100, 50) over the source stand-in.
class CloningTrees : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        clock = NNew<SteppedClock>();
        manager->setClock(clock);
        recording = NGLRecording(manager->stateManager());
        recording->setViewPort(0, 0, 200, 100, false);
        for (int32_t key : {2, 50}) {
            NSmartPtr<NGLEffect> effect = NGLEffect::effectWithCode(
                NGLEffectTypedSourceCode::typedSourceCode(NSTR("void main() {}"), NSTR("void main() {}")));
            manager->shaderRepo()->registerEffect(effect, key);
            effects[key] = effect;
        }
        tree = makeTree();
    }
    void TearDown() override
    {
        tree = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    NSmartPtr<GrafonCloningRenderTree> makeTree()
    {
        NSmartPtr<GrafonCloningRenderTree> made = manager->createDefaultGLObject<GrafonCloningRenderTree>();
        made->setSourceTree(&source);
        made->setOrtho(-1, 1, -1, 1, -5, 5);
        made->setFrame(NRect{{20, 10}, {100, 50}});
        manager->addRenderer(made);
        commit();
        return made;
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    // One frame through the render manager's loop, with the calls it made.
    bool frame()
    {
        recording->clearCalls();
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->setNeedsRender(true);
        return manager->renderFrame();
    }
    bool pendingBool(int key, bool& value)
    {
        NSmartPtr<NNumber> number = manager->valueFromTransaction<NNumber>(tree, key);
        if (number)
            value = number->boolValue();
        return number != nullptr;
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<SteppedClock> clock;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<NGLEffect> effects[51];
    SourceTree source;
    NSmartPtr<GrafonCloningRenderTree> tree;
};

TEST_F(CloningTrees, StartWithTheirSetUpAndReadNullPropertiesAsOff)
{
    EXPECT_STREQ(tree->className(), "GrafonCloningRenderTree");
    EXPECT_TRUE(tree->queryClass(NGLRenderTree_className));
    EXPECT_EQ(tree->antialiasingMode(), GrafonAntialiasingModeOff);
    EXPECT_FALSE(tree->isAntialiasingOn());
    EXPECT_EQ(tree->effectNonatomic(), effects[50].get());
    EXPECT_EQ(tree->clearMaskNonatomic(), 0);
    EXPECT_FALSE(tree->useZBufferNonatomic());
    EXPECT_TRUE(tree->useColorPickingNonatomic());
    EXPECT_FALSE(tree->frustumCulling());
    EXPECT_TRUE(tree->clipsToBounds());
    // The chart's orthographic projection survives the frame set after it.
    EXPECT_TRUE(tree->renderProjectionNonatomic()
                == manager->stateManager()->makeOrtho(-1.0f, 1.0f, -1.0f, 1.0f, -5.0f, 5.0f));

    const struct {
        int key;
        NSmartPtr<NObject> value;
        int mode;
        bool active;
    } rows[] = {
        {29, NNumber::numberWithInt(2), 2, true},     {31, NNumber::numberWithBool(false), 2, false},
        {31, NNumber::numberWithBool(true), 2, true}, {31, nullptr, 2, false},
        {29, NNumber::numberWithInt(1), 1, true},     {29, nullptr, 0, false},
        {29, NNumber::numberWithInt(7), 7, true},
    };
    for (const auto& row : rows) {
        EXPECT_TRUE(tree->setValueForProp(row.value, row.key));
        EXPECT_EQ(tree->antialiasingModeNonatomic(), row.mode) << row.key;
        EXPECT_EQ(NQueryClass<NNumber>(tree->getValueForProp(29).get())->intValue(), row.mode);
        EXPECT_EQ(NQueryClass<NNumber>(tree->getValueForProp(31).get())->boolValue(), row.active) << row.key;
    }
    // Keys 30 and 32 are set only; below 29 the render tree answers.
    EXPECT_TRUE(tree->setValueForProp(nullptr, 30));
    EXPECT_TRUE(tree->setValueForProp(nullptr, 32));
    EXPECT_TRUE(tree->setValueForProp(NNumber::numberWithFloat(1.5f), NGLRenderTreeSampleScalePropKey));
    EXPECT_EQ(tree->sampleScaleNonatomic(), 1.5f);

    // The thread-safe setters post; the getters see what is pending.
    tree->setAntialiasingMode(GrafonAntialiasingModeSupersample);
    tree->switchAntialiasing(false);
    EXPECT_EQ(tree->antialiasingMode(), GrafonAntialiasingModeSupersample);
    EXPECT_FALSE(tree->isAntialiasingOn());
    tree->invalidateColorPickingCache();
    EXPECT_TRUE(NQueryClass<NNull>(manager->valueFromTransaction<NObject>(tree, 32).get()));
}

// Each mode, switched on and off: whether the tree draws into its own
// target, at which sample scale and through which effect.
TEST_F(CloningTrees, EachModeChoosesTargetScaleAndEffect)
{
    const struct {
        int mode;
        bool on;
        bool offscreen;
        float scale;
        int effect;
    } rows[] = {
        {0, true, false, 1.0f, 50},  {0, false, false, 1.0f, 50}, {1, true, true, 2.0f, 50},
        {1, false, false, 1.0f, 50}, {2, true, true, 2.0f, 50},   {2, false, true, 1.0f, 2},
    };
    for (const auto& row : rows) {
        NSmartPtr<GrafonCloningRenderTree> fresh = manager->createDefaultGLObject<GrafonCloningRenderTree>();
        fresh->setSourceTree(&source);
        fresh->setValueForProp(NNumber::numberWithInt(row.mode), GrafonCloningRenderTreeAntialiasingModePropKey);
        // A mode-2 tree that was active leaves the FXAA effect when switched off.
        fresh->switchAntialiasingNonatomic(!row.on);
        fresh->switchAntialiasingNonatomic(row.on);
        SCOPED_TRACE("mode " + std::to_string(row.mode) + (row.on ? " on" : " off"));
        EXPECT_EQ(fresh->shouldRenderOffscreen(false), row.offscreen);
        EXPECT_EQ(fresh->sampleScaleNonatomic(), row.scale);
        EXPECT_EQ(fresh->effectNonatomic(), effects[row.effect].get());
        EXPECT_EQ(fresh->antialiasingActiveNonatomic(), row.on);
    }
}

// With the source's adaptive antialiasing on, interaction switches the
// tree off; once interactions ended it comes back at the end of the first
// frame that asks for no other and runs no animation, and that frame asks
// for exactly one more.
TEST_F(CloningTrees, ComeBackAtTheFirstFrameAtRestAfterInteractionsEnded)
{
    NSmartPtr<RestlessObject> restless = manager->createDefaultGLObject<RestlessObject>();
    tree->addSubObject(restless);
    tree->setAntialiasingMode(GrafonAntialiasingModeSupersample);
    commit();
    ASSERT_TRUE(tree->antialiasingActiveNonatomic());

    tree->interactionsBegan();
    bool posted = true;
    ASSERT_TRUE(pendingBool(31, posted));
    EXPECT_FALSE(posted);
    ASSERT_TRUE(pendingBool(30, posted));
    EXPECT_FALSE(posted);
    commit();
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    // At rest, but interactions have not ended: it stays off.
    frame();
    frame();
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    EXPECT_FALSE(manager->needsRender());

    tree->interactionsEnded();
    ASSERT_TRUE(pendingBool(30, posted));
    EXPECT_TRUE(posted);
    // Two frames in which an object asks for more, then two while an
    // animation runs.
    restless->restlessFrames = 2;
    for (int i = 0; i < 4; ++i) {
        if (i == 2)
            restless->setTransformAnimated(NTransform::makeTranslation(1, 0, 0), 1.0f, 0);
        frame();
        EXPECT_FALSE(tree->antialiasingActiveNonatomic()) << i;
        EXPECT_EQ(tree->sampleScaleNonatomic(), 1.0f);
    }
    clock->time += 2;
    frame();
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
    EXPECT_TRUE(manager->needsRender());
    EXPECT_EQ(tree->sampleScaleNonatomic(), 2.0f);
    // The extra frame is drawn antialiased and asks for nothing more.
    EXPECT_TRUE(manager->renderFrame());
    EXPECT_FALSE(manager->needsRender());
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
}

// A tree whose source has adaptive antialiasing off ignores the chart's
// interaction reports and is switched back on at the end of every frame
// in which it is off, without asking for another.
TEST_F(CloningTrees, IgnoreInteractionsWhenTheSourceIsNotAdaptive)
{
    source.adaptiveOff = true;
    tree->setAntialiasingMode(GrafonAntialiasingModeFilter);
    commit();
    tree->interactionsBegan();
    tree->interactionsEnded();
    bool posted = false;
    EXPECT_FALSE(pendingBool(30, posted));
    EXPECT_FALSE(pendingBool(31, posted));
    EXPECT_TRUE(tree->isAntialiasingOn());

    tree->switchAntialiasing(false);
    frame();
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
    EXPECT_FALSE(manager->needsRender());
    // A mode-0 tree is left as it is.
    tree->setAntialiasingMode(GrafonAntialiasingModeOff);
    commit();
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    frame();
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
}

// Mode 2 between scale 1 and the supersample scale: two frame buffers
// without depth or stencil, and a texture made only when neither has the
// wanted size.
TEST_F(CloningTrees, MakeATextureOnlyWhenNeitherBufferHasTheWantedSize)
{
    recording->clearCalls();
    tree->setValueForProp(NNumber::numberWithInt(2), GrafonCloningRenderTreeAntialiasingModePropKey);
    std::vector<std::string> calls = recording->calls();
    EXPECT_EQ(occurrences(calls, ".initRenderTarget("), 1);
    EXPECT_EQ(occurrences(calls, ".initRenderTarget(200x100)"), 1);
    const struct {
        bool on;
        int textures;
        const char* size;
    } steps[] = {
        {false, 1, "100x50"}, {true, 0, "200x100"}, {false, 0, "100x50"}, {true, 0, "200x100"}, {true, 0, "200x100"}};
    for (const auto& step : steps) {
        recording->clearCalls();
        tree->switchAntialiasingNonatomic(step.on);
        calls = recording->calls();
        frame();
        calls.insert(calls.end(), recording->calls().begin(), recording->calls().end());
        EXPECT_EQ(occurrences(calls, ".initRenderTarget("), step.textures) << step.size;
        NGLTexture* texture = tree->textureNonatomic();
        ASSERT_TRUE(texture);
        EXPECT_EQ(std::to_string(texture->size().width) + "x" + std::to_string(texture->size().height), step.size);
        EXPECT_EQ(tree->currentFrameBufferNonatomic()->renderTarget(), texture);
    }
    // A new frame size: the buffer that is not current gets the new texture.
    tree->setFrame(NRect{{20, 10}, {60, 40}});
    recording->clearCalls();
    frame();
    calls = recording->calls();
    EXPECT_EQ(occurrences(calls, ".initRenderTarget(120x80)"), 1);
    EXPECT_EQ(occurrences(calls, ".initRenderTarget("), 1);
    EXPECT_EQ(occurrences(calls, "createFrameBuffer"), 0);
}

// What the zoomers receive in each pass: the source's transform and zoom
// record (remapped with the offscreen flag), and the tree's clear mask.
TEST_F(CloningTrees, HandTheirZoomersTheSourceViewOnScreenAndOffscreen)
{
    NSmartPtr<GrafonZoomer> zoomer = manager->createDefaultGLObject<GrafonZoomer>();
    zoomer->setDirection(GrafonZoomDirectionHorizontal);
    tree->addSubObject(zoomer);
    commit();
    NTransform zoomed = source.transform;
    GrafonZoomer::applyTransform(zoomed, GrafonZoomDirectionHorizontal, source.pivot, source.zoom, NSize{1, 1});
    for (int mode : {0, 2}) {
        tree->setValueForProp(NNumber::numberWithInt(mode), GrafonCloningRenderTreeAntialiasingModePropKey);
        source.remappings.clear();
        frame();
        SCOPED_TRACE("mode " + std::to_string(mode));
        ASSERT_EQ(source.remappings.size(), 1u);
        EXPECT_EQ(source.remappings[0], mode == 2);
        EXPECT_TRUE(zoomer->worldTransformNonatomic() == zoomed);
        EXPECT_EQ(tree->clearMaskNonatomic(), mode == 2 ? NGLClearColor : 0);
    }
}

// On screen the tree clears nothing and draws clipped to its frame;
// offscreen it clears colour only to transparent black, at the scaled
// frame size, then shows its quad on the main target. A picking pass
// clears to white and never shows the quad.
TEST_F(CloningTrees, ClearOnlyTheirOwnTargetAndDrawTheQuadOutsidePicking)
{
    frame();
    std::vector<std::string> calls = recording->calls();
    EXPECT_EQ(occurrences(calls, "clearBuffer(1)"), 0);
    EXPECT_EQ(occurrences(calls, "setScissor(20,10,100,50)"), 1) << testing::PrintToString(calls);
    EXPECT_EQ(occurrences(calls, "bindFrameBuffer"), 0);

    tree->setValueForProp(NNumber::numberWithInt(2), GrafonCloningRenderTreeAntialiasingModePropKey);
    frame();
    calls = recording->calls();
    auto at = [&](const std::string& part) {
        return std::find_if(calls.begin(), calls.end(),
                            [&](const std::string& call) { return call.find(part) != std::string::npos; })
            - calls.begin();
    };
    ASSERT_LT(at("bindFrameBuffer(frameBuffer#"), int64_t(calls.size()));
    EXPECT_LT(at("bindFrameBuffer(frameBuffer#"), at("setClearColor(0,0,0,0)"));
    EXPECT_LT(at("setClearColor(0,0,0,0)"), at("clearBuffer(1)"));
    EXPECT_LT(at("clearBuffer(1)"), at("setViewPort(0,0,200,100)"));
    EXPECT_LT(at("setViewPort(0,0,200,100)"), at("bindMainFrameBuffer"));
    EXPECT_LT(at("bindMainFrameBuffer"), at(".draw(4,6)"));
    EXPECT_EQ(occurrences(calls, ".draw("), 1);

    // The picking pass: the stand-in's stored pass is the tree's own.
    recording->clearCalls();
    tree->cacheColorPickingNonatomic();
    calls = recording->calls();
    EXPECT_EQ(occurrences(calls, "setClearColor(1,1,1,1)"), 1);
    EXPECT_EQ(occurrences(calls, ".draw("), 0);
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    EXPECT_EQ(tree->sampleScaleNonatomic(), 1.0f);
}

// A picking cache marked invalid is asked for once, at the first frame
// in which no animation runs.
TEST_F(CloningTrees, AskForTheirPickingCacheAtTheFirstFrameWithoutRunningAnimations)
{
    int cached = 0;
    tree->colorPickingCached.connect(this,
                                     [&](NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache>) { ++cached; });
    tree->invalidateColorPickingCache();
    tree->setTransformAnimated(NTransform::makeTranslation(1, 0, 0), 1.0f, 0);
    for (int i = 0; i < 2; ++i) {
        frame();
        EXPECT_FALSE(manager->valueFromTransaction<NObject>(tree, NGLRenderTreeCacheColorPickingPropKey)) << i;
    }
    clock->time += 2;
    frame();
    EXPECT_TRUE(manager->valueFromTransaction<NObject>(tree, NGLRenderTreeCacheColorPickingPropKey));
    EXPECT_EQ(cached, 0);
    frame();
    EXPECT_EQ(cached, 1);
    frame();
    EXPECT_EQ(cached, 1);
}

// A picking pass leaves its image bound to be read: even with the
// source's adaptive antialiasing off, the tree switches back on only at the
// end of the next ordinary frame, so the image keeps the size it was drawn
// at. The cached image is the tree's whole buffer (its frame at scale 1),
// however large the screen around it.
TEST_F(CloningTrees, StayInactiveThroughAPickingPassAndCacheTheirWholeBuffer)
{
    source.adaptiveOff = true;
    tree->setValueForProp(NNumber::numberWithInt(2), GrafonCloningRenderTreeAntialiasingModePropKey);
    frame();
    ASSERT_EQ(tree->textureNonatomic()->size().width, 200);
    NSmartPtr<NGLColorPickingCache> picked;
    tree->colorPickingCached.connect(
        this, [&](NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache> cache) { picked = cache; });
    recording->clearCalls();
    tree->cacheColorPickingNonatomic();
    ASSERT_TRUE(picked);
    EXPECT_EQ(picked->size().width, 100);
    EXPECT_EQ(picked->size().height, 50);
    const uint8_t* bytes = picked->bytes();
    EXPECT_TRUE(std::all_of(bytes, bytes + 100 * 50 * 4, [](uint8_t byte) { return byte == 255; }));
    EXPECT_FALSE(tree->antialiasingActiveNonatomic());
    EXPECT_EQ(tree->textureNonatomic()->size().width, 100);
    // The image was drawn into the buffer that is still current.
    EXPECT_EQ(occurrences(recording->calls(), "bindFrameBuffer(" + std::string("frameBuffer#")), 1);
    frame();
    EXPECT_TRUE(tree->antialiasingActiveNonatomic());
    EXPECT_EQ(tree->textureNonatomic()->size().width, 200);
}

} // namespace cloningtreetests
