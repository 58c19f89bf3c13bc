// The image-only refresh of the legend on the recording back end: the
// images drawn over the shown entries bitmap at the positions of the last
// full drawing, the first refresh after a drawing skipped, a refresh
// posted twice drawn once, and only the tiles under the images uploaded
// again (counted from the back end's log, pixels read back).
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>

#include "NBitmapCanvas.h"
#include "NGLRecordingStateManager.h"
#include "NGLValueBoxes.h"
#include "NMutableArray.h"
#include "NWPixels.h"
#include "NWScrollLegend.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

using testsupport::str;

namespace legendrefreshtests {

int recordedContaining(NGLRecordingStateManager* recording, const std::string& text)
{
    int count = 0;
    for (const std::string& line : recording->calls())
        count += line.find(text) != std::string::npos;
    return count;
}

void paint(NBitmap* image, float r, float g, float b)
{
    NBitmapCanvas::canvasWithBitmap(image)->clearWithColor(NColor::colorWithRGBAFloat(r, g, b, 1).get());
}

// Forty entries in two columns at scale 1: a 400 x 690 pixel bitmap, six
// tiles of at most 256 x 256. Entries 0 and 39 (top left, bottom right)
// have 12 x 8 pictures; the others empty images of that size.
class LegendImageRefresh : public ::testing::Test {
protected:
    LegendImageRefresh()
    {
        settings->renderManager = engine.manager;
        recording = NGLRecording(engine.manager->stateManager());
        legend = engine.manager->createDefaultGLObject<NWScrollLegend>();
        legend->setChartSettingsDelegate(settings.get());
        legend->setPadding(NGLMargin{0, 0, 0, 0});
        legend->setContentScale(1);
        legend->setFont(NFont::systemFontOfSize(20));
        legend->setColumnCount(2);
        NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
        NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
        for (int i = 0; i < 40; ++i) {
            strings->addObject(str(("entry " + std::to_string(10 + i)).c_str()).get());
            if (i == 0 || i == 39) {
                NSmartPtr<NBitmap> image = nwtest::drawingBitmap(12, 8);
                paint(image, 1, 0, 0);
                pictures.push_back(image);
                images->addObject(image.get());
            } else {
                images->addObject(NGLNIntSizeValue::intSizeValue(NIntSize{12, 8}).get());
            }
        }
        legend->setStrings(strings.get());
        legend->setImages(images.get());
        engine.frame();
        drawFully();
    }

    // The chart's layout and the legend's redraw, committed and prepared.
    void drawFully()
    {
        legend->sizeOfLegendInRect(NRect{{0, 0}, {400, 800}}, 1, 1);
        NIntSize size = legend->entriesPixelSize();
        NSmartPtr<NBitmap> panel = nwtest::drawingBitmap(size.width, size.height);
        legend->drawRect(NRect{{0, 0}, {double(size.width), double(size.height)}},
                         NBitmapCanvas::canvasWithBitmap(panel.get()).get());
        engine.frame();
        legend->scrollRenderTree()->prepareScene(0);
    }

    NBitmap* shown() const { return legend->tiledSprite()->bitmapNonatomic(); }

    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine{nwtest::WidgetEngine::WithRecordingContext{400, 800}};
    NSmartPtr<nwtest::RecordingChartSettings> settings = NNew<nwtest::RecordingChartSettings>();
    NGLRecordingStateManager* recording = nullptr;
    NSmartPtr<NWScrollLegend> legend;
    std::vector<NSmartPtr<NBitmap>> pictures;
};

} // namespace legendrefreshtests

using namespace legendrefreshtests;

TEST_F(LegendImageRefresh, OnlyTheTilesUnderTheImagesAreUploadedAgain)
{
    ASSERT_EQ(legend->entriesPixelSize().width, 400);
    ASSERT_EQ(legend->entriesPixelSize().height, 690);
    const NGLTileGrid& grid = legend->tiledSprite()->gridNonatomic();
    ASSERT_EQ(grid.columns * grid.rows, 6) << "the full drawing built every tile";
    ASSERT_NE(shown(), nullptr);
    const NIntPoint first = legend->drawnImagePositionsNonatomic()[0];
    const NIntPoint last = legend->drawnImagePositionsNonatomic()[39];
    EXPECT_EQ(nwtest::pixelAt(shown(), first.x + 6, first.y + 4).r, 255);

    // The first refresh after a full drawing is skipped: that drawing had
    // the images.
    paint(pictures[0], 0, 1, 0);
    paint(pictures[1], 0, 0, 1);
    recording->clearCalls();
    legend->redrawImages();
    engine.frame();
    EXPECT_EQ(recordedContaining(recording, ".updateBytes("), 0);
    EXPECT_EQ(nwtest::pixelAt(shown(), first.x + 6, first.y + 4).g, 0) << "not drawn";

    // Posted twice before a frame: drawn once.
    legend->redrawImages();
    legend->redrawImages();
    engine.frame();
    std::set<std::pair<int64_t, int64_t>> blocks;
    for (NIntPoint at : {first, last})
        for (NIntPoint corner : {at, NIntPoint{at.x + 11, at.y + 7}})
            blocks.insert({corner.x / 256, corner.y / 256});
    ASSERT_EQ(blocks.size(), 2u) << "top left and bottom right";
    EXPECT_EQ(recordedContaining(recording, ".updateBytes("), int(blocks.size()));
    EXPECT_EQ(recordedContaining(recording, ".setBytes("), 0) << "no rebuild";
    nwtest::Pixel green = nwtest::pixelAt(shown(), first.x + 6, first.y + 4);
    nwtest::Pixel blue = nwtest::pixelAt(shown(), last.x + 6, last.y + 4);
    EXPECT_TRUE(green.g == 255 && green.r == 0) << nwtest::describe(green);
    EXPECT_TRUE(blue.b == 255 && blue.r == 0) << nwtest::describe(blue);
    EXPECT_EQ(nwtest::inkedPixels(shown(), 0, 0, 400, 690), 2 * 12 * 8) << "the images only, nothing cleared";
}

TEST_F(LegendImageRefresh, NewTextsOrAFullDrawingHoldTheNextRefreshBack)
{
    legend->redrawImages(); // skipped, then ready
    engine.frame();
    legend->setStrings(legend->strings());
    paint(pictures[0], 0, 1, 0);
    recording->clearCalls();
    legend->redrawImages();
    engine.frame();
    EXPECT_EQ(recordedContaining(recording, ".updateBytes("), 0) << "the positions were forgotten";
    EXPECT_EQ(legend->drawnImagePositionsNonatomic().count(), 0u);

    drawFully();
    recording->clearCalls();
    legend->redrawImages();
    engine.frame();
    EXPECT_EQ(recordedContaining(recording, ".updateBytes("), 0) << "the first after the drawing";
    legend->redrawImages();
    engine.frame();
    EXPECT_EQ(recordedContaining(recording, ".updateBytes("), 2);
}
