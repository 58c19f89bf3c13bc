// Buttons on the recording back end: the texture each state shows, with
// and without the bitmaps it falls back on, and the state textures'
// lifetime.
#include <gtest/gtest.h>

#include "GLTestSupport.h"
#include "NGLButton.h"
#include "NGLEffect.h"
#include "NGLRecordingStateManager.h"
#include "TestSupport.h"

using namespace gltest;

namespace buttontests {

// Slots as bits: the on set's normal, pushed, disabled, hover, then the
// off set's.
enum : unsigned {
    // Bit n stands for slot n in button() and shownSlot(). The order within each set of four must
    // match the state values, because shownSlot() passes index % 4 as the state.
    NormalOn = 1 << 0,
    PushedOn = 1 << 1,
    DisabledOn = 1 << 2,
    HoverOn = 1 << 3,
    NormalOff = 1 << 4,
    PushedOff = 1 << 5,
    DisabledOff = 1 << 6,
    HoverOff = 1 << 7,
    All = 0xff,
};

// Fixture whose helpers work as a pair: button() fills chosen slots, and shownSlot() tells which
// slot's texture the button picked, so a test can state its expectation as a slot number.
class Buttons : public ::testing::Test {
protected:
    void SetUp() override
    {
        testsupport::routeDebugOutputToStderr();
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        manager->setClock(NNew<FakeClock>());
        NGLRecording(manager->stateManager())->setViewPort(0, 0, 100, 100, false);
    }
    void TearDown() override
    {
        // Cleanup may leave work for the main thread, so the queue is drained after it and not
        // before.
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    static NSmartPtr<NBitmap> bitmap(int64_t width, int64_t height)
    {
        NSmartPtr<NBitmap> made = NBitmap::bitmapWithFormat(NBitmapFormatRGBA32);
        made->setSize(NIntSize{width, height});
        return made;
    }
    // A button with the bitmaps of the slots in `slots`.
    NSmartPtr<NGLButton> button(unsigned slots)
    {
        NSmartPtr<NGLButton> made = manager->createDefaultGLObject<NGLButton>();
        made->setFrame(NRect{{10, 10}, {20, 20}});
        for (int index = 0; index < 8; ++index) {
            if (!(slots & (1u << index)))
                continue;
            // Slots 0 to 3 are the on set and 4 to 7 the off set; index % 4 picks the state within
            // either. Slot 6, for example, is the disabled bitmap of the off set.
            bool on = index < 4;
            NSmartPtr<NBitmap> image = bitmap(20, 20);
            switch (index % 4) {
            case 0:
                made->setNormalBitmap(image, on);
                break;
            case 1:
                made->setPushedBitmap(image, on);
                break;
            case 2:
                made->setDisabledBitmap(image, on);
                break;
            default:
                made->setHoverBitmap(image, on);
                break;
            }
        }
        // Applies the queued bitmaps, so that the state textures are in place before a test reads
        // them.
        frame(manager);
        return made;
    }
    // The slot whose texture the button shows after a prepare; -1 for none.
    static int shownSlot(NGLButton* button)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            NTransform::makeIdentity(), NTransform::makeIdentity(), NTransform::makeIdentity(),
            NRect{{0, 0}, {100, 100}}, NRect{{0, 0}, {100, 100}}, 0, false, false, 1, NPoint{0, 0});
        // The button chooses its texture while preparing, so reading it without this step could
        // give the choice made for an earlier state.
        button->prepare(info);
        NGLTexture* shown = button->textureNonatomic();
        // Textures are matched by identity, not by content. The test for null keeps a button that
        // shows nothing from matching a slot without a texture, which would report that slot
        // instead of -1.
        for (int index = 0; index < 8; ++index)
            if (shown && button->stateTextureNonatomic(index % 4, index < 4) == shown)
                return index;
        return -1;
    }

    NSmartPtr<NGLRenderManager> manager;
};

} // namespace buttontests

using namespace buttontests;

