// The render manager over the recording back end: creation and context,
// the renderers list, the frame loop, the frames it wants and its calls for
// them, its frame-rate counter, scales, text metrics and scaled fonts,
// cleanup.
#include <functional>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

#include "GLTestSupport.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NGLShaderCreator.h"
#include "TestSupport.h"

using gltest::FakeClock;
using Calls = std::vector<std::string>;

namespace {

// What the render trees were asked, in order; their drawing also goes
// into the back end's record while one is set.
std::vector<std::string> s_log;
// Not owned: `start` points it at the state manager of the current manager, and `TearDown` resets
// it, because a static outlives each test's manager.
NGLRecordingStateManager* s_recording = nullptr;

// What the overlay, a root tree without anything to clear, asks of the
// back end when it draws: it comes last in every frame.
const Calls kOverlayDrawing = {"setScissorTest(0)", "setDepthTest(0)", "setDepthMask(0)", "clearBuffer(0)"};

// A frame's record: begin, the lines between, the overlay, end.
Calls frameRecord(const char* begin, Calls between)
{
    // With "beginRendering(1)" and {"tree.render"} the result has seven lines: the begin, the one
    // drawing line, the four of the overlay and the end. An empty `between` gives a frame in which
    // only the overlay draws.
    Calls record{begin};
    record.insert(record.end(), between.begin(), between.end());
    record.insert(record.end(), kOverlayDrawing.begin(), kOverlayDrawing.end());
    record.push_back("endRendering(0)");
    return record;
}

N_DECLARE_CLASSNAME(FakeTree);
N_DEFINE_CLASSNAME(FakeTree);

// A renderer that draws nothing and logs what it is asked. The public fields steer it: a test sets
// `displayed` and `wantsMore` between frames and reads `deltas` afterwards.
class FakeTree : public NInheritsImplements1<FakeTree, NGLObject, MGLFrameRenderer, FakeTree_className> {
public:
    explicit FakeTree(std::string name = "tree") : name(std::move(name)) {}
    bool shouldBeDisplayedNonatomic() override { return displayed; }
    // The result is the tree's wish for a further frame, so `wantsMore` can keep frames coming
    // without any other change. The delta is kept for the tests of the clock.
    bool prepareScene(float frameDelta) override
    {
        s_log.push_back(name + ".prepare");
        deltas.push_back(frameDelta);
        return wantsMore;
    }
    void renderScene() override
    {
        s_log.push_back(name + ".render");
        // The same line goes into the back end's record, so that a test can compare its place with
        // begin, end and the overlay's calls; `s_log` alone holds only the trees' order.
        if (s_recording)
            s_recording->record(name + ".render");
    }
    // `std::to_string` prints a float with six decimals, so a scale of 3 is logged as
    // "tree.content 3.000000".
    void setContentScaleForFamily(float scale) override { s_log.push_back(name + ".content " + std::to_string(scale)); }
    void setGUIScaleForFamily(float scale) override { s_log.push_back(name + ".gui " + std::to_string(scale)); }
    void setFontScaleForFamily(float scale) override { s_log.push_back(name + ".font " + std::to_string(scale)); }

    std::string name;
    bool displayed = true;
    bool wantsMore = false;
    std::vector<float> deltas;
};

// Builds a manager over the recording back end for each test, driven by a clock that moves only
// when told. Nothing here runs by itself: posted work waits for the dispatcher and frames for a
// call of `renderFrame`, and `frame` does both.
class RenderManager : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The log is static and would otherwise still hold the lines of the test before.
        s_log.clear();
        start(params());
    }
    void TearDown() override
    {
        // The manager is cleaned up first, then the dispatcher is drained. The dispatcher is
        // shared by the whole process, so a tick left queued here would run in the middle of the
        // next test.
        manager->cleanup();
        s_recording = nullptr;
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // The three scales differ, so a mix-up between them shows. `float1` is read back as the GUI
    // scale and `float2` as the font scale.
    virtual NGLContextParams params()
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        params.contentScale = 2.0f;
        params.float1 = 1.5f;
        params.float2 = 0.75f;
        return params;
    }
    // May be called again within a test to replace the manager, once the old one has been cleaned
    // up. The clock stays the same, while `recording` and `s_recording` move to the new state
    // manager.
    void start(const NGLContextParams& params)
    {
        context = NGLContext::context(params);
        manager = NGLRenderManager::renderManager(context);
        manager->setClock(clock);
        recording = NGLRecording(manager->stateManager());
        s_recording = recording;
    }
    // The tree enters the pending list only; the render side draws it from the commit of the next
    // frame on.
    NSmartPtr<FakeTree> addTree(const char* name)
    {
        NSmartPtr<FakeTree> tree = NNew<FakeTree>(name);
        manager->addRenderer(tree);
        return tree;
    }
    // The main thread's tick, then a frame `seconds` after the last.
    bool frame(double seconds = 0.1)
    {
        // The order matters: the clock moves first so that the frame sees the new time, and the
        // dispatcher runs before the frame so that posted changes are in it. The result is true if
        // something was drawn.
        clock->advance(seconds);
        NMainThreadDispatcher::shared().runUntilIdle();
        return manager->renderFrame();
    }

    NSmartPtr<FakeClock> clock = NNew<FakeClock>();
    NSmartPtr<NGLContext> context;
    NSmartPtr<NGLRenderManager> manager;
    // Not owned: it is the manager's state manager seen as its recording class, so it must not be
    // used once that object is gone.
    NGLRecordingStateManager* recording = nullptr;
};

