// The placed panel: its padded rectangle, the settings dictionary, what
// its setters request attached and detached, and the background and
// border it draws, read back pixel by pixel.
#include <gtest/gtest.h>

#include "NBitmapCanvas.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWGradientBrush.h"
#include "NWPixels.h"
#include "NWPlaced.h"
#include "NWTestSupport.h"
#include "NWTextureBrush.h"
#include "TestSupport.h"

namespace placedtests {

NSmartPtr<NNumber> num(double value) { return NNumber::numberWithDouble(value); }

// Puts a rectangle into one string, so a single comparison covers origin and size and a failure
// prints all four numbers. %g drops trailing zeros, so 4.0 reads "4". It writes at most 13
// characters per number, so four of them with the punctuation fit the 96 bytes.
std::string rectText(const NRect& r)
{
    char text[96];
    snprintf(text, sizeof text, "(%g,%g,%g,%g)", r.origin.x, r.origin.y, r.size.width, r.size.height);
    return text;
}

// Supplies the engine for tests that need a render manager. Panels made with NNew stay detached
// until a delegate is set, so the padding test does without this fixture.
class PlacedTest : public ::testing::Test {
protected:
    nwtest::WidgetEngine engine;
};

} // namespace placedtests

using namespace placedtests;

// The automatic padding is a total for both sides: half of it moves the origin and all of it comes
// off the size. With 8 on a 100 x 50 rectangle the origin moves to 4,4 and 92 x 42 remain. With 5,
// the half of 2.5 rounds to 3, so the origin 10,20 becomes 13,23 while the size loses the full 5.
TEST(Placed, AutoPaddingAndPaddedRect)
{
    struct Case {
        const char* name;
        float radius, thickness, scale;
        // In the order left, right, bottom, top. The origin takes left and bottom: {1, 2, 3, 4} at
        // scale 2 gives x = 2 and y = 6, the width 100 - 2 * (1 + 2) = 94 and the height 50 - 2 *
        // (3 + 4) = 36. Nothing is clamped, so 10 on each side of a 5 x 5 rectangle leaves -15.
        NGLMargin padding;
        NRect rect;
        float autoPadding;
        const char* expected;
    } cases[] = {
        {"radius 6, thickness 2, scale 2", 6, 2, 2, {0, 0, 0, 0}, {{0, 0}, {100, 50}}, 8, "(4,4,92,42)"},
        {"thickness wins", 1, 5, 1, {0, 0, 0, 0}, {{10, 20}, {100, 50}}, 5, "(13,23,95,45)"},
        {"padding in points times the scale", 0, 0, 2, {1, 2, 3, 4}, {{0, 0}, {100, 50}}, 0, "(2,6,94,36)"},
        {"halves away from zero", 0, 3, 1, {0, 0, 0, 0}, {{0, 0}, {10, 10}}, 3, "(2,2,7,7)"},
        {"too small: a negative size", 0, 0, 1, {10, 10, 10, 10}, {{0, 0}, {5, 5}}, 0, "(10,10,-15,-15)"},
    };
    for (const Case& c : cases) {
        NSmartPtr<NWPlaced> panel = NNew<NWPlaced>();
        panel->setBorderRadius(c.radius);
        panel->setBorderThickness(c.thickness);
        panel->setPadding(c.padding);
        EXPECT_EQ(panel->autoPadding(c.scale), c.autoPadding) << c.name;
        EXPECT_EQ(rectText(panel->paddedRect(c.rect, c.scale)), c.expected) << c.name;
    }
}

