/*
 * Tests of the path a posted property value takes through a render manager until an object
 * receives it. A post from another thread's open bracket waits in the requested table; other posts
 * go to the main table, a main-thread tick moves that into the working table, and a commit applies
 * the working table to the objects. Getters search these tables from the newest entry back and ask
 * the object last. The tests post through the fixture's helpers, run ticks, commits or whole
 * frames, and then compare getter answers, the probe's history of applied values and the entry
 * count of each table. Later groups cover animations, the pending parents of sub-objects and the
 * log of a getter's scan.
 */
#include <future>
#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "GLTestSupport.h"
#include "NArray.h"
#include "NColor.h"
#include "NData.h"
#include "NGLRenderTree.h"
#include "NGLRenderersHolder.h"
#include "NGLSceneObject.h"
#include "NGLUpdatableTiledSprite.h"
#include "NLogger.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "NString.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

// The name has to be set up before the class, because OrderProbe_className is a template argument
// in the class's own base clause.
N_DECLARE_CLASSNAME(OrderProbe);
N_DEFINE_CLASSNAME(OrderProbe);

// Records every set of keys 2, 3 and 5 in order; key 5 is an event, each
// post of which counts.
class OrderProbe : public NInherits<OrderProbe, NGLObject, OrderProbe_className> {
public:
    static constexpr int kEvent = 5;
    static constexpr int kReader = 6; // a command that reads the other keys
    // Accepts any key by returning true and appends the pair to sets, so one comparison of the
    // whole vector checks which values arrived, how often and in what order across keys.
    bool setValueForProp(NObject* value, int key) override
    {
        // A null or a value of another class is recorded as -1, so expected values in these tests
        // are kept positive.
        NNumber* number = NQueryClass<NNumber>(value);
        sets.emplace_back(key, number ? number->floatValue() : -1.0f);
        return true;
    }
    // With no stored value to hand back, this probe can be judged by sets alone; a getter that
    // gets past the pending entries finds nothing here.
    NSmartPtr<NObject> getValueForProp(int) const override { return nullptr; }
    // The reader key is listed here too: each post of a command counts, so a second command must
    // not swallow the first.
    bool keepsEveryChangeOfProp(int key) const override { return key == kEvent || key == kReader; }
    // Protects the other keys, not the command itself: a value posted before a kReader entry must
    // still be there when that command is applied, even if a newer value follows the command.
    bool readsEarlierChangesOfProp(int key) const override { return key == kReader; }

    std::vector<std::pair<int, float>> sets;
};

// Fixture for the tests below, built on the probe and manager that ProbeTest provides. The helpers
// default to kAlpha, and animate works on kAlpha alone, so tests that need a second property pass
// kColor to post or call the manager directly.
class Transactions : public ProbeTest {
protected:
    // What a thread-safe getter of the probe's key answers (-1 for no number).
    float read(int key = kAlpha)
    {
        // The typed getter gives nullptr both for a null value and for a value that is no number,
        // so -1 cannot tell the two apart; tests that care call the manager themselves.
        NSmartPtr<NNumber> value = manager->getAtomicValueFromObject<NNumber>(probe, key);
        return value ? value->floatValue() : -1.0f;
    }
    void post(float value, int key = kAlpha) { manager->addToTransaction(probe, number(value), key); }
    void animate(float from, float to, float duration, float delay = 0.0f, bool monopolistic = false)
    {
        // Passing a start value picks the overload whose entries later posts do not replace.
        // Duration and delay are in the same unit as the step given to frameAfter, so a duration
        // of 1 ends after steps that add up to 1.
        manager->addToTransaction(probe, number(from), number(to), kAlpha, duration, delay, false, monopolistic);
    }
};

} // namespace

// ------------------------------------------------------------ posting and reading

TEST_F(Transactions, DisabledTransactionsWriteAtOnceAndReadTheObject)
{
    // From here a post bypasses the tables, which is why the stored value can be checked without a
    // tick or a frame.
    manager->setTransactionsEnabled(false);
    post(3.0f);
    EXPECT_EQ(probe->storedFloat(kAlpha), 3.0f) << "written on the calling thread";
    EXPECT_EQ(read(), 3.0f);
    animate(0.0f, 8.0f, 1.0f);
    EXPECT_EQ(probe->storedFloat(kAlpha), 8.0f) << "an animation writes its end value at once";

    NSmartPtr<NObject> kept = NNumber::numberWithInt(123456);
    // The count is compared with its own earlier reading and not with a fixed number, so the check
    // does not depend on how many references the number starts with.
    int32_t count = kept->retainCount();
    manager->addToTransactionForDestruction(kept);
    EXPECT_EQ(kept->retainCount(), count) << "nothing is kept for the render side";
    EXPECT_EQ(manager->mainEntryCount(), 0u);
}

TEST_F(Transactions, TwoPostsBeforeAFrameReadAndApplyTheSecond)
{
    // Both posts land in the main table under the same object and key. The getter answers from the
    // pending entry while the object still holds nothing, and the history of exactly one value
    // proves that 1 never reached the setter.
    post(1.0f);
    post(2.0f);
    EXPECT_EQ(read(), 2.0f);
    EXPECT_EQ(probe->stored(kAlpha), nullptr) << "nothing is applied before a frame";
    frame(manager);
    EXPECT_EQ(probe->storedFloat(kAlpha), 2.0f);
    EXPECT_EQ(probe->floatHistory(kAlpha), (std::vector<float>{2.0f})) << "the newer value replaced the pending one";
    EXPECT_EQ(manager->workingEntryCount(), 0u) << "applied entries leave the tables";
    EXPECT_TRUE(manager->needsRender());
}

TEST_F(Transactions, ANullPostReadsBackAsNullAndReachesTheObjectAsTheNullObject)
{
    // The 4 is applied first so that the object has a value to fall back on. A getter that took
    // the pending null for "no entry" would then answer 4 and fail the check.
    post(4.0f);
    frame(manager);
    manager->addToTransaction(probe, nullptr, kAlpha);
    EXPECT_EQ(manager->getAtomicValueFromObject<NNumber>(probe, kAlpha), nullptr);
    frame(manager);
    // The setter is handed the shared NNull object in place of nullptr, so code that handles an
    // applied value has to recognise NNull as the null value.
    EXPECT_EQ(probe->stored(kAlpha), NNull::null().get());
}

TEST_F(Transactions, ValueFromTransactionSeesOnlyPendingValues)
{
    // This writes the object itself and leaves no entry behind. So valueFromTransaction finds
    // nothing, while read falls through the empty tables to the object and answers 6.
    manager->setAtomicToObjectInRenderThread(probe, number(6.0f), kAlpha);
    EXPECT_EQ(manager->valueFromTransaction<NNumber>(probe, kAlpha), nullptr) << "the object is not asked";
    EXPECT_EQ(read(), 6.0f);
    post(7.0f);
    EXPECT_EQ(manager->valueFromTransaction<NNumber>(probe, kAlpha)->floatValue(), 7.0f);
    // The pending 7 is a number, so asking for a colour gives nullptr and not a wrongly cast
    // object.
    EXPECT_EQ(manager->valueFromTransaction<NColor>(probe, kAlpha), nullptr) << "a value of another class";
}