// Adds short ways to the overlay's parts. The set-up is that of the base fixture, whose manager
// already has an overlay.
class RenderManagerWithOverlay : public RenderManager {
protected:
    NGLNotifierRenderer* overlay() { return manager->notifierRenderer(); }
    // The text of the frame-rate label.
    std::string fpsText() { return testsupport::utf8(overlay()->fpsLabel()->text()); }
};

} // namespace

TEST_F(RenderManager, CreationGivesTheContextsStateManagerAndWantsAFrame)
{
    ASSERT_NE(manager->stateManager(), nullptr);
    EXPECT_EQ(manager->stateManager()->context(), context.get());
    // Creation alone leaves these two lines in the record, which is why tests that compare whole
    // frames clear it first.
    EXPECT_EQ(recording->calls(), (Calls{"setContext", "invalidateState"}));
    EXPECT_NE(manager->shaderRepo(), nullptr);
    EXPECT_NE(manager->renderersHolder(), nullptr);
    ASSERT_NE(manager->notifierRenderer(), nullptr) << "the overlay comes with the context";
    EXPECT_EQ(manager->notifierRenderer()->renderManager(), manager.get());
    EXPECT_EQ(manager->notifierRenderer()->clearMaskNonatomic(), 0) << "the overlay clears nothing below it";
    EXPECT_TRUE(manager->needsRender());
    EXPECT_TRUE(manager->transactionsEnabled());
    EXPECT_FALSE(manager->isContinuousRendering());
    EXPECT_FALSE(manager->showFPS());
    EXPECT_EQ(manager->renderers()->count(), 0u);

    // Without a context there is neither a state manager nor an overlay, yet `renderFrame` and
    // `cleanup` can still be called: the first answers false.
    NSmartPtr<NGLRenderManager> bare = NGLRenderManager::renderManager();
    EXPECT_EQ(bare->stateManager(), nullptr) << "a null context is ignored";
    EXPECT_EQ(bare->notifierRenderer(), nullptr);
    EXPECT_FALSE(bare->renderFrame()) << "nothing to draw into";
    bare->cleanup();
}

// The deltas come out as 0 for the first frame, nothing for the idle one, 0 after the pause of 7
// s, then 0.125, 0.0625 and 0.5, and 0 again after the pause of 3 s. All steps are exact in
// binary, so the floats can be compared without a tolerance.
TEST_F(RenderManager, TheFirstFrameAndTheFirstAfterAnIdleOneGetDeltaZero)
{
    NSmartPtr<FakeTree> tree = addTree("tree");
    EXPECT_TRUE(frame(0.5));
    EXPECT_FALSE(frame(0.25)) << "nothing changed";
    EXPECT_TRUE(manager->isIdle());
    manager->setNeedsRender(true);
    // From here on the tree's own answer asks for the next frame; `setNeedsRender` was needed only
    // to end the pause.
    tree->wantsMore = true;
    EXPECT_TRUE(frame(7.0));
    EXPECT_TRUE(frame(0.125)) << "the tree asked for another frame";
    EXPECT_TRUE(frame(0.0625));
    // A frame that leaves nothing wanted rests the clock by itself: the
    // next frame, whenever it comes, restarts it without an idle frame
    // between.
    tree->wantsMore = false;
    // This frame still runs because the one before returned true from `prepareScene`, and it gets
    // its real delta of 0.5. Its own answer is false, so nothing is wanted afterwards.
    EXPECT_TRUE(frame(0.5));
    EXPECT_FALSE(manager->wantsFrame());
    manager->setNeedsRender(true);
    EXPECT_TRUE(frame(3.0));
    EXPECT_EQ(tree->deltas, (std::vector<float>{0.0f, 0.0f, 0.125f, 0.0625f, 0.5f, 0.0f}))
        << "the first frame and the frames after a pause restart the clock";
}

