// The render manager over the recording back end: creation and context,
// the renderers list, the frame loop and its frame-rate counter, scales,
// text metrics and scaled fonts, cleanup.
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "GLTestSupport.h"
#include "NGLRecordingStateManager.h"
#include "NGLShaderCreator.h"
#include "TestSupport.h"

using gltest::FakeClock;
using Calls = std::vector<std::string>;

namespace {

// What the render trees and the overlay were asked, in order.
std::vector<std::string> s_log;

N_DECLARE_CLASSNAME(FakeTree);
N_DEFINE_CLASSNAME(FakeTree);

class FakeTree : public NInheritsImplements1<FakeTree, NGLObject, MGLFrameRenderer, FakeTree_className> {
public:
    explicit FakeTree(std::string name = "tree") : name(std::move(name)) {}
    bool shouldBeDisplayedNonatomic() override { return displayed; }
    bool prepareScene(float frameDelta) override
    {
        s_log.push_back(name + ".prepare");
        deltas.push_back(frameDelta);
        return wantsMore;
    }
    void renderScene() override { s_log.push_back(name + ".render"); }
    void setContentScaleForFamily(float scale) override { s_log.push_back(name + ".content " + std::to_string(scale)); }
    void setGUIScaleForFamily(float scale) override { s_log.push_back(name + ".gui " + std::to_string(scale)); }
    void setFontScaleForFamily(float scale) override { s_log.push_back(name + ".font " + std::to_string(scale)); }

    std::string name;
    bool displayed = true;
    bool wantsMore = false;
    std::vector<float> deltas;
};

N_DECLARE_CLASSNAME(FakeOverlay);
N_DEFINE_CLASSNAME(FakeOverlay);

class FakeOverlay : public NInheritsImplements1<FakeOverlay, NGLObject, MGLOverlayRenderer, FakeOverlay_className> {
public:
    bool shouldBeDisplayedNonatomic() override { return visible; }
    bool prepareScene(float) override
    {
        s_log.push_back("overlay.prepare");
        return false;
    }
    void renderScene() override { s_log.push_back("overlay.render"); }
    void setContentScaleForFamily(float scale) override { content = scale; }
    void setGUIScaleForFamily(float scale) override { gui = scale; }
    void setFontScaleForFamily(float scale) override { font = scale; }
    bool visibleNonatomic() override { return visible; }
    float contentScale() override { return content; }
    float guiScale() override { return gui; }
    float fontScale() override { return font; }
    float contentScaleNonatomic() override { return content; }
    float guiScaleNonatomic() override { return gui; }
    float fontScaleNonatomic() override { return font; }
    bool hasFPSLabel() override { return hasLabel; }
    bool fpsLabelVisibleNonatomic() override { return labelVisible; }
    void setFPSForFPSLabel(float framesPerSecond) override { shownRates.push_back(framesPerSecond); }
    bool fpsLabelVisible() override { return hasLabel && labelVisible; }
    void setFPSLabelVisible(bool show) override
    {
        hasLabel = true;
        labelVisible = show;
    }
    void setCursorPosition(const NPoint& position) override { cursor.push_back(position); }

