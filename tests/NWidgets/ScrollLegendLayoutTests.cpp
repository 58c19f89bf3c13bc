// The legend's layout with exact text metrics: columns spread over the free
// width and centred, flowing entries, wrapping, the minimum height, the
// legend before it is given to a chart, and the settings dictionary.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "NBitmapCanvas.h"
#include "NGLEvent.h"
#include "NGLValueBoxes.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NWPixels.h"
#include "NWScrollLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace legendlayouttests {

// Font 20 at scale 1: 10 pixels a character, 25 pixels a line.
class LegendLayout : public ::testing::Test {
protected:
    // Every legend from legend() takes these settings as its delegate, so the settings must know
    // the engine's manager before the test body builds its first one.
    void SetUp() override { settings->renderManager = engine.manager; }
    // An attached legend without padding over these texts.
    NSmartPtr<NWScrollLegend> legend(std::initializer_list<const char*> texts)
    {
        // The legend comes from the engine's manager and then gets its delegate, which is the
        // state the layout needs. Padding is zeroed so that the widths and positions the tests
        // expect come from the texts, images and gaps alone.
        NSmartPtr<NWScrollLegend> made = engine.manager->createDefaultGLObject<NWScrollLegend>();
        made->setChartSettingsDelegate(settings.get());
        made->setPadding(NGLMargin{0, 0, 0, 0});
        made->setFont(NFont::systemFontOfSize(20));
        NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
        for (const char* text : texts)
            strings->addObject(str(text).get());
        made->setStrings(strings.get());
        return made;
    }

    // Three 12 x 8 images: opaque red, green and blue.
    static NSmartPtr<NMutableArray> redGreenBlueImages()
    {
        NSmartPtr<NColor> colors[] = {NColor::colorWithRGBAFloat(1, 0, 0, 1), NColor::colorWithRGBAFloat(0, 1, 0, 1),
                                      NColor::colorWithRGBAFloat(0, 0, 1, 1)};
        // Clearing fills the whole bitmap, so each image is a solid block of 12 * 8 = 96 pixels.
        // Tests may therefore probe its corners and count its pixels exactly.
        NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
        for (auto& color : colors) {
            NSmartPtr<NBitmap> image = nwtest::drawingBitmap(12, 8);
            NBitmapCanvas::canvasWithBitmap(image.get())->clearWithColor(color.get());
            images->addObject(image.get());
        }
        return images;
    }

    // Members are built in this order and destroyed in reverse: the fixed metrics exist before the
    // engine does and outlast it, and the settings go first.
    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine;
    NSmartPtr<nwtest::RecordingChartSettings> settings = NNew<nwtest::RecordingChartSettings>();
};

// Only the 400 matters to most of the arithmetic below: free width, wrapping and centring are all
// worked out against it.
const NRect kBox{{0, 0}, {400, 300}};

} // namespace legendlayouttests

using namespace legendlayouttests;

TEST_F(LegendLayout, ColumnsSpreadOverTheFreeWidthAndCentre)
{
    // The texts have 8, 9 and 7 characters, so they measure 80, 90 and 70 pixels, 240 together.
    // Different widths make a wrong gap or a wrong order show up in the positions.
    NSmartPtr<NWScrollLegend> three = legend({"eightchr", "ninechars", "sevench"});
    three->setColumnCount(3);
    NSize size = three->sizeOfLegendInRect(kBox, 1, 1);
    ASSERT_EQ(three->lines().count(), 1u);
    EXPECT_DOUBLE_EQ(three->lines()[0].width, 320) << "gap (400 - 240) / 4 = 40, twice, plus 240";
    EXPECT_DOUBLE_EQ(three->lines()[0].height, 25);
    EXPECT_EQ(three->entriesPixelSize().width, 400) << "columns make the bitmap exactly box-wide";
    EXPECT_EQ(size.width, 400);
    EXPECT_EQ(size.height, 25);
    // Aligning is a separate step after measuring, and it moves the line by half the width left
    // over: (400 - 320) / 2 = 40. The next texts follow at 40 + 80 + 40 = 160 and 160 + 90 + 40 =
    // 290.
    three->alignLines(NRect{{0, 0}, {400, 25}});
    const int64_t expected[] = {40, 160, 290};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(three->textPositions()[i].x, expected[i]) << i;

    // Two rows of two: the second row is as wide as the first.
    NSmartPtr<NWScrollLegend> four = legend({"aaaa", "bbbbbb", "cc", "dddddd"});
    // The texts are 40, 60, 20 and 60 pixels wide. Taken alone the second row would be narrower
    // than the first, since "cc" is shorter than "aaaa", so equal line widths show that a column
    // has one width in all its rows.
    four->setColumnCount(2);
    four->sizeOfLegendInRect(kBox, 1, 1);
    ASSERT_EQ(four->lines().count(), 2u);
    EXPECT_DOUBLE_EQ(four->lines()[1].width, four->lines()[0].width);
    // A line end is the index of the last entry on the line, not one past it: entries 0 and 1 form
    // the first row, 2 and 3 the second.
    EXPECT_EQ(four->lineEnds()[0], 1u);
    EXPECT_EQ(four->lineEnds()[1], 3u);
    EXPECT_EQ(four->textPositions()[3].y, 35) << "one line of 25 and the row spacing of 10";
}