// A host may stop running frames while none is wanted: the manager wants
// one only while it would do something, and calls for one (on the main
// thread) when that changes, whichever thread caused it.
TEST_F(RenderManager, WantsAFrameOnlyWhileOneWouldDoSomethingAndCallsForOneWhenThatChanges)
{
    int calls = 0;
    // The connection is keyed by `this` and the function refers to the local `calls`, so it has to
    // be disconnected before the test returns.
    manager->frameWantedCallback.connect(this, std::function<void()>([&] { ++calls; }));
    NSmartPtr<gltest::Probe> probe = manager->createDefaultGLObject<gltest::Probe>();
    EXPECT_TRUE(manager->wantsFrame()) << "the first frame";
    EXPECT_TRUE(frame());
    EXPECT_FALSE(manager->wantsFrame()) << "a frame that drew is no reason for another";
    // A frame in which nothing is wanted returns false and does not call the callback either.
    EXPECT_FALSE(frame());
    EXPECT_FALSE(manager->wantsFrame());
    EXPECT_EQ(calls, 0);

    // A change posted from another thread: the tick it schedules calls.
    std::thread([&] { manager->addToTransaction(probe, gltest::number(1), gltest::kColor); }).join();
    // The thread has been joined, so its change is certainly posted; the callback still waits for
    // the dispatcher, which this test runs on its own thread.
    EXPECT_TRUE(manager->wantsFrame()) << "a tick waits";
    EXPECT_EQ(calls, 0) << "not on the poster's thread";
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(manager->renderFrame());
    EXPECT_FALSE(frame());
    EXPECT_FALSE(manager->wantsFrame());

    // An animation keeps frames wanted until it has ended.
    calls = 0;
    // Alpha runs from 0 to 1 in 0.3 s. Starting it calls for a frame once; afterwards `wantsFrame`
    // alone keeps the loop below going.
    manager->addToTransaction(probe, gltest::number(0), gltest::number(1), gltest::kAlpha, 0.3f, 0, false, false);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(calls, 1);
    int frames = 0;
    // The limit of 20 keeps an animation that never ends from hanging the test. With steps of 0.1
    // s the first frame shows the start value, and the fourth reaches 0.3 s and the end value.
    while (manager->wantsFrame() && frames < 20) {
        frame(0.1);
        ++frames;
    }
    EXPECT_EQ(probe->storedFloat(gltest::kAlpha), 1.0f);
    EXPECT_EQ(frames, 4) << "at 0, 0.1, 0.2 and 0.3 s, and no idle frame after them";

    // Needs render and continuous rendering set on the main thread call at
    // once; set on another thread, through a tick.
    calls = 0;
    manager->setNeedsRender(true);
    EXPECT_EQ(calls, 1);
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    // Joining makes the next check exact: the request has been made, but the count stays at 1
    // until the dispatcher runs the tick.
    std::thread([&] { manager->setNeedsRender(true); }).join();
    EXPECT_EQ(calls, 1);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(calls, 2);
    EXPECT_TRUE(frame());
    EXPECT_FALSE(frame());
    std::thread([&] { manager->setIsContinuousRendering(true); }).join();
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(calls, 3);
    // Nothing changes between these frames; the continuous mode alone makes each of them draw and
    // leaves the next one wanted.
    for (int i = 0; i < 3; ++i) {
        EXPECT_TRUE(frame());
        EXPECT_TRUE(manager->wantsFrame()) << "continuous rendering";
    }
    manager->setIsContinuousRendering(false);
    EXPECT_FALSE(manager->wantsFrame()) << "the last frame drew, and nothing else waits";
    EXPECT_FALSE(frame());
    EXPECT_FALSE(manager->wantsFrame());
    EXPECT_EQ(calls, 3) << "turning continuous rendering off calls for nothing";

    // A request is left open on purpose, so that the check after `cleanup` shows the cleanup
    // ending it and not a frame having served it.
    manager->setNeedsRender(true);
    manager->cleanup();
    EXPECT_FALSE(manager->wantsFrame()) << "nothing after cleanup";
    manager->frameWantedCallback.disconnect(this);
}

