// The scene graph: sub-object lists across threads, the tree's integrity,
// content size, depth order, recognizers, layout ticks and event defaults.
#include <algorithm>
#include <functional>
#include <future>
#include <glm/glm.hpp>
#include <glm/gtc/type_ptr.hpp>
#include <gtest/gtest.h>
#include <numeric>
#include <thread>
#include <vector>

#include "GLTestSupport.h"
#include "NGLEvent.h"
#include "NGLGestureRecognizer.h"
#include "NGLInterpolatableValues.h"
#include "NGLSceneObject.h"
#include "TestSupport.h"

using namespace gltest;

namespace {

// Takes the corner first and then the size: box(-1, 0, 0, 1, 3, 1) spans x from -1 to 0 and y from
// 0 to 3.
NGLBoundingBox box(double x, double y, double z, double w, double h, double d)
{
    NGLBoundingBox b;
    b.make(x, y, z, w, h, d);
    return b;
}

// Gives each test its own render manager on a fake clock. Edits are posted from the test and reach
// the render side when frame runs a tick; the Nonatomic accessors read that committed side, the
// plain ones also see what is pending.
class Scene : public ::testing::Test {
protected:
    void SetUp() override
    {
        // The death tests match the assertion text on standard error, so it must be sent there.
        testsupport::routeDebugOutputToStderr();
        manager = NGLRenderManager::renderManager();
        manager->setClock(NNew<FakeClock>());
    }
    void TearDown() override
    {
        manager->cleanup();
        // The dispatcher is shared by the whole process. Work still queued after the cleanup is
        // run here, so that it cannot run in the middle of a later test.
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    NSmartPtr<NGLSceneObject> make() { return manager->createDefaultGLObject<NGLSceneObject>(); }
    // Render-side list as raw pointers.
    static std::vector<NObject*> listOf(NArray* list)
    {
        // The pointers are not retained, so the result serves for comparing identity and order
        // while the caller keeps the objects alive.
        std::vector<NObject*> out;
        for (uint64_t i = 0; i < list->count(); ++i)
            out.push_back(list->objectAtIndexNR(i));
        return out;
    }
    // Posts a complete list under the sub-objects key, going past addSubObject and its relatives,
    // and then runs a tick. The comparison of the old list with the new one therefore happens on
    // the render side.
    void postList(NGLSceneObject* parent, std::vector<NGLSceneObject*> children)
    {
        NSmartPtr<NMutableArray> list = NMutableArray::mutableArray();
        for (NGLSceneObject* child : children)
            list->addObject(child);
        manager->addToTransaction(parent, list, NGLSceneObjectSubObjectsPropKey);
        frame(manager);
    }

    NSmartPtr<NGLRenderManager> manager;
};

} // namespace

// ------------------------------------------------------------- key 1 update

TEST_F(Scene, NewSubObjectListKeepsTheCommonPrefixAndReappendsTheRest)
{
    NSmartPtr<NGLSceneObject> parent = make(), p = make(), q = make(), r = make();
    struct Case {
        std::vector<NGLSceneObject*> before, after;
        std::vector<NGLSceneObject*> detached; // parent cleared
    };
    const Case cases[] = {
        {{p, q, r}, {p, r}, {q}},
        {{p, q}, {q, p}, {}},
        {{p, q, r}, {}, {p, q, r}},
        {{p}, {p, q, r}, {}},
    };
    for (const Case& c : cases) {
        // The same four objects serve every row, so the list is emptied first; otherwise a row
        // would start from the result of the one before.
        postList(parent, {});
        postList(parent, c.before);
        postList(parent, c.after);
        std::vector<NObject*> expected(c.after.begin(), c.after.end());
        EXPECT_EQ(listOf(parent->subObjectsNonatomic()), expected);
        for (NGLSceneObject* child : c.after)
            EXPECT_EQ(child->parentNonatomic(), parent.get());
        // A child missing from the new list must lose its parent. In the first row that is q
        // alone, while p and r stay.
        for (NGLSceneObject* child : c.detached)
            EXPECT_EQ(child->parentNonatomic(), nullptr);
    }
}

N_DECLARE_CLASSNAME(Watched);
N_DEFINE_CLASSNAME(Watched);

// Records every parent it is given: a removed child gets null once.
class Watched : public NInherits<Watched, NGLSceneObject, Watched_className> {
public:
    // Logs the call and then passes it on; without the call to the base class the parent would
    // never be stored and the tree checks would fail.
    void setParent(NGLSceneObject* parent) override
    {
        parents.push_back(parent);
        NGLSceneObject::setParent(parent);
    }
    std::vector<NGLSceneObject*> parents;
};

TEST_F(Scene, ReorderingRemovesTheMovedChildAndAppendsItAgain)
{
    NSmartPtr<NGLSceneObject> parent = make();
    NSmartPtr<Watched> p = manager->createDefaultGLObject<Watched>();
    NSmartPtr<Watched> q = manager->createDefaultGLObject<Watched>();
    postList(parent, {p, q});
    // Clears the parent logged when the children were first added, so that only the reordering is
    // recorded.
    p->parents.clear();
    q->parents.clear();
    postList(parent, {q, p});
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), (std::vector<NObject*>{q.get(), p.get()}));
    // Going from p, q to q, p, the old p does not match the new first entry and leaves, whereas q
    // does match and is kept. Only then is p appended, so it is told null first and its parent
    // second.
    EXPECT_EQ(p->parents, (std::vector<NGLSceneObject*>{nullptr, parent.get()})) << "P removed, then appended";
    EXPECT_TRUE(q->parents.empty()) << "Q stays untouched";
}

