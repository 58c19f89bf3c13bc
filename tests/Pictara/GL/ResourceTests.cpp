// The portable part of the GPU layer, driven through the recording back end.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "TestSupport.h"

namespace {

using Calls = std::vector<std::string>;

// Changes the API alone and leaves the rest at the defaults, so the state manager factory picks
// the recording class for an otherwise ordinary context.
NGLContextParams recordingParams()
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    return params;
}

// Gives each test its own context and state manager, so pools, resource numbers and injected
// failures do not carry over from one test to the next.
class GPULayer : public ::testing::Test {
protected:
    void SetUp() override
    {
        context = NGLContext::context(recordingParams());
        manager = NGLStateManager::stateManager(context);
        recording = NGLRecording(manager);
        // The factory has already logged setContext and invalidateState by now. Without this, the
        // exact call lists compared in the tests would start with those two entries.
        recording->clearCalls();
    }
    // Runs after the locals of the test body are destroyed but while the fixture still holds the
    // manager, so nothing a test leaves in a pool may be a dead stack object.
    void TearDown() override { manager->cleanup(); }

    NSmartPtr<NGLContext> context;
    NSmartPtr<NGLStateManager> manager;
    // Borrowed from manager, which holds the only reference the fixture keeps; use it only while
    // manager is set.
    NGLRecordingStateManager* recording = nullptr;
};

} // namespace

TEST(GPUContext, DefaultParamsAndTheFullConstructorInOrder)
{
    NGLContextParams defaults;
    EXPECT_EQ(defaults.api, NGLAPIOpenGL);
    EXPECT_EQ(defaults.param0, 0);
    EXPECT_EQ(defaults.param1, 0);
    EXPECT_EQ(defaults.rasterizer, 0);
    EXPECT_EQ(defaults.multisample, 1);
    // The four flags share one check, so a failure says that one of them is set but not which.
    EXPECT_FALSE(defaults.depthBuffer || defaults.offscreen || defaults.flag2 || defaults.flag3);
    EXPECT_EQ(defaults.contentScale, 1.0f);
    EXPECT_EQ(defaults.float1, 1.0f);
    EXPECT_EQ(defaults.float2, 1.0f);

    // Neighbouring arguments of the same type differ: 7, 8, 9, 4, then alternating booleans, then
    // 2.0, 1.5, 0.5. Two adjacent parameters stored in swapped order would therefore show up
    // below.
    NGLContextParams full(3, 7, 8, 9, 4, true, false, true, false, 2.0f, 1.5f, 0.5f);
    // Reading the values back through the context checks the constructor and the hand-over to the
    // context in one go. API 3 has no back end here, but only the state manager factory needs one.
    NSmartPtr<NGLContext> context = NGLContext::context(full);
    const NGLContextParams& copied = context->params();
    EXPECT_EQ(copied.api, 3);
    EXPECT_EQ(copied.param0, 7);
    EXPECT_EQ(copied.param1, 8);
    EXPECT_EQ(copied.rasterizer, 9);
    EXPECT_EQ(copied.multisample, 4);
    EXPECT_TRUE(copied.depthBuffer);
    EXPECT_FALSE(copied.offscreen);
    EXPECT_TRUE(copied.flag2);
    EXPECT_FALSE(copied.flag3);
    EXPECT_EQ(copied.contentScale, 2.0f);
    EXPECT_EQ(copied.float1, 1.5f);
    EXPECT_EQ(copied.float2, 0.5f);
}