N_DECLARE_CLASSNAME(ShownTree);
N_DEFINE_CLASSNAME(ShownTree);

// A render tree that shows the newest update applied to it.
class ShownTree : public NInheritsImplements1<ShownTree, NGLObject, MGLFrameRenderer, ShownTree_className> {
public:
    // The one property this tree handles itself. The sender passes it to `addToTransaction`, and
    // `setValueForProp` receives it when the transaction is applied.
    static constexpr int kUpdateKey = 150;
    bool shouldBeDisplayedNonatomic() override { return true; }
    bool prepareScene(float) override { return false; }
    void renderScene() override
    {
        // A frame without a new update adds nothing to `shown`, as the first frame does. Resetting
        // to -1 keeps an update from being counted twice if a further frame is drawn.
        if (pending >= 0)
            shown.push_back(pending);
        pending = -1;
    }
    void setContentScaleForFamily(float) override {}
    void setGUIScaleForFamily(float) override {}
    void setFontScaleForFamily(float) override {}
    bool setValueForProp(NObject* value, int key) override
    {
        // Other keys go to the base class, so the properties every object has keep working.
        if (key != kUpdateKey)
            return NGLObject::setValueForProp(value, key);
        // A later value replaces one not drawn yet. Two updates applied before one frame would
        // leave only the second in `shown`, which the final comparison would reveal.
        if (NNumber* number = NQueryClass<NNumber>(value))
            pending = number->intValue();
        return true;
    }
    // The update waiting to be drawn, or -1 for none. This works because the updates sent are
    // counted from 0 and so are never negative.
    int pending = -1;
    std::vector<int> shown;
};

// Streaming as a window's view sees it: each update is posted from another
// thread, and the host runs a frame at each refresh of the display while
// one is wanted. Every update takes one frame, which shows it; no frame
// runs only to learn that nothing changed.
TEST_F(RenderManager, EachStreamedUpdateTakesOneFrameThatShowsIt)
{
    NSmartPtr<ShownTree> tree = manager->createGLObject<ShownTree>();
    manager->addRenderer(tree);
    int frames = 0;
    // Plays the host's part: each refresh moves the clock by 1/60 s, runs the tick and draws only
    // if a frame is wanted. For one update the first refresh draws and the second finds nothing
    // wanted and returns, so `frames` grows by one. The limit of ten ends the loop if frames stay
    // wanted forever.
    auto refreshesUntilIdle = [&] {
        for (int refresh = 0; refresh < 10; ++refresh) {
            clock->advance(1.0 / 60);
            NMainThreadDispatcher::shared().runUntilIdle();
            if (!manager->wantsFrame())
                return;
            manager->renderFrame();
            ++frames;
        }
    };
    refreshesUntilIdle();
    EXPECT_EQ(frames, 1) << "the first frame";
    frames = 0;
    // `frames` counts calls of `renderFrame` whether or not they draw. The back end's own count,
    // taken from here, shows that each call also began a frame there.
    const int beganBefore = recording->count("beginRendering");

    constexpr int kUpdates = 12;
    std::vector<int> written;
    for (int update = 0; update < kUpdates; ++update) {
        // The thread may take `update` by reference because it is joined before the loop goes on.
        std::thread([&] {
            manager->addToTransaction(tree, NNumber::numberWithInt(update), ShownTree::kUpdateKey);
        }).join();
        written.push_back(update);
        refreshesUntilIdle();
    }
    EXPECT_EQ(frames, kUpdates) << "one frame per update";
    EXPECT_EQ(recording->count("beginRendering") - beganBefore, kUpdates);
    EXPECT_EQ(tree->shown, written) << "every update is shown";
}

TEST_F(RenderManager, AFrameWithNothingChangedStopsBeforeTheBackEnd)
{
    ASSERT_TRUE(frame());
    // Both logs are emptied after the first frame, so any line found below would come from the
    // idle one.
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
    // No frame is drawn after this, which leaves four begins in the record: the first frame and
    // the three of the loop.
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
    // Removes the lines of the manager's creation, since the whole record is compared below.
    recording->clearCalls();
    ASSERT_TRUE(frame());
    // Every displayed tree is prepared before the first one is rendered. The hidden tree is
    // neither prepared nor rendered.
    EXPECT_EQ(s_log, (Calls{"first.prepare", "last.prepare", "first.render", "last.render"}));
    EXPECT_EQ(recording->calls(), frameRecord("beginRendering(1)", {"first.render", "last.render"}));
}