    bool visible = true;
    bool hasLabel = false;
    bool labelVisible = false;
    float content = 3, gui = 4, font = 5;
    std::vector<float> shownRates;
    std::vector<NPoint> cursor;
};

// The overlay's class is registered by the test that wants one.
bool s_overlayWanted = false;
FakeOverlay* s_lastOverlay = nullptr;
NObject* createOverlay()
{
    if (!s_overlayWanted)
        return nullptr;
    s_lastOverlay = new FakeOverlay();
    return s_lastOverlay;
}
const NClassFactoryRegistration s_overlayRegistration("NGLNotifierRenderer", createOverlay);

class RenderManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        s_log.clear();
        s_overlayWanted = withOverlay();
        s_lastOverlay = nullptr;
        start(params());
    }
    void TearDown() override
    {
        manager->cleanup();
        s_overlayWanted = false;
    }
    virtual bool withOverlay() { return false; }
    virtual NGLContextParams params()
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        params.contentScale = 2.0f;
        params.float1 = 1.5f;
        params.float2 = 0.75f;
        return params;
    }
    void start(const NGLContextParams& params)
    {
        context = NGLContext::context(params);
        manager = NGLRenderManager::renderManager(context);
        manager->setClock(clock);
        recording = NGLRecording(manager->stateManager());
    }
    NSmartPtr<FakeTree> addTree(const char* name)
    {
        NSmartPtr<FakeTree> tree = NNew<FakeTree>(name);
        manager->addRenderer(tree);
        return tree;
    }
    // The main thread's tick, then a frame `seconds` after the last.
    bool frame(double seconds = 0.1)
    {
        clock->advance(seconds);
        NMainThreadDispatcher::shared().runUntilIdle();
        return manager->renderFrame();
    }

    NSmartPtr<FakeClock> clock = NNew<FakeClock>();
    NSmartPtr<NGLContext> context;
    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
};

class RenderManagerWithOverlay : public RenderManager {
protected:
    bool withOverlay() override { return true; }
    FakeOverlay* overlay() { return static_cast<FakeOverlay*>(manager->notifierRenderer()); }
};

} // namespace

TEST_F(RenderManager, CreationGivesTheContextsStateManagerAndWantsAFrame)
{
    ASSERT_NE(manager->stateManager(), nullptr);
    EXPECT_EQ(manager->stateManager()->context(), context.get());
    EXPECT_EQ(recording->calls(), (Calls{"setContext", "invalidateState"}));
    EXPECT_NE(manager->shaderRepo(), nullptr);
    EXPECT_NE(manager->renderersHolder(), nullptr);
    EXPECT_EQ(manager->notifierRenderer(), nullptr) << "no overlay class registered: none, and no failure";
    EXPECT_TRUE(manager->needsRender());
    EXPECT_TRUE(manager->transactionsEnabled());
    EXPECT_FALSE(manager->isContinuousRendering());
    EXPECT_FALSE(manager->showFPS());
    EXPECT_EQ(manager->renderers()->count(), 0u);

    NSmartPtr<NGLRenderManager> bare = NGLRenderManager::renderManager();
    EXPECT_EQ(bare->stateManager(), nullptr) << "a null context is ignored";
    EXPECT_FALSE(bare->renderFrame()) << "nothing to draw into";
    bare->cleanup();
}

TEST_F(RenderManager, TheFirstFrameAndTheFirstAfterAnIdleOneGetDeltaZero)
{
    NSmartPtr<FakeTree> tree = addTree("tree");
    EXPECT_TRUE(frame(0.5));
    EXPECT_FALSE(frame(0.25)) << "nothing changed";
    EXPECT_TRUE(manager->isIdle());
    manager->setNeedsRender(true);
    tree->wantsMore = true;
    EXPECT_TRUE(frame(7.0));
    EXPECT_TRUE(frame(0.125)) << "the tree asked for another frame";
    EXPECT_TRUE(frame(0.0625));
    EXPECT_EQ(tree->deltas, (std::vector<float>{0.0f, 0.0f, 0.125f, 0.0625f}))
        << "the first frame and the frame after the pause restart the clock";
}

TEST_F(RenderManager, AFrameWithNothingChangedStopsBeforeTheBackEnd)
{
    ASSERT_TRUE(frame());
    recording->clearCalls();
    s_log.clear();
    EXPECT_FALSE(frame());
    EXPECT_TRUE(manager->isIdle());
    EXPECT_TRUE(recording->calls().empty()) << "the state manager is not touched";
    EXPECT_TRUE(s_log.empty());
}

TEST_F(RenderManager, ContinuousRenderingDrawsFromTheCommitAfterTheRequest)
{
    ASSERT_TRUE(frame());
    manager->setIsContinuousRendering(true);
    EXPECT_TRUE(manager->isContinuousRendering());
    for (int i = 0; i < 3; ++i)
        EXPECT_TRUE(frame()) << "frame " << i;
    manager->setIsContinuousRendering(false);
    EXPECT_FALSE(frame());
    EXPECT_EQ(recording->count("beginRendering"), 4);
}