TEST_F(Scene, ReplacingManyChildrenTouchesEachParentOnceAndKeepsTheStayers)
{
    // A drawer's update: a few children stay, every other old one leaves
    // and as many new ones come, interleaved with the stayers.
    const int count = 3000;
    NSmartPtr<NGLSceneObject> parent = make();
    // The smart pointers keep the replaced children alive, so their logs can still be read after
    // the parent has let them go.
    std::vector<NSmartPtr<Watched>> old, fresh;
    std::vector<NGLSceneObject*> before, after;
    for (int i = 0; i < count; ++i) {
        old.push_back(manager->createDefaultGLObject<Watched>());
        fresh.push_back(manager->createDefaultGLObject<Watched>());
        before.push_back(old.back().get());
    }
    for (int i = 0; i < count; ++i) {
        // One old child in a hundred stays, which makes 30 stayers among 3000 new children and a
        // final list of 3030 entries.
        if (i % 100 == 0)
            after.push_back(old[i].get()); // stays, in order
        after.push_back(fresh[i].get());
    }
    postList(parent, before);
    // Only the old children need clearing; the fresh ones have not been given a parent so far.
    for (const NSmartPtr<Watched>& child : old)
        child->parents.clear();
    postList(parent, after);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), std::vector<NObject*>(after.begin(), after.end()));
    // The first stayer matches at once; each later one follows a new child,
    // so it leaves and joins again like every reordered child.
    EXPECT_TRUE(old[0]->parents.empty());
    for (int i = 1; i < count; ++i) {
        // An old child that leaves for good sees null once. A later stayer such as number 100 sees
        // null and then the parent, because it follows new children in the new list.
        const std::vector<NGLSceneObject*> expected =
            i % 100 == 0 ? std::vector<NGLSceneObject*>{nullptr, parent.get()} : std::vector<NGLSceneObject*>{nullptr};
        // Asserts rather than expects, so a broken update reports the first wrong child and not
        // thousands of them.
        ASSERT_EQ(old[i]->parents, expected) << "old child " << i;
    }
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(fresh[i]->parents, std::vector<NGLSceneObject*>{parent.get()}) << "new child " << i;
}

TEST_F(Scene, AnotherThreadSeesItsPendingEditsBeforeTheTick)
{
    NSmartPtr<NGLSceneObject> parent = make(), child = make(), other = make();
    // The edits are made on a second thread, which must read its own pending changes back at once,
    // both outside and inside a transaction bracket.
    std::thread editor([&] {
        parent->addSubObject(child);
        EXPECT_TRUE(parent->subObjects()->containsObject(child));
        EXPECT_EQ(child->parent().get(), parent.get());
        manager->beginTransaction();
        parent->addSubObject(other);
        // The list counts the child posted before the bracket as well as the one posted inside it.
        EXPECT_EQ(parent->subObjects()->count(), 2u) << "inside the bracket too";
        EXPECT_EQ(other->parent().get(), parent.get());
        manager->endTransaction();
    });
    // Waits until both edits are posted, so the zero read next is due to the missing tick and not
    // to timing.
    editor.join();
    EXPECT_EQ(parent->subObjectsNonatomic()->count(), 0u) << "the render side waits for the tick";
    EXPECT_EQ(child->parentNonatomic(), nullptr);
    frame(manager);
    // One tick commits both edits in posting order, although one was posted on its own and the
    // other inside a bracket.
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), (std::vector<NObject*>{child.get(), other.get()}));
    EXPECT_EQ(other->parentNonatomic(), parent.get());
}

TEST_F(Scene, MovingAChildBetweenParentsBeforeTheTickNamesTheNewParent)
{
    NSmartPtr<NGLSceneObject> first = make(), second = make(), child = make();
    first->addSubObject(child);
    frame(manager);
    first->addSubObject(make()); // a pending list of the first parent that still holds the child
    // Two lists of the first parent are now pending: an older one that still holds the child and a
    // newer one without it. The parent lookup must go by the newest.
    child->removeFromSuperObject();
    EXPECT_EQ(child->parent(), nullptr) << "the first parent's newest list dropped the child";
    // Permitted only because the first parent's newest list no longer holds the child; a child
    // still held elsewhere would assert.
    second->addSubObject(child);
    EXPECT_EQ(child->parent().get(), second.get());
    frame(manager);
    EXPECT_EQ(child->parentNonatomic(), second.get());
    EXPECT_FALSE(first->subObjectsNonatomic()->containsObject(child));
}

TEST_F(Scene, ReplacingPostsACopyOfTheCallersArray)
{
    NSmartPtr<NGLSceneObject> parent = make(), a = make(), late = make();
    NSmartPtr<NMutableArray> mine = NMutableArray::mutableArrayWithObject(a);
    parent->replaceSubObjects(mine);
    mine->addObject(late); // after the post: must not reach the render side
    // The pending list already ignores the later addition, so the copy is made when the edit is
    // posted and not at the tick.
    EXPECT_EQ(parent->subObjects()->count(), 1u);
    frame(manager);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), std::vector<NObject*>{a.get()});
    EXPECT_NE(parent->subObjectsNonatomic(), mine.get());
    EXPECT_EQ(a->parentNonatomic(), parent.get());
    EXPECT_EQ(late->parentNonatomic(), nullptr);
}