TEST_F(RenderManager, AFailedBeginDrawsNothingAndTheNextFrameDrawsAgain)
{
    NSmartPtr<FakeTree> tree = addTree("tree");
    // From here on the back end answers each begin with a failure, until the result is set back to
    // `NResultOK`.
    recording->failWith("beginRendering", NResultFail);
    recording->clearCalls();
    EXPECT_FALSE(frame()) << "nothing was drawn";
    EXPECT_EQ(recording->calls(), (Calls{"beginRendering(1)", "endRendering(0)"})) << "the frame is still ended";
    // The prepare pass comes before the begin, so it has run although nothing could be drawn.
    EXPECT_EQ(s_log, (Calls{"tree.prepare"}));
    // The request outlives the failure. Were it dropped, the change would stay off the screen
    // until something else asked for a frame.
    EXPECT_TRUE(manager->needsRender());

    EXPECT_FALSE(frame()) << "still failing, still wanted";
    recording->failWith("beginRendering", NResultOK);
    // The second failed frame has logged another prepare, which must not count for the one that
    // succeeds.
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
    // The list is copied once, for the first edit, and then edited until the commit takes it. The
    // same tree may stand in it twice: a, b, a is three entries, and `a` is prepared and rendered
    // twice.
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
    // The emptied list is itself a change, so the frame is drawn, with only the overlay in it.
    ASSERT_TRUE(frame());
    EXPECT_TRUE(s_log.empty());
}

TEST_F(RenderManager, ScalesComeFromTheContextAndTheSettersReachEveryTree)
{
    EXPECT_EQ(manager->contentScale(), 2.0f);
    EXPECT_EQ(manager->guiScale(), 1.5f);
    EXPECT_EQ(manager->fontScale(), 0.75f);
    // No frame has run since, so the tree is in the pending list only when the setters are called.
    NSmartPtr<FakeTree> tree = addTree("tree");
    manager->setContentScale(3.0f);
    manager->setGUIScale(1.0f);
    manager->setFontScale(0.5f);
    // The setter writes the new scale into the context's parameters too, so the two do not drift
    // apart.
    EXPECT_EQ(context->params().contentScale, 3.0f);
    EXPECT_EQ(manager->contentScale(), 3.0f);
    EXPECT_EQ(manager->guiScale(), 1.0f);
    EXPECT_EQ(manager->fontScale(), 0.5f);
    EXPECT_EQ(s_log, (Calls{"tree.content 3.000000", "tree.gui 1.000000", "tree.font 0.500000"}))
        << "the pending list counts";
    // Qualified, because the plain name would find the fixture's own `frame`.
    gltest::frame(manager.get());
    EXPECT_EQ(manager->contentScaleNonatomic(), 3.0f) << "the render side's from the commit on";
}

TEST_F(RenderManager, OffscreenContextsBeginFramesWithoutADrawable)
{
    // The manager made by `SetUp` is cleaned up here, since `start` replaces the pointer and
    // `TearDown` will see only the second one.
    manager->cleanup();
    NGLContextParams offscreen = params();
    offscreen.offscreen = true;
    start(offscreen);
    recording->clearCalls();
    ASSERT_TRUE(frame());
    // The argument of the begin tells the two kinds of context apart: 1 for the fixture's usual
    // one, 0 for an offscreen one.
    EXPECT_EQ(recording->calls(), frameRecord("beginRendering(0)", {}));
}

TEST_F(RenderManager, CleanupReleasesThePartsAndCleansTheStateManagerUp)
{
    // This reference keeps the state manager alive after the manager has let go of it; `recording`
    // points to the same object and is read after the cleanup.
    NSmartPtr<NGLStateManager> stateManager = manager->stateManager();
    // Gives the state manager a live object to clean up, which appears in the record as
    // "texture#1.cleanup".
    NSmartPtr<NGLTexture> texture = NGLTexture::texture(stateManager);
    NSmartPtr<FakeTree> tree = addTree("tree");
    recording->clearCalls();
    manager->cleanup();
    EXPECT_EQ(recording->calls(), (Calls{"cleanup", "texture#1.cleanup", "invalidateState"}));
    EXPECT_EQ(manager->stateManager(), nullptr);
    EXPECT_EQ(manager->renderersHolder(), nullptr);
    EXPECT_EQ(manager->renderers()->count(), 0u);
    // Only the local pointer still holds the tree: the pending list that held it as well has been
    // released.
    EXPECT_EQ(tree->retainCount(), 1) << "the pending list went unapplied";
}