TEST_F(RenderManager, AFrameDrawsDisplayedTreesInListOrderBetweenBeginAndEnd)
{
    NSmartPtr<FakeTree> first = addTree("first");
    NSmartPtr<FakeTree> hidden = addTree("hidden");
    NSmartPtr<FakeTree> last = addTree("last");
    hidden->displayed = false;
    recording->clearCalls();
    ASSERT_TRUE(frame());
    EXPECT_EQ(s_log, (Calls{"first.prepare", "last.prepare", "first.render", "last.render"}));
    EXPECT_EQ(recording->calls(), (Calls{"beginRendering(1)", "endRendering(0)"}));
}

TEST_F(RenderManager, AFailedBeginDrawsNothingAndTheNextFrameDrawsAgain)
{
    NSmartPtr<FakeTree> tree = addTree("tree");
    recording->failWith("beginRendering", NResultFail);
    recording->clearCalls();
    EXPECT_FALSE(frame()) << "nothing was drawn";
    EXPECT_EQ(recording->calls(), (Calls{"beginRendering(1)", "endRendering(0)"})) << "the frame is still ended";
    EXPECT_EQ(s_log, (Calls{"tree.prepare"}));
    EXPECT_TRUE(manager->needsRender());

    EXPECT_FALSE(frame()) << "still failing, still wanted";
    recording->failWith("beginRendering", NResultOK);
    s_log.clear();
    EXPECT_TRUE(frame()) << "the frame that failed is drawn once the back end recovers";
    EXPECT_EQ(s_log, (Calls{"tree.prepare", "tree.render"}));
    EXPECT_FALSE(frame());
}

TEST_F(RenderManager, AddingRenderersTwiceBeforeTheTickMakesOnePendingList)
{
    NSmartPtr<FakeTree> a = NNew<FakeTree>("a");
    NSmartPtr<FakeTree> b = NNew<FakeTree>("b");
    manager->addRenderer(a);
    manager->addRenderer(b);
    manager->addRenderer(a);
    EXPECT_EQ(manager->mainEntryCount(), 1u) << "the second and third edit changed the pending list in place";
    ASSERT_EQ(manager->renderers()->count(), 3u);
    EXPECT_EQ(manager->renderersHolder()->renderersNonatomic()->count(), 0u) << "the render side still draws none";

    ASSERT_TRUE(frame());
    EXPECT_EQ(s_log, (Calls{"a.prepare", "b.prepare", "a.prepare", "a.render", "b.render", "a.render"}));
    manager->removeRenderer(a);
    EXPECT_EQ(manager->renderers()->count(), 1u) << "removes every occurrence";
    manager->removeAllRenderers();
    EXPECT_EQ(manager->renderers()->count(), 0u);
    s_log.clear();
    ASSERT_TRUE(frame());
    EXPECT_TRUE(s_log.empty());
}

TEST_F(RenderManager, ScalesComeFromTheContextAndTheSettersReachEveryTree)
{
    EXPECT_EQ(manager->contentScale(), 2.0f);
    EXPECT_EQ(manager->guiScale(), 1.5f);
    EXPECT_EQ(manager->fontScale(), 0.75f);
    NSmartPtr<FakeTree> tree = addTree("tree");
    manager->setContentScale(3.0f);
    manager->setGUIScale(1.0f);
    manager->setFontScale(0.5f);
    EXPECT_EQ(context->params().contentScale, 3.0f);
    EXPECT_EQ(manager->contentScaleNonatomic(), 3.0f);
    EXPECT_EQ(manager->guiScale(), 1.0f);
    EXPECT_EQ(manager->fontScale(), 0.5f);
    EXPECT_EQ(s_log, (Calls{"tree.content 3.000000", "tree.gui 1.000000", "tree.font 0.500000"}))
        << "the pending list counts";
}

