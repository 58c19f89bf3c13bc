// The value axis' label displayer: which indices get labels, the two-level
// texture cache, where a label lies beside its tick, taps, and the label
// bitmaps (bounded, whatever the text). Texts are measured by the widget
// tests' fixed metrics; the engine is the recording back end.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <tuple>
#include <vector>

#include "GrafonValueAxis.h"
#include "GrafonValueAxisLabel.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NBitmap.h"
#include "NBitmapPlatform.h"
#include "NClassFactoryTable.h"
#include "NGLContext.h"
#include "NGLEvent.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NGLTexture.h"
#include "NMutableArray.h"
#include "NNull.h"
#include "NWTestSupport.h"
#include "TestSupport.h"

namespace axislabeltests {

// A label displayer of an X axis 0 .. 90 by 10 (ten cells) on the
// recording back end, its stepper drawing every tick.
struct LabelledAxis {
    LabelledAxis()
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
        axis = GrafonValueAxis::valueAxis(nullptr, 0);
        axis->setDirection(NVector(1, 0, 0, 1));
        axis->m_min = 0;
        axis->m_max = 90;
        axis->m_step = 10;
        axis->m_hasOffset = false;
        axis->m_length = 1;
        axis->updateTickCount();
        // Posted at once while the axis has no render manager.
        axis->updateAtomicCache();
        axis->setRenderManager(manager);
        stepper = manager->createDefaultGLObject<GrafonValueAxisInterlacedDisplayer>();
        stepper->m_axis = axis;
        stepper->m_tickCount = axis->m_tickCount;
        stepper->setStepNonatomic(NVector(float(axis->resolveStep()), 0, 0, 0));
        stepper->m_subdivision = 1;
        stepper->m_axisPixelLength = 1000;
        labels = manager->createDefaultGLObject<GrafonValueAxisLabelDisplayer>();
        labels->m_axis = axis;
        labels->m_stepper = stepper;
        labels->m_tickCount = axis->m_tickCount;
        labels->m_font = NFont::systemFontOfSize(16);
        labels->m_textColor = NColor::blackColor();
    }
    ~LabelledAxis()
    {
        labels = nullptr;
        stepper = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void setContentScale(float scale)
    {
        manager->setContentScale(scale);
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    std::vector<int64_t> labelledIndices(int64_t from, int64_t to)
    {
        std::vector<int64_t> indices;
        for (int64_t i = from; i <= to; ++i)
            if (labels->textureForIndex(i))
                indices.push_back(i);
        return indices;
    }
    std::vector<int32_t> cacheKeys() const
    {
        std::vector<int32_t> keys;
        for (uint64_t i = 0; i < labels->m_cacheKeys->count(); ++i)
            keys.push_back(NQueryClass<NNumber>(labels->m_cacheKeys->objectAtIndexNR(i))->intValue());
        return keys;
    }

    nwtest::FixedTextMetrics metrics;
    NSmartPtr<NGLRenderManager> manager;
    NSmartPtr<GrafonValueAxis> axis;
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stepper;
    NSmartPtr<GrafonValueAxisLabelDisplayer> labels;
};

NSmartPtr<NArray> texts(std::initializer_list<const char*> list)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const char* text : list)
        array->addObject(NString::stringWithUTF8String(text));
    return array;
}

} // namespace axislabeltests

using axislabeltests::LabelledAxis;

TEST(AxisLabel, SourceTextsLabelOnlyTheirOwnIndices)
{
    LabelledAxis a;
    a.labels->m_tickStrings = axislabeltests::texts({"two", "three", "four"});
    a.labels->m_firstTickIndex = 2;
    EXPECT_EQ(a.labelledIndices(-1, 8), (std::vector<int64_t>{2, 3, 4}));
    NSmartPtr<GrafonLabelTexture> three = a.labels->textureForIndex(3);
    EXPECT_EQ(testsupport::utf8(three->m_text), "three");
    EXPECT_EQ(three->m_value, 1); // the text's own index

    // Value labels: every tick, but not the first one when it is hidden.
    LabelledAxis values;
    EXPECT_EQ(values.labelledIndices(0, 3), (std::vector<int64_t>{0, 1, 2, 3}));
    values.labels->m_hidesFirstLabel = true;
    EXPECT_EQ(values.labelledIndices(0, 3), (std::vector<int64_t>{1, 2, 3}));
    EXPECT_EQ(testsupport::utf8(values.labels->textureForIndex(2)->m_text), "20.00");

    // Flipped, index i shows the label of tickCount - 1 - i.
    values.labels->m_isFlipped = true;
    EXPECT_EQ(testsupport::utf8(values.labels->textureForIndex(0)->m_text), "90.00");

    // Empty texts and non-texts are remembered as empty.
    LabelledAxis odd;
    NSmartPtr<NMutableArray> mixed = NMutableArray::mutableArray();
    mixed->addObject(testsupport::str(""));
    mixed->addObject(NNumber::numberWithInt(5));
    odd.labels->m_tickStrings = mixed;
    EXPECT_TRUE(odd.labelledIndices(0, 1).empty());
    NSmartPtr<NMutableDictionary> level =
        odd.labels->m_textureCache->objectForKey<NMutableDictionary>(odd.labels->zoomKey());
    ASSERT_TRUE(level);
    EXPECT_EQ(level->count(), 2u);
    EXPECT_TRUE(level->objectForKey<NNull>(NNumber::numberWithInt64(1)));
}