TEST_F(RenderManager, ScaledFontsMatchWithinATenthOfAPoint)
{
    NSmartPtr<NString> name = NString::stringWithUTF8String("DejaVu Sans");
    NSmartPtr<NFont> font = NFont::fontWithName(name, 10.0f);
    ASSERT_NE(font.get(), nullptr);
    // The size wanted is the font's size times both factors. Here 10 x 2 x 0.5 is 10 again, so no
    // new font is made.
    EXPECT_EQ(manager->scaledFontForFont(font, 2.0f, 0.5f).get(), font.get()) << "a x b = 1: the same object";
    EXPECT_EQ(manager->scaledFontForFont(nullptr, 2.0f, 1.0f).get(), nullptr);
    NSmartPtr<NFont> doubled = manager->scaledFontForFont(font, 2.0f, 1.0f);
    ASSERT_NE(doubled.get(), nullptr);
    EXPECT_EQ(doubled->size(), 20.0f);

    // The candidates are compared with the 10 pt font. For factors 2 and 1 the target is 20: 20.05
    // passes, while 20.1 does not. For 1 and 1 the target is 10, so a candidate of 20 fails. The
    // row with 1 and 2 shows that the second factor counts like the first.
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
    // Two missing fonts match each other, while one missing font matches nothing.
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
    // One pixel is enough: the measured size follows from the font and the constraint, not from
    // the bitmap's own size.
    own->setSize(NIntSize{1, 1});
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(own);
    ASSERT_NE(drawing, nullptr);
    // A million in both directions stands for no constraint at all, so the text stays on one line.
    NSize expected = drawing->sizeOfStringConstrainedToSize(text, font, NLineBreakModeClip, NSize{1000000, 1000000});
    ASSERT_GT(expected.width, 0);

    // Without a bitmap argument the manager measures with its shared one; the result has to equal
    // what the bitmap's own interface gave above.
    NSize shared = manager->sizeOfString(text, font);
    NSize withOwn = manager->sizeOfString(text, font, own);
    EXPECT_EQ(shared.width, expected.width);
    EXPECT_EQ(shared.height, expected.height);
    EXPECT_EQ(withOwn.width, expected.width);
    // With a width of 1 the word wrap has to break the line, so the text grows taller than the
    // single line.
    NSize narrow = manager->sizeOfStringConstrainedToSize(text, font, NLineBreakModeWordWrap, NSize{1, 1000000});
    EXPECT_GT(narrow.height, expected.height) << "the constraint reaches the layout";
    NRect bounds = manager->boundsOfString(text, font);
    EXPECT_GT(bounds.size.width, 0);
    NTArray<double> widths;
    manager->glyphWidthsForString(text, font, widths);
    // One width for each character, spaces included: 6 + 1 + 3 + 1 + 6 = 17.
    EXPECT_EQ(widths.count(), 17u);
}

TEST_F(RenderManager, ABitmapThatCannotMeasureIsABrokenSetUp)
{
    // `EXPECT_DEATH` looks for the message in the standard error output of the dying process, so
    // debug output has to go there.
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NFont> font = NFont::fontWithName(NString::stringWithUTF8String("DejaVu Sans"), 12.0f);
    NSmartPtr<NString> text = NString::stringWithUTF8String("x");
    NSmartPtr<NBitmap> plain = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    // The premise of the test: this bitmap has no drawing interface, and so nothing to measure
    // with.
    ASSERT_EQ(NQueryClass<MBitmapDrawing>(plain), nullptr);
    // Each of these statements dies in a child process, so the manager here is unharmed and serves
    // the next one.
    EXPECT_DEATH(manager->sizeOfString(text, font, plain), "Pictara: failed to calculate size of string");
    EXPECT_DEATH(manager->boundsOfString(text, font, plain), "Pictara: failed to calculate bounds of string");
    NTArray<double> widths;
    EXPECT_DEATH(manager->glyphWidthsForString(text, font, widths, plain),
                 "Pictara: failed to calculate widths of glyphes");
}