TEST(GPUContext, TheApiSelectsTheStateManagerClass)
{
    struct Case {
        NGLAPI api;
        const char* name;
    } cases[] = {{0, "NGLOpenGLStateManager"},     {1, "NGLDirectX9StateManager"},
                 {2, "NGLDirectX11StateManager"},  {3, "NGLMetalStateManager"},
                 {4, "NGLRealityKitStateManager"}, {NGLAPIRecording, "NGLRecordingStateManager"}};
    for (const Case& c : cases) {
        // A missing name ends the test at once, and the streamed API value tells which row of the
        // table it was.
        ASSERT_NE(NGLStateManager::classNameForAPI(c.api), nullptr) << c.api;
        EXPECT_STREQ(NGLStateManager::classNameForAPI(c.api), c.name) << c.api;
    }
    // EXPECT_EQ on character pointers compares addresses, while EXPECT_STREQ above compares the
    // text. An equal string stored elsewhere would pass the loop and fail here.
    EXPECT_EQ(NGLStateManager::classNameForAPI(NGLAPIOpenGL), NGLOpenGLStateManager_className)
        << "the table's name, so the class factory finds the row by pointer";
    EXPECT_EQ(NGLStateManager::classNameForAPI(NGLAPIMetal), NGLMetalStateManager_className);
    // The named rows run from 0 to 4, so 5 is the first value past them and -1 the first below.
    // Both must answer null rather than read outside the table.
    EXPECT_EQ(NGLStateManager::classNameForAPI(5), nullptr);
    EXPECT_EQ(NGLStateManager::classNameForAPI(-1), nullptr);
}

TEST(GPUContext, ApisWithoutARegisteredBackEndStopTheFactory)
{
    // EXPECT_DEATH matches its pattern against the standard error of the dying process, so the
    // failure text has to be sent there first.
    testsupport::routeDebugOutputToStderr();
    // No back end is linked here: the OpenGL and Metal rows are empty.
    for (NGLAPI api : {NGLAPI(NGLAPIOpenGL), NGLAPI(NGLAPIMetal), NGLAPI(NGLAPIDirectX9), NGLAPI(5)}) {
        NGLContextParams params;
        params.api = api;
        // Creating the context succeeds even for the unknown API 5; the stop comes only when a
        // state manager is asked for.
        NSmartPtr<NGLContext> context = NGLContext::context(params);
        // The statement runs in a child process, so the loop goes on after each stop. An API with
        // a class name but no back end and one with no name at all end in the same message.
        EXPECT_DEATH(NGLStateManager::stateManager(context), "Pictara: failed to create state manager") << api;
    }
}

TEST_F(GPULayer, TheFactoryGivesTheContextThenInvalidatesTheState)
{
    // A second manager on the fixture's context. The fixture's own manager stays alive meanwhile,
    // so the two addresses compared at the end cannot match through reuse of freed memory.
    NSmartPtr<NGLStateManager> fresh = NGLStateManager::stateManager(context);
    EXPECT_EQ(fresh->className(), NGLRecordingStateManager_className);
    EXPECT_EQ(fresh->context(), context.get());
    EXPECT_EQ(fresh->graphicsAPI(), NGLAPIRecording);
    // Nothing was cleared on this instance, so the list is the factory's complete work, and it
    // fixes the order: the context is in place before the state is invalidated.
    EXPECT_EQ(NGLRecording(fresh)->calls(), (Calls{"setContext", "invalidateState"}));
    EXPECT_NE(fresh.get(), manager.get()) << "a new instance each time";
}

TEST_F(GPULayer, BlendStackRestoresTheModeAndTheCustomFactors)
{
    manager->popBlend();
    EXPECT_TRUE(recording->calls().empty()) << "pop on an empty stack touches nothing";

    // Builds a stack of two entries: custom mode with its factors at the bottom, alpha mode on
    // top. The current state is then overwritten, so whatever the pops bring back must come from
    // the stack.
    manager->setBlend(NGLBlendingModeCustom);
    manager->setBlendFunc(NGLBlendingScaleFactorSourceAlpha, NGLBlendingScaleFactorOneMinusSourceAlpha,
                          NGLBlendingScaleFactorOne, NGLBlendingScaleFactorDestinationAlpha);
    manager->pushBlend();
    manager->setBlend(NGLBlendingModeAlpha);
    manager->pushBlend();
    // Custom mode with all factors zero is the state the pops have to undo. Zeros differ from the
    // saved 2, 3, 1, 4 in every place, so a factor left unrestored would be seen.
    manager->setBlend(NGLBlendingModeCustom);
    manager->setBlendFunc(NGLBlendingScaleFactorZero, NGLBlendingScaleFactorZero, NGLBlendingScaleFactorZero,
                          NGLBlendingScaleFactorZero);
    recording->clearCalls();

    manager->popBlend();
    EXPECT_EQ(recording->calls(), (Calls{"setBlend(1)"})) << "a plain mode restores the mode alone";
    EXPECT_EQ(manager->blend(), NGLBlendingModeAlpha);
    // The calls were not cleared, so setBlend(1) from the first pop still leads the list. This pop
    // returns to custom mode, where the mode alone is not enough: the factors were zeroed since
    // and must be sent again.
    manager->popBlend();
    EXPECT_EQ(recording->calls(), (Calls{"setBlend(1)", "setBlend(4)", "setBlendFunc(2,3,1,4)"}));
    // The back end calls are checked above; this reads the manager's own copy through the four
    // output arguments, since the two could drift apart.
    NGLBlendingScaleFactor factors[4];
    manager->blendFunc(factors[0], factors[1], factors[2], factors[3]);
    EXPECT_EQ(std::vector<int>(factors, factors + 4), (std::vector<int>{2, 3, 1, 4}));
    EXPECT_EQ(manager->blendStackDepth(), 0u);
}

