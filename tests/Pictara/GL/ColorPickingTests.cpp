// Colour picking end to end on the recording back end: objects draw their
// identifier colours into the picking image, the pixel under a click is
// read back and decoded, and the event reaches the object registered
// under it, or falls through to the trees below and to the unhandled
// callback.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEffect.h"
#include "NGLEvent.h"
#include "NGLProjection.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderTree.h"
#include "NGLShadedObject.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

// Events an object got under a key other than its own.
std::atomic<int> g_wrongKeys{0};

N_DECLARE_CLASSNAME(Pickable);
N_DEFINE_CLASSNAME(Pickable);

// A shaded object over a rectangle of pixels that "draws" its identifier's
// colour there in the picking pass and records the events it gets.
class Pickable : public NInherits<Pickable, NGLShadedObject, Pickable_className> {
public:
    void render(NGLRenderInfo* info) override
    {
        if (!info->picking)
            return;
        float rgba[4];
        NGLRenderManager::decodeLookupColor(id, rgba);
        NGLRecording(m_renderManager->stateManager())
            ->fill(x, y, width, height, packRGBA(rgba[0], rgba[1], rgba[2], rgba[3]));
    }
    void handleHiLevelEvent(NGLHiLevelEvent* event) override
    {
        keys.push_back(event->colorKey());
        // The identifiers it keeps were written before it was registered
        // (under the render manager's mutex, as was the lookup that found it).
        unsigned int own = pickingIds().count() > 0 ? pickingIds().items()[0] : id;
        if (event->colorKey() != own)
            ++g_wrongKeys;
        if (passOn)
            event->setNotHandled(true);
    }

    unsigned int id = 0;
    int32_t x = 0, y = 0, width = 0, height = 0;
    bool passOn = false;
    std::vector<uint32_t> keys;
};

N_DECLARE_CLASSNAME(Painter);
N_DEFINE_CLASSNAME(Painter);

// Paints the whole picking target in the colour of whatever identifier it
// is told, as a stale drawing of an object that went away would.
class Painter : public NInherits<Painter, NGLSceneObject, Painter_className> {
public:
    void render(NGLRenderInfo* info) override
    {
        if (!info->picking)
            return;
        float rgba[4];
        NGLRenderManager::decodeLookupColor(id.load(), rgba);
        NGLRecordingStateManager* recording = NGLRecording(m_renderManager->stateManager());
        recording->fill(0, 0, recording->target().width, recording->target().height,
                        packRGBA(rgba[0], rgba[1], rgba[2], rgba[3]));
    }
    std::atomic<unsigned int> id{0};
};

class Picking : public ::testing::Test {
protected:
    void SetUp() override { start(1); }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void start(int multisample)
    {
        testsupport::routeDebugOutputToStderr();
        if (manager)
            TearDown();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        params.multisample = multisample;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        recording = NGLRecording(manager->stateManager());
        recording->setViewPort(0, 0, 100, 80, false);
        unhandled.clear();
        manager->unhandledColorPickingCallback.connect(
            this, [this](NSmartPtr<NGLHiLevelEvent> event) { unhandled.push_back(event->colorKey()); });
        selection = NGLEffect::effectWithCode(
            NGLEffectTypedSourceCode::typedSourceCode(NSTR("void main() {}"), NSTR("void main() {}")));
    }
    NSmartPtr<NGLRenderTree> pickingTree()
    {
        NSmartPtr<NGLRenderTree> tree = manager->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {100, 80}});
        tree->setUseColorPicking(true);
        tree->setBackgroundColor(NColor::colorWithRGBAFloat(1, 0, 0, 1));
        tree->setClearMask(0);
        manager->addRenderer(tree);
        frame(manager);
        return tree;
    }
    // A pickable object over the pixel rectangle, registered for one id.
    NSmartPtr<Pickable> pickable(NGLRenderTree* tree, int32_t x, int32_t y, int32_t width, int32_t height)
    {
        NSmartPtr<Pickable> object = manager->createDefaultGLObject<Pickable>();
        object->setSelectionEffectNonatomic(selection);
        object->x = x, object->y = y, object->width = width, object->height = height;
        NTRawArray<unsigned int> ids;
        manager->addObjectToLookupColorTable(object, 1, ids);
        object->id = ids.items()[0];
        tree->addSubObject(object);
        frame(manager);
        return object;
    }
    // A colour-picking tap at the point, picked at the next commit.
    void click(double x, double y)
    {
        NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{x, y}, 1, 1);
        tap->setUseColorPicking(true);
        manager->dispatchHiLevelEvent(tap);
        frame(manager);
    }

    NSmartPtr<NGLRenderManager> manager;
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<NGLEffect> selection;
    std::vector<uint32_t> unhandled;
};

} // namespace