// Edits posted after a replacement in the same transaction apply to the
// replacing list: both take effect, in posting order.
TEST_F(Scene, EditsAfterAPendingReplacementApplyToIt)
{
    // One row per sequence of edits. The expected indices are checked twice, against the pending
    // list before the tick and against the committed list after it.
    struct Case {
        const char* name;
        // Posts the edits; `old` is the committed child, a, b and c are new.
        std::function<void(NGLSceneObject* parent, NGLSceneObject* old, NGLSceneObject* a, NGLSceneObject* b,
                           NGLSceneObject* c)>
            post;
        // Indices into {old, a, b, c}.
        std::vector<int> expected;
    };
    // Builds a new array on each call, so no two posts share one.
    auto list = [](std::initializer_list<NGLSceneObject*> children) {
        NSmartPtr<NMutableArray> out = NMutableArray::mutableArray();
        for (NGLSceneObject* child : children)
            out->addObject(child);
        return out;
    };
    const Case cases[] = {
        {"replace, add",
         [&](NGLSceneObject* p, NGLSceneObject*, NGLSceneObject* a, NGLSceneObject* b, NGLSceneObject*) {
             p->replaceSubObjects(list({a}));
             p->addSubObject(b);
         },
         {1, 2}},
        {"replace, add an array",
         [&](NGLSceneObject* p, NGLSceneObject*, NGLSceneObject* a, NGLSceneObject* b, NGLSceneObject* c) {
             p->replaceSubObjects(list({a}));
             p->addSubObjectsFromArray(list({b, c}));
         },
         {1, 2, 3}},
        {"replace, remove",
         [&](NGLSceneObject* p, NGLSceneObject*, NGLSceneObject* a, NGLSceneObject* b, NGLSceneObject*) {
             p->replaceSubObjects(list({a, b}));
             p->removeSubObject(a);
         },
         {2}},
        {"replace, remove all, add",
         [&](NGLSceneObject* p, NGLSceneObject*, NGLSceneObject* a, NGLSceneObject* b, NGLSceneObject*) {
             p->replaceSubObjects(list({a}));
             p->removeAllSubObjects();
             p->addSubObject(b);
         },
         {2}},
        {"add, replace, add",
         [&](NGLSceneObject* p, NGLSceneObject*, NGLSceneObject* a, NGLSceneObject* b, NGLSceneObject* c) {
             // The object added here comes before the replacement, which discards it. Index 3 is
             // therefore missing from the expected list, and the object must end without a parent.
             p->addSubObject(c);
             p->replaceSubObjects(list({a}));
             p->addSubObject(b);
         },
         {1, 2}},
        {"replace keeping the old child, add",
         [&](NGLSceneObject* p, NGLSceneObject* old, NGLSceneObject* a, NGLSceneObject* b, NGLSceneObject*) {
             // The committed child is kept but now stands behind a new one, so the expected order
             // is 1, 0, 2 and not the order in which the objects joined the parent.
             p->replaceSubObjects(list({a, old}));
             p->addSubObject(b);
         },
         {1, 0, 2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // New objects for every row, so no parent carries over. The fourth is called d because c
        // already names the row; the edits receive it as their parameter c.
        NSmartPtr<NGLSceneObject> parent = make(), old = make(), a = make(), b = make(), d = make();
        parent->addSubObject(old);
        // Commits the old child first, so that each replacement has something on the render side
        // to displace.
        frame(manager);
        c.post(parent, old, a, b, d);
        // Must keep the order old, a, b, c that the expected indices refer to.
        NGLSceneObject* all[] = {old.get(), a.get(), b.get(), d.get()};
        std::vector<NObject*> expected;
        for (int i : c.expected)
            expected.push_back(all[i]);
        EXPECT_EQ(listOf(parent->subObjects()), expected) << "pending";
        frame(manager);
        EXPECT_EQ(listOf(parent->subObjectsNonatomic()), expected) << "committed";
        for (int i = 0; i < 4; ++i) {
            // Every object is checked, including those left out: a replaced child and one that was
            // added and dropped before the tick must both have no parent.
            const bool held = std::find(c.expected.begin(), c.expected.end(), i) != c.expected.end();
            EXPECT_EQ(all[i]->parentNonatomic(), held ? parent.get() : nullptr) << i;
        }
    }
}

// ------------------------------------------------------------ tree integrity

TEST_F(Scene, AddingAnAncestorOrItselfAsASubObjectAsserts)
{
    const char* message = "NGLSceneObject: an object cannot become a sub-object of itself or of one of its sub-objects";
    NSmartPtr<NGLSceneObject> root = make(), middle = make(), leaf = make();
    root->addSubObject(middle);
    middle->addSubObject(leaf); // pending: the check reads the pending tree
    // Each death statement runs in a child process, so the forbidden edit never changes the tree
    // that the following lines use.
    EXPECT_DEATH(leaf->addSubObject(root), message);
    EXPECT_DEATH(leaf->addSubObject(leaf), message);
    // The array form has to check each entry too; middle is the direct parent of leaf, so adding
    // it would close a loop of two.
    EXPECT_DEATH(leaf->addSubObjectsFromArray(NArray::arrayWithObject(middle)), message);
    // After the commit the same rule is tried on the render side, where the Nonatomic call and the
    // posted list do not pass through addSubObject.
    frame(manager);
    EXPECT_DEATH(leaf->addSubObjectNonatomic(root), message);
    EXPECT_DEATH(postList(leaf, {root}), message);
}

TEST_F(Scene, AddingAChildThatAnotherParentHoldsAsserts)
{
    const char* message = "NGLSceneObject: the object is already a sub-object of another parent";
    NSmartPtr<NGLSceneObject> first = make(), second = make(), child = make();
    first->addSubObject(child);
    // The first parent's claim is only pending at this point and must count already.
    EXPECT_DEATH(second->addSubObject(child), message);
    EXPECT_DEATH(second->addSubObjectsFromArray(NArray::arrayWithObject(child)), message);
    // The Nonatomic variants below work on the render side, so the first parent has to hold the
    // child there as well.
    frame(manager);
    EXPECT_DEATH(second->addSubObjectNonatomic(child), message);
    EXPECT_DEATH(second->replaceSubObjectsNonatomic(NMutableArray::mutableArrayWithObject(child)), message);
}

// Adding an object to the parent that already holds it, pending or
// committed, on either side, leaves one entry in its place.
TEST_F(Scene, AddingAChildAgainToItsOwnParentKeepsOneEntryInItsPlace)
{
    NSmartPtr<NGLSceneObject> parent = make(), a = make(), b = make(), c = make();
    parent->addSubObject(a);
    parent->addSubObject(a); // pending
    parent->addSubObject(b);
    EXPECT_EQ(listOf(parent->subObjects()), (std::vector<NObject*>{a.get(), b.get()}));
    frame(manager);
    parent->addSubObject(a); // committed
    // Of the three only c is new. It goes to the end, while b and a keep their places even though
    // the array names them in another order.
    parent->addSubObjectsFromArray(NArray::arrayWithObjectsS(b.get(), c.get(), a.get()));
    parent->addSubObjectsFromArray(NArray::arrayWithObject(c)); // only ones already there
    EXPECT_EQ(listOf(parent->subObjects()), (std::vector<NObject*>{a.get(), b.get(), c.get()}));
    frame(manager);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), (std::vector<NObject*>{a.get(), b.get(), c.get()}));
    parent->addSubObjectNonatomic(b);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), (std::vector<NObject*>{a.get(), b.get(), c.get()}));
    EXPECT_EQ(b->parentNonatomic(), parent.get());

    // Removed and added again in one go, it moves to the end.
    parent->removeSubObject(a);
    // Unlike a plain repeated add, the removal gives up the old place: a, b, c becomes b, c, a.
    parent->addSubObject(a);
    frame(manager);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), (std::vector<NObject*>{b.get(), c.get(), a.get()}));
}