TEST_F(RenderManagerWithOverlay, TheOverlayIsDrawnLastAndPreparedAlsoWhileHidden)
{
    ASSERT_NE(overlay(), nullptr);
    NSmartPtr<FakeTree> tree = addTree("tree");
    recording->clearCalls();
    ASSERT_TRUE(frame());
    EXPECT_EQ(recording->calls(), frameRecord("beginRendering(1)", {"tree.render"}));

    // Hidden, the overlay is not drawn, but its objects are still prepared:
    // a label marked for display is drawn into its bitmap.
    overlay()->setVisible(false);
    // The new text marks the label as needing display, which gives the prepare pass something to
    // do while the overlay is hidden.
    overlay()->setTextForDebugLabel(NString::stringWithUTF8String("debug"));
    recording->clearCalls();
    ASSERT_TRUE(frame());
    EXPECT_EQ(recording->count("beginRendering(1)"), 1);
    EXPECT_EQ(recording->calls().back(), "endRendering(0)");
    EXPECT_EQ(recording->count("clearBuffer"), 0) << "not drawn";
    int uploads = 0;
    // A match counts as 1, so the sum is the number of bitmaps handed to textures during the
    // frame.
    for (const std::string& line : recording->calls())
        uploads += line.find(".setBitmap(bitmap)") != std::string::npos;
    EXPECT_EQ(uploads, 1) << "the label was drawn in the prepare pass";
    EXPECT_FALSE(overlay()->debugLabel()->needsDisplayNonatomic());
}

TEST_F(RenderManagerWithOverlay, ScalesAreTheOverlaysOnceItExists)
{
    EXPECT_EQ(manager->contentScale(), 2.0f) << "taken from the context at creation";
    EXPECT_EQ(manager->guiScale(), 1.5f);
    EXPECT_EQ(manager->fontScale(), 0.75f);
    // Fetched before the scale changes, so that an object already in the overlay is seen to follow
    // it.
    NSmartPtr<NGLTextLabel> label = overlay()->debugLabel();
    manager->setGUIScale(2.5f);
    EXPECT_EQ(manager->guiScale(), 2.5f) << "the overlay's pending scale";
    EXPECT_EQ(context->params().float1, 2.5f) << "the context keeps it too";
    // Carries the pending scale over to the render side, where the two checks below read it.
    frame();
    EXPECT_EQ(manager->guiScaleNonatomic(), 2.5f);
    EXPECT_EQ(label->guiScaleNonatomic(), 2.5f) << "the overlay's objects follow";
}

TEST_F(RenderManagerWithOverlay, TheFrameRateIsCountedOverMoreThanASecondWhileTheLabelShows)
{
    manager->setIsContinuousRendering(true);
    frame(0.25);
    frame(0.25);
    // Two frames have been drawn, but without a label there is no counting and the rate stays 0.
    EXPECT_EQ(manager->frameRate(), 0.0f);
    EXPECT_EQ(overlay()->existingFPSLabel(), nullptr) << "no label yet: nothing counted";
    // Asking is enough to create the label, in its hidden state, as the next line confirms.
    EXPECT_FALSE(manager->showFPS()) << "the label is made hidden";
    ASSERT_NE(overlay()->existingFPSLabel(), nullptr);

    manager->setShowFPS(true);
    EXPECT_TRUE(manager->showFPS());
    frame(0.25); // the label shows from this frame's commit on
    // The first counted frame opens the window; five frames later, 1.25 s
    // on, the rate is 5 / 1.25. At exactly 1.0 s nothing is computed yet.
    for (int i = 0; i < 5; ++i)
        frame(0.25);
    EXPECT_EQ(manager->frameRate(), 0.0f);
    // The label has no text before the first rate is known, and the helper writes that as
    // "<null>".
    EXPECT_EQ(fpsText(), "<null>");
    frame(0.25);
    EXPECT_EQ(manager->frameRate(), 4.0f);
    EXPECT_EQ(fpsText(), "FPS: 4.0");

    // The next window starts at that frame.
    for (int i = 0; i < 5; ++i)
        frame(0.125);
    EXPECT_EQ(fpsText(), "FPS: 4.0");
    // The window so far holds five frames in 0.625 s. Three more bring it to exactly 1.0 s, still
    // without a result; the fourth closes it with nine frames in 1.125 s, which is 8 a second.
    frame(0.125);
    frame(0.125);
    frame(0.125);
    frame(0.125);
    EXPECT_EQ(manager->frameRate(), 9.0f / 1.125f);
    EXPECT_EQ(fpsText(), "FPS: 8.0");

    manager->setShowFPS(false);
    // These frames span 5 s, long enough for several windows to close if frames were still
    // counted.
    for (int i = 0; i < 20; ++i)
        frame(0.25);
    EXPECT_EQ(fpsText(), "FPS: 8.0") << "nothing is counted while the label is hidden";
}