TEST_F(Picking, TheClickReachesTheObjectDrawnUnderItOnScreenAndOffscreen)
{
    for (int multisample : {1, 4}) {
        SCOPED_TRACE(multisample);
        start(multisample);
        NSmartPtr<NGLRenderTree> tree = pickingTree();
        NSmartPtr<Pickable> left = pickable(tree, 0, 0, 50, 80);
        NSmartPtr<Pickable> corner = pickable(tree, 90, 70, 10, 10);
        EXPECT_EQ(left->id, 0xFFFFFEu);
        EXPECT_EQ(corner->id, 0xFFFFFDu);

        click(10, 40);
        click(95.5, 75.5);
        EXPECT_EQ(left->keys, std::vector<uint32_t>{0xFFFFFE});
        EXPECT_EQ(corner->keys, std::vector<uint32_t>{0xFFFFFD});
        EXPECT_TRUE(unhandled.empty());

        recording->clearCalls();
        click(70, 40);
        EXPECT_EQ(unhandled, std::vector<uint32_t>{0xFFFFFF}) << "the white clear matches no object";
        EXPECT_EQ(recording->count("setClearColor(1,1,1,1)"), 1) << "white, whatever the background and mask";
        EXPECT_EQ(recording->count("bindFrameBuffer"), multisample == 1 ? 0 : 1);
        EXPECT_EQ(recording->count("bindMainFrameBuffer"), multisample == 1 ? 0 : 1);
        for (const std::string& line : recording->calls())
            EXPECT_EQ(line.find(".draw("), std::string::npos) << "the tree's own sprite is not drawn: " << line;
    }
}

// A tree away from the view's corner, at twice the pixel density, drawing
// its picking image into its own texture: the texture's first pixel is the
// frame's origin, so a click (in view points) is read there less the origin.
TEST_F(Picking, AClickOnATreeAwayFromTheViewsCornerReadsItsOwnImageAtTheRightPixel)
{
    start(4);
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    tree->setFrame(NRect{{30, 20}, {40, 30}});
    tree->setContentScale(2);
    frame(manager);
    // Texture pixels 0-20 x 0-10: view points 30-40 x 20-25.
    NSmartPtr<Pickable> corner = pickable(tree, 0, 0, 20, 10);
    // Texture pixels 60-80 x 40-60: view points 60-70 x 40-50.
    NSmartPtr<Pickable> far = pickable(tree, 60, 40, 20, 20);
    struct Case {
        NPoint point;
        Pickable* expected; // null: the white clear
    } cases[] = {
        {{35, 22}, corner},
        {{65, 45}, far},
        {{50, 30}, nullptr},
        // The frame's first and last points.
        {{30.25, 20.25}, corner},
        {{69.9, 49.9}, far},
    };
    for (const Case& c : cases) {
        const size_t cornerBefore = corner->keys.size(), farBefore = far->keys.size(),
                     unhandledBefore = unhandled.size();
        click(c.point.x, c.point.y);
        EXPECT_EQ(corner->keys.size(), cornerBefore + (c.expected == corner ? 1 : 0)) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(far->keys.size(), farBefore + (c.expected == far ? 1 : 0)) << c.point.x << ", " << c.point.y;
        EXPECT_EQ(unhandled.size(), unhandledBefore + (c.expected ? 0 : 1)) << c.point.x << ", " << c.point.y;
    }
}