TEST_F(LegendLayout, FlowingEntriesFillLinesAtLeastBoxWide)
{
    // 12 characters (120 px) each, 10 px apart: three to a 400 px line.
    NSmartPtr<NWScrollLegend> flowing =
        legend({"abcdefghijkl", "abcdefghijkl", "abcdefghijkl", "abcdefghijkl", "abcdefghijkl"});
    // No column count is set, so entries flow. Three take 3 * 120 + 2 * 10 = 380 pixels, and a
    // fourth would need 510, so it starts a new line. The remaining two take 2 * 120 + 10 = 250.
    NSize size = flowing->sizeOfLegendInRect(kBox, 1, 1);
    ASSERT_EQ(flowing->lines().count(), 2u);
    EXPECT_DOUBLE_EQ(flowing->lines()[0].width, 380);
    EXPECT_DOUBLE_EQ(flowing->lines()[1].width, 250);
    // The widest line has only 380 pixels, yet the entries' bitmap keeps the box width. The height
    // is two lines of 25 and the row spacing of 10.
    EXPECT_EQ(flowing->entriesPixelSize().width, 400);
    EXPECT_EQ(flowing->entriesPixelSize().height, 60);
    EXPECT_EQ(size.height, 60);
    // Read before alignLines, the positions are still flush left: the fourth entry opens the
    // second line at 0.
    EXPECT_EQ(flowing->textPositions()[3].x, 0);
    EXPECT_EQ(flowing->textPositions()[3].y, 35);
    // Each line is centred by its own width, not by the widest one: (400 - 380) / 2 = 10 for the
    // first and (400 - 250) / 2 = 75 for the second.
    flowing->alignLines(NRect{{0, 0}, {400, 60}});
    EXPECT_EQ(flowing->textPositions()[0].x, 10);
    EXPECT_EQ(flowing->textPositions()[3].x, 75);
}

TEST_F(LegendLayout, ATextWiderThanItsRoomWrapsWithinIt)
{
    // An image of 40 x 20 leaves 400 - 40 - 10 = 350 pixels of text.
    NSmartPtr<NWScrollLegend> wide = legend({"aaaaaaaaaaaaaaaaaaaa aaaaaaaaaaaaaaaaaaaa"});
    NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
    // A size value stands in the images array where a bitmap could be, which is enough for
    // measuring because only the image's dimensions are needed.
    images->addObject(NGLNIntSizeValue::intSizeValue(NIntSize{40, 20}).get());
    wide->setImages(images.get());
    wide->sizeOfLegendInRect(kBox, 1, 1);
    // The text has 41 characters, 410 pixels on one line, which exceeds the 350 available. Broken
    // at the space, each half is 200 pixels wide and the two lines are 50 high.
    EXPECT_LE(wide->textSizes()[0].width, 350);
    EXPECT_DOUBLE_EQ(wide->textSizes()[0].height, 50) << "two lines by words";
    // The image is 20 high beside a text of 50, so it starts at (50 - 20) / 2 = 15. The text
    // begins after the image and the gap, at 40 + 10 = 50.
    EXPECT_EQ(wide->imagePositions()[0].y, 15) << "centred on the text";
    EXPECT_EQ(wide->textPositions()[0].x, 50);

    // An image wider than the box leaves no room at all, never a negative one.
    NSmartPtr<NMutableArray> huge = NMutableArray::mutableArray();
    huge->addObject(NGLNIntSizeValue::intSizeValue(NIntSize{500, 20}).get());
    // Replacing the images on the same legend requires measuring again before the sizes are read.
    // The room would be 400 - 500 - 10 = -110 and is held at 0, so the entry is 500 + 10 + 0 = 510
    // wide, wider than the box.
    wide->setImages(huge.get());
    wide->sizeOfLegendInRect(kBox, 1, 1);
    EXPECT_DOUBLE_EQ(wide->textSizes()[0].width, 0);
    EXPECT_DOUBLE_EQ(wide->entrySizes()[0].width, 510);
}