// -------------------------------------------------------------- properties

TEST_F(Scene, PropertiesOutsideTheChainAreRefusedOrAssert)
{
    // Key 10 belongs to no property. Setting it answers false and changes nothing, while reading
    // it asserts, since a getter has no value to return for it.
    NSmartPtr<NGLSceneObject> object = make();
    object->setBoundingBoxNonatomic(box(1, 2, 3, 4, 5, 6));
    EXPECT_FALSE(object->setValueForProp(NNumber::numberWithInt(7), 10));
    // The box and the visibility stand in for the other properties, which the refused value must
    // not touch.
    EXPECT_EQ(object->boundingBoxNonatomic().width, 4);
    EXPECT_TRUE(object->visibleNonatomic());
    EXPECT_DEATH(object->getValueForProp(10),
                 "NGLSceneObject fatal error: prop requested that is not in getValueForProp\\.");
    // The replace key can be written but not read: the setter accepts it, yet reading asserts like
    // an unknown key. The death pattern is a regular expression, hence the escaped final dot.
    EXPECT_DEATH(object->getValueForProp(NGLSceneObjectReplaceSubObjectsPropKey),
                 "NGLSceneObject fatal error: prop requested that is not in getValueForProp\\.");
}

TEST_F(Scene, NullValuesResetThePropertyAndListsIgnoreNull)
{
    NSmartPtr<NGLSceneObject> object = make(), child = make();
    object->addSubObjectNonatomic(child);
    // For the two list keys null counts as handled but does nothing, so the child is still there
    // afterwards. It does not mean an empty list.
    ASSERT_TRUE(object->setValueForProp(nullptr, NGLSceneObjectSubObjectsPropKey));
    ASSERT_TRUE(object->setValueForProp(nullptr, NGLSceneObjectReplaceSubObjectsPropKey));
    EXPECT_EQ(object->subObjectsNonatomic()->count(), 1u);

    // Moves the transform and the box away from their initial values first, so that the reset
    // below can be seen.
    object->setValueForProp(NGLTransformValue::transformValue(NTransform::makeTranslation(1, 2, 3)),
                            NGLSceneObjectTransformPropKey);
    object->setValueForProp(NGLBBoxValue::bBoxValue(box(1, 1, 1, 2, 2, 2)), NGLSceneObjectBoundingBoxPropKey);
    // Steps through the keys as plain integers, so the range depends on the order in which they
    // are declared; a key inserted between these two is covered as well.
    for (int key = NGLSceneObjectVisibleInternalPropKey; key <= NGLSceneObjectBoundingBoxPropKey; ++key)
        EXPECT_TRUE(object->setValueForProp(nullptr, key)) << key;
    // The reset value is not always the initial one: a new object is visible, but null turns the
    // visibility off. The scales likewise go to zero.
    EXPECT_FALSE(object->visibleNonatomic());
    EXPECT_FALSE(object->visibleInternalNonatomic());
    EXPECT_EQ(object->transformNonatomic(), NTransform());
    EXPECT_EQ(object->contentScaleNonatomic(), 0.0f);
    EXPECT_EQ(object->guiScaleNonatomic(), 0.0f);
    EXPECT_EQ(object->fontScaleNonatomic(), 0.0f);
    EXPECT_TRUE(object->boundingBoxNonatomic().undefined());
}