// The fixtures above nest (three axes in one test); when the last one goes,
// bitmaps draw real text again, or every later test in the same program
// would measure and draw with the stand-in.
TEST(AxisLabel, NestedFixturesGiveBackTheBuildsBitmapsWhenTheLastGoes)
{
    NClassFactoryCreator build = NClassFactoryFindCreator(NBitmapQuartz_className);
    ASSERT_TRUE(build);
    {
        LabelledAxis outer;
        NClassFactoryCreator standIn = NClassFactoryFindCreator(NBitmapQuartz_className);
        EXPECT_NE(standIn, build);
        {
            LabelledAxis inner;
        }
        EXPECT_EQ(NClassFactoryFindCreator(NBitmapQuartz_className), standIn);
    }
    EXPECT_EQ(NClassFactoryFindCreator(NBitmapQuartz_className), build);
}

TEST(AxisLabel, ZoomLevelsAreKeptInOrderOfUseUpToTwenty)
{
    LabelledAxis a;
    auto key = [](int32_t k) { return NNumber::numberWithInt(k); };
    a.labels->filterLRU(key(7));
    a.labels->filterLRU(key(7));
    EXPECT_EQ(a.cacheKeys(), (std::vector<int32_t>{7}));

    // A used key changes places with the last one.
    a.labels->filterLRU(key(8));
    a.labels->filterLRU(key(9));
    a.labels->filterLRU(key(7));
    EXPECT_EQ(a.cacheKeys(), (std::vector<int32_t>{9, 8, 7}));

    // Fill to twenty levels, each with a texture of its own; the 21st
    // distinct key evicts the first key and its level.
    LabelledAxis b;
    for (int32_t k = 1; k <= 20; ++k) {
        b.labels->filterLRU(key(k));
        b.labels->cacheTexture(nullptr, NNumber::numberWithDouble(1), key(k),
                               GrafonLabelTexture::labelTexture(nullptr, testsupport::str("x"), 1));
    }
    EXPECT_EQ(b.labels->m_textureCache->count(), 20u);
    b.labels->filterLRU(key(21));
    std::vector<int32_t> keys = b.cacheKeys();
    ASSERT_EQ(keys.size(), 20u);
    EXPECT_EQ(keys.front(), 2);
    EXPECT_EQ(keys.back(), 21);
    EXPECT_FALSE(b.labels->m_textureCache->objectForKey(key(1)));
    EXPECT_TRUE(b.labels->m_textureCache->objectForKey(key(2)));
}

TEST(AxisLabel, ZoomKeysPackSubdivisionAndStride)
{
    LabelledAxis a;
    a.stepper->m_subdivision = 5;
    a.stepper->m_stride = 3;
    EXPECT_EQ(a.labels->zoomKey()->intValue(), (5 << 16) | 3);
    // Labels made at one zoom level are not those of another.
    ASSERT_TRUE(a.labels->textureForIndex(1));
    a.stepper->m_stride = 1;
    ASSERT_TRUE(a.labels->textureForIndex(1));
    EXPECT_EQ(a.labels->m_textureCache->count(), 2u);
}

TEST(AxisLabel, LabelsLieBesideTheirTickByAlignmentKindAndAngle)
{
    // Text 40 x 12 in a widest label of 60.
    struct Case {
        int32_t alignment;
        GrafonValueAxisKind kind;
        float c, s, angle; // the labels' rotation and its z angle
        double b, ox, oy;
    };
    const Case cases[] = {
        {0, 0, 1, 0, 0, 10, -30, -17}, // centred under an X axis
        {0, 1, 1, 0, 0, 10, -30, 5},   // above a secondary X axis
        {0, 2, 1, 0, 0, 10, -65, -6},  // left of a Y axis
        {0, 3, 1, 0, 0, 10, 5, -6},    // right of a secondary Y axis
        {2, 2, 1, 0, 0, 0, -45, -6},   // right-aligned, by its own width
        {2, 3, 1, 0, 0, 20, 5, -6},    // pushed to the far end
        {1, 0, 1, 0, 0, 0, 0, -17},    // left-aligned, flat: no shift
        // Tilted up on a Y axis: the left-aligned height offset takes the
        // centred one of the same column, -h c / 2 - D s / 2.
        {1, 2, 0.8f, 0.6f, 0.5f, 0, -49.4, -22.8},
        {0, 2, 0.8f, 0.6f, 0.5f, 10, -45.8, -22.8},
        {0, 6, 1, 0, 0, 0, 0, 0}, // polar axes have no placement
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "alignment " << c.alignment << " kind " << c.kind << " angle " << c.angle);
        LabelledAxis a;
        a.axis->setKind(c.kind);
        a.labels->m_maxLabelWidth = 60;
        a.labels->m_labelsAlignment = c.alignment;
        a.labels->m_labelsTransform.m[0] = c.c;
        a.labels->m_labelsTransform.m[1] = c.s;
        a.labels->m_angles[2] = c.angle;
        NPoint offset{0, 0};
        NRect frame = a.labels->frameForTexture(NSize{40, 12}, offset);
        EXPECT_NEAR(frame.origin.x, c.b, 1e-5);
        EXPECT_NEAR(offset.x, c.ox, 1e-5);
        EXPECT_NEAR(offset.y, c.oy, 1e-5);
        EXPECT_DOUBLE_EQ(frame.size.width, 40);
        EXPECT_DOUBLE_EQ(frame.size.height, 12);
    }
}