TEST_F(LegendLayout, TheHeightIsNeverBelowTwiceTheBorderRadiusAndNoStringsGiveNothing)
{
    NSmartPtr<NWScrollLegend> small = legend({"a"});
    // The single line is 25 high, well under 2 * 60 = 120, so the border radius alone decides the
    // height.
    small->setBorderRadius(60);
    small->setPadding(NGLMargin{0, 0, 0, 0});
    NSize size = small->sizeOfLegendInRect(kBox, 1, 1);
    EXPECT_EQ(size.height, 120);

    // The strings array is set here but has no elements. Even the minimum height does not apply
    // then: the size is zero both ways and no entry is recorded.
    NSmartPtr<NWScrollLegend> empty = legend({});
    NSize none = empty->sizeOfLegendInRect(kBox, 1, 1);
    EXPECT_EQ(none.width, 0);
    EXPECT_EQ(none.height, 0);
    EXPECT_EQ(empty->entrySizes().count(), 0u);
}

TEST_F(LegendLayout, ALegendNotYetGivenToAChartMeasuresNothing)
{
    // Built directly, this legend has neither a render manager nor a delegate. It does have a
    // string, so the zero size comes from being unattached and not from having nothing to show.
    NSmartPtr<NWScrollLegend> loose = NNew<NWScrollLegend>();
    NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
    strings->addObject(str("entry").get());
    loose->setStrings(strings.get());
    NSize size = loose->sizeOfLegendInRect(kBox, 1, 1);
    EXPECT_EQ(size.width, 0);
    EXPECT_EQ(size.height, 0);
    EXPECT_EQ(loose->entrySizes().count(), 0u);
    loose->setFrame(NRect{{0, 0}, {100, 50}}); // nothing to place, nothing to post to
    EXPECT_EQ(loose->frameNonatomic().size.width, 0);

    // Attached but without a delegate: no viewport, the frame stays.
    NSmartPtr<NWScrollLegend> attached = engine.manager->createDefaultGLObject<NWScrollLegend>();
    attached->setFrame(NRect{{0, 0}, {100, 50}});
    // The frame commits whatever was posted, so a width of 0 after it means that setFrame posted
    // nothing, not merely that the change was still waiting.
    engine.frame();
    EXPECT_EQ(attached->frameNonatomic().size.width, 0);
    EXPECT_EQ(attached->scrollRenderTree(), nullptr);
}

TEST_F(LegendLayout, TheSettingsDictionaryRoundTripsAndAMissingTextColourListClearsIt)
{
    NSmartPtr<NWScrollLegend> source = legend({"x"});
    // These values differ from those the target is given, so finding them there afterwards shows
    // that they travelled through the dictionary.
    source->setBlockAlignment(NWLegendBlockAlignmentDockedTop);
    source->setColumnCount(4);
    source->setOrigin(NPoint{1.5, 2.5});
    source->setRotated(true);
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    source->serializeToDict(dict.get());

    NSmartPtr<NWScrollLegend> target = legend({"y"});
    NSmartPtr<NMutableArray> colors = NMutableArray::mutableArray();
    // The source never sets text colours, so the dictionary has no list of them. The target starts
    // with one so that the missing entry can be seen to clear it to null.
    colors->addObject(NColor::whiteColor().get());
    target->setTextColors(colors.get());
    // Counted after the target's own setup, so only reading the dictionary is measured. Several
    // properties change, but they must not ask for a layout one by one.
    int layoutsBefore = settings->count("chartSettingsSetNeedsLayout");
    target->deserializeFromDict(dict.get());
    EXPECT_EQ(target->blockAlignment(), NWLegendBlockAlignmentDockedTop);
    EXPECT_EQ(target->columnCount(), 4);
    EXPECT_EQ(target->origin().x, 1.5);
    EXPECT_EQ(target->origin().y, 2.5);
    EXPECT_TRUE(target->isRotated());
    EXPECT_FLOAT_EQ(target->font()->size(), 20);
    EXPECT_EQ(target->textColors(), nullptr);
    EXPECT_LE(settings->count("chartSettingsSetNeedsLayout"), layoutsBefore + 1) << "only the panel's visibility";
}