TEST_F(Transactions, ADroppedNewestEntryHidesOlderEntriesOfItsTableOnly)
{
    // An immediate change with a start value, which a later post does not replace.
    manager->addToTransaction(probe, number(0.0f), number(1.0f), kAlpha, 0.0f, 0.0f, false, false);
    NMainThreadDispatcher::shared().runUntilIdle(); // the tick: 1 is now in the working table
    // The main table now gets two entries for the key, first the 2 and then the animation to 4.
    // The 2 cannot replace the 1 in the working table, because that entry has a start value.
    post(2.0f);
    animate(0.0f, 4.0f, 1.0f);
    // The drop hits the animation, the newest entry in main. The getter does not go back to the 2
    // behind it but leaves that table and finds the 1 in the working table.
    manager->dropAnimations(probe, kAlpha, NGLDroppingAnimationDrop);
    EXPECT_EQ(read(), 1.0f) << "the main table's newest entry is dropped: the working table answers";
}

// A window that draws no frame (hidden, minimised) still gets every
// main-thread tick: the tables must not grow with the number of changes.
TEST_F(Transactions, ANewerValueReplacesThePendingOneSoUndrawnChangesStayBounded)
{
    // Two properties are in play, kColor of the probe and kAlpha of this second object, so the
    // bound checked below stays small although 6000 values are posted.
    NSmartPtr<NGLObject> other = manager->createDefaultGLObject<Probe>();
    NSmartPtr<NData> first;
    const std::vector<uint8_t> bytes(64 * 1024, 0x5A);
    for (int i = 0; i < 3000; ++i) {
        NSmartPtr<NData> payload = NData::dataWithBytes(bytes.data(), bytes.size());
        if (i == 0)
            first = payload;
        // The last tick falls at i = 2996, the last multiple of 7 below 3000. The posts of rounds
        // 2997 to 2999 therefore come after it, and replacement has to work across the working and
        // the main table as well as within one.
        manager->addToTransaction(probe, payload, kColor);
        manager->addToTransaction(other, number(float(i)), kAlpha);
        if (i % 7 == 0)
            NMainThreadDispatcher::shared().runUntilIdle(); // ticks move main into working
    }
    EXPECT_LE(manager->mainEntryCount() + manager->workingEntryCount(), 8u)
        << "about one entry per distinct property, however many changes";
    // The test's own variable is the one reference left; an entry that still held the first
    // payload would make the count 2.
    EXPECT_EQ(first->retainCount(), 1) << "a replaced value is let go at once";
    EXPECT_EQ(manager->getAtomicValueFromObject<NNumber>(other, kAlpha)->floatValue(), 2999.0f);

    frame(manager);
    EXPECT_EQ(probe->history(kColor).size(), 1u) << "only the newest value is applied";
    EXPECT_EQ(static_cast<Probe*>(other.get())->floatHistory(kAlpha), (std::vector<float>{2999.0f}));
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

// A frame that applies the changes of thousands of objects empties the
// working table's index at once (one sweep, not one removal a pair); one
// whose animation runs on keeps what it holds. Either way a later post
// finds and replaces what is pending, and nothing stale is found.
TEST_F(Transactions, AFrameOfManyObjectsChangesLeavesTheIndexRightForLaterPosts)
{
    // First round: 3000 distinct pairs are applied by one frame, which leaves the working table
    // empty. The posts of 100 and 200 then check that the index holds no leftover of the pair for
    // many[7].
    std::vector<NSmartPtr<Probe>> many;
    for (int i = 0; i < 3000; ++i) {
        many.push_back(manager->createDefaultGLObject<Probe>());
        manager->addToTransaction(many.back(), number(float(i)), kAlpha);
    }
    frame(manager);
    EXPECT_EQ(manager->workingEntryCount(), 0u);
    EXPECT_EQ(many[2999]->storedFloat(kAlpha), 2999.0f);

    manager->addToTransaction(many[7], number(100.0f), kAlpha);
    NMainThreadDispatcher::shared().runUntilIdle(); // the tick moves it into the working table
    manager->addToTransaction(many[7], number(200.0f), kAlpha);
    EXPECT_EQ(manager->getAtomicValueFromObject<NNumber>(many[7], kAlpha)->floatValue(), 200.0f);

    // The same again with an animation that outlives the frame.
    for (int i = 0; i < 3000; ++i)
        manager->addToTransaction(many[size_t(i)], number(float(-i)), kColor);
    // The animation belongs to the probe, which is not among the 3000 objects. The frame therefore
    // has to take out 3000 finished entries and leave one that is still running.
    animate(0.0f, 8.0f, 1.0f);
    frameAfter(0.0);
    EXPECT_EQ(manager->workingEntryCount(), 1u) << "the running animation stays";
    EXPECT_EQ(many[7]->floatHistory(kAlpha), (std::vector<float>{7.0f, 200.0f})) << "100 was replaced";
    EXPECT_EQ(many[2999]->storedFloat(kColor), -2999.0f);
    post(4.0f);
    // A step of 2 passes the animation's duration of 1, so this one frame ends the animation,
    // applies the waiting 4 and empties the table.
    frameAfter(2.0);
    EXPECT_EQ(probe->storedFloat(kAlpha), 4.0f) << "the change waits behind the animation and then applies";
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

// A tick that moves many changes onto a working table that still holds
// a few (no frame drawn in between) hands the moved index over and keeps
// the working table's own pairs: later posts replace what is pending of
// both, whichever table it came from.
TEST_F(Transactions, ALargeMoveOntoPendingChangesStillReplacesEachPendingValue)
{
    // Two pairs wait in the working table before the large move. They are the ones whose index
    // entries could get lost when the index of the 500 other objects takes over.
    post(1.0f, kAlpha);
    post(5.0f, kColor);
    NMainThreadDispatcher::shared().runUntilIdle(); // into the working table
    std::vector<NSmartPtr<Probe>> many;
    for (int i = 0; i < 500; ++i) {
        many.push_back(manager->createDefaultGLObject<Probe>());
        manager->addToTransaction(many.back(), number(float(i)), kAlpha);
    }
    post(2.0f, kAlpha);
    NMainThreadDispatcher::shared().runUntilIdle(); // 501 entries join the 2
    post(6.0f, kColor);                             // pending in the working table before the move
    post(3.0f, kAlpha);                             // moved there by it
    // A third case: the pair came with the large move and belongs to another object. Its neighbour
    // many[10] gets no second post and must still receive its original 10.
    manager->addToTransaction(many[9], number(90.0f), kAlpha);
    EXPECT_EQ(read(kColor), 6.0f);
    frame(manager);
    // A single value in each history shows that the earlier posts were replaced: 5 for kColor, and
    // both 1 and 2 for kAlpha. A lost index entry would show up as an extra older value.
    EXPECT_EQ(probe->floatHistory(kColor), (std::vector<float>{6.0f}));
    EXPECT_EQ(probe->floatHistory(kAlpha), (std::vector<float>{3.0f}));
    EXPECT_EQ(many[9]->floatHistory(kAlpha), (std::vector<float>{90.0f}));
    EXPECT_EQ(many[10]->floatHistory(kAlpha), (std::vector<float>{10.0f}));
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

TEST_F(Transactions, AnimationsAndValuesWithAStartKeepEveryEntry)
{
    // The four entries are two animations on kAlpha, the change to 3 with a start value and the
    // plain 4. None replaces another, as a plain post can replace only a plain pending value.
    animate(0.0f, 1.0f, 1.0f);
    animate(0.0f, 2.0f, 1.0f);
    manager->addToTransaction(probe, number(0.0f), number(3.0f), kColor, 0.0f, 0.0f, false, false);
    post(4.0f, kColor);
    EXPECT_EQ(manager->mainEntryCount(), 4u);
    post(5.0f, kColor); // replaces 4
    frameAfter(0.0);
    // The 3 is still applied although a newer plain value follows it, and the 4 is missing because
    // the 5 took its place.
    EXPECT_EQ(probe->floatHistory(kColor), (std::vector<float>{3.0f, 5.0f}));
}

TEST_F(Transactions, AReplacedValueKeepsTheNewerPostsPlaceAmongOtherProperties)
{
    // x, y, x: the object sees y before the last x, as it would if every
    // change were applied; only the first x is skipped.
    NSmartPtr<OrderProbe> ordered = manager->createDefaultGLObject<OrderProbe>();
    manager->addToTransaction(ordered, number(1.0f), kAlpha);
    manager->addToTransaction(ordered, number(2.0f), kColor);
    manager->addToTransaction(ordered, number(3.0f), kAlpha);
    frame(manager);
    // Had the 3 been written into the slot of the 1, the object would have seen kAlpha before
    // kColor. The expected order shows that the old entry goes and the new one is added at the
    // end.
    EXPECT_EQ(ordered->sets, (std::vector<std::pair<int, float>>{{kColor, 2.0f}, {kAlpha, 3.0f}}));
}

TEST_F(Transactions, KeysAnObjectKeepsEveryChangeOfAreNotReplaced)
{
    NSmartPtr<OrderProbe> ordered = manager->createDefaultGLObject<OrderProbe>();
    // The probe's keepsEveryChangeOfProp answers true for kEvent, so the three posts stay as
    // separate entries and arrive in the order they were posted.
    for (float value : {1.0f, 2.0f, 3.0f})
        manager->addToTransaction(ordered, number(value), OrderProbe::kEvent);
    frame(manager);
    EXPECT_EQ(ordered->sets,
              (std::vector<std::pair<int, float>>{
                  {OrderProbe::kEvent, 1.0f}, {OrderProbe::kEvent, 2.0f}, {OrderProbe::kEvent, 3.0f}}));
}

// The engine's own command-like keys (list edits, events, requests that
// add up) keep one entry per post while no frame is drawn; a plain key of
// the same object keeps only its newest value.
TEST_F(Transactions, CommandLikeKeysOfEngineObjectsKeepEveryPostAndPlainKeysTheLast)
{
    // One row holds an object, a key and whether posts on that key must pile up. A new
    // command-like key of an engine object needs a row with true here and a matching answer from
    // its keepsEveryChangeOfProp.
    struct Row {
        const char* what;
        NSmartPtr<NGLObject> object;
        int key;
        bool keepsEvery;
    };
    NSmartPtr<NGLSceneObject> scene = manager->createDefaultGLObject<NGLSceneObject>();
    NSmartPtr<NGLRenderTree> tree = manager->createDefaultGLObject<NGLRenderTree>();
    NSmartPtr<NGLUpdatableTiledSprite> tiles = manager->createDefaultGLObject<NGLUpdatableTiledSprite>();
    const Row rows[] = {
        {"sub-object list edit", scene, NGLSceneObjectSubObjectsPropKey, true},
        {"sub-object list replacement", scene, NGLSceneObjectReplaceSubObjectsPropKey, true},
        {"scene transform", scene, NGLSceneObjectTransformPropKey, false},
        {"renderers pulse", manager->renderersHolder(), NGLRenderersHolderPulsePropKey, true},
        {"picking-table entry", manager->renderersHolder(), NGLRenderersHolderLookupEntryPropKey, true},
        {"picking event", manager->renderersHolder(), NGLRenderersHolderColorPickingEventPropKey, true},
        {"picking image request", tree, NGLRenderTreeCacheColorPickingPropKey, true},
        {"tree clear mask", tree, NGLRenderTreeClearMaskPropKey, false},
        {"tile rectangle update", tiles, NGLUpdatableTiledSpriteUpdateRectPropKey, true},
        {"tile reload", tiles, NGLUpdatableTiledSpriteReloadPropKey, true},
        {"tile updating switch", tiles, NGLUpdatableTiledSpriteRectUpdatingEnabledPropKey, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ASSERT_NE(row.object, nullptr);
        // This checks what the object declares; the retain counts below check that the tables act
        // on it.
        EXPECT_EQ(row.object->keepsEveryChangeOfProp(row.key), row.keepsEvery);
        // Values of a class no setter reads: a pending entry holds its
        // value, a replaced one lets go of it at once.
        std::vector<NSmartPtr<NData>> values;
        for (int i = 0; i < 3; ++i) {
            const uint8_t byte = uint8_t(i);
            values.push_back(NData::dataWithBytes(&byte, 1));
            manager->addToTransaction(row.object, values.back(), row.key);
        }
        // A pending value has two references, one from the vector and one from its entry; a
        // replaced one has the vector's alone. With keepsEvery all three counts are 2, and for a
        // plain key they are 1, 1 and 2.
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(values[size_t(i)]->retainCount(), row.keepsEvery || i == 2 ? 2 : 1) << "value " << i;
    }
}

// A command that reads the object's state sees every value posted before
// it: such a value is not replaced by a newer one posted after the
// command, while one with no command after it still is.
TEST_F(Transactions, AValueACommandReadsIsNotReplacedByAPostAfterTheCommand)
{
    using Sets = std::vector<std::pair<int, float>>;
    NSmartPtr<OrderProbe> ordered = manager->createDefaultGLObject<OrderProbe>();
    // The 1 has a command after it and must stay. The 2 has none between itself and the 3, so it
    // may go. Of four posts the object sees three.
    manager->addToTransaction(ordered, number(1.0f), kAlpha);
    manager->addToTransaction(ordered, number(9.0f), OrderProbe::kReader);
    manager->addToTransaction(ordered, number(2.0f), kAlpha);
    manager->addToTransaction(ordered, number(3.0f), kAlpha); // replaces 2, which no command reads
    frame(manager);
    EXPECT_EQ(ordered->sets, (Sets{{kAlpha, 1.0f}, {OrderProbe::kReader, 9.0f}, {kAlpha, 3.0f}}));

    // The command waits in the working table, the newer value in main.
    ordered->sets.clear();
    // The same rule across two tables: the tick puts the 4 and the command into the working table,
    // and the 5 posted to main afterwards must not remove the 4 from there.
    manager->addToTransaction(ordered, number(4.0f), kAlpha);
    manager->addToTransaction(ordered, number(8.0f), OrderProbe::kReader);
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->addToTransaction(ordered, number(5.0f), kAlpha);
    frame(manager);
    EXPECT_EQ(ordered->sets, (Sets{{kAlpha, 4.0f}, {OrderProbe::kReader, 8.0f}, {kAlpha, 5.0f}}));
}

TEST_F(Transactions, APostInsideAnotherThreadsBracketDoesNotReplaceAVisibleValue)
{
    // Posted on the main thread outside the writer's bracket, so this value goes to the main table
    // and is due at the next frame.
    post(1.0f);
    std::promise<void> posted, checked;
    std::thread writer([&] {
        manager->beginTransaction();
        post(2.0f);
        post(3.0f);
        posted.set_value();
        // The bracket is held open until the main thread has counted the entries and run a frame.
        // Without this wait endTransaction could move the batch to main first.
        checked.get_future().wait();
        manager->endTransaction();
    });
    posted.get_future().wait();
    EXPECT_EQ(manager->mainEntryCount(), 1u) << "the main table's value stays until the bracket closes";
    EXPECT_EQ(manager->requestedEntryCount(), 1u) << "within the bracket the newer value replaces the older";
    // The frame applies the 1 and nothing from the open bracket. If the writer's posts had
    // replaced the 1, this frame would have had no value to apply at all.
    frame(manager);
    EXPECT_EQ(probe->floatHistory(kAlpha), (std::vector<float>{1.0f}));
    checked.set_value();
    writer.join();
    frame(manager);
    EXPECT_EQ(probe->floatHistory(kAlpha), (std::vector<float>{1.0f, 3.0f}));
}

TEST_F(Transactions, KeysOutsideTheTablesAreRefused)
{
    // Valid keys run from 0 to NGLPropKeyCount - 1, so the list takes the nearest key on each side
    // and one far outside.
    for (int key : {-1, int(NGLPropKeyCount), 1000}) {
        SCOPED_TRACE(key);
        EXPECT_EQ(manager->addToTransaction(probe, number(1.0f), key), NResultInvalidArguments);
        EXPECT_EQ(manager->addToTransaction(probe, number(0.0f), number(1.0f), key, 1.0f, 0.0f, false, false),
                  NResultInvalidArguments);
        EXPECT_EQ(manager->valueFromTransaction<NNumber>(probe, key), nullptr);
        EXPECT_FALSE(manager->isAnimatingProp(probe, key));
        // These two calls report no result; the check is that they return without touching an
        // entry, which the empty table and history below confirm.
        manager->dropAnimations(probe, key, NGLDroppingAnimationDrop);
        manager->rollbackFromTransaction(probe, key);
    }
    EXPECT_EQ(manager->mainEntryCount(), 0u);
    frame(manager);
    EXPECT_TRUE(probe->history(kAlpha).empty());
}

// -------------------------------------------------------------------- the bracket

TEST_F(Transactions, OtherThreadsBatchWaitsForEndTransactionAndTheNextTick)
{
    // The promises fix the order: the writer posts, the main thread looks and runs its frames, the
    // writer closes the bracket, and then the main thread looks again.
    std::promise<void> posted, framesDone, ended;
    std::thread writer([&] {
        manager->beginTransaction();
        post(7.0f);
        EXPECT_EQ(read(), 7.0f) << "the writer reads its own value back";
        posted.set_value();
        framesDone.get_future().wait();
        manager->endTransaction();
        ended.set_value();
    });
    posted.get_future().wait();
    EXPECT_EQ(manager->requestedEntryCount(), 1u);
    EXPECT_EQ(manager->mainEntryCount(), 0u);
    // Each frame runs a tick and a commit. Neither may reach the requested table, or a
    // half-finished batch would become visible in the object.
    for (int i = 0; i < 5; ++i)
        frameAfter(0.016);
    EXPECT_EQ(probe->stored(kAlpha), nullptr) << "not applied while the bracket is open";
    EXPECT_EQ(read(), 7.0f) << "getters of every thread see the open bracket";
    framesDone.set_value();
    ended.get_future().wait();
    writer.join();
    EXPECT_EQ(manager->requestedEntryCount(), 0u);
    EXPECT_EQ(manager->mainEntryCount(), 1u) << "the batch moved to the main table at once";
    // A commit works on the working table, and the batch has got no further than main. The frame
    // below brings the missing tick.
    manager->commitTransaction();
    EXPECT_EQ(probe->stored(kAlpha), nullptr) << "a commit before the tick applies nothing";
    frame(manager);
    EXPECT_EQ(probe->storedFloat(kAlpha), 7.0f);
}

TEST_F(Transactions, MainThreadPostsInsideABracketGoToTheMainTable)
{
    // The bracket holds back posts of other threads. On the main thread the post skips the
    // requested table, so a frame run inside the bracket applies it.
    manager->beginTransaction();
    post(5.0f);
    EXPECT_EQ(manager->requestedEntryCount(), 0u);
    EXPECT_EQ(manager->mainEntryCount(), 1u);
    frame(manager);
    EXPECT_EQ(probe->storedFloat(kAlpha), 5.0f) << "applied while the bracket is still open";
    manager->endTransaction();
}

TEST_F(Transactions, ASecondBeginHandsTheFirstBatchOn)
{
    std::thread writer([&] {
        manager->beginTransaction();
        post(1.0f);
        // Brackets do not nest. This second begin moves the 1 to the main table and starts a new
        // batch, so the one endTransaction below closes everything, as inTransaction then shows.
        manager->beginTransaction();
        post(2.0f, kColor);
        EXPECT_EQ(manager->mainEntryCount(), 1u);
        EXPECT_EQ(manager->requestedEntryCount(), 1u);
        manager->endTransaction();
    });
    writer.join();
    EXPECT_FALSE(manager->inTransaction());
    EXPECT_EQ(manager->mainEntryCount(), 2u);
}

#ifndef NDEBUG
// Built without NDEBUG only, since the test expects an assertion to end the process.
TEST_F(Transactions, ClosingAnotherThreadsBracketIsAnAssertion)
{
    // EXPECT_DEATH matches its pattern against stderr, so the assertion text has to be sent there.
    testsupport::routeDebugOutputToStderr();
    EXPECT_DEATH(
        {
            std::thread opener([&] { manager->beginTransaction(); });
            opener.join();
            manager->endTransaction();
        },
        "a transaction must be closed by the thread that opened it");
}
#endif

TEST_F(Transactions, ThePostedTickKeepsTheRenderManagerAlive)
{
    NSmartPtr<NObject> kept = NNumber::numberWithInt(987654);
    {
        NSmartPtr<NGLRenderManager> transient = NGLRenderManager::renderManager();
        // The post queues a tick that holds the manager. Once the inner scope ends, that tick has
        // the last reference, and the entry inside the manager still holds the number, which is
        // why its count stays 2.
        transient->addToTransactionForDestruction(kept);
        EXPECT_EQ(transient->retainCount(), 2) << "the queued tick holds a reference";
    }
    EXPECT_EQ(kept->retainCount(), 2);
    NMainThreadDispatcher::shared().runUntilIdle();
    EXPECT_EQ(kept->retainCount(), 1) << "the tick ran on a live manager, which then went with its entries";
}

// ------------------------------------------------------------------- animations

TEST_F(Transactions, AnImmediateChangeWaitsBehindARunningAnimation)
{
    animate(0.0f, 1.0f, 1.0f);
    // A step of zero lets the manager see the animation for the first time. The curve is timed
    // from that frame, so the later steps of 0.5, 0.25 and 0.25 add up to exactly its duration.
    frameAfter(0.0);
    post(5.0f);
    EXPECT_EQ(read(), 5.0f) << "getters already answer the newest value";
    frameAfter(0.5);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 0.5f);
    frameAfter(0.25);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 0.75f);
    frameAfter(0.25);
    // The last frame sets two values, so the stored value alone would hide the animation's end.
    // The last two entries of the history show 1 and then 5.
    std::vector<float> history = probe->floatHistory(kAlpha);
    ASSERT_GE(history.size(), 2u);
    EXPECT_EQ(history[history.size() - 2], 1.0f) << "the animation ends exactly";
    EXPECT_EQ(history.back(), 5.0f) << "then, in the same commit, the waiting change";
}

TEST_F(Transactions, AMonopolisticImmediateChangeEndsTheAnimationAtOnce)
{
    std::vector<int> ended;
    // The address of the local vector identifies the connection. It has to be disconnected at the
    // end of the test, because the callback refers to a vector that goes out of scope.
    probe->propAnimationEndedCallback.connect(&ended,
                                              [&ended](NSmartPtr<NGLObject>, int key) { ended.push_back(key); });
    animate(0.0f, 1.0f, 1.0f);
    frameAfter(0.0);
    EXPECT_TRUE(probe->isAnimatingPropNonatomic(kAlpha));
    // No start value and zero duration make this an immediate change, and the last argument makes
    // it monopolistic. At the next frame the object holds 5, not the 0.25 the animation would have
    // reached.
    manager->addToTransaction(probe, nullptr, number(5.0f), kAlpha, 0.0f, 0.0f, false, true);
    frameAfter(0.25);
    EXPECT_EQ(probe->storedFloat(kAlpha), 5.0f);
    EXPECT_FALSE(probe->isAnimatingPropNonatomic(kAlpha));
    frameAfter(0.25);
    // Together the steps now go well past the animation's old end at 1. A curve still running
    // would have set values over the 5, and a second end would add to the callback's list.
    frameAfter(1.0);
    EXPECT_EQ(probe->storedFloat(kAlpha), 5.0f) << "the ended animation sets nothing more";
    EXPECT_EQ(ended, (std::vector<int>{kAlpha}));
    EXPECT_EQ(manager->workingEntryCount(), 0u);
    probe->propAnimationEndedCallback.disconnect(&ended);
}

TEST_F(Transactions, AMonopolisticAnimationTakesOverTheRunningOne)
{
    animate(0.0f, 1.0f, 1.0f);
    frameAfter(0.0);
    frameAfter(0.5);
    // Posted when the first curve stands at 0.5. The frame 0.25 later sets 10 and not 12.5,
    // because the time before that frame does not count for the new curve; a further 0.5 gives 15
    // and another 0.5 gives 20.
    animate(10.0f, 20.0f, 1.0f, 0.0f, true);
    frameAfter(0.25);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 10.0f) << "the new curve starts at this frame";
    EXPECT_EQ(manager->workingEntryCount(), 1u) << "one entry carries the animation on";
    frameAfter(0.5);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 15.0f);
    frameAfter(0.5);
    EXPECT_EQ(probe->storedFloat(kAlpha), 20.0f);
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

// One way of dropping an animation and the value expected after it. The name becomes part of the
// generated test name, so it must be unique and made of letters and digits.
struct DropCase {
    const char* name;
    NGLDroppingAnimationAction action;
    float expected;
};

// Taking the parameter through WithParamInterface keeps Transactions as the base, so the probe,
// the manager and the helpers are available in the TEST_P below.
class DroppingAnimations : public Transactions, public ::testing::WithParamInterface<DropCase> {};

TEST_P(DroppingAnimations, EndTheAnimationAtTheNextCommit)
{
    std::vector<int> ended;
    probe->propAnimationEndedCallback.connect(&ended,
                                              [&ended](NSmartPtr<NGLObject>, int key) { ended.push_back(key); });
    animate(2.0f, 4.0f, 1.0f);
    frameAfter(0.0);
    frameAfter(0.5);
    // Half of the duration has passed: 2 + (4 - 2) * 0.5 = 3.
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 3.0f);
    EXPECT_TRUE(manager->isAnimatingProp(probe, kAlpha));
    manager->dropAnimations(probe, kAlpha, GetParam().action);
    // The query changes with the drop itself, while the object's value, the entry and the ended
    // callback wait for the next commit.
    EXPECT_FALSE(manager->isAnimatingProp(probe, kAlpha));
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 3.0f) << "nothing happens before the commit";
    frameAfter(0.1);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), GetParam().expected);
    // A second frame past the curve's old end shows that the result lasts and that the callback
    // came once, whichever action was used.
    frameAfter(1.0);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), GetParam().expected);
    EXPECT_EQ(ended, (std::vector<int>{kAlpha}));
    EXPECT_EQ(manager->workingEntryCount(), 0u);
    probe->propAnimationEndedCallback.disconnect(&ended);
}