TEST(AxisLabel, ATapOnOverlappingLabelsReportsOneOfThem)
{
    LabelledAxis a;
    a.manager->stateManager()->setViewPort(0, 0, 200, 100, false);
    NTransform toPixels = NTransform::makeOrtho(0, 200, 0, 100, -1, 1);
    auto placed = [&](const char* text, double value, float x) {
        NSmartPtr<GrafonLabelTexture> label = GrafonLabelTexture::labelTexture(nullptr, testsupport::str(text), value);
        label->m_transform = toPixels * NTransform::makeScaleTranslate(50, 20, 1, x, 10, 0);
        return label;
    };
    // Two labels over 10 .. 60 and 30 .. 80, one more far off.
    a.labels->filterLRU(a.labels->zoomKey());
    NSmartPtr<NMutableDictionary> level;
    for (auto [text, value, x] :
         {std::tuple{"a", 1.0, 10.0f}, std::tuple{"b", 2.0, 30.0f}, std::tuple{"c", 3.0, 140.0f}}) {
        a.labels->cacheTexture(level, NNumber::numberWithDouble(value), a.labels->zoomKey(), placed(text, value, x));
        level = a.labels->m_textureCache->objectForKey<NMutableDictionary>(a.labels->zoomKey());
    }
    std::vector<std::string> tapped;
    a.labels->m_labelTapped.connect(
        &tapped, std::function<void(NSmartPtr<NString>, double)>([&](NSmartPtr<NString> text, double) {
            tapped.push_back(testsupport::utf8(text));
        }));
    struct Case {
        NPoint at;
        std::vector<std::string> possible;
    };
    const Case cases[] = {{{40, 20}, {"a", "b"}}, {{150, 20}, {"c"}}, {{100, 90}, {}}};
    for (const Case& c : cases) {
        tapped.clear();
        a.labels->handleHiLevelEvent(NGLTapEvent::tapEvent(c.at, 1, 1));
        ASSERT_EQ(tapped.size(), c.possible.empty() ? 0u : 1u);
        if (!tapped.empty()) {
            EXPECT_NE(std::find(c.possible.begin(), c.possible.end(), tapped[0]), c.possible.end());
        }
    }

    // A hidden stepper takes no taps.
    a.stepper->setStepNonatomic(NVector(0, 0, 0, 0));
    tapped.clear();
    a.labels->handleHiLevelEvent(NGLTapEvent::tapEvent(NPoint{150, 20}, 1, 1));
    EXPECT_TRUE(tapped.empty());
}

TEST(AxisLabel, LabelBitmapsAreWholeContentScalePixelsAndNeverHuge)
{
    LabelledAxis a;
    a.setContentScale(2);
    a.labels->m_font = NFont::systemFontOfSize(15); // 7.5 a letter, 18.75 a line
    NIntSize pixels{0, 0};
    NSmartPtr<NBitmap> bitmap = a.labels->labelBitmap(testsupport::str("abc"), pixels);
    ASSERT_TRUE(bitmap);
    // 22.5 rounds to 23, up to 24; 18.75 to 19, up to 20.
    EXPECT_EQ(pixels.width, 24);
    EXPECT_EQ(pixels.height, 20);
    EXPECT_EQ(bitmap->size().width, 24);
    EXPECT_EQ(bitmap->format(), NBitmapFormatBGRA32);

    // A text from a data source that would measure 9999 points wide (and
    // more, at twice the content scale) gets a bitmap of at most the largest
    // texture side, its text cut at the end.
    a.axis->setKind(6);
    std::string endless(100000, 'x');
    NSmartPtr<NBitmap> capped = a.labels->labelBitmap(testsupport::str(endless.c_str()), pixels);
    ASSERT_TRUE(capped);
    EXPECT_LE(pixels.width, GrafonValueAxisLabelDisplayer::kMaxTextureSide);
    EXPECT_LE(pixels.width, a.labels->maxTextureSide());
    EXPECT_LE(pixels.height, GrafonValueAxisLabelDisplayer::kMaxTextureSide);
    EXPECT_EQ(capped->size().width, pixels.width);
    std::vector<nwtest::DrawnString> drawn = a.metrics.drawnStrings();
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(drawn.back().lineBreakMode, int(NLineBreakModeTruncateTail));

    // No text, no bitmap.
    EXPECT_FALSE(a.labels->labelBitmap(testsupport::str(""), pixels));
    EXPECT_EQ(pixels.width, 0);
}