TEST_F(GPULayer, SetFrameBufferBindsOnlyWhatChanges)
{
    NSmartPtr<NGLFrameBuffer> first = NGLFrameBuffer::frameBuffer(manager, false, false);
    NSmartPtr<NGLFrameBuffer> second = NGLFrameBuffer::frameBuffer(manager, true, false);
    // Drops the calls made while creating the two frame buffers, leaving only binds in the list.
    recording->clearCalls();

    EXPECT_EQ(manager->setMainFrameBuffer(), NResultOK);
    EXPECT_TRUE(recording->calls().empty()) << "no frame buffer bound: the back end is not touched";
    manager->setFrameBuffer(first);
    // Repeats the previous bind and must add no call. With the second setMainFrameBuffer below,
    // five requests come down to three recorded binds.
    manager->setFrameBuffer(first);
    manager->setFrameBuffer(second);
    manager->setMainFrameBuffer();
    manager->setMainFrameBuffer();
    EXPECT_EQ(recording->calls(),
              (Calls{"bindFrameBuffer(frameBuffer#1)", "bindFrameBuffer(frameBuffer#2)", "bindMainFrameBuffer"}));
    // Null stands for the main frame buffer, so callers must be ready for it.
    EXPECT_EQ(manager->currentFrameBuffer().get(), nullptr);

    manager->setFrameBuffer(first);
    // No bind call is needed for the change: the manager only drops what it remembers, so the
    // binding made just above no longer counts as current.
    manager->invalidateState();
    EXPECT_EQ(manager->currentFrameBuffer().get(), nullptr) << "invalidateState forgets the bound buffer";
}

namespace {
// The name must be declared ahead of the struct, which takes PooledResource_className as a
// template argument.
N_DECLARE_CLASSNAME(PooledResource);
N_DEFINE_CLASSNAME(PooledResource);

// A model or an effect that logs its reloads and answers a given result.
struct PooledResource : NInheritsImplements1<PooledResource, NObject, MGLContextResource, PooledResource_className> {
    // The log is a borrowed pointer and must outlive the resource; in the test below the fixture's
    // manager keeps it alive.
    PooledResource(NGLRecordingStateManager* log, std::string name, NResult result)
        : log(log), name(std::move(name)), result(result)
    {
    }
    NResult reload() override
    {
        // Logged before the result is returned, so a reload that fails still appears in the call
        // list and marks the place where the manager stopped.
        log->record(name + ".reload");
        return result;
    }
    NResult onLostContext() override { return 0; }
    NResult onResetContext() override { return 0; }
    NResult cleanup() override { return 0; }
    NGLRecordingStateManager* log;
    std::string name;
    NResult result;
};
} // namespace