TEST_F(Picking, APassedOnEventReachesTheLowerTreeAndOtherwiseStops)
{
    NSmartPtr<NGLRenderTree> lower = pickingTree();
    NSmartPtr<NGLRenderTree> upper = pickingTree();
    NSmartPtr<Pickable> below = pickable(lower, 0, 0, 100, 80);
    NSmartPtr<Pickable> above = pickable(upper, 0, 0, 100, 80);

    click(5, 5);
    EXPECT_EQ(above->keys.size(), 1u);
    EXPECT_TRUE(below->keys.empty()) << "taken by the top tree";

    above->passOn = true;
    click(5, 5);
    EXPECT_EQ(above->keys.size(), 2u);
    ASSERT_EQ(below->keys.size(), 1u) << "passed on to the lower tree";
    EXPECT_EQ(below->keys[0], below->id);
    EXPECT_TRUE(unhandled.empty());
}

TEST_F(Picking, WithoutAPickingTreeTheUnhandledCallbackRunsOnce)
{
    NSmartPtr<NGLRenderTree> plain = pickingTree();
    plain->setUseColorPicking(false);
    pickable(plain, 0, 0, 100, 80);
    frame(manager);
    recording->clearCalls();
    click(5, 5);
    EXPECT_EQ(unhandled.size(), 1u);
    EXPECT_EQ(recording->count("readPixels"), 0);
}

TEST_F(Picking, AClickWaitingForTheCommitNeverReachesAnObjectThatWentAway)
{
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<Pickable> doomed = pickable(tree, 0, 0, 100, 80);
    unsigned int id = doomed->id;
    tree->removeSubObject(doomed);
    frame(manager);

    // Something else still draws the old identifier's colour.
    NSmartPtr<Pickable> stale = manager->createDefaultGLObject<Pickable>();
    stale->setSelectionEffectNonatomic(selection);
    stale->id = id, stale->width = 100, stale->height = 80;
    tree->addSubObject(stale);
    frame(manager);

    NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{5, 5}, 1, 1);
    tap->setUseColorPicking(true);
    manager->dispatchHiLevelEvent(tap);
    ASSERT_EQ(manager->renderersHolder()->lookupObjectNonatomic(id), doomed.get());
    doomed = nullptr; // the last reference: the object is gone now
    EXPECT_EQ(manager->renderersHolder()->lookupObjectNonatomic(id), nullptr) << "unregistered at once";
    EXPECT_EQ(manager->renderersHolder()->lookupCountNonatomic(), 0u);
    frame(manager);
    EXPECT_EQ(unhandled, std::vector<uint32_t>{id});
    EXPECT_TRUE(stale->keys.empty());
}

TEST_F(Picking, GivenBackIdentifiersLeaveTheTableAtOnce)
{
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<Pickable> object = pickable(tree, 0, 0, 100, 80);
    NTRawArray<unsigned int> ids;
    ids.resize(1);
    ids.items()[0] = object->id;
    manager->removeFromLookupColorTable(ids);
    EXPECT_EQ(manager->renderersHolder()->lookupObjectNonatomic(object->id), nullptr);
    click(5, 5);
    EXPECT_TRUE(object->keys.empty());
    EXPECT_EQ(unhandled.size(), 1u);
}

TEST_F(Picking, ClicksOutsideTheTargetReadTheNearestEdgePixel)
{
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<Pickable> right = pickable(tree, 99, 0, 1, 80);
    NSmartPtr<Pickable> bottom = pickable(tree, 0, 0, 10, 1);
    struct Case {
        NPoint point;
        Pickable* expected;
    } cases[] = {
        {{100, 40}, right}, {{250, 40}, right}, {{5, -3}, bottom}, {{5, -1e9}, bottom}, {{1e12, 30}, right},
    };
    for (const Case& c : cases) {
        size_t before = c.expected->keys.size();
        click(c.point.x, c.point.y);
        EXPECT_EQ(c.expected->keys.size(), before + 1) << c.point.x << ", " << c.point.y;
    }
    EXPECT_TRUE(unhandled.empty());
}