// Shader libraries stand in under the class factory's rows of the real
// ones; the row's second implementation stays empty.
namespace {
// Static, because the creators are made and destroyed by the manager and leave no object the test
// could ask.
std::vector<std::string> s_shaderLog;

N_DECLARE_CLASSNAME(FakeShaderCreator);
N_DEFINE_CLASSNAME(FakeShaderCreator);

// Logs when it is made, asked to fill a repository and destroyed. The order of these lines shows
// how long the manager keeps each creator.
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
    // The manager compares this with the context's API; a creator for another one is not asked for
    // shaders.
    NGLAPI api() const override { return m_api; }

private:
    std::string m_name;
    NGLAPI m_api;
};
} // namespace

TEST_F(RenderManager, ShaderCreatorsOfTheContextsApiFillTheRepositoryInFactoryOrder)
{
    // Two creators answer the recording API, which the context uses, and the middle one answers
    // Metal. That one has to be made before its API can be asked, so it is logged as made and
    // released with nothing in between.
    NClassFactoryRegisterCreator(GrafonMetalShaderCreator_className,
                                 [] { return (NObject*)new FakeShaderCreator("chart", NGLAPIRecording); });
    NClassFactoryRegisterCreator(NGLMetalShaderCreator_className,
                                 [] { return (NObject*)new FakeShaderCreator("metal", NGLAPIMetal); });
    NClassFactoryRegisterCreator(NGLOpenGLShadersCreator_className,
                                 [] { return (NObject*)new FakeShaderCreator("engine", NGLAPIRecording); });
    // Registering makes no creator yet; the log is emptied so that it holds only what the next
    // call causes.
    s_shaderLog.clear();
    // Setting the same context again goes through the whole creation once more, now with the
    // registered creators.
    manager->setContext(context);
    EXPECT_EQ(s_shaderLog,
              (Calls{"made chart", "chart filled the repository", "released chart", "made metal", "released metal",
                     "made engine", "engine filled the repository", "released engine"}));
    // The recording is fetched anew, because the fixture's pointer belongs to the state manager
    // from before the call.
    EXPECT_EQ(NGLRecording(manager->stateManager())->calls(), (Calls{"setContext", "invalidateState"}))
        << "a new state manager";
}

TEST_F(RenderManagerWithOverlay, EveryMouseAndPenEventHandsTheOverlayTheCursorPosition)
{
    // Reads the position as the main thread sees it, so it is right straight after an event,
    // before any frame.
    auto cursorAt = [this](double x, double y) {
        NPoint cursor = overlay()->cursorPosition();
        return cursor.x == x && cursor.y == y;
    };
    manager->dispatchEvent(NGLMouseEvent::cursorMovedEvent(NPoint{1, 2}));
    EXPECT_TRUE(cursorAt(1, 2));
    manager->dispatchEvent(NGLMouseEvent::buttonEvent(NPoint{3, 4}, NGLMouseButtonLeft, true));
    EXPECT_TRUE(cursorAt(3, 4));
    NTabletPointEvent pen;
    pen.location = NPoint{5, 6};
    manager->dispatchEvent(NGLTabletPointEvent::tabletPointEvent(pen));
    EXPECT_TRUE(cursorAt(5, 6));
    // The locations 7, 8 and 9, 9 differ from the pen's 5, 6, so a position taken from either
    // event would show.
    manager->dispatchEvent(NGLPanEvent::panEvent(NPoint{7, 8}, NGLEventPhaseBegan, 1, NPoint{0, 0}, NPoint{0, 0}));
    manager->dispatchEvent(NGLMouseOverWindowEvent::mouseExitedWindow(NPoint{9, 9}));
    frame();
    EXPECT_TRUE(cursorAt(5, 6)) << "gestures and the window's edge do not move the cursor";
    EXPECT_EQ(overlay()->cursorPositionNonatomic().x, 5) << "the render side has it after the commit";
}