TEST_F(GPULayer, ReloadAssetsGoesTexturesModelsEffectsAndStopsAtTheFirstFailure)
{
    using Resource = PooledResource;
    NSmartPtr<NGLTexture> texture = NGLTexture::texture(manager);
    // These are stack objects, not held by smart pointers. The test has to take them out of the
    // pools before it returns, because TearDown cleans the manager up after they are gone.
    Resource model(recording, "model", NResultOK), effect(recording, "effect", NResultOK);
    Resource brokenModel(recording, "brokenModel", NResultFail), later(recording, "laterModel", NResultOK);
    manager->addModelToPool(&model);
    manager->addEffectToPool(&effect);
    recording->clearCalls();

    // The texture bit is 1 and the other two make 6, hence reloadAssets(7) here and
    // reloadAssets(6) in the next step.
    EXPECT_EQ(manager->reloadAssets(NGLReloadTextures | NGLReloadModels | NGLReloadEffects), NResultOK);
    EXPECT_EQ(recording->calls(), (Calls{"reloadAssets(7)", "texture#1.reload", "model.reload", "effect.reload"}));

    recording->clearCalls();
    // The flags combine to one number, so writing effects first has no influence: the manager's
    // own order still puts models before effects.
    EXPECT_EQ(manager->reloadAssets(NGLReloadEffects | NGLReloadModels), NResultOK);
    EXPECT_EQ(recording->calls(), (Calls{"reloadAssets(6)", "model.reload", "effect.reload"})) << "only the bits";

    manager->addModelToPool(&brokenModel);
    // The model pool now reads model, brokenModel, laterModel. The failing one has a good one on
    // each side, which shows both that reloads run up to it and that they end with it.
    manager->addModelToPool(&later);
    recording->clearCalls();
    EXPECT_EQ(manager->reloadAssets(7), NResultFail);
    EXPECT_EQ(recording->calls(), (Calls{"reloadAssets(7)", "texture#1.reload", "model.reload", "brokenModel.reload"}))
        << "the rest of the models and every effect stay unreloaded";

    // Applies to the recording back end's own resources, such as the texture; a PooledResource
    // answers the result it was built with. Textures go first, so the texture's result is what the
    // caller gets and no model is reached.
    recording->failWith("reload", NResultNotReady);
    recording->clearCalls();
    EXPECT_EQ(manager->reloadAssets(7), NResultNotReady);
    EXPECT_EQ(recording->calls(), (Calls{"reloadAssets(7)", "texture#1.reload"}));

    // Empties the model pool before the stack objects go out of scope.
    for (Resource* resource : {&model, &brokenModel, &later})
        manager->removeModelFromPool(resource);
    manager->removeEffectFromPool(&effect);
    // A second removal on purpose: an object that is no longer pooled has to be accepted quietly.
    manager->removeEffectFromPool(&effect);
    EXPECT_EQ(manager->modelCount(), 0u);
    EXPECT_EQ(manager->effectCount(), 0u) << "removing what is not pooled changes nothing";
}

TEST_F(GPULayer, ResourcesStayInTheirPoolsForTheirLifetime)
{
    {
        NSmartPtr<NGLTexture> texture = NGLTexture::texture(manager);
        NSmartPtr<NGLFrameBuffer> frameBuffer = NGLFrameBuffer::frameBuffer(manager, false, false);
        EXPECT_EQ(manager->textureCount(), 1u);
        EXPECT_EQ(manager->frameBufferCount(), 1u);
        // The target is attached before the calls are cleared, so the only bind in the list below
        // is the one made while the context is restored.
        EXPECT_EQ(frameBuffer->setRenderTarget(texture), NResultOK);
        recording->clearCalls();
        manager->onLostContext();
        manager->onResetContext();
        // The number after # counts resources across kinds in order of creation, so the texture is
        // 1 and the frame buffer 2. On reset the frame buffer binds its target again, which needs
        // the texture to have been restored before it.
        EXPECT_EQ(recording->calls(),
                  (Calls{"onLostContext", "frameBuffer#2.onLostContext", "texture#1.onLostContext", "onResetContext",
                         "texture#1.onResetContext", "frameBuffer#2.onResetContext",
                         "frameBuffer#2.bindTextureWithRenderBuffer(texture#1)"}))
            << "frame buffers go before their textures and come back after them";
    }
    EXPECT_EQ(manager->textureCount(), 0u) << "each leaves its pool when it goes";
    EXPECT_EQ(manager->frameBufferCount(), 0u);
}