// The drop comes when an animation from 2 to 4 stands at 3, so the end, the start and the value
// reached are three different numbers and no action can pass for another.
INSTANTIATE_TEST_SUITE_P(Actions, DroppingAnimations,
                         ::testing::Values(DropCase{"DropJumpsToTheEnd", NGLDroppingAnimationDrop, 4.0f},
                                           DropCase{"CancelReturnsToTheStart", NGLDroppingAnimationCancel, 2.0f},
                                           DropCase{"StopKeepsTheValueReached", NGLDroppingAnimationStop, 3.0f}),
                         [](const ::testing::TestParamInfo<DropCase>& info) { return std::string(info.param.name); });

TEST_F(Transactions, DroppingOnTheRenderSideActsAtOnce)
{
    animate(2.0f, 4.0f, 1.0f);
    frameAfter(0.0);
    frameAfter(0.5);
    // The nonatomic call changes the object without a frame: the value returns to the start, 2, at
    // once. The entry itself is cleared from the working table by the next commit.
    probe->cancelAnimatingPropNonatomic(kAlpha);
    EXPECT_FLOAT_EQ(probe->storedFloat(kAlpha), 2.0f);
    EXPECT_FALSE(probe->isAnimatingNonatomic());
    frameAfter(0.1);
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

TEST_F(Transactions, RollbackLeavesTheObjectsOwnValue)
{
    manager->setAtomicToObjectInRenderThread(probe, number(1.0f), kAlpha);
    post(3.0f);
    // The tick splits the pending values, 3 in the working table and 4 in main. The rollback has
    // to clear the key from both, or one of them would show up in the getter or at the next frame.
    NMainThreadDispatcher::shared().runUntilIdle();
    post(4.0f);
    manager->rollbackFromTransaction(probe, kAlpha);
    EXPECT_EQ(read(), 1.0f);
    frame(manager);
    // The 1 in the history is the direct write at the start of the test, which went through the
    // probe's setter as well.
    EXPECT_EQ(probe->floatHistory(kAlpha), (std::vector<float>{1.0f})) << "no rolled-back value is applied";
    EXPECT_EQ(manager->workingEntryCount(), 0u);
}

TEST_F(Transactions, RollingBackARunningAnimationEndsIt)
{
    animate(0.0f, 1.0f, 1.0f);
    frameAfter(0.0);
    // Rolling back removes the running entry itself. That is why the 9 posted next is applied by
    // the following frame, where it would otherwise have waited for the animation to end.
    manager->rollbackFromTransaction(probe, kAlpha);
    post(9.0f);
    frameAfter(0.1);
    EXPECT_EQ(probe->storedFloat(kAlpha), 9.0f) << "nothing is left to wait behind";
    EXPECT_FALSE(probe->isAnimatingNonatomic());
}

TEST_F(Transactions, AnimatingQueriesCountOnlyAnimationEntries)
{
    post(1.0f);
    EXPECT_FALSE(manager->isAnimatingProp(probe, kAlpha)) << "an immediate entry";
    // Zero duration with a delay of 0.5 still counts as an animation, since the entry has to wait
    // for its time. The step of 0.6 below takes it past the delay.
    animate(0.0f, 1.0f, 0.0f, 0.5f);
    EXPECT_TRUE(manager->isAnimatingProp(probe, kAlpha)) << "a pending entry with only a delay";
    EXPECT_TRUE(probe->isAnimating());
    frameAfter(0.0);
    EXPECT_TRUE(manager->hasTransactionEntriesAffectingRendering());
    frameAfter(0.6);
    frameAfter(0.1);
    EXPECT_FALSE(probe->isAnimating());
    EXPECT_FALSE(manager->hasTransactionEntriesAffectingRendering());
}

TEST_F(Transactions, AnAnimationOnTheLastKeyCounts)
{
    // No frame is run, so the plain object never has to accept the value. The last valid key
    // catches a loop over all keys in isAnimating that stops one short.
    NSmartPtr<NGLObject> plain = manager->createGLObject<NGLObject>();
    manager->addToTransaction(plain, number(0.0f), number(1.0f), NGLPropKeyCount - 1, 1.0f, 0.0f, false, false);
    EXPECT_TRUE(plain->isAnimatingProp(NGLPropKeyCount - 1));
    EXPECT_TRUE(plain->isAnimating());
}

TEST_F(Transactions, CleanupReleasesPendingEntriesAndRefusesPosts)
{
    // Cleanup meets one entry of each kind: a running animation in the working table and a 5
    // waiting in main.
    animate(0.0f, 1.0f, 1.0f);
    frameAfter(0.0);
    post(5.0f);
    // The object gets a value that neither the waiting 5 nor the animation's end of 1 would give,
    // so the reads after cleanup show whether the answer comes from the object.
    manager->setAtomicToObjectInRenderThread(probe, number(0.25f), kAlpha);
    manager->cleanup();
    EXPECT_FALSE(probe->isAnimatingNonatomic()) << "no record outlives its entry";
    EXPECT_EQ(manager->workingEntryCount() + manager->mainEntryCount(), 0u);
    EXPECT_EQ(manager->addToTransaction(probe, number(3.0f), kAlpha), NResultCancelled);
    EXPECT_EQ(read(), 0.25f) << "getters ask the object";
    EXPECT_EQ(manager->valueFromTransaction<NNumber>(probe, kAlpha), nullptr);
    // The render-thread getter does not fall back on the object after cleanup; it answers nullptr,
    // while read above still gets the 0.25.
    EXPECT_EQ(manager->getAtomicValueFromObjectInRenderThread<NNumber>(probe, kAlpha), nullptr);
    frameAfter(1.0);
    EXPECT_EQ(probe->storedFloat(kAlpha), 0.25f);
}

TEST_F(Transactions, DisablingCommitsWhatThePostedTicksWouldHaveMoved)
{
    post(3.0f);
    // No tick has run, so the 3 is still in the main table. Disabling must carry it through to the
    // object itself, because later posts would otherwise be overtaken by an older value.
    manager->setTransactionsEnabled(false);
    EXPECT_EQ(probe->storedFloat(kAlpha), 3.0f);
    EXPECT_FALSE(manager->hasTransactionEntriesAffectingRendering());
}

// ----------------------------------------------------------------- sub-objects

TEST_F(Transactions, SubObjectEditsBuildOnThePendingListAndNameTheNewParent)
{
    NSmartPtr<Probe> parent = manager->createDefaultGLObject<Probe>();
    NSmartPtr<Probe> first = manager->createDefaultGLObject<Probe>();
    NSmartPtr<Probe> second = manager->createDefaultGLObject<Probe>();
    manager->addSubObjectAtomic(parent, first);
    // The second edit starts from the pending list and not from the parent's committed one, which
    // is still empty; otherwise the list would hold one child and the first would be lost.
    manager->addSubObjectAtomic(parent, second);
    EXPECT_EQ(manager->parentFromTransaction(first, first->parent()).get(), parent.get()) << "before any commit";
    EXPECT_EQ(manager->getAtomicValueFromObject<NArray>(parent, NGLSubObjectsPropKey)->count(), 2u);
    frame(manager);
    EXPECT_EQ(first->parent(), parent.get());
    EXPECT_EQ(second->parent(), parent.get());
    EXPECT_EQ(manager->parentFromTransaction(second, second->parent()).get(), parent.get());

    // The committed parent of first is still parent at this point and is passed in as such. The
    // newer pending list without the child overrules it, so the answer is no parent.
    manager->removeSubObjectAtomic(parent, first);
    EXPECT_EQ(manager->parentFromTransaction(first, first->parent()), nullptr)
        << "the pending list no longer holds the child";
    EXPECT_EQ(manager->parentFromTransaction(second, second->parent()).get(), parent.get());
    manager->removeAllSubObjectsAtomic(parent);
    frame(manager);
    EXPECT_EQ(second->parent(), nullptr);
    // Adding both in one call after the list was emptied checks that a child can come back to a
    // parent it has left.
    manager->addSubObjectsFromArrayAtomic(parent, NArray::arrayWithObjectsS(first, second));
    frame(manager);
    EXPECT_EQ(first->parent(), parent.get());
}

TEST_F(Transactions, ParentsAreFoundInLongPendingListsAndLeaveWithTheirChildren)
{
    // Long lists are answered from an index: every member, no outsider,
    // and the newest list of a parent decides once a child leaves it.
    NSmartPtr<Probe> parent = manager->createDefaultGLObject<Probe>();
    std::vector<NSmartPtr<Probe>> children;
    NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
    for (int i = 0; i < 200; ++i) {
        children.push_back(manager->createDefaultGLObject<Probe>());
        list->addObject(children.back());
    }
    manager->addSubObjectsFromArrayAtomic(parent, list);
    NSmartPtr<Probe> outsider = manager->createDefaultGLObject<Probe>();
    // The committed parent is passed as nullptr and no frame runs in this test, so a parent found
    // here can come from the pending lists alone.
    for (const NSmartPtr<Probe>& child : children)
        ASSERT_EQ(manager->parentFromTransaction(child, nullptr).get(), parent.get());
    EXPECT_EQ(manager->parentFromTransaction(outsider, nullptr), nullptr);

    manager->removeSubObjectAtomic(parent, children[100]);
    EXPECT_EQ(manager->parentFromTransaction(children[100], nullptr), nullptr) << "the newer list lacks it";
    EXPECT_EQ(manager->parentFromTransaction(children[99], nullptr).get(), parent.get());
    // The child now appears in the new list of another parent. Its old parent's newest list does
    // not hold it, so the answer moves on to outsider.
    manager->addSubObjectAtomic(outsider, children[100]);
    EXPECT_EQ(manager->parentFromTransaction(children[100], nullptr).get(), outsider.get());
}

namespace {

// One step of a parent script: an edit, a move of the batch between the
// tables, or a check of the parent a child will have.
enum class Do {
    Add,
    Remove,
    Clear,
    Animate,
    Stop,
    Rollback,
    Begin,
    End,
    Tick,
    Commit,
    Expect
};
// Stands both for "this step has no parent" and for "no parent is expected"; the runner turns it
// into nullptr.
constexpr int kNone = -1;
// For an edit, parent is the object edited; for Expect it is the answer wanted. Add uses all of
// children, Remove and Expect use the first, and the remaining steps leave the list empty.
struct Step {
    Do what;
    int parent = kNone;        // A = 0, B = 1
    std::vector<int> children; // c = 0, d = 1, e = 2
};
Step add(int parent, std::vector<int> children) { return {Do::Add, parent, std::move(children)}; }
Step remove(int parent, int child) { return {Do::Remove, parent, {child}}; }
// The arguments come in the other order than in add and remove: the child first, then the parent
// it should have.
Step expect(int child, int parent) { return {Do::Expect, parent, {child}}; }
Step act(Do what, int parent = kNone) { return {what, parent, {}}; }

struct ParentScript {
    const char* name;
    std::vector<Step> steps;
};

} // namespace

// The parent a child will have, asked at each step while edits travel from
// another thread's bracket (the requested table) to the main table, the
// working table and the committed lists. Every answer comes from the
// newest pending list of each parent, whatever the table.
TEST_F(Transactions, PendingParentsFollowEveryEditThroughTheTables)
{
    constexpr int A = 0, B = 1, c = 0, d = 1, e = 2;
    // In the script with a child in two lists, A and B both end up holding c, d and e. While c is
    // pending under A and then under B, the answer is B. Later A gets the last post, for e, so at
    // the commit A's list is applied last and c and d belong to A.
    const std::vector<ParentScript> scripts = {
        {"added in the bracket, then committed",
         {act(Do::Begin), add(A, {c}), expect(c, A), expect(d, kNone), act(Do::End), expect(c, A), act(Do::Tick),
          expect(c, A), act(Do::Commit), expect(c, A), expect(d, kNone)}},
        {"removed in the bracket",
         {add(A, {c, d}), act(Do::Tick), act(Do::Commit), expect(c, A), act(Do::Begin), remove(A, c), expect(c, kNone),
          expect(d, A), act(Do::End), expect(c, kNone), act(Do::Tick), act(Do::Commit), expect(c, kNone),
          expect(d, A)}},
        {"moved between parents",
         {add(A, {c, d}), act(Do::Tick), act(Do::Commit), act(Do::Begin), remove(A, c), add(B, {c}), expect(c, B),
          expect(d, A), act(Do::End), expect(c, B), act(Do::Tick), expect(c, B), act(Do::Commit), expect(c, B),
          expect(d, A)}},
        {"added then removed in one bracket",
         {act(Do::Begin), add(A, {c}), add(A, {d}), remove(A, c), expect(c, kNone), expect(d, A), act(Do::End),
          expect(c, kNone), act(Do::Tick), act(Do::Commit), expect(c, kNone), expect(d, A)}},
        {"a second bracket hands the first on",
         {act(Do::Begin), add(A, {c, d}), act(Do::Begin), expect(c, A), remove(A, c), expect(c, kNone), expect(d, A),
          add(B, {c}), expect(c, B), act(Do::End), expect(c, B), expect(d, A), act(Do::Tick), act(Do::Commit),
          expect(c, B), expect(d, A)}},
        {"the newest table decides over the committed list",
         {add(A, {c}), act(Do::Tick), act(Do::Commit), remove(A, c), expect(c, kNone), act(Do::Tick), expect(c, kNone),
          add(B, {c}), expect(c, B), act(Do::Begin), remove(B, c), expect(c, kNone), add(A, {c}), expect(c, A),
          act(Do::End), expect(c, A), act(Do::Tick), act(Do::Commit), expect(c, A)}},
        {"a child in two pending lists: the newest list wins, and the list applied last once committed",
         {add(A, {c}),  act(Do::Begin), add(B, {c}),   expect(c, B),    act(Do::End),   expect(c, B), act(Do::Tick),
          expect(c, B), add(A, {d}),    add(B, {d}),   expect(d, B),    act(Do::Begin), add(B, {e}),  act(Do::End),
          add(A, {e}),  expect(e, A),   act(Do::Tick), act(Do::Commit), expect(c, A),   expect(d, A)}},
        {"a rolled back parent has no pending list",
         {add(A, {c}), act(Do::Tick), add(A, {d}), expect(d, A), act(Do::Rollback, A), expect(c, kNone),
          expect(d, kNone), add(B, {d}), expect(d, B)}},
        {"an emptied list",
         {add(A, {c, d}), act(Do::Tick), act(Do::Commit), act(Do::Begin), act(Do::Clear, A), expect(c, kNone),
          expect(d, kNone), add(B, {d}), expect(d, B), act(Do::End), act(Do::Tick), act(Do::Commit), expect(c, kNone),
          expect(d, B)}},
        {"a stopped animation of a list still decides for its parent",
         {add(A, {c}), act(Do::Tick), add(A, {c, d}), act(Do::Animate, A), expect(c, A), expect(d, A), act(Do::Stop, A),
          expect(c, kNone), expect(d, kNone), act(Do::Begin), add(B, {d}), expect(d, B), act(Do::End)}},
    };
    for (const ParentScript& script : scripts) {
        SCOPED_TRACE(script.name);
        // New parents and children for each script, so no committed list of an earlier script can
        // answer a question of this one.
        std::vector<NSmartPtr<Probe>> parents, children;
        for (int i = 0; i < 2; ++i)
            parents.push_back(manager->createDefaultGLObject<Probe>());
        for (int i = 0; i < 3; ++i)
            children.push_back(manager->createDefaultGLObject<Probe>());
        // On another thread, so that a bracket's edits wait in the requested table.
        std::thread writer([&] {
            for (size_t at = 0; at < script.steps.size(); ++at) {
                const Step& step = script.steps[at];
                NGLObject* parent = step.parent == kNone ? nullptr : parents[size_t(step.parent)].get();
                NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
                for (int child : step.children)
                    list->addObject(children[size_t(child)]);
                switch (step.what) {
                case Do::Add:
                    // One child goes through the single-object call and several go through the
                    // array call, so the scripts exercise both ways to build a pending list.
                    if (list->count() == 1)
                        manager->addSubObjectAtomic(parent, children[size_t(step.children[0])]);
                    else
                        manager->addSubObjectsFromArrayAtomic(parent, list);
                    break;
                case Do::Remove:
                    manager->removeSubObjectAtomic(parent, children[size_t(step.children[0])]);
                    break;
                case Do::Clear:
                    manager->removeAllSubObjectsAtomic(parent);
                    break;
                case Do::Animate: {
                    // A list animated to its pending self: the animation's end value holds the children.
                    NSmartPtr<NArray> current = manager->valueFromTransaction<NArray>(parent, NGLSubObjectsPropKey);
                    // The start is an empty list and the end is the current one. While the entry
                    // is pending its end value counts, so c and d keep A as their parent.
                    manager->addToTransaction(parent, NMutableArray::mutableArray(), current, NGLSubObjectsPropKey,
                                              1.0f, 0.0f, false, false);
                    break;
                }
                case Do::Stop:
                    // After the stop the script expects no parent for c or d. The stopped entry is
                    // still the newest for A, so an older pending list of A that holds c must not
                    // show through.
                    manager->dropAnimations(parent, NGLSubObjectsPropKey, NGLDroppingAnimationStop);
                    break;
                case Do::Rollback:
                    manager->rollbackFromTransaction(parent, NGLSubObjectsPropKey);
                    break;
                case Do::Begin:
                    manager->beginTransaction();
                    break;
                case Do::End:
                    manager->endTransaction();
                    break;
                case Do::Tick:
                    // Tick and commit are called directly on the writer thread, not through the
                    // dispatcher, so a script can stop between the two and ask for a parent there.
                    // The main thread is waiting in join meanwhile.
                    manager->restartMainTransaction();
                    break;
                case Do::Commit:
                    manager->commitTransaction();
                    break;
                case Do::Expect: {
                    Probe* child = children[size_t(step.children[0])].get();
                    // child->parent() is the committed parent, which the pending lists may confirm
                    // or overrule. For a step with kNone the comparison is with nullptr.
                    EXPECT_EQ(manager->parentFromTransaction(child, child->parent()).get(), parent)
                        << "step " << at << ", child " << step.children[0];
                    break;
                }
                }
            }
        });
        writer.join();
        // Some scripts end with edits still pending, such as the one with the rollback. This frame
        // works them off before the next script starts.
        frame(manager);
    }
}

// --------------------------------------------------------------------- logging

namespace {

// The messages of the render manager's lines that the memory output keeps.
std::vector<std::string> loggedMessages()
{
    std::vector<std::string> messages;
    NSmartPtr<NArray> lines = NLogger::defaultLogger()->lines();
    // The test on lines inside the condition makes a logger that keeps no lines give an empty
    // result.
    for (uint64_t i = 0; lines && i < lines->count(); ++i) {
        std::string line = testsupport::utf8(static_cast<NString*>(lines->objectAtIndexNR(i)));
        size_t module = line.find("[GLRenderManager");
        if (module == std::string::npos)
            continue;
        // The search starts at the module tag, so a bracket earlier in the line is not taken for
        // its end. A line holding "[GLRenderManager] Traversing x" and a line break comes out as
        // "Traversing x".
        size_t close = line.find("] ", module);
        std::string rest = line.substr(close + 2);
        while (!rest.empty() && (rest.back() == '\n' || rest.back() == '\r'))
            rest.pop_back();
        messages.push_back(rest);
    }
    return messages;
}

} // namespace

TEST_F(Transactions, TransactionLoggingTracesTheGettersScan)
{
    // Opened on the main thread, so the post goes straight to the main table. The trace therefore
    // reports 0 entries in the requested table and 1 in main.
    manager->beginTransaction();
    post(2.0f);
    // Logging is switched on after the post and off before the bracket closes, so that the lines
    // traced are those of the read.
    manager->setTransactionLoggingEnabled(true);
    EXPECT_EQ(read(), 2.0f);
    manager->setTransactionLoggingEnabled(false);
    manager->endTransaction();

    std::vector<std::string> all = loggedMessages();
    ASSERT_GE(all.size(), 6u);
    // The memory output may hold lines from before this test, so the six newest are compared.
    std::vector<std::string> messages(all.end() - 6, all.end());
    EXPECT_EQ(messages[0], "Traversing m_propTransactionRequested");
    EXPECT_EQ(messages[1], "Transaction count for key 2 is 0");
    EXPECT_EQ(messages[2], "Traversing m_mainPropTransactionHashTable");
    EXPECT_EQ(messages[3], "Transaction count for key 2 is 1");
    // The hexadecimal part differs from run to run, so this message is matched by its form and not
    // by its text.
    EXPECT_TRUE(testing::internal::RE::FullMatch(messages[4], "Transaction entry 0 is [0-9a-f]+")) << messages[4];
    EXPECT_EQ(messages[5], "Transaction acceptor matched");
}

TEST_F(Transactions, AnUnknownKeyEndsInTheBaseClassAssertion)
{
    testsupport::routeDebugOutputToStderr();
    // The key is one past the last that the probe handles, so the request is passed down to the
    // base class, which ends the process. Unlike the bracket test above, this one has no NDEBUG
    // guard and expects the same in every build.
    EXPECT_DEATH(manager->getAtomicValueFromObject<NNumber>(probe, kLastKey + 1),
                 "NGLObject fatal error: prop requested that is not in getValueForProp\\.");
}