TEST_F(Scene, ThreadSafeAccessorsReadThePendingValues)
{
    NSmartPtr<NGLSceneObject> object = make();
    EXPECT_TRUE(object->shouldBeDisplayed());
    // Only the internal flag is turned off; the public visibility stays as it was, and that is
    // enough to keep the object from being displayed.
    object->setVisibleInternal(false);
    object->setGUIScale(2);
    object->setTransform(NTransform::makeScale(2, 2, 2));
    EXPECT_FALSE(object->shouldBeDisplayed());
    // The edits are still pending, so the thread-safe reader and the render-side reader disagree
    // until the tick.
    EXPECT_TRUE(object->shouldBeDisplayedNonatomic()) << "before the commit";
    EXPECT_EQ(object->guiScale(), 2.0f);
    EXPECT_EQ(object->transform(), NTransform::makeScale(2, 2, 2));
    frame(manager);
    EXPECT_FALSE(object->shouldBeDisplayedNonatomic());
    EXPECT_EQ(object->guiScaleNonatomic(), 2.0f);
}

TEST_F(Scene, AddingGrowsTheBoundingBoxAndRemovingKeepsIt)
{
    NSmartPtr<NGLSceneObject> parent = make(), child = make(), sprite = make();
    parent->setBoundingBoxNonatomic(box(0, 0, 0, 1, 1, 1));
    // The child reaches from x -1 to 0 and up to y 3. Together with the parent's unit box that
    // gives x -1, width 2 and height 3, as checked below.
    child->setBoundingBoxNonatomic(box(-1, 0, 0, 1, 3, 1));
    parent->addSubObject(child);
    frame(manager);
    NGLBoundingBox grown = parent->boundingBoxNonatomic();
    EXPECT_EQ(grown.x, -1);
    EXPECT_EQ(grown.width, 2);
    EXPECT_EQ(grown.height, 3);
    parent->removeSubObject(child);
    frame(manager);
    // Having no parent also matters for the next step, since adding the child to the sprite while
    // another parent held it would assert.
    EXPECT_EQ(child->parentNonatomic(), nullptr);
    EXPECT_EQ(parent->boundingBoxNonatomic().width, 2) << "removal leaves the box";

    // With this turned off the child's box is not merged, so the sprite's own box stays undefined,
    // as it began.
    sprite->setBoundingBoxFollowsSubObjects(false);
    sprite->addSubObjectNonatomic(child);
    EXPECT_TRUE(sprite->boundingBoxNonatomic().undefined());
}

// ------------------------------------------------------------ content size

N_DECLARE_CLASSNAME(CountingLayouter);
N_DEFINE_CLASSNAME(CountingLayouter);

class CountingLayouter : public NInherits<CountingLayouter, NGLLayouter, CountingLayouter_className> {
public:
    // Notes the object instead of laying anything out, so a test can count the runs and see whom
    // they were for.
    void layoutSubObjectsOfObject(NGLSceneObject* object) override { laidOut.push_back(object); }
    NGLContentSize calculateContentSizeForObject(NGLSceneObject*) override
    {
        NGLContentSize size;
        // A width that no box in these tests has, so that the value can only have come from the
        // layouter.
        size.width = 7;
        return size;
    }
    std::vector<NGLSceneObject*> laidOut;
};

TEST_F(Scene, ContentSizeTakesThePositiveMaximumElseTheBox)
{
    struct Case {
        // Zero and negative maximums mean no maximum, and the width of the box is used instead: a
        // maximum of 100 over a box of 40 gives 100, while -5 gives 40.
        double maximumWidth, boxWidth, expected;
    } cases[] = {{100, 40, 100}, {0, 40, 40}, {-5, 40, 40}};
    for (const Case& c : cases) {
        NSmartPtr<NGLSceneObject> object = make();
        object->setBoundingBoxNonatomic(box(0, 0, 0, c.boxWidth, 10, 1));
        // Width alone has a maximum here. Height has 0 and so falls back to the box's 10, which
        // shows that each dimension is decided separately.
        object->setMaximumSize(c.maximumWidth, 0, 0);
        object->setMinimumSize(3, 4, 5);
        // The flag and the minimum sizes must pass through to the result unchanged, whichever way
        // the width was chosen.
        object->setLayoutFlag(1, true);
        NGLContentSize size = object->calculateContentSize();
        EXPECT_EQ(size.width, c.expected) << c.maximumWidth;
        EXPECT_EQ(size.height, 10);
        EXPECT_EQ(size.minWidth, 3);
        EXPECT_EQ(size.minDepth, 5);
        EXPECT_TRUE(size.flags[1]);
    }
    NSmartPtr<NGLSceneObject> laidOut = make();
    laidOut->setLayouter(NNew<CountingLayouter>());
    EXPECT_EQ(laidOut->calculateContentSize().width, 7) << "a layouter decides";
}