TEST_F(PlacedTest, SettingsDictionary)
{
    NSmartPtr<NWPlaced> panel = engine.manager->createDefaultGLObject<NWPlaced>();
    panel->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(1, 2, 3, 4).get()).get());
    panel->setBorderColor(NColor::colorWithRGBA(255, 0, 0, 255).get());
    panel->setBorderRadius(3.5f);
    panel->setBorderThickness(2);
    panel->setMargin(NGLMargin{1, 2, 3, 4});
    panel->setPadding(NGLMargin{5, 6, 7, 8});
    panel->setOpacity(0.25f);
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    panel->serializeToDict(dict.get());
    EXPECT_TRUE(dict->objectForKey<NNumber>(NSTR("visible"))->boolValue());
    // Colours are stored as one integer with alpha in the highest byte and red in the lowest. This
    // red reads the same in either byte order; the brush colour (1, 2, 3, 4), read back below as
    // 0x04030201, is the one that pins the order down.
    EXPECT_EQ(dict->objectForKey<NNumber>(NSTR("borderColor"))->uint64Value(), 0xFF0000FFu);
    EXPECT_EQ(dict->objectForKey<NNumber>(NSTR("opacity"))->floatValue(), 0.25f);
    // The sides of a margin or padding are flat keys with a dot in the name, while the background
    // is a dictionary of its own.
    EXPECT_EQ(dict->objectForKey<NNumber>(NSTR("padding.top"))->doubleValue(), 8.0);
    NSmartPtr<NDictionary> background = dict->objectForKey<NDictionary>(NSTR("background"));
    ASSERT_TRUE(background);
    EXPECT_EQ(testsupport::utf8(background->objectForKey<NString>(NSTR("type")).get()), "solidColorBrush");

    // Everything comes back into a fresh detached panel.
    NSmartPtr<NWPlaced> copy = NNew<NWPlaced>();
    copy->deserializeFromDict(dict.get());
    EXPECT_TRUE(copy->visibleNonatomic());
    // A raw pointer into the copy's background. It serves below to check that the very same brush
    // object is kept, and is not used again once a gradient brush has taken its place.
    NWSolidColorBrush* brush = NQueryClass<NWSolidColorBrush>(copy->background());
    ASSERT_TRUE(brush);
    EXPECT_EQ(brush->color()->rgba(), 0x04030201u);
    EXPECT_EQ(copy->borderColor()->rgba(), 0xFF0000FFu);
    EXPECT_EQ(copy->borderRadius(), 3.5f);
    EXPECT_EQ(copy->borderThickness(), 2.0f);
    EXPECT_EQ(copy->margin().bottom, 3.0);
    EXPECT_EQ(copy->padding().right, 6.0);
    EXPECT_EQ(copy->opacity(), 0.25f);

    // An empty dictionary hides the panel and makes it opaque, nothing more.
    copy->deserializeFromDict(NMutableDictionary::mutableDictionary().get());
    // Visibility and opacity are the two settings with a fallback for a missing key, false and 1.
    // The other settings checked here keep what the first dictionary gave them.
    EXPECT_FALSE(copy->visibleNonatomic());
    EXPECT_EQ(copy->opacity(), 1.0f);
    EXPECT_EQ(copy->background(), brush);
    EXPECT_EQ(copy->borderThickness(), 2.0f);
    EXPECT_EQ(copy->margin().left, 1.0);

    // Three of the four margin keys leave the margin; all four set it.
    NSmartPtr<NMutableDictionary> partial = NMutableDictionary::mutableDictionary();
    // The key margin.top is left out on purpose, so the 10s must not show up and the margin stays
    // at 1 and 2. The padding has all four keys and is taken.
    partial->setObjectForKey(num(10).get(), NSTR("margin.left"));
    partial->setObjectForKey(num(10).get(), NSTR("margin.right"));
    partial->setObjectForKey(num(10).get(), NSTR("margin.bottom"));
    partial->setObjectForKey(num(0.1).get(), NSTR("padding.left"));
    partial->setObjectForKey(num(0.2).get(), NSTR("padding.right"));
    partial->setObjectForKey(num(0.3).get(), NSTR("padding.bottom"));
    partial->setObjectForKey(num(0.4).get(), NSTR("padding.top"));
    copy->deserializeFromDict(partial.get());
    EXPECT_EQ(copy->margin().left, 1.0);
    EXPECT_EQ(copy->margin().right, 2.0);
    // The padding passes through a float on its way in, so the stored 0.1 comes back as the double
    // nearest to 0.1f, not as 0.1. Comparing with the plain double would fail.
    EXPECT_EQ(copy->padding().left, double(0.1f));
    EXPECT_EQ(copy->padding().top, double(0.4f));

    // A brush type: a new brush of that kind; an unknown type keeps the
    // present brush, which reads the nested dictionary all the same.
    NSmartPtr<NMutableDictionary> nested = NMutableDictionary::mutableDictionary();
    nested->setObjectForKey(NSTR("somethingElse"), NSTR("type"));
    nested->setObjectForKey(NNumber::numberWithUInt(0xFF00FF00u).get(), NSTR("color"));
    NSmartPtr<NMutableDictionary> outer = NMutableDictionary::mutableDictionary();
    outer->setObjectForKey(nested.get(), NSTR("background"));
    copy->deserializeFromDict(outer.get());
    EXPECT_EQ(copy->background(), brush);
    EXPECT_EQ(brush->color()->rgba(), 0xFF00FF00u);
    // The outer dictionary is not filled again: changing the type in the nested one is enough,
    // since the test counts on the outer one referring to it.
    nested->setObjectForKey(NSTR("linearGradientBrush"), NSTR("type"));
    copy->deserializeFromDict(outer.get());
    EXPECT_TRUE(NQueryClass<NWLinearGradientBrush>(copy->background()));
    nested->setObjectForKey(NSTR("textureBrush"), NSTR("type"));
    copy->deserializeFromDict(outer.get());
    EXPECT_TRUE(NQueryClass<NWTextureBrush>(copy->background()));
}