TEST_F(Picking, RowsAreAddressedTheWayTheBackEndCountsThem)
{
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<Pickable> low = pickable(tree, 0, 0, 100, 20);   // engine y 0 .. 20
    NSmartPtr<Pickable> high = pickable(tree, 0, 60, 100, 20); // engine y 60 .. 80
    for (bool topFirst : {false, true}) {
        SCOPED_TRACE(topFirst);
        recording->setReadsRowsTopFirst(topFirst);
        low->keys.clear();
        high->keys.clear();
        click(50, 5);
        EXPECT_EQ(low->keys.size(), 1u);
        EXPECT_EQ(high->keys.size(), 0u);
        click(50, 75);
        EXPECT_EQ(low->keys.size(), 1u);
        EXPECT_EQ(high->keys.size(), 1u);
    }
}

TEST_F(Picking, TheCachedPickingImageHoldsEachObjectsIdentifier)
{
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<Pickable> object = pickable(tree, 10, 20, 5, 4);
    NSmartPtr<NGLColorPickingCache> cached;
    tree->colorPickingCached.connect(
        this, [&cached](NSmartPtr<NGLRenderTree>, NSmartPtr<NGLColorPickingCache> cache) { cached = cache; });
    tree->cacheColorPicking();
    frame(manager);
    ASSERT_NE(cached, nullptr);
    ASSERT_EQ(cached->size().width, 100);
    ASSERT_EQ(cached->size().height, 80);
    int found = 0;
    for (int64_t row = 0; row < 80; ++row) {
        for (int64_t column = 0; column < 100; ++column) {
            unsigned int key = manager->colorKey(cached->bytes() + (row * 100 + column) * 4);
            bool inside = column >= 10 && column < 15 && row >= 20 && row < 24;
            EXPECT_EQ(key, inside ? object->id : 0xFFFFFFu) << column << ", " << row;
            found += inside;
        }
    }
    EXPECT_EQ(found, 20);
}

TEST_F(Picking, LookupEntriesSetReplaceAndRemove)
{
    NGLRenderersHolder* holder = manager->renderersHolder();
    NSmartPtr<NGLSceneObject> a = manager->createDefaultGLObject<NGLSceneObject>();
    NSmartPtr<NGLSceneObject> b = manager->createDefaultGLObject<NGLSceneObject>();
    NSmartPtr<NNumber> seven = NNumber::numberWithInt(7);
    holder->addObjectToLookupColorTable(seven, a);
    frame(manager);
    EXPECT_EQ(holder->lookupObjectNonatomic(7), a.get());
    holder->addObjectToLookupColorTable(seven, b);
    frame(manager);
    EXPECT_EQ(holder->lookupObjectNonatomic(7), b.get()) << "a second entry replaces the object";
    NGLSceneObject* found = nullptr;
    EXPECT_TRUE(holder->objectFromLookupColorTableNonatomic(seven, found));
    EXPECT_EQ(found, b.get());
    holder->removeObjectFromLookupColorTable(seven);
    frame(manager);
    EXPECT_EQ(holder->lookupObjectNonatomic(7), nullptr);
    EXPECT_FALSE(holder->objectFromLookupColorTableNonatomic(seven, found));
}