TEST_F(Scene, ContentSizeCacheIsValidUntilAChildOrTheObjectChanges)
{
    NSmartPtr<NGLSceneObject> parent = make(), child = make();
    parent->setBoundingBoxNonatomic(box(0, 0, 0, 40, 1, 1));
    EXPECT_FALSE(parent->isContentSizeValid());
    EXPECT_EQ(parent->contentSize().width, 40);
    EXPECT_TRUE(parent->isContentSizeValid());
    // Setting the box this way does not invalidate the cache, so the old width of 40 is still
    // given although the box is now 50 wide.
    parent->setBoundingBoxNonatomic(box(0, 0, 0, 50, 1, 1));
    EXPECT_EQ(parent->contentSize().width, 40) << "cached";
    parent->addSubObject(child);
    // No tick has run since the child was added, so posting the edit is enough to invalidate the
    // cache.
    EXPECT_FALSE(parent->isContentSizeValid());
    EXPECT_EQ(parent->contentSize().width, 50);
    // A computed size counts as valid only while the children's sizes are valid too, so the parent
    // stays invalid right after its own was worked out.
    EXPECT_FALSE(parent->isContentSizeValid()) << "the child has no valid size yet";
    // Called for its side effect: it fills the child's cache, and with that the parent's size
    // becomes valid without being computed again.
    child->contentSize();
    EXPECT_TRUE(parent->isContentSizeValid());
    child->setVisible(false);
    // The change was made to the child, yet it is the parent whose size has to be worked out anew.
    EXPECT_FALSE(parent->isContentSizeValid());
}

// ------------------------------------------------------------------ layout

TEST_F(Scene, LayoutRunsAtTheTickOfTheTreeThatHoldsTheObject)
{
    NSmartPtr<NGLSceneObject> tree = make(), inner = make();
    NSmartPtr<CountingLayouter> layouter = NNew<CountingLayouter>();
    inner->setLayouter(layouter);
    tree->addSubObject(inner);
    // The layout runs at the tick of a registered tree, and the inner object belongs to one only
    // through its parent.
    manager->addRenderer(tree);
    // Commits the tree first; a request that comes before the first frame has its own test below.
    frame(manager);
    inner->setNeedsLayout();
    frame(manager);
    // The list holds the inner object itself and not the root whose tick ran the layout.
    EXPECT_EQ(layouter->laidOut, std::vector<NGLSceneObject*>{inner.get()});
    frame(manager);
    EXPECT_EQ(layouter->laidOut.size(), 1u) << "once per request";

    // Inside another thread's transaction the request waits for its end.
    std::promise<void> requested, checked;
    std::thread poster([&] {
        manager->beginTransaction();
        inner->setNeedsLayout();
        requested.set_value();
        checked.get_future().wait();
        manager->endTransaction();
    });
    requested.get_future().wait();
    // Posts an unrelated change so that there is something for a tick to process while the other
    // thread's bracket is open.
    manager->addToTransaction(inner, NNumber::numberWithBool(true), NGLSceneObjectVisiblePropKey); // a tick
    frame(manager);
    EXPECT_EQ(layouter->laidOut.size(), 1u) << "the bracket is still open";
    // Lets the other thread close its bracket. The join makes sure that has happened before the
    // next frame, which must then run the layout.
    checked.set_value();
    poster.join();
    frame(manager);
    EXPECT_EQ(layouter->laidOut.size(), 2u);

    // Suspended ticks hold the layout until the bracket resumes them.
    manager->beginTransaction(true);
    inner->setNeedsLayout();
    frame(manager);
    EXPECT_EQ(layouter->laidOut.size(), 2u);
    manager->endTransaction(true);
    // The request made while ticks were suspended and this one are served by a single run: the
    // count goes from 2 to 3 and not to 4.
    inner->setNeedsLayout();
    frame(manager);
    EXPECT_EQ(layouter->laidOut.size(), 3u);
}

// A view made and asked for its first layout before any frame: its tree is
// in the main thread's list of renderers but not yet in the render side's.
TEST_F(Scene, LayoutAskedForBeforeTheTreesFirstFrameRunsAtTheNextTick)
{
    NSmartPtr<NGLSceneObject> tree = make(), inner = make();
    NSmartPtr<CountingLayouter> layouter = NNew<CountingLayouter>();
    inner->setLayouter(layouter);
    tree->addSubObject(inner);
    manager->addRenderer(tree);
    // Deliberately asked for with no frame in between, so neither the added child nor the new
    // renderer has been committed yet.
    inner->setNeedsLayout();
    frame(manager);
    EXPECT_EQ(layouter->laidOut, std::vector<NGLSceneObject*>{inner.get()});
    frame(manager);
    EXPECT_EQ(layouter->laidOut.size(), 1u);
}

N_DECLARE_CLASSNAME(FakeView);
N_DEFINE_CLASSNAME(FakeView);

class FakeView : public NInheritsImplements1<FakeView, NGLSceneObject, MGLDisplayView, FakeView_className> {
public:
    // Counts only the requests that ask for a display; a call with false leaves the count alone.
    void setNeedsDisplayNonatomic(bool needsDisplay) override { needsDisplay ? ++marks : 0; }
    int marks = 0;
};