TEST_F(GPULayer, RetainQueueReleasesEachFramesObjectsWithThatFrame)
{
    NSmartPtr<NObject> used = NNew<NObject>();
    NSmartPtr<NObject> usedLater = NNew<NObject>();
    // Frame 1 uses `used`, frame 2 nothing, frame 3 `usedLater`; all in flight.
    manager->retainTillFrameRenderingComplete(used);
    // A commit closes the current frame: whatever was retained since the last commit becomes one
    // entry of the queue.
    manager->commitObjectsRetainedTillRenderingComplete();
    manager->commitObjectsRetainedTillRenderingComplete();
    manager->retainTillFrameRenderingComplete(usedLater);
    manager->commitObjectsRetainedTillRenderingComplete();
    EXPECT_EQ(manager->framesInFlight(), 3u) << "an empty frame queues an entry too";
    // One reference belongs to the local smart pointer and one to the queue.
    EXPECT_EQ(used->retainCount(), 2);

    manager->releaseObjectsOnRenderingComplete();
    EXPECT_EQ(used->retainCount(), 1) << "frame 1 completed";
    // Takes off the empty entry of frame 2. Had that frame queued nothing, this completion would
    // have met frame 3's entry and released usedLater one frame early.
    manager->releaseObjectsOnRenderingComplete();
    EXPECT_EQ(usedLater->retainCount(), 2) << "frame 2's completion leaves frame 3's objects to the GPU";
    manager->releaseObjectsOnRenderingComplete();
    EXPECT_EQ(usedLater->retainCount(), 1);
    // The fourth completion for three commits; the count has to stay at zero and not wrap, since
    // it is unsigned.
    manager->releaseObjectsOnRenderingComplete();
    EXPECT_EQ(manager->framesInFlight(), 0u) << "a completion with nothing queued does nothing";
}

TEST_F(GPULayer, RenderTargetsAreClampedAndFailuresAnswerNull)
{
    // Zero and negative sizes are raised to 1 in each dimension separately, so the answer is a
    // usable 1x1 target and not null.
    NSmartPtr<NGLTexture> empty = NGLTexture::renderTargetTextureWithSize(manager, NIntSize{0, -3});
    ASSERT_NE(empty.get(), nullptr);
    EXPECT_EQ(empty->size().width, 1);
    EXPECT_EQ(empty->size().height, 1);

    // One past the limit. The two calls below put it into the width and then the height, as a
    // single oversized dimension is enough to fail.
    const int64_t tooLarge = NGLRecordingStateManager::kMaxSize + 1;
    EXPECT_EQ(NGLTexture::renderTargetTextureWithSize(manager, NIntSize{tooLarge, 8}).get(), nullptr);
    EXPECT_EQ(NGLTexture::renderTargetTextureWithSizeAndFilteringMode(manager, NIntSize{8, tooLarge},
                                                                      NGLTextureFilteringModeNearest)
                  .get(),
              nullptr);
    // The one left is the 1x1 texture still held above.
    EXPECT_EQ(manager->textureCount(), 1u) << "the failed targets were released";

    recording->clearCalls();
    NSmartPtr<NGLTexture> nearest = NGLTexture::renderTargetTextureWithSizeAndFilteringMode(
        manager, NIntSize{16, 8}, NGLTextureFilteringModeNearest);
    ASSERT_NE(nearest.get(), nullptr);
    // Numbers are not reused: the 1x1 texture was 1 and the two failed targets took 2 and 3. The
    // list also shows that the filtering mode is set before the target is initialised.
    EXPECT_EQ(recording->calls(),
              (Calls{"createTexture", "texture#4.setFilteringMode(0)", "texture#4.initRenderTarget(16x8)"}));
    EXPECT_EQ(nearest->filteringMode(), NGLTextureFilteringModeNearest);
}

TEST_F(GPULayer, FactoriesAnswerNullWhenTheBackEndCannotInitialise)
{
    NSmartPtr<NString> source = NString::stringWithUTF8String("void main() {}");
    // The same call works before the failures are injected, so the null answers below come from
    // them and not from the arguments.
    ASSERT_NE(NGLProgram::programWithVertexAndFragmentCode(source, source, manager).get(), nullptr);
    recording->failWith("initWithVertexAndFragmentCode", NResultFail);
    recording->failWith("initWithVertexAndFragmentNames", NResultNotFound);
    // This is the failure the frame buffer and vertex buffer factories below run into.
    recording->failWith("init", NResultFail);
    EXPECT_EQ(NGLProgram::programWithVertexAndFragmentCode(source, source, manager).get(), nullptr);
    EXPECT_EQ(NGLProgram::programWithVertexAndFragmentNames(source, source, nullptr, manager).get(), nullptr);
    EXPECT_EQ(NGLProgram::programWithVertexAndFragmentNamesInLibrary(nullptr, source, source, nullptr, manager).get(),
              nullptr)
        << "the base answers not implemented";
    EXPECT_EQ(NGLFrameBuffer::frameBuffer(manager, true, true).get(), nullptr);
    NGLModelSettings settings;
    // Nine floats at three components are three whole vertices, so the arguments are in order and
    // only the injected failure can turn the result to null.
    settings.vertexComponents = 3;
    float vertices[9] = {};
    EXPECT_EQ(NGLVertexBuffer::createBuffer(manager, &settings, vertices, 9, nullptr, 0).get(), nullptr);
    // A frame buffer that failed to initialise must not stay behind in the pool.
    EXPECT_EQ(manager->frameBufferCount(), 0u);
}