TEST_F(Buttons, EachStateShowsItsTextureOrTheOneItFallsBackOn)
{
    struct Case {
        bool enabled, on, pushed, hovered;
        unsigned slots;
        int shown; // slot index: 0-3 the on set, 4-7 the off set; -1 none
    };
    // Disabled wins over pushed, and pushed over hovered. An on button tries the off set's bitmap
    // for the same state before its own normal one: pushed, with PushedOff and NormalOn given,
    // shows 5 and not 0. An off button falls back on NormalOff, but an on button doesn't, and a
    // disabled one falls back on no normal bitmap.
    const Case cases[] = {
        // Every bitmap given: each state shows its own.
        {true, false, true, false, All, 5},
        {true, false, true, true, All, 5},
        {true, false, false, true, All, 7},
        {true, false, false, false, All, 4},
        {true, true, true, true, All, 1},
        {true, true, false, true, All, 3},
        {true, true, false, false, All, 0},
        {false, true, true, true, All, 2},
        {false, false, false, true, All, 6},
        // The fallbacks.
        {true, false, true, false, NormalOff, 4},
        {true, false, false, true, NormalOff, 4},
        {true, true, true, false, PushedOff | NormalOn, 5},
        {true, true, false, true, HoverOff | NormalOn, 7},
        {true, true, false, true, NormalOn, 0},
        {false, true, false, false, DisabledOff, 6},
        // Only the off set's normal bitmap: an on or a disabled button shows nothing.
        {true, true, false, false, NormalOff, -1},
        {true, true, true, true, NormalOff, -1},
        {false, false, false, false, NormalOff, -1},
        {false, true, false, false, NormalOff, -1},
    };
    for (const Case& c : cases) {
        // A new button for each case, since a slot once filled keeps its texture even when its
        // bitmap is cleared, which would spoil the fallback cases.
        NSmartPtr<NGLButton> b = button(c.slots);
        b->setEnabled(c.enabled);
        b->setIsOn(c.on);
        b->setIsPushed(c.pushed);
        // Applies the queued enabling now; if it were applied after the hovered value is set, it
        // would clear it again.
        frame(manager);
        // Enabling clears hovered: set it after.
        b->setValueForProp(NNumber::numberWithBool(c.hovered), NGLButtonHoveredPropKey);
        EXPECT_EQ(shownSlot(b), c.shown) << "enabled " << c.enabled << " on " << c.on << " pushed " << c.pushed
                                         << " hovered " << c.hovered << " slots " << c.slots;
    }
}

TEST_F(Buttons, AClearedStateKeepsItsEmptyTextureInsteadOfFallingBack)
{
    NSmartPtr<NGLButton> b = button(NormalOff | PushedOff);
    b->setIsPushed(true);
    frame(manager);
    EXPECT_EQ(shownSlot(b), 5);
    // Clearing removes the bitmap but not the texture object. The fallback depends on whether a
    // slot has a texture, not on whether that is filled, so slot 5 stays chosen although slot 4
    // has a bitmap.
    b->setPushedBitmap(nullptr, false);
    frame(manager);
    EXPECT_EQ(shownSlot(b), 5);
    EXPECT_FALSE(b->textureNonatomic()->isFilled());
    EXPECT_EQ(b->pushedBitmap(false), nullptr);
}

TEST_F(Buttons, TheNormalBitmapOfTheOffSetSetsTheButtonsSize)
{
    NSmartPtr<NGLButton> b = manager->createDefaultGLObject<NGLButton>();
    // The on set goes first, while the size is still 0, so that a size taken from it would show.
    b->setNormalBitmap(bitmap(24, 12), true);
    frame(manager);
    EXPECT_EQ(b->bitmapSize().width, 0) << "the on set's bitmap does not";
    NSmartPtr<NBitmap> off = bitmap(30, 16);
    b->setNormalBitmap(off, false);
    frame(manager);
    EXPECT_EQ(b->bitmapSize().width, 30);
    EXPECT_EQ(b->bitmapSize().height, 16);
    // The getter gives back the very bitmap that was set, not a copy.
    EXPECT_EQ(b->normalBitmap(false), off);
    // The starting state, untouched by setting bitmaps: enabled, neither pushed nor on, and not an
    // on-off button.
    EXPECT_FALSE(b->isPushed());
    EXPECT_FALSE(b->isOn());
    EXPECT_FALSE(b->isOnOff());
    EXPECT_TRUE(b->enabled());
}

TEST_F(Buttons, AFilteringModeReachesEveryStateTexture)
{
    // One slot from each set, so that a mode passed on to only one of the sets would be noticed.
    NSmartPtr<NGLButton> b = button(NormalOn | HoverOff);
    b->setTextureFilteringMode(NGLTextureFilteringModeNearest);
    frame(manager);
    EXPECT_EQ(b->stateTextureNonatomic(NGLButtonStateNormal, true)->filteringMode(), NGLTextureFilteringModeNearest);
    EXPECT_EQ(b->stateTextureNonatomic(NGLButtonStateHover, false)->filteringMode(), NGLTextureFilteringModeNearest);
    // The reverse order: the mode is set while the button has no state bitmaps, so it has to be
    // remembered and given to the texture made afterwards.
    NSmartPtr<NGLButton> later = manager->createDefaultGLObject<NGLButton>();
    later->setTextureFilteringMode(NGLTextureFilteringModeNearest);
    later->setPushedBitmap(bitmap(4, 4), true);
    frame(manager);
    EXPECT_EQ(later->stateTextureNonatomic(NGLButtonStatePushed, true)->filteringMode(), NGLTextureFilteringModeNearest)
        << "a texture made later takes the button's mode";
}