TEST_F(Scene, DisplayRequestsMarkAtOnceOrWhenTheOtherThreadsTransactionEnds)
{
    NSmartPtr<FakeView> view = manager->createDefaultGLObject<FakeView>();
    // Outside a transaction the mark is set within the call itself, without a tick.
    manager->setNeedsDisplayAtomic(view);
    EXPECT_EQ(view->marks, 1);
    // The main thread does nothing but wait in join, so the counter can be read on this thread
    // without a lock.
    std::thread poster([&] {
        manager->beginTransaction();
        manager->setNeedsDisplayAtomic(view);
        EXPECT_EQ(view->marks, 1) << "queued";
        manager->endTransaction();
        // The queued mark is delivered by endTransaction itself: the count is 2 before any frame
        // has run.
        EXPECT_EQ(view->marks, 2);
    });
    poster.join();
    // A plain scene object does not implement MGLDisplayView, so it has nothing that could be
    // marked.
    EXPECT_DEATH(manager->setNeedsDisplayAtomic(make()), "only a view can be marked for display");
}

// ------------------------------------------------------------- depth order

TEST_F(Scene, DepthSortPutsTheFarthestFirstAndKeepsTiesInOrder)
{
    // Distances against glm: the larger squared length of the two box
    // corners moved by view x local.
    const NTransform view = NTransform::makeTranslation(0, 0, -10) * NTransform::makeRotationY(0.7f);
    // The values 3, -3 and 0 occur more than once, which gives equal distances at different
    // positions and so tests that ties keep their order.
    const float xs[] = {3, -3, 0, 3, 1, -3, 0, 2, 3, -1};
    NSmartPtr<NGLSceneObject> parent = make();
    std::vector<NGLSceneObject*> children;
    std::vector<float> distances;
    // make_mat4 reads sixteen floats column by column, so the comparison relies on the transform
    // storing its matrix in that layout.
    glm::mat4 v = glm::make_mat4(view.m);
    for (float x : xs) {
        NSmartPtr<NGLSceneObject> child = make();
        child->setValueForProp(NGLTransformValue::transformValue(NTransform::makeTranslation(x, 0, x)),
                               NGLSceneObjectTransformPropKey);
        child->setBoundingBoxNonatomic(box(0, 0, 0, 1, 1, 1));
        parent->addSubObjectNonatomic(child);
        // Only a raw pointer is kept; the parent holds the child after the smart pointer of this
        // pass is gone.
        children.push_back(child);
        glm::mat4 t = v * glm::translate(glm::mat4(1), glm::vec3(x, 0, x));
        // The two opposite corners of the unit box, with w set to 1 so that the translation takes
        // effect.
        glm::vec4 low = t * glm::vec4(0, 0, 0, 1), high = t * glm::vec4(1, 1, 1, 1);
        distances.push_back(
            std::max(glm::dot(glm::vec3(low), glm::vec3(low)), glm::dot(glm::vec3(high), glm::vec3(high))));
        // Checks the distance by itself, so that a wrong order further down can be told from a
        // wrong distance.
        EXPECT_NEAR(child->distanceToEye(view), distances.back(), 1e-3f);
    }
    std::vector<size_t> order(children.size());
    std::iota(order.begin(), order.end(), 0);
    // A stable sort with a strict greater-than puts larger distances first and leaves equal ones
    // in the order they were added, which is the order the scene must also produce.
    std::stable_sort(order.begin(), order.end(), [&](size_t a, size_t b) { return distances[a] > distances[b]; });
    std::vector<NObject*> expected;
    for (size_t i : order)
        expected.push_back(children[i]);
    parent->sortSubObjects(view);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), expected);
    // A sort that turned ties around would pass the first time and fail here.
    parent->sortSubObjects(view);
    EXPECT_EQ(listOf(parent->subObjectsNonatomic()), expected) << "sorting again changes nothing";
    // Sorting rearranges the list in place of removing and adding, so each child must still have
    // its parent.
    for (NGLSceneObject* child : children)
        EXPECT_EQ(child->parentNonatomic(), parent.get());
}

// ------------------------------------------------------------- recognizers

TEST_F(Scene, RecognizersAreKeptInDescendingPriorityTiesInOrder)
{
    NSmartPtr<NGLSceneObject> object = make();
    const int priorities[] = {1, 5, 1, 3, 5, 0};
    std::vector<NSmartPtr<NGLMultiTouchRecognizer>> made;
    for (int priority : priorities) {
        NSmartPtr<NGLMultiTouchRecognizer> recognizer = NNew<NGLMultiTouchRecognizer>();
        // The priority is set before the recognizer is added, so that it is known when the place
        // in the list is chosen.
        recognizer->setPriority(priority);
        object->addMultiTouchRecognizer(recognizer);
        EXPECT_EQ(recognizer->targetObject(), object.get());
        made.push_back(recognizer);
    }
    // Priorities 1, 5, 1, 3, 5, 0 put the two fives first (positions 1 and 4), then the three (3),
    // the two ones (0 and 2) and the zero (5).
    std::vector<NObject*> expected = {made[1], made[4], made[3], made[0], made[2], made[5]};
    EXPECT_EQ(listOf(object->recognizers()), expected);
    object->removeMultiTouchRecognizer(made[3]);
    // Removal also clears the link back to the object, so a recognizer does not point at an object
    // it no longer serves.
    EXPECT_EQ(made[3]->targetObject(), nullptr);
    EXPECT_EQ(object->recognizers()->count(), 5u);
}

// ------------------------------------------------------------------ events