TEST_F(RenderManager, OffscreenContextsBeginFramesWithoutADrawable)
{
    manager->cleanup();
    NGLContextParams offscreen = params();
    offscreen.offscreen = true;
    start(offscreen);
    recording->clearCalls();
    ASSERT_TRUE(frame());
    EXPECT_EQ(recording->calls(), (Calls{"beginRendering(0)", "endRendering(0)"}));
}

TEST_F(RenderManager, CleanupReleasesThePartsAndCleansTheStateManagerUp)
{
    NSmartPtr<NGLStateManager> stateManager = manager->stateManager();
    NSmartPtr<NGLTexture> texture = NGLTexture::texture(stateManager);
    NSmartPtr<FakeTree> tree = addTree("tree");
    recording->clearCalls();
    manager->cleanup();
    EXPECT_EQ(recording->calls(), (Calls{"cleanup", "texture#1.cleanup", "invalidateState"}));
    EXPECT_EQ(manager->stateManager(), nullptr);
    EXPECT_EQ(manager->renderersHolder(), nullptr);
    EXPECT_EQ(manager->renderers()->count(), 0u);
    EXPECT_EQ(tree->retainCount(), 1) << "the pending list went unapplied";
}

TEST_F(RenderManager, ScaledFontsMatchWithinATenthOfAPoint)
{
    NSmartPtr<NString> name = NString::stringWithUTF8String("DejaVu Sans");
    NSmartPtr<NFont> font = NFont::fontWithName(name, 10.0f);
    ASSERT_NE(font.get(), nullptr);
    EXPECT_EQ(manager->scaledFontForFont(font, 2.0f, 0.5f).get(), font.get()) << "a x b = 1: the same object";
    EXPECT_EQ(manager->scaledFontForFont(nullptr, 2.0f, 1.0f).get(), nullptr);
    NSmartPtr<NFont> doubled = manager->scaledFontForFont(font, 2.0f, 1.0f);
    ASSERT_NE(doubled.get(), nullptr);
    EXPECT_EQ(doubled->size(), 20.0f);

    struct Case {
        float size;
        float a;
        float b;
        bool scaled;
    } cases[] = {{20.0f, 2, 1, true},  {20.0f, 1, 1, false}, {20.05f, 2, 1, true},
                 {20.1f, 2, 1, false}, {19.95f, 1, 2, true}, {10.0f, 1, 1, true}};
    for (const Case& c : cases) {
        NSmartPtr<NFont> candidate = NFont::fontWithName(name, c.size);
        EXPECT_EQ(manager->isScaledFontForFont(candidate, font, c.a, c.b), c.scaled)
            << c.size << " pt for factors " << c.a << ", " << c.b;
    }
    NSmartPtr<NFont> bold = NFont::fontWithName(name, 20.0f, NFontStyleBold, false);
    EXPECT_FALSE(manager->isScaledFontForFont(bold, font, 2, 1)) << "another style";
    NSmartPtr<NFont> other = NFont::fontWithName(NString::stringWithUTF8String("DejaVu Serif"), 20.0f);
    EXPECT_FALSE(manager->isScaledFontForFont(other, font, 2, 1)) << "another name";
    EXPECT_TRUE(manager->isScaledFontForFont(nullptr, nullptr, 2, 1));
    EXPECT_FALSE(manager->isScaledFontForFont(nullptr, font, 2, 1));
    EXPECT_FALSE(manager->isScaledFontForFont(font, nullptr, 2, 1));
}