// The table keeps each object's identifiers in a list of its own: giving
// identifiers back one by one (first, last, middle) or many at once in a
// scattered order keeps every other identifier under its object, and
// forgetting an object later takes exactly the identifiers it still has.
TEST_F(Picking, IdentifiersGivenBackInAnyOrderLeaveTheOthersInPlace)
{
    NGLRenderersHolder* holder = manager->renderersHolder();
    NSmartPtr<NGLSceneObject> a = manager->createDefaultGLObject<NGLSceneObject>();
    NSmartPtr<NGLSceneObject> b = manager->createDefaultGLObject<NGLSceneObject>();
    constexpr uint32_t kCount = 64;
    auto ownerOf = [&](uint32_t id) { return id % 3 == 0 ? b.get() : a.get(); };
    // a's identifiers at once (with a slot the pool could not fill), b's
    // one by one.
    std::vector<uint32_t> ofA = {NGLColorIdNone};
    for (uint32_t id = 1; id <= kCount; ++id) {
        if (ownerOf(id) == a.get())
            ofA.push_back(id);
        else
            holder->registerLookupIdNonatomic(id, b);
    }
    holder->registerLookupIdsNonatomic(ofA.data(), ofA.size(), a);
    EXPECT_EQ(holder->lookupObjectNonatomic(NGLColorIdNone), nullptr);
    std::vector<uint32_t> leaving = {1, kCount, 32, 33};
    for (uint32_t id = 5; id < kCount; id += 5)
        leaving.push_back(id);
    std::shuffle(leaving.begin() + 4, leaving.end(), std::mt19937(7));
    for (size_t k = 0; k < 4; ++k)
        holder->unregisterLookupIdNonatomic(leaving[k]);
    // Among them one already given back and one never taken: no matter.
    std::vector<uint32_t> many(leaving.begin() + 3, leaving.end());
    many.push_back(kCount + 1);
    holder->unregisterLookupIdsNonatomic(many.data(), many.size());
    auto left = [&](uint32_t id) { return std::find(leaving.begin(), leaving.end(), id) == leaving.end(); };
    for (uint32_t id = 1; id <= kCount; ++id)
        EXPECT_EQ(holder->lookupObjectNonatomic(id), left(id) ? ownerOf(id) : nullptr) << id;

    // 2 moves from a to b (6 is b's already): a no longer answers for it.
    const uint32_t moving[] = {2, 6};
    holder->registerLookupIdsNonatomic(moving, 2, b);
    holder->forgetLookupObjectNonatomic(b);
    for (uint32_t id = 1; id <= kCount; ++id)
        EXPECT_EQ(holder->lookupObjectNonatomic(id), left(id) && id != 2 && ownerOf(id) == a.get() ? a.get() : nullptr)
            << id;
    holder->forgetLookupObjectNonatomic(a);
    EXPECT_EQ(holder->lookupCountNonatomic(), 0u);
}

TEST_F(Picking, ThePickingPassNeverMovesAProjection)
{
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<NGLProjection> projection = manager->createGLObject<NGLProjection>();
    projection->addSubObjectNonatomic(manager->createGLObject<NGLSceneObject>());
    NSmartPtr<NGLSceneObject> anchor = manager->createGLObject<NGLSceneObject>();
    anchor->addSubObject(projection->origin());
    anchor->setTransform(NTransform::makeTranslation(20, 30, 0));
    tree->addSubObject(projection); // hides itself in its prepare, before the origin reports
    tree->addSubObject(anchor);
    frame(manager);
    frame(manager);
    tree->prepareScene(0);
    ASSERT_TRUE(projection->visibleNonatomic());
    NTransform placed = projection->transformNonatomic();
    ASSERT_NE(placed, NTransform::makeIdentity()) << "moved by a normal pass";

    anchor->setTransform(NTransform::makeTranslation(60, 10, 0));
    frame(manager);
    click(5, 5);
    EXPECT_EQ(projection->transformNonatomic(), placed) << "the picking pass leaves it where it was";
    tree->prepareScene(0);
    EXPECT_NE(projection->transformNonatomic(), placed) << "the next normal pass moves it";
}

// Another thread keeps making pickable objects, registering them and
// dropping them while the render side picks whatever identifier was drawn
// last: a pick either reaches a live object or none, never one whose
// destruction has begun.
TEST_F(Picking, PicksRaceSafelyWithObjectsGoingAwayOnAnotherThread)
{
    constexpr int kObjects = 300;
    NSmartPtr<NGLRenderTree> tree = pickingTree();
    NSmartPtr<Painter> painter = manager->createGLObject<Painter>();
    tree->addSubObject(painter);
    frame(manager);

    std::atomic<bool> done{false};
    g_wrongKeys = 0;
    std::thread dropper([&] {
        for (int i = 0; i < kObjects; ++i) {
            NSmartPtr<Pickable> object = manager->createGLObject<Pickable>();
            manager->addObjectToLookupColorTable(object, 1, object->pickingIds());
            object->id = object->pickingIds().items()[0];
            painter->id = object->id;
            std::this_thread::yield();
            object = nullptr; // gives its identifier back as it goes
        }
        done = true;
    });
    int clicks = 0;
    while (!done || clicks == 0) {
        click(5, 5);
        ++clicks;
    }
    dropper.join();
    EXPECT_EQ(g_wrongKeys.load(), 0);
    EXPECT_EQ(manager->renderersHolder()->lookupCountNonatomic(), 0u);
    EXPECT_EQ(manager->freeColorIdRanges().size(), 1u) << "every identifier came back";
}