TEST_F(LegendLayout, EachEntryImageIsDrawnAtItsReportedPositionAndNothingElse)
{
    NSmartPtr<NWScrollLegend> three = legend({"red", "green", "blue"});
    three->setColumnCount(3);
    three->setImages(redGreenBlueImages().get());
    // Measuring has to come first: it yields the entries' pixel size, from which the bitmap to
    // draw into is made.
    three->sizeOfLegendInRect(kBox, 1, 1);
    NIntSize size = three->entriesPixelSize();
    NSmartPtr<NBitmap> entries = nwtest::drawingBitmap(size.width, size.height);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(entries.get());
    three->drawLegendInRect(NRect{{0, 0}, {double(size.width), double(size.height)}}, canvas.get(), 1);

    const nwtest::Pixel expected[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}};
    // Starting at -1 lets the first image stand at x = 0 and still pass the strict comparison.
    int64_t previousX = -1;
    for (int i = 0; i < 3; ++i) {
        NIntPoint at = three->imagePositions()[i];
        EXPECT_GT(at.x, previousX) << "left to right";
        previousX = at.x;
        // The offsets 11 and 7 reach the last column and row of a 12 x 8 image, so the two corners
        // pin both its position and its unscaled size.
        for (NIntPoint corner : {at, NIntPoint{at.x + 11, at.y + 7}}) {
            nwtest::Pixel p = nwtest::pixelAt(entries.get(), corner.x, corner.y);
            EXPECT_TRUE(p.r == expected[i].r && p.g == expected[i].g && p.b == expected[i].b && p.a == 255)
                << i << " " << nwtest::describe(p);
        }
    }
    EXPECT_EQ(nwtest::inkedPixels(entries.get(), 0, 0, size.width, size.height), 3 * 12 * 8)
        << "the images and nothing else (the text stand-in draws nothing)";
    // Drawing updates imagePositions at once, while the drawn positions wait for the render side.
    // They appear there only after the next frame, and then agree with the ones reported.
    EXPECT_EQ(three->drawnImagePositionsNonatomic().count(), 0u) << "posted, not yet committed";
    engine.frame();
    ASSERT_EQ(three->drawnImagePositionsNonatomic().count(), 3u);
    EXPECT_EQ(three->drawnImagePositionsNonatomic()[2].x, three->imagePositions()[2].x);
}

TEST_F(LegendLayout, AnImageLargerThanTheBitmapIsKeptAtItsOriginOrStartsAtItsFarEdgeLessItsSize)
{
    NSmartPtr<NWScrollLegend> one = legend({"x"});
    NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
    NSmartPtr<NBitmap> image = nwtest::drawingBitmap(30, 30);
    NBitmapCanvas::canvasWithBitmap(image.get())->clearWithColor(NColor::whiteColor().get());
    images->addObject(image.get());
    one->setImages(images.get());
    // Measured in the large box but drawn into 20 x 20. The entry is 30 + 10 + 10 = 50 wide, so
    // centring gives (20 - 50) / 2 = -15. Vertically the image would end at 30, so it moves to 20
    // - 30 = -10.
    one->sizeOfLegendInRect(kBox, 1, 1);
    NSmartPtr<NBitmap> small = nwtest::drawingBitmap(20, 20);
    one->drawLegendInRect(NRect{{0, 0}, {20, 20}}, NBitmapCanvas::canvasWithBitmap(small.get()).get(), 1);
    EXPECT_EQ(one->imagePositions()[0].x, 0) << "centred to -15, a negative x becomes 0";
    EXPECT_EQ(one->imagePositions()[0].y, -10) << "0 + 30 reaches past 20";
    // Placed at (0, -10), the white image covers columns 0 to 29 and rows -10 to 19, which fills
    // all 20 * 20 pixels of the target.
    EXPECT_EQ(nwtest::inkedPixels(small.get(), 0, 0, 20, 20), 400) << "the part inside the bitmap is drawn";
}