TEST_F(GPULayer, TextureFactoriesAnswerNullWhenTheContentCannotBeSet)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{4, 2});
    // The same bitmap serves as all six faces, since only the success or failure of setting them
    // matters here.
    NBitmap* faces[6] = {bitmap, bitmap, bitmap, bitmap, bitmap, bitmap};
    ASSERT_NE(NGLTexture::textureWithBitmap(manager, bitmap).get(), nullptr);
    ASSERT_NE(NGLTexture::cubicTextureWithBitmaps(manager, faces).get(), nullptr);
    // Taken after the two successful calls and before the injected failures, as the baseline the
    // failed textures must not raise.
    uint64_t textures = manager->textureCount();
    recording->failWith("setBitmap", NResultFail);
    // The two failures use different results, yet the callers see null in both cases: the
    // factories do not pass on the reason.
    recording->failWith("setCubicBitmaps", NResultNotImplemented);
    EXPECT_EQ(NGLTexture::textureWithBitmap(manager, bitmap).get(), nullptr);
    EXPECT_EQ(NGLTexture::textureWithBitmapAndFilteringMode(manager, bitmap, NGLTextureFilteringModeNearest).get(),
              nullptr);
    EXPECT_EQ(NGLTexture::cubicTextureWithBitmaps(manager, faces).get(), nullptr);
    EXPECT_EQ(manager->textureCount(), textures) << "the failed textures were released";
}

TEST_F(GPULayer, ABackEndThatMakesNoResourceIsABrokenSetUp)
{
    testsupport::routeDebugOutputToStderr();
    // These make the creation itself fail. That is treated as fatal, unlike a resource that is
    // created but cannot be initialised, for which the factories answer null.
    recording->failWith("createTexture", NResultFail);
    recording->failWith("createProgram", NResultFail);
    recording->failWith("createFrameBuffer", NResultFail);
    recording->failWith("createVertexBuffer", NResultFail);
    EXPECT_DEATH(NGLTexture::texture(manager), "Pictara: failed to create texture");
    // The null effect code plays no part, because the message shows the stop at creation. The same
    // holds for the null settings and vertices passed to createBuffer below.
    EXPECT_DEATH(NGLProgram::programWithEffectCode(nullptr, manager), "Pictara: failed to create shader program");
    EXPECT_DEATH(NGLFrameBuffer::frameBuffer(manager, false, false), "Pictara: failed to create framebuffer");
    EXPECT_DEATH(NGLVertexBuffer::createBuffer(manager, nullptr, nullptr, 0, nullptr, 0),
                 "Pictara: failed to create vertex buffer");
}