TEST_F(RenderManager, TextIsMeasuredWithTheCallersBitmapOrTheSharedOne)
{
    NSmartPtr<NFont> font = NFont::fontWithName(NString::stringWithUTF8String("DejaVu Sans"), 12.0f);
    NSmartPtr<NString> text = NString::stringWithUTF8String("Frames per second");
    NSmartPtr<NBitmap> own = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    ASSERT_NE(own.get(), nullptr);
    own->setSize(NIntSize{1, 1});
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(own);
    ASSERT_NE(drawing, nullptr);
    NSize expected = drawing->sizeOfStringConstrainedToSize(text, font, NLineBreakModeClip, NSize{1000000, 1000000});
    ASSERT_GT(expected.width, 0);

    NSize shared = manager->sizeOfString(text, font);
    NSize withOwn = manager->sizeOfString(text, font, own);
    EXPECT_EQ(shared.width, expected.width);
    EXPECT_EQ(shared.height, expected.height);
    EXPECT_EQ(withOwn.width, expected.width);
    NSize narrow = manager->sizeOfStringConstrainedToSize(text, font, NLineBreakModeWordWrap, NSize{1, 1000000});
    EXPECT_GT(narrow.height, expected.height) << "the constraint reaches the layout";
    NRect bounds = manager->boundsOfString(text, font);
    EXPECT_GT(bounds.size.width, 0);
    NTArray<double> widths;
    manager->glyphWidthsForString(text, font, widths);
    EXPECT_EQ(widths.count(), 17u);
}

TEST_F(RenderManager, ABitmapThatCannotMeasureIsABrokenSetUp)
{
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NFont> font = NFont::fontWithName(NString::stringWithUTF8String("DejaVu Sans"), 12.0f);
    NSmartPtr<NString> text = NString::stringWithUTF8String("x");
    NSmartPtr<NBitmap> plain = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    ASSERT_EQ(NQueryClass<MBitmapDrawing>(plain), nullptr);
    EXPECT_DEATH(manager->sizeOfString(text, font, plain), "Pictara: failed to calculate size of string");
    EXPECT_DEATH(manager->boundsOfString(text, font, plain), "Pictara: failed to calculate bounds of string");
    NTArray<double> widths;
    EXPECT_DEATH(manager->glyphWidthsForString(text, font, widths, plain),
                 "Pictara: failed to calculate widths of glyphes");
}

TEST_F(RenderManagerWithOverlay, TheOverlayIsDrawnLastAndPreparedAlsoWhileHidden)
{
    ASSERT_NE(overlay(), nullptr);
    EXPECT_EQ(overlay()->renderManager(), manager.get()) << "made with the render manager's defaults";
    NSmartPtr<FakeTree> tree = addTree("tree");
    ASSERT_TRUE(frame());
    EXPECT_EQ(s_log, (Calls{"tree.prepare", "overlay.prepare", "tree.render", "overlay.render"}));
    overlay()->visible = false;
    manager->setNeedsRender(true);
    s_log.clear();
    ASSERT_TRUE(frame());
    EXPECT_EQ(s_log, (Calls{"tree.prepare", "overlay.prepare", "tree.render"}));
}

TEST_F(RenderManagerWithOverlay, ScalesAreTheOverlaysOnceItExists)
{
    EXPECT_EQ(manager->contentScale(), 3.0f);
    EXPECT_EQ(manager->guiScale(), 4.0f);
    EXPECT_EQ(manager->fontScale(), 5.0f);
    manager->setGUIScale(2.5f);
    EXPECT_EQ(manager->guiScale(), 2.5f);
    EXPECT_EQ(manager->guiScaleNonatomic(), 2.5f);
    EXPECT_EQ(context->params().float1, 2.5f) << "the context keeps it too";
}