TEST_F(LegendLayout, TheEntriesReachTheTiledSpriteOfTheLegendsOwnViewport)
{
    NSmartPtr<NWScrollLegend> three = legend({"red", "green", "blue"});
    // Giving the legend its delegate in legend() is what creates these two, so they exist before
    // anything is measured or drawn.
    ASSERT_NE(three->scrollRenderTree(), nullptr);
    ASSERT_NE(three->tiledSprite(), nullptr);
    three->setImages(redGreenBlueImages().get());
    three->sizeOfLegendInRect(kBox, 1, 1);
    // The measured size reaches the viewport's content and the sprite's frame only once this frame
    // has run.
    engine.frame();
    NIntSize size = three->entriesPixelSize();
    NRect content = three->scrollRenderTree()->contentRect();
    EXPECT_EQ(content.size.width, double(size.width));
    EXPECT_EQ(content.size.height, double(size.height));
    EXPECT_EQ(three->tiledSprite()->frame().size.height, double(size.height));

    NSmartPtr<NBitmap> panel = nwtest::drawingBitmap(400, 300);
    // One draw has two results: the canvas passed in gets the panel's own picture, while the
    // entries go to a separate bitmap that the sprite shows after the next frame.
    three->drawRect(NRect{{0, 0}, {400, 300}}, NBitmapCanvas::canvasWithBitmap(panel.get()).get());
    engine.frame();
    NSmartPtr<NBitmap> shown = three->tiledSprite()->bitmap();
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->size().width, size.width);
    EXPECT_EQ(shown->size().height, size.height);
    const int expectedRed[] = {255, 0, 0};
    for (int i = 0; i < 3; ++i) {
        NIntPoint at = three->imagePositions()[i];
        // The probe at (6, 4) is the middle of a 12 x 8 image. Red alone tells the first image
        // from the others, and full alpha shows that something was drawn for those too.
        nwtest::Pixel p = nwtest::pixelAt(shown.get(), at.x + 6, at.y + 4);
        EXPECT_EQ(p.a, 255) << i;
        EXPECT_EQ(p.r, expectedRed[i]) << i;
    }
    EXPECT_EQ(three->drawnImagePositionsNonatomic().count(), 3u);
    EXPECT_EQ(nwtest::inkedPixels(panel.get(), 0, 0, 400, 300), 0) << "the panel's own picture has no entries";
}

TEST_F(LegendLayout, AClickOnAnEntryOfADockedLegendReportsItsIndexOnce)
{
    struct Case {
        const char* name;
        int32_t alignment;
        int entry;
        bool onImage;
        double moveBy;
        std::vector<unsigned long long> expected;
    };
    // Between press and release the pointer may drift by half a point, but a whole point is no
    // longer a click. The last case presses without moving, so only its alignment can keep the
    // click from being reported.
    const Case cases[] = {
        {"on a text", 11, 1, false, 0.5, {1}},
        {"on an image", 11, 2, true, 0, {2}},
        {"moved by a point", 11, 1, false, 1.0, {}},
        {"not docked", 7, 1, false, 0, {}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NWScrollLegend> three = legend({"red", "green", "blue"});
        three->setBlockAlignment(NWLegendBlockAlignment(c.alignment));
        three->setColumnCount(3);
        NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
        for (int i = 0; i < 3; ++i)
            images->addObject(nwtest::drawingBitmap(12, 30).get());
        three->setImages(images.get());
        std::vector<unsigned long long> clicked;
        // The handler holds a reference to this iteration's vector and is registered under the
        // fixture, so it has to be disconnected before the vector goes out of scope.
        three->entryClicked.connect(this, [&clicked](unsigned long long index) { clicked.push_back(index); });
        three->sizeOfLegendInRect(kBox, 1, 1);
        engine.frame();
        NSmartPtr<NBitmap> panel = nwtest::drawingBitmap(400, 300);
        // The order matters: measuring gives the size, drawing aligns the positions and posts
        // them, and the frame below commits them before any mouse event arrives.
        three->drawRect(NRect{{0, 0}, {400, 300}}, NBitmapCanvas::canvasWithBitmap(panel.get()).get());
        const double height = double(three->entriesPixelSize().height);
        // The panel is made exactly as high as the entries, so a bitmap row turns into a point by
        // subtracting it from that height alone.
        three->setFrame(NRect{{0, 0}, {400, height}});
        engine.frame();

        // The target is the top left corner of the image or text, read after drawing so that it
        // includes the centring. The press lies 2.2 right of it and 2.5 below: with a height of 30
        // and a target row of 0, that is y = 27.5.
        NIntPoint target = c.onImage ? three->imagePositions()[c.entry] : three->textPositions()[c.entry];
        // Bitmap rows grow downwards, the legend's plane upwards.
        NPoint press{double(target.x) + 2.2, height - double(target.y) - 2.5};
        using Event = NGLMouseEvent;
        three->handleMouseEvent(Event::buttonEvent(press, NGLMouseButtonLeft, true));
        NPoint moved{press.x + c.moveBy, press.y};
        three->handleMouseEvent(Event::cursorMovedEvent(moved));
        three->handleMouseEvent(Event::buttonEvent(moved, NGLMouseButtonLeft, false));
        // Comparing the whole list catches a wrong index, a click reported twice and one reported
        // when none was due.
        EXPECT_EQ(clicked, c.expected) << c.name;
        three->entryClicked.disconnect(this);
    }
}
