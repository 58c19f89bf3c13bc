// The combobox on the recording back end: its three-slice face, the entry
// list it draws (each look read back from its own bitmap) and places on
// the screen, the selected index, and how the list opens and closes with
// the pointer tracking.
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NGLCombobox.h"
#include "NGLEffect.h"
#include "NGLNotifierRenderer.h"
#include "NGLRecordingStateManager.h"
#include "NString.h"
#include "TestSupport.h"

using namespace gltest;

namespace comboboxtests {

// The pixels are left unwritten, since the tests count on the size of this bitmap and not on what
// it shows.
NSmartPtr<NBitmap> face(int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
    bitmap->setSize(NIntSize{width, height});
    return bitmap;
}

// The order of the items is kept, so the place of a text in the list is the entry index the tests
// use later.
NSmartPtr<NArray> texts(std::initializer_list<const char*> items)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const char* item : items)
        array->addObject(NString::stringWithUTF8String(item));
    return array;
}

// The box covers x = 250 to 350 on a screen that ends at x = 300, so even a list no wider than the
// box has to move left. The fixture adds the box to no scene. A test changes it, runs a frame, and
// calls prepare() where it needs the model, the title or the entry buttons brought up to date.
class Comboboxes : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 300, 200, false);
        manager->shaderRepo()->registerEffect(NGLEffect::effectWithCode(NGLEffectTypedSourceCode::typedSourceCode(
                                                  NSTR("void main() {}"), NSTR("void main() {}"))),
                                              3);
        // Same size as the view port. The right edge at x = 300 is the limit the list test
        // computes with.
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {300, 200}});
        box = manager->createDefaultGLObject<NGLCombobox>();
        box->setNormalBitmap(face(20, 10), false);
        box->setFrame(NRect{{250, 100}, {100, 20}});
        // Lets the bitmap and the frame set above take effect before a test starts. The tests do
        // the same after their own setters.
        frame(manager);
    }
    void TearDown() override
    {
        // The dispatcher is shared between tests, so its queue is emptied after the cleanup; work
        // left in it would run during a later test.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // Prepares the box directly, with identity transforms and the whole 300 x 200 screen, because
    // no scene does it here.
    void prepare()
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {300, 200}}, NRect{{0, 0}, {300, 200}}, 0, false, false, 1, NPoint{0, 0});
        box->prepare(info);
    }

    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<NGLCombobox> box;
};

} // namespace comboboxtests

using namespace comboboxtests;

TEST_F(Comboboxes, TheFaceStretchesOneColumnBetweenItsCaps)
{
    prepare();
    NGLModel* model = box->modelNonatomic();
    ASSERT_NE(model, nullptr);
    // Four columns of two vertices each: the outer edges and the two cuts between the caps and the
    // middle.
    ASSERT_EQ(model->vertexCount(), 8u);
    // c = 20 texture pixels as points, r = 0.5.
    const float xs[4] = {0, 10, 90, 100};
    // The 20 pixel face is cut at pixel 10, which is u = 0.5. The left cap shows u 0 to 0.5 over x
    // 0 to 10 and the right cap u 0.5 to 1 over x 90 to 100. The 80 points between them have u =
    // 0.5 at both ends, so they repeat one column.
    const float us[4] = {0, 0.5f, 0.5f, 1};
    for (uint32_t pair = 0; pair < 4; ++pair) {
        for (uint32_t end = 0; end < 2; ++end) {
            // Five floats a vertex: position in 0 to 2, texture coordinates in 3 and 4. For pair 2
            // and end 1 the vertex is 5 and the offset 25, which must hold x = 90, y = 20, u = 0.5
            // and v = 0.
            const float* v = model->vertices() + (2 * pair + end) * 5;
            EXPECT_FLOAT_EQ(v[0], xs[pair]) << pair;
            EXPECT_FLOAT_EQ(v[1], end == 0 ? 0 : 20) << pair;
            EXPECT_FLOAT_EQ(v[3], us[pair]) << pair;
            EXPECT_FLOAT_EQ(v[4], end == 0 ? 1 : 0) << pair;
        }
    }
}

TEST_F(Comboboxes, TheListHangsBelowAndStaysOnTheScreen)
{
    struct Case {
        NSmartPtr<NArray> entries;
        bool wider;
    };
    const Case cases[] = {{texts({"a", "b"}), false},
                          {texts({"a", "an entry much wider than the combobox itself"}), true}};
    for (const Case& c : cases) {
        box->setEntries(c.entries);
        frame(manager);
        prepare();
        ASSERT_EQ(box->entryButtonCountNonatomic(), c.entries->count());
        NRect first = box->entryButtonNonatomic(0)->frameNonatomic();
        NRect second = box->entryButtonNonatomic(1)->frameNonatomic();
        // Positions are relative to the container, whose origin sits at the box's own y of 100.
        // With rows 20 high, entry 0 covers 80 to 100 on the screen and entry 1 covers 60 to 80.
        EXPECT_EQ(first.origin.y, -20);
        EXPECT_EQ(second.origin.y, -40);
        EXPECT_EQ(first.size.height, 20);
        // The first entry is just "a" in both cases, so a width above 100 can only come from the
        // longer text of the second one.
        if (c.wider)
            EXPECT_GT(first.size.width, 100);
        else
            EXPECT_EQ(first.size.width, 100);
        EXPECT_EQ(second.size.width, first.size.width);
        // Moved left by what would reach past x = 300.
        const float* m = box->entriesContainer()->transformNonatomic().m;
        // With a width of 100 the list would end at 350, so 300 - 350 = -50 moves it to x = 200.
        // The minimum with 0 keeps a list that fits at the box's x of 250.
        EXPECT_FLOAT_EQ(m[12], float(250 + std::min(0.0, 300 - (250 + first.size.width))));
        EXPECT_FLOAT_EQ(m[13], 100);
    }
}