TEST_F(PlacedTest, AttachedSettersRequestRedrawsAndLayouts)
{
    NSmartPtr<nwtest::RecordingChartSettings> chart = NNew<nwtest::RecordingChartSettings>();
    // The chart must have its render manager before it becomes a delegate, because setting the
    // delegate asks for it to attach the panel.
    chart->renderManager = engine.manager;

    // Detached: the setters only store.
    NSmartPtr<NWPlaced> panel = NNew<NWPlaced>();
    panel->setBorderColor(NColor::blackColor().get());
    panel->setVisible(false);
    panel->setOpacity(0.5f);
    EXPECT_FALSE(panel->needsDisplayNonatomic());
    EXPECT_FALSE(panel->visibleNonatomic());
    EXPECT_EQ(panel->alphaNonatomic(), 0.5f);

    // A delegate attaches a detached panel to the chart's render manager.
    panel->setChartSettingsDelegate(chart.get());
    // Attaching asks the chart for its render manager once. The second call with the same delegate
    // finds the panel attached and does not ask again, so the count stays at 1.
    EXPECT_EQ(panel->renderManager(), engine.manager.get());
    EXPECT_EQ(chart->count("chartSettingsRenderManager"), 1);
    // An attached panel only stores the pointer.
    panel->setChartSettingsDelegate(chart.get());
    EXPECT_EQ(chart->count("chartSettingsRenderManager"), 1);

    // A layout request for every setVisible, changed or not.
    panel->setVisible(true);
    // Only the first of these calls changes anything, as the panel was hidden while detached. All
    // three still reach the chart, hence the count of 3 below.
    panel->setVisible(true);
    panel->setVisible(true);
    EXPECT_EQ(chart->count("chartSettingsSetNeedsLayout"), 3);
    // Read without a frame in between: visible() and opacity() already answer with the values just
    // set.
    EXPECT_TRUE(panel->visible());
    panel->setOpacity(0.75f);
    EXPECT_EQ(panel->opacity(), 0.75f) << "the newest pending alpha";

    // Each change with whether it must mark the panel for redrawing. Taking the border colour away
    // counts as a change of the picture; margin and padding do not redraw by themselves.
    struct Case {
        const char* name;
        std::function<void()> change;
        bool redraws;
    } cases[] = {
        {"background", [&] { panel->setBackground(NWSolidColorBrush::solidColorBrush().get()); }, true},
        {"border colour", [&] { panel->setBorderColor(nullptr); }, true},
        {"border radius", [&] { panel->setBorderRadius(4); }, true},
        {"border thickness", [&] { panel->setBorderThickness(1); }, true},
        {"update data", [&] { panel->updateData(); }, true},
        {"margin",
         [&] {
             panel->setMargin(NGLMargin{1, 1, 1, 1});
         },
         false},
        {"padding",
         [&] {
             panel->setPadding(NGLMargin{1, 1, 1, 1});
         },
         false},
        {"reading a dictionary", [&] { panel->deserializeFromDict(NMutableDictionary::mutableDictionary().get()); },
         false},
    };
    for (const Case& c : cases) {
        // The frame settles what the previous case left pending, and the flag is then cleared by
        // hand, so a flag found after the change can only come from that change. It is read at
        // once, with no frame between.
        engine.frame();
        panel->setNeedsDisplayNonatomic(false);
        c.change();
        EXPECT_EQ(panel->needsDisplayNonatomic(), c.redraws) << c.name;
    }

    // Clearing the delegate only clears the pointer.
    panel->setChartSettingsDelegate(nullptr);
    EXPECT_EQ(panel->chartSettingsDelegate(), nullptr);
    EXPECT_EQ(panel->renderManager(), engine.manager.get());
    // With the delegate gone this request reaches nobody. The 4 is made of the three setVisible
    // calls above and the one from reading the empty dictionary.
    panel->setVisible(false);
    EXPECT_EQ(chart->count("chartSettingsSetNeedsLayout"), 4) << "the empty dictionary's setVisible asked once";
}