TEST_F(GPULayer, RenderTargetDetachesBeforeAttaching)
{
    NSmartPtr<NGLFrameBuffer> frameBuffer = NGLFrameBuffer::frameBuffer(manager, false, false);
    NSmartPtr<NGLTexture> texture = NGLTexture::renderTargetTextureWithSize(manager, NIntSize{4, 4});
    recording->clearCalls();
    EXPECT_EQ(frameBuffer->setRenderTarget(nullptr), NResultOK);
    EXPECT_TRUE(recording->calls().empty()) << "no target: nothing to detach";

    EXPECT_EQ(frameBuffer->setRenderTarget(texture), NResultOK);
    // Setting the current target again is not skipped: it is detached and attached once more, as
    // the three calls below show.
    EXPECT_EQ(frameBuffer->setRenderTarget(texture), NResultOK);
    EXPECT_EQ(recording->calls(),
              (Calls{"frameBuffer#1.bindTextureWithRenderBuffer(texture#2)",
                     "frameBuffer#1.unbindTextureFromRenderBuffer(texture#2)",
                     "frameBuffer#1.bindTextureWithRenderBuffer(texture#2)"}));
    // One reference is the local one and one the frame buffer's; a detach that forgot to release
    // would leave three.
    EXPECT_EQ(texture->retainCount(), 2) << "the same texture again is kept once";

    recording->failWith("unbindTextureFromRenderBuffer", NResultFail);
    EXPECT_EQ(frameBuffer->setRenderTarget(nullptr), NResultFail);
    EXPECT_EQ(frameBuffer->renderTarget(), texture.get()) << "a failed detach keeps the old target";
    // An injected failure stays in force until it is replaced, so success has to be set explicitly
    // before the detach can be tried again.
    recording->failWith("unbindTextureFromRenderBuffer", NResultOK);
    EXPECT_EQ(frameBuffer->setRenderTarget(nullptr), NResultOK);
    EXPECT_EQ(frameBuffer->renderTarget(), nullptr);
    EXPECT_EQ(texture->retainCount(), 1);
}

TEST_F(GPULayer, DrawWithoutCountDrawsOnlyWhatTheBufferHolds)
{
    NGLModelSettings settings;
    settings.vertexComponents = 4;
    float vertices[12] = {}; // three vertices
    // Six indices over only three vertices, so a count wrongly limited by the vertices would show
    // as 3 in the first case.
    uint32_t indices[6] = {0, 1, 2, 2, 1, 0};
    struct Case {
        const float* vertices;
        uint32_t floatCount;
        const uint32_t* indices;
        uint32_t indexCount;
        const char* drawn;
    } cases[] = {
        {vertices, 12, indices, 6, "draw(4,6)"}, // the indices, whatever the vertices
        {vertices, 12, nullptr, 6, "draw(4,3)"}, // no index buffer: at most the vertices present
        {vertices, 12, nullptr, 2, "draw(4,2)"}, // fewer asked than present
        {vertices, 12, nullptr, 0, "draw(4,0)"}, // nothing asked
        {nullptr, 0, nullptr, 6, "draw(4,0)"},   // nothing present
        {vertices, 10, nullptr, 6, "draw(4,2)"}, // only whole vertices count
    };
    for (const Case& c : cases) {
        NSmartPtr<NGLVertexBuffer> buffer =
            NGLVertexBuffer::createBuffer(manager, &settings, c.vertices, c.floatCount, c.indices, c.indexCount);
        // Clears the calls from creating the buffer, so that the draw is the only one left.
        recording->clearCalls();
        buffer->draw(NGLPolygonTypeTriangles);
        // Guards the access to the first element below.
        ASSERT_EQ(recording->calls().size(), 1u);
        // Cuts off the resource name up to the dot, because its number grows with each buffer the
        // loop makes. Ten floats at four components, for instance, leave draw(4,2): the last two
        // floats form no whole vertex.
        EXPECT_EQ(recording->calls()[0].substr(recording->calls()[0].find('.') + 1), c.drawn)
            << c.floatCount << " floats, " << c.indexCount << " indices";
    }
    NSmartPtr<NGLVertexBuffer> buffer = NGLVertexBuffer::createBuffer(manager, &settings, vertices, 12, nullptr, 0);
    // All three answer not implemented, so a caller cannot count on them to bring a buffer's
    // contents back.
    EXPECT_EQ(buffer->onLostContext(), NResultNotImplemented);
    EXPECT_EQ(buffer->onResetContext(), NResultNotImplemented);
    EXPECT_EQ(buffer->reload(vertices, 12, nullptr, 0), NResultNotImplemented);
}