TEST_F(Scene, EventsClimbToTheRootAndAreMarkedUnhandledThere)
{
    NSmartPtr<NGLSceneObject> root = make(), leaf = make();
    root->addSubObject(leaf);
    // Commits the parent link, along which an event climbs from the leaf to the root.
    frame(manager);
    NSmartPtr<NGLMouseEvent> mouse = NNew<NGLMouseEvent>();
    leaf->handleMouseEvent(mouse);
    // Neither object handles the event. It is the root, having no parent to pass it to, that marks
    // it, and the sender can then see that nobody took it.
    EXPECT_TRUE(mouse->notHandled());
    NSmartPtr<NGLTabletEvent> tablet = NGLTabletPointEvent::tabletPointEvent(NTabletPointEvent{});
    NSmartPtr<NGLMultiTouchEvent> touches = NNew<NGLMultiTouchEvent>();
    leaf->handleTabletEvent(tablet);
    leaf->handleMultiTouchEvent(touches);
    EXPECT_TRUE(tablet->notHandled());
    EXPECT_TRUE(touches->notHandled());
    // By default a plain scene object is not hit by the mouse; a class that wants to be hit has to
    // say so itself.
    EXPECT_FALSE(leaf->hitWithMouseEvent(mouse));
}

N_DECLARE_CLASSNAME(LossCounter);
N_DEFINE_CLASSNAME(LossCounter);

class LossCounter : public NInherits<LossCounter, NGLSceneObject, LossCounter_className> {
public:
    // Counts the calls, so the test can tell one loss from several.
    void handlePointerTargetLoss() override { ++losses; }
    int losses = 0;
};

TEST_F(Scene, LeavingTheWindowEndsPointerTrackingOfTheTracker)
{
    NSmartPtr<NGLSceneObject> root = make();
    NSmartPtr<LossCounter> tracker = manager->createDefaultGLObject<LossCounter>();
    root->addSubObject(tracker);
    frame(manager);
    manager->trackPointerForObject(tracker);
    // The right event at the wrong object: the root is not the one tracking, so the tracking goes
    // on.
    root->handleHiLevelEvent(NNew<NGLMouseOverWindowEvent>());
    EXPECT_EQ(manager->pointerTrackingObject(), tracker.get()) << "only the tracker ends it";
    // The right object with a general event, which must not end the tracking either.
    tracker->handleHiLevelEvent(NNew<NGLHiLevelEvent>());
    EXPECT_EQ(manager->pointerTrackingObject(), tracker.get()) << "only on leaving the window";
    NSmartPtr<NGLMouseOverWindowEvent> leave = NNew<NGLMouseOverWindowEvent>();
    tracker->handleHiLevelEvent(leave);
    // Ending the tracking does not use the event up; it still climbs to the root and is marked
    // there.
    EXPECT_TRUE(leave->notHandled()) << "passed up to the root, which had no parent";
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
    // Three events were sent and only the last of them may have reported a loss.
    EXPECT_EQ(tracker->losses, 1);
}

// ------------------------------------------------------------------ prepare

TEST_F(Scene, PrepareComposesTheWorldTransformAndMovesTheBox)
{
    NSmartPtr<NGLSceneObject> object = make();
    object->setValueForProp(NGLTransformValue::transformValue(NTransform::makeRotationZ(float(M_PI / 2))),
                            NGLSceneObjectTransformPropKey);
    object->setBoundingBoxNonatomic(box(0, 0, 0, 2, 1, 1));
    NTransform parentTransform = NTransform::makeTranslation(10, 0, 0);
    NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
        parentTransform, NTransform::makeScale(2, 2, 2), NTransform(), NRect{}, NRect{}, 0, false, false, 1, NPoint{});
    NTransform world = object->prepare(info);
    // The parent's transform stands on the left, so the object's own rotation applies first: the
    // point (2, 0, 0) turns to (0, 2, 0) and then moves to (10, 2, 0).
    EXPECT_EQ(world, parentTransform * NTransform::makeRotationZ(float(M_PI / 2)));
    // The projection is stored on the object but does not enter the world transform, which the
    // exact comparison above would show.
    EXPECT_EQ(object->projectionNonatomic(), NTransform::makeScale(2, 2, 2));
    // The box around the eight corners moved by the world matrix, with glm.
    glm::mat4 m = glm::make_mat4(world.m);
    // The starting values lie far outside the box, so the first corner replaces them in every
    // dimension.
    glm::vec3 low(1e9f), high(-1e9f);
    for (int corner = 0; corner < 8; ++corner) {
        // The three low bits of the counter choose the near or far side in x, y and z; corner 3,
        // for instance, is (2, 1, 0).
        glm::vec4 p = m * glm::vec4(corner & 1 ? 2 : 0, corner & 2 ? 1 : 0, corner & 4 ? 1 : 0, 1);
        low = glm::min(low, glm::vec3(p));
        high = glm::max(high, glm::vec3(p));
    }
    // The turn sends (x, y) to (-y, x), so the moved box runs from x 9 to 10 and from y 0 to 2.
    NGLBoundingBox moved = object->transformedBoundingBoxNonatomic();
    EXPECT_NEAR(moved.x, low.x, 1e-5);
    EXPECT_NEAR(moved.y, low.y, 1e-5);
    EXPECT_NEAR(moved.width, high.x - low.x, 1e-5);
    EXPECT_NEAR(moved.height, high.y - low.y, 1e-5);
    EXPECT_NEAR(moved.height, 2, 1e-5) << "a quarter turn swaps width and height";
    NSmartPtr<NGLSceneObject> empty = make();
    empty->prepare(info);
    // An object without a box must stay without one; moving the corners of an undefined box would
    // produce an extent that does not exist.
    EXPECT_TRUE(empty->transformedBoundingBoxNonatomic().undefined());
}