TEST_F(RenderManagerWithOverlay, TheFrameRateIsCountedOverMoreThanASecondWhileTheLabelShows)
{
    manager->setIsContinuousRendering(true);
    frame(0.25);
    frame(0.25);
    EXPECT_EQ(manager->frameRate(), 0.0f);
    EXPECT_FALSE(manager->showFPS()) << "no label yet: nothing counted";

    manager->setShowFPS(true);
    EXPECT_TRUE(manager->showFPS());
    // The first counted frame opens the window; five frames later, 1.25 s
    // on, the rate is 5 / 1.25. At exactly 1.0 s nothing is computed yet.
    for (int i = 0; i < 5; ++i)
        frame(0.25);
    EXPECT_EQ(manager->frameRate(), 0.0f);
    EXPECT_TRUE(overlay()->shownRates.empty());
    frame(0.25);
    EXPECT_EQ(manager->frameRate(), 4.0f);
    EXPECT_EQ(overlay()->shownRates, (std::vector<float>{4.0f}));

    // The next window starts at that frame.
    for (int i = 0; i < 5; ++i)
        frame(0.125);
    EXPECT_EQ(overlay()->shownRates.size(), 1u);
    frame(0.125);
    frame(0.125);
    frame(0.125);
    frame(0.125);
    EXPECT_EQ(overlay()->shownRates, (std::vector<float>{4.0f, 9.0f / 1.125f}));

    manager->setShowFPS(false);
    for (int i = 0; i < 20; ++i)
        frame(0.25);
    EXPECT_EQ(overlay()->shownRates.size(), 2u) << "nothing is counted while the label is hidden";
}

// Shader libraries stand in under the class factory's rows of the real
// ones; the row's second implementation stays empty.
namespace {
std::vector<std::string> s_shaderLog;

N_DECLARE_CLASSNAME(FakeShaderCreator);
N_DEFINE_CLASSNAME(FakeShaderCreator);

class FakeShaderCreator : public NInherits<FakeShaderCreator, NGLShaderCreator, FakeShaderCreator_className> {
public:
    FakeShaderCreator(std::string name, NGLAPI api) : m_name(std::move(name)), m_api(api)
    {
        s_shaderLog.push_back("made " + m_name);
    }
    ~FakeShaderCreator() override { s_shaderLog.push_back("released " + m_name); }
    void createShaders(NGLShaderRepo* repository) const override
    {
        s_shaderLog.push_back(m_name + (repository ? " filled the repository" : " filled nothing"));
    }
    NGLAPI api() const override { return m_api; }

private:
    std::string m_name;
    NGLAPI m_api;
};
} // namespace

TEST_F(RenderManager, ShaderCreatorsOfTheContextsApiFillTheRepositoryInFactoryOrder)
{
    NClassFactoryRegisterCreator(GrafonMetalShaderCreator_className,
                                 [] { return (NObject*)new FakeShaderCreator("chart", NGLAPIRecording); });
    NClassFactoryRegisterCreator(NGLMetalShaderCreator_className,
                                 [] { return (NObject*)new FakeShaderCreator("metal", NGLAPIMetal); });
    NClassFactoryRegisterCreator(NGLOpenGLShadersCreator_className,
                                 [] { return (NObject*)new FakeShaderCreator("engine", NGLAPIRecording); });
    s_shaderLog.clear();
    manager->setContext(context);
    EXPECT_EQ(s_shaderLog,
              (Calls{"made chart", "chart filled the repository", "released chart", "made metal", "released metal",
                     "made engine", "engine filled the repository", "released engine"}));
    EXPECT_EQ(NGLRecording(manager->stateManager())->calls(), (Calls{"setContext", "invalidateState"}))
        << "a new state manager";
}

TEST_F(RenderManagerWithOverlay, EveryMouseAndPenEventHandsTheOverlayTheCursorPosition)
{
    NTabletPointEvent pen;
    pen.location = NPoint{5, 6};
    manager->dispatchEvent(NGLMouseEvent::cursorMovedEvent(NPoint{1, 2}));
    manager->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{3, 4}, NGLMouseButtonLeft, true));
    manager->dispatchEvent(NGLTabletPointEvent::tabletPointEvent(pen));
    manager->dispatchEvent(NGLPanEvent::panEvent(NPoint{7, 8}, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}));
    ASSERT_EQ(overlay()->cursor.size(), 3u) << "gestures do not move the cursor";
    EXPECT_EQ(overlay()->cursor[0].x, 1);
    EXPECT_EQ(overlay()->cursor[1].y, 4);
    EXPECT_EQ(overlay()->cursor[2].x, 5);
}