TEST_F(Comboboxes, EveryEntryLookHasABitmapOfItsOwn)
{
    box->setEntries(texts({"a", "b"}));
    frame(manager);
    prepare();
    NGLButton* entries[2] = {box->entryButtonNonatomic(0), box->entryButtonNonatomic(1)};
    NSmartPtr<NBitmap> normal[2] = {entries[0]->normalBitmap(false), entries[1]->normalBitmap(false)};
    NSmartPtr<NBitmap> pushed[2] = {entries[0]->pushedBitmap(false), entries[1]->pushedBitmap(false)};
    ASSERT_TRUE(normal[0] && normal[1] && pushed[0] && pushed[1]);
    // Objects are compared here, not pixels: a bitmap shared by two entries or two looks could
    // hold only one of the pictures.
    EXPECT_NE(normal[0].get(), normal[1].get());
    EXPECT_NE(normal[0].get(), pushed[0].get());
    EXPECT_NE(pushed[0].get(), pushed[1].get());
    // Hovering is the one look without a bitmap of its own; it shows the pushed one.
    EXPECT_EQ(entries[0]->hoverBitmap(false).get(), pushed[0].get());
    // Away from the text and the border: the background colour, or the
    // selection colour in the highlighted look.
    for (int k = 0; k < 2; ++k) {
        EXPECT_EQ(argbAt(normal[k], 90, 10), 0xFFFFFFFFu) << k;
        EXPECT_EQ(argbAt(pushed[k], 90, 10), 0xFF0064FFu) << k;
    }
}

TEST_F(Comboboxes, OnlyAnIndexOfAnEntryIsSelected)
{
    box->setEntries(texts({"a", "b", "c"}));
    frame(manager);
    // Valid indices are 0 to 2, so 3 is the first one past the end and -1 the first one below.
    // Each must leave the selection as it was.
    for (int index : {3, -1, 7})
        box->setSelectedIndex(index);
    frame(manager);
    EXPECT_EQ(box->selectedIndex(), 0);
    box->setSelectedIndex(2);
    frame(manager);
    prepare();
    EXPECT_EQ(box->selectedIndex(), 2);
    ASSERT_NE(box->titleLabel()->textNonatomic(), nullptr);
    EXPECT_EQ(testsupport::utf8(box->titleLabel()->textNonatomic()), "c");
    // Fewer entries than the index: no title, nothing read past the end.
    box->setEntries(texts({"x"}));
    frame(manager);
    prepare();
    // Index 2 was chosen among three entries and now has none behind it. The title then has no
    // string object at all, not an empty string.
    EXPECT_EQ(box->titleLabel()->textNonatomic(), nullptr);
}

TEST_F(Comboboxes, AFrameChangeClosesTheListAndFreesThePointer)
{
    box->setEntries(texts({"a", "b"}));
    frame(manager);
    box->pushedAction();
    frame(manager);
    EXPECT_TRUE(box->entriesShown());
    // The box itself tracks the pointer while the list is open, not one of the entry buttons.
    EXPECT_EQ(manager->pointerTrackingObject(), box.get());
    EXPECT_TRUE(box->entryButtonNonatomic(1)->visibleNonatomic());
    // The open list belongs to the notifier renderer and not to the box, which lets it reach
    // outside the box's frame.
    EXPECT_EQ(box->entriesContainer()->parent().get(), manager->notifierRenderer());

    // Nothing asks the list to close; the new frame alone has to do it, as the open list was
    // placed for the old one.
    box->setFrame(NRect{{10, 10}, {120, 20}});
    frame(manager);
    EXPECT_FALSE(box->entriesShownNonatomic());
    EXPECT_FALSE(box->entryButtonNonatomic(1)->visibleNonatomic());
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
}

TEST_F(Comboboxes, ChoosingAnEntrySelectsItAndClosesTheList)
{
    int selections = 0;
    box->selectionCallback.connect(this, [&selections](NSmartPtr<NGLCombobox>) { ++selections; });
    box->setEntries(texts({"a", "b"}));
    frame(manager);
    box->pushedAction();
    frame(manager);
    box->entryButtonNonatomic(1)->pushedAction(); // a click inside the entry
    frame(manager);
    // One choice gives exactly one callback, although it also changes the index and closes the
    // list.
    EXPECT_EQ(selections, 1);
    EXPECT_EQ(box->selectedIndex(), 1);
    EXPECT_FALSE(box->entriesShown());
    EXPECT_EQ(manager->pointerTrackingObject(), nullptr);
    // The container leaves the notifier renderer on closing, the counterpart of the parent checked
    // in the test above.
    EXPECT_EQ(box->entriesContainer()->parent(), nullptr);
}