TEST_F(GPULayer, ReadPixelsAnswersFromTheBoundTarget)
{
    manager->setViewPort(0, 0, 4, 2, false);
    // Clear components become bytes by scaling to 255 with rounding: 0.5 gives 127.5 and is read
    // back as 128.
    manager->setClearColor(1.0f, 0.5f, 0.0f, 1.0f);
    manager->clearBuffer(NGLClearColor | NGLClearDepth);
    // The word holds red in its lowest byte: 0xFF332211 reads back as 0x11, 0x22, 0x33, 0xFF in
    // RGBA order.
    recording->fill(3, 1, 1, 1, 0xFF332211u);
    uint8_t rgba[8];
    // Reads pixels 2 and 3 of row 1: the first still has the clear colour, the second the filled
    // one, so the buffer also shows the order of the pixels.
    ASSERT_EQ(manager->readPixels(2, 1, 2, 1, rgba, NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 8), (std::vector<int>{255, 128, 0, 255, 0x11, 0x22, 0x33, 0xFF}));
    uint8_t bgra[4];
    ASSERT_EQ(manager->readPixels(3, 1, 1, 1, bgra, NGLTextureFormatBGRA8888), NResultOK);
    EXPECT_EQ(std::vector<int>(bgra, bgra + 4), (std::vector<int>{0x33, 0x22, 0x11, 0xFF}));
    // Starting at x 3 with width 2 reaches column 5 of a target 4 wide; the read is refused as a
    // whole and not cut to fit.
    EXPECT_EQ(manager->readPixels(3, 1, 2, 1, rgba, NGLTextureFormatRGBA8888), NResultInvalidArguments);

    // A frame buffer draws into its own target.
    NSmartPtr<NGLFrameBuffer> frameBuffer = NGLFrameBuffer::frameBuffer(manager, false, false);
    NSmartPtr<NGLTexture> texture = NGLTexture::renderTargetTextureWithSize(manager, NIntSize{1, 1});
    frameBuffer->setRenderTarget(texture);
    manager->setFrameBuffer(frameBuffer);
    // Red is 0 here and 255 in the main target, which lets the last check tell the two targets
    // apart.
    manager->setClearColor(0.0f, 0.0f, 1.0f, 0.0f);
    manager->clearBuffer(NGLClearColor);
    ASSERT_EQ(manager->readPixels(0, 0, 1, 1, rgba, NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(std::vector<int>(rgba, rgba + 4), (std::vector<int>{0, 0, 255, 0}));
    manager->setMainFrameBuffer();
    ASSERT_EQ(manager->readPixels(0, 0, 1, 1, rgba, NGLTextureFormatRGBA8888), NResultOK);
    EXPECT_EQ(rgba[0], 255) << "the main target kept its pixels";
}

namespace {
N_DECLARE_CLASSNAME(AdaptingCode);
N_DEFINE_CLASSNAME(AdaptingCode);

// GLSL code that notes each adaptation and answers a given result.
struct AdaptingCode : NInherits<AdaptingCode, NGLEffectTypedSourceCode, AdaptingCode_className> {
    explicit AdaptingCode(bool compatible) : compatible(compatible)
    {
        // Both sources are set to the smallest valid shader, so that only the answer of
        // makeCompatible decides whether a program is built.
        m_vertexSource = NSTR("void main(){}");
        m_fragmentSource = NSTR("void main(){}");
    }
    bool makeCompatible(NGLStateManager* stateManager) override
    {
        NGLRecording(stateManager)->record(compatible ? "adapted" : "refused");
        return compatible;
    }
    bool compatible;
};
} // namespace

TEST_F(GPULayer, AnEffectAdaptsItsCodeBeforeBuildingAndACodeThatRefusesBuildsNothing)
{
    // Makes the recording back end report OpenGL, since it otherwise reports its own API and the
    // code under test is GLSL.
    recording->reportAPI(NGLAPIOpenGL);
    for (bool compatible : {true, false}) {
        SCOPED_TRACE(compatible);
        NSmartPtr<NGLEffect> effect = NGLEffect::effectWithCode(NNew<AdaptingCode>(compatible), 9);
        recording->clearCalls();
        EXPECT_EQ(effect->link(manager), compatible);
        // Calling front on an empty vector is undefined, so the test stops here if nothing was
        // recorded.
        ASSERT_FALSE(recording->calls().empty());
        EXPECT_EQ(recording->calls().front(), compatible ? "adapted" : "refused");
        // On refusal the count must be zero: link gives up before it asks for a program, and no
        // half-built one remains.
        EXPECT_EQ(recording->count("program"), compatible ? 1 : 0) << "the program is made after the adaptation";
    }
}