TEST_F(PlacedTest, DrawsBackgroundAndBorder)
{
    NSmartPtr<NWPlaced> panel = engine.manager->createDefaultGLObject<NWPlaced>();
    NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(40, 30);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
    const NRect whole{NPoint{0, 0}, NSize{40, 30}};

    // Without a background the bitmap is cleared first, so only the border
    // has ink: nothing outside it, nothing inside it.
    canvas->clearWithColor(NColor::whiteColor().get());
    panel->setBorderColor(NColor::colorWithRGBA(255, 0, 0, 255).get());
    panel->setBorderThickness(2);
    panel->setBorderRadius(6);
    panel->drawRect(whole, canvas.get());
    // The four corner pixels, and two a step further in diagonally, lie outside the rounded
    // corners. They were white before the drawing, so an alpha of 0 shows that it cleared them.
    for (auto [x, y] : {std::pair{0, 0}, {39, 0}, {0, 29}, {39, 29}, {1, 1}, {38, 28}})
        EXPECT_EQ(nwtest::pixelAt(bitmap.get(), x, y).a, 0) << x << "," << y;
    // Covers x from 4 to 35 and y from 4 to 25, clear of the 2 pixel stroke on every side.
    EXPECT_EQ(nwtest::inkedPixels(bitmap.get(), 4, 4, 32, 22), 0) << "inside the border";
    // Halfway along a straight edge and within the stroke, where the colour is full and not
    // blended as on the curves.
    nwtest::Pixel edge = nwtest::pixelAt(bitmap.get(), 20, 1);
    EXPECT_EQ(nwtest::describe(edge), "(255,0,0,255)");

    // Thickness 0 strokes nothing, whatever the colour: the background
    // fills the whole bitmap.
    panel->setBorderThickness(0);
    // The red colour stays set, so only the thickness keeps the border away. The radius goes to 0
    // as well, since the corner pixels are checked too.
    panel->setBorderRadius(0);
    panel->setBackground(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(0, 0, 255, 255).get()).get());
    panel->drawRect(whole, canvas.get());
    // The bitmap still held the red ring of the first drawing, so blue everywhere also shows that
    // it was painted over. ASSERT stops at the first wrong pixel instead of reporting up to 1200.
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 40; ++x)
            ASSERT_EQ(nwtest::describe(nwtest::pixelAt(bitmap.get(), x, y)), "(0,0,255,255)") << x << "," << y;
}
