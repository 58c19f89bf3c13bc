// The time axis: its layout from the bitmaps it is given, the titles row
// thinned to fit (positions read from the text stand-in's log), the
// commands and playback on a fake clock with the main-thread queue pumped,
// the guard against stale data refreshes and the settings dictionary.
#include <cmath>
#include <functional>
#include <gtest/gtest.h>

#include "NBitmapCanvas.h"
#include "NGLClock.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NPropertyList.h"
#include "NWPixels.h"
#include "NWTestSupport.h"
#include "NWTimeAxis.h"
#include "TestSupport.h"

using testsupport::str;

namespace timeaxistests {

N_DECLARE_CLASSNAME(TimeAxisClock);
N_DEFINE_CLASSNAME(TimeAxisClock);

class TimeAxisClock : public NInherits<TimeAxisClock, NGLClock, TimeAxisClock_className> {
public:
    double now() override { return seconds; }
    double seconds = 500.0;
};

NSmartPtr<NArray> numberTitles(int count)
{
    NSmartPtr<NMutableArray> titles = NMutableArray::mutableArray();
    for (int i = 0; i < count; ++i)
        titles->addObject(str(std::to_string(i).c_str()).get());
    return titles;
}

class TimeAxisTest : public ::testing::Test {
protected:
    TimeAxisTest()
    {
        engine.manager->setClock(clock.get());
        chart->renderManager = engine.manager;
        axis->setDelegates(chart.get(), driven.get());
        axis->setDisplayed(true);
        axis->setVisible(true);
        engine.frame();
    }

    // Titles "0", "1", ... and the axis refreshed from them.
    void timestamps(int count)
    {
        driven->titles = numberTitles(count);
        axis->updateData();
        engine.frame();
        driven->calls.clear();
    }

    // The calls into the chart, without the title queries.
    std::vector<std::string> chartCalls() const
    {
        std::vector<std::string> calls;
        for (const std::string& call : driven->calls)
            if (call != "timeAxisDrivenTimestampTitles")
                calls.push_back(call);
        return calls;
    }

    void advance(double seconds)
    {
        clock->seconds += seconds;
        engine.frame();
    }

    nwtest::FixedTextMetrics metrics;
    nwtest::WidgetEngine engine;
    NSmartPtr<TimeAxisClock> clock = NNew<TimeAxisClock>();
    NSmartPtr<nwtest::RecordingChartSettings> chart = NNew<nwtest::RecordingChartSettings>();
    NSmartPtr<nwtest::RecordingTimeAxisDriven> driven = NNew<nwtest::RecordingTimeAxisDriven>();
    NSmartPtr<NWTimeAxis> axis = NNew<NWTimeAxis>();
};

} // namespace timeaxistests

using namespace timeaxistests;

TEST(TimeAxis, ResolveDuration)
{
    const std::pair<int, float> cases[] = {{0, 0.2f}, {1, 0.1f}, {2, 0.0f}, {3, 0.3f},
                                           {4, 0.4f}, {5, 0.5f}, {6, 0.3f}, {-1, 0.3f}};
    for (const auto& [time, seconds] : cases)
        EXPECT_EQ(NWTimeAxis::resolveDuration(time), seconds) << time;
}

TEST(TimeAxis, UnknownTickShapeIsRefusedNotFatal)
{
    NSmartPtr<NWTimeAxis> axis = NNew<NWTimeAxis>();
    axis->setTickShape(1);
    EXPECT_EQ(axis->tickShape(), 0);

    // Settings read from outside reach the same setter.
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    dict->setObjectForKey(NNumber::numberWithInt(3).get(), NSTR("tickShape"));
    axis->deserializeFromDict(dict.get());
    EXPECT_EQ(axis->tickShape(), 0);
}

TEST_F(TimeAxisTest, PartsAndVisibilityFollowTheTimestamps)
{
    ASSERT_TRUE(axis->slider());
    ASSERT_TRUE(axis->beginButton());
    NSmartPtr<NWTooltip> tooltip = engine.manager->createDefaultGLObject<NWTooltip>();
    axis->setTooltip(tooltip.get());

    timestamps(1);
    EXPECT_FALSE(axis->visibleInternal());
    EXPECT_FALSE(tooltip->visible());
    EXPECT_EQ(axis->endIndex(), 0);

    axis->setAutohideTooltip(false);
    timestamps(2);
    EXPECT_TRUE(axis->visibleInternal());
    EXPECT_TRUE(tooltip->visible());
    EXPECT_EQ(axis->endIndex(), 1);
    EXPECT_EQ(axis->slider()->tickCount(), 2);

    // Without any delegate there are no parts.
    NSmartPtr<NWTimeAxis> bare = NNew<NWTimeAxis>();
    bare->setDelegates(chart.get(), nullptr);
    EXPECT_FALSE(bare->slider());
    EXPECT_FALSE(bare->playButton());
}

TEST_F(TimeAxisTest, LayoutFromTheBitmaps)
{
    NSmartPtr<NBitmap> button = nwtest::drawingBitmap(20, 30);
    NSmartPtr<NBitmap> track = nwtest::drawingBitmap(8, 10);
    NSmartPtr<NBitmap> handler = nwtest::drawingBitmap(16, 40);
    axis->setContentScale(2);
    engine.frame();
    // Only a normal bitmap for the first button: it stays hidden.
    axis->setBitmaps(button, nullptr, button, button, button, button, button, button, track, handler);
    engine.frame();
    EXPECT_FALSE(axis->beginButton()->visible());
    EXPECT_TRUE(axis->endButton()->visible());
    // 10 px track at scale 2: 10 x 5 / 2; offset round((40 - 50) / 2 / 2).
    EXPECT_EQ(axis->tickSize().height, 25.0);
    EXPECT_EQ(axis->tickSize().width, 1.0);
    EXPECT_EQ(axis->tickOffset(), -3.0f);
    EXPECT_EQ(axis->slider()->tickLength(), 25.0f);
    EXPECT_EQ(axis->slider()->tickOffset(), -3.0f);

    axis->setPadding(NGLMargin{4, 6, 0, 0});
    axis->setFrame(NRect{{0, 0}, {300, 80}});
    engine.frame();
    // The 20 x 30 px buttons are 10 x 15 points at scale 2. Play and end
    // buttons from x = 4, the slider after them to 300 - 6.
    EXPECT_EQ(axis->playButton()->frame().origin.x, 4.0);
    EXPECT_EQ(axis->playButton()->frame().size.width, 10.0);
    EXPECT_EQ(axis->playButton()->frame().size.height, 15.0);
    EXPECT_EQ(axis->endButton()->frame().origin.x, 14.0);
    NRect slider = axis->slider()->frame();
    EXPECT_EQ(slider.origin.x, 24.0);
    EXPECT_EQ(slider.size.width, 270.0);
    // The 16 x 40 px handler: 20 points high.
    EXPECT_EQ(slider.size.height, 20.0);
    EXPECT_EQ(axis->minimalWidth(), 230.0f);

    // The label row (40 px at scale 2) and the button row, in points.
    EXPECT_EQ(axis->height(), 35.0f);
    axis->setVisible(false);
    EXPECT_EQ(axis->height(), 0.0f) << "hidden";
    axis->setVisible(true);
    EXPECT_TRUE(axis->pointInObject(NPoint{150, 40}));
    axis->setDisplayed(false);
    EXPECT_EQ(axis->height(), 0.0f);
    EXPECT_FALSE(axis->pointInObject(NPoint{150, 40})) << "not displayed: never hit";
}

// A font given before the axis is shown, and a layout while it is not,
// measure nothing: once shown, the axis' height holds the titles' row
// again, so that the layout leaves the titles room under the slider.
TEST_F(TimeAxisTest, ALayoutBeforeTheAxisIsShownKeepsTheTitlesRowInItsHeight)
{
    axis->setBitmaps(nullptr, nullptr, nullptr, nullptr, nwtest::drawingBitmap(20, 30), nwtest::drawingBitmap(20, 30),
                     nullptr, nullptr, nwtest::drawingBitmap(8, 10), nwtest::drawingBitmap(16, 40));
    engine.frame();
    const float shown = axis->height();
    ASSERT_GT(shown, 30.0f) << "the titles' row and the button row";

    axis->setDisplayed(false);
    axis->setFont(NFont::systemBoldFontOfSize(16));
    axis->setFrame(NRect{{0, 0}, {300, 80}});
    axis->setDisplayed(true);
    engine.frame();
    EXPECT_EQ(axis->height(), shown);
}

TEST_F(TimeAxisTest, TitlesAreThinnedAndStandOnTheirTicks)
{
    // Font 16: "8888" is 32 px wide, so the spacing stays 32; no handler.
    struct Case {
        int titles;
        int layout;
        std::vector<int> drawn;
    } cases[] = {
        // 400 / 32 = 12 titles at most: step 9, 11 titles.
        {100, 0, {0, 9, 18, 27, 36, 45, 54, 63, 72, 81, 90}},
        // Step 5 does not divide 49: the distance is divided in floating point.
        {50, 0, {0, 5, 10, 15, 20, 25, 30, 35, 40, 45}},
        {100, 1, {0, 99}},
    };
    for (const Case& c : cases) {
        timestamps(c.titles);
        axis->setLabelsLayout(c.layout);
        NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(400, 40);
        size_t before = metrics.drawnStrings().size();
        {
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
            axis->drawAxisLabels(NRect{{0, 0}, {400, 40}}, canvas.get(), 1, 1);
        }
        std::vector<nwtest::DrawnString> drawn = metrics.drawnStrings();
        drawn.erase(drawn.begin(), drawn.begin() + long(before));
        ASSERT_EQ(drawn.size(), c.drawn.size()) << c.titles << " titles, layout " << c.layout;
        for (size_t k = 0; k < drawn.size(); ++k) {
            int index = c.drawn[k];
            EXPECT_EQ(drawn[k].text, std::to_string(index));
            double tick = index * 400.0 / (c.titles - 1);
            double centre = drawn[k].rect.origin.x + drawn[k].rect.size.width / 2;
            EXPECT_NEAR(centre, tick, 0.5) << "title " << index << " of " << c.titles;
        }
    }
}

// A row wider than any count of spacings an integer holds has room for
// every title: the count stops at the integer limit instead of being made
// an integer of.
TEST_F(TimeAxisTest, ARowBeyondEveryIntegerOfSpacingsShowsEveryTitle)
{
    timestamps(10);
    axis->setLabelsLayout(0);
    axis->setMinTickSpacing(1e-30f);
    NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(400, 40);
    size_t before = metrics.drawnStrings().size();
    {
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
        axis->drawAxisLabels(NRect{{0, 0}, {1e30, 40}}, canvas.get(), 1, 1);
    }
    EXPECT_EQ(metrics.drawnStrings().size() - before, 10u);
}

TEST_F(TimeAxisTest, JumpsNotifyBeforeSettingTheIndex)
{
    timestamps(10);
    struct Case {
        const char* name;
        std::function<void()> act;
        std::vector<std::string> calls;
        int index;
    } cases[] = {
        {"last",
         [&] { axis->goToLastTick(); },
         {"timeAxisDrivenPlaybackStopped", "timeAxisDrivenGoToLastTick", "timeAxisDrivenSetIndex 9 true"},
         9},
        {"next at the end does nothing", [&] { axis->goToNextTick(); }, {}, 9},
        {"previous",
         [&] { axis->goToPreviousTick(); },
         {"timeAxisDrivenPlaybackStopped", "timeAxisDrivenGoToPreviousTick", "timeAxisDrivenSetIndex 8 true"},
         8},
        {"first",
         [&] { axis->goToFirstTick(); },
         {"timeAxisDrivenPlaybackStopped", "timeAxisDrivenGoToFirstTick", "timeAxisDrivenSetIndex 0 true"},
         0},
        {"previous at the start does nothing", [&] { axis->goToPreviousTick(); }, {}, 0},
        {"next",
         [&] { axis->goToNextTick(); },
         {"timeAxisDrivenPlaybackStopped", "timeAxisDrivenGoToNextTick", "timeAxisDrivenSetIndex 1 true"},
         1},
        {"index clamped",
         [&] { axis->setCurrentIndex(99); },
         {"timeAxisDrivenPlaybackStopped", "timeAxisDrivenSetIndex 9 false"},
         9},
    };
    for (const Case& c : cases) {
        driven->calls.clear();
        int stops = axis->stopCount();
        c.act();
        // Position changes reach the chart too; only the notifications count here.
        std::vector<std::string> calls;
        for (const std::string& call : chartCalls())
            if (call.rfind("timeAxisDrivenSetDoubleIndex", 0) != 0)
                calls.push_back(call);
        EXPECT_EQ(calls, c.calls) << c.name;
        EXPECT_EQ(axis->currentIndex(), c.index) << c.name;
        EXPECT_EQ(axis->stopCount() != stops, !c.calls.empty()) << c.name;
        engine.frame();
    }
}

TEST_F(TimeAxisTest, PlayWithOneTimestampDoesNothing)
{
    timestamps(1);
    axis->startPlaying();
    EXPECT_FALSE(axis->playing());
    EXPECT_TRUE(chartCalls().empty());
}

TEST_F(TimeAxisTest, StepByStepPlaybackEndsAtTheLastTick)
{
    timestamps(4);
    axis->slider()->setPosition(2.0f / 3.0f);
    engine.frame();
    driven->calls.clear();
    axis->startPlaying();
    EXPECT_TRUE(axis->playing());
    EXPECT_FALSE(axis->slider()->shouldSnapToTicks());
    advance(0);
    advance(0.35); // one step is 0.3 s
    EXPECT_EQ(axis->slider()->position(), 1.0f);
    advance(0); // the step's end goes through the main thread
    EXPECT_FALSE(axis->playing());
    std::vector<std::string> calls = chartCalls();
    ASSERT_FALSE(calls.empty());
    EXPECT_EQ(calls.front(), "timeAxisDrivenPlaybackStarted");
    EXPECT_EQ(driven->count("timeAxisDrivenPlaybackStopped"), 1);

    // Played again at the end: back to the start, one tick on.
    driven->calls.clear();
    axis->startPlaying();
    advance(0);
    advance(0.35);
    EXPECT_NEAR(axis->slider()->position(), 1.0f / 3.0f, 1e-5);
    EXPECT_TRUE(axis->playing());
    // The next step starts after the step's end (no delay by default).
    advance(0);
    advance(0);
    advance(0.35);
    EXPECT_NEAR(axis->slider()->position(), 2.0f / 3.0f, 1e-5);
    axis->stopPlaying();
    EXPECT_FALSE(axis->playing());
}

TEST_F(TimeAxisTest, SweepRestartsOverTheWholeAnimationTime)
{
    timestamps(5);
    axis->setPlayTimelineStepByStep(false);
    axis->slider()->setPosition(1);
    engine.frame();
    ASSERT_EQ(axis->slider()->position(), 1.0f);
    axis->startPlaying();
    advance(0);
    EXPECT_EQ(axis->slider()->positionNonatomic(), 0.0f) << "restarted from the beginning";
    advance(1.5);
    EXPECT_NEAR(axis->slider()->positionNonatomic(), 0.5f, 1e-4) << "half of the 3 s sweep";
    advance(1.6);
    EXPECT_EQ(axis->slider()->position(), 1.0f);
    advance(0);
    EXPECT_FALSE(axis->playing());
    EXPECT_EQ(driven->count("timeAxisDrivenPlaybackStopped"), 1);
}

TEST_F(TimeAxisTest, StaleRefreshesAreDropped)
{
    timestamps(10);
    for (int i = 0; i < 4; ++i)
        axis->stop();
    ASSERT_EQ(axis->stopCount(), 4);
    driven->calls.clear();
    axis->performDelegateUpdateDataInMainThreadByDoubleIndex(1.5, 9, 3);
    EXPECT_EQ(driven->count("timeAxisDrivenUpdateDataInMainThreadByDoubleIndex 1.5 9"), 0);
    axis->performDelegateUpdateDataInMainThreadByDoubleIndex(1.5, 9, 4);
    EXPECT_EQ(driven->count("timeAxisDrivenUpdateDataInMainThreadByDoubleIndex 1.5 9"), 1);

    // A move hands its refresh to the main thread with the present count;
    // a stop before it runs makes it stale.
    axis->slider()->setPosition(0.5f);
    engine.frame();
    EXPECT_EQ(driven->count("timeAxisDrivenSetDoubleIndex 4.5 9"), 1);
    axis->stop();
    engine.frame();
    EXPECT_EQ(driven->count("timeAxisDrivenUpdateDataInMainThreadByDoubleIndex 4.5 9"), 0);
    axis->slider()->setPosition(0.25f);
    engine.frame();
    engine.frame();
    EXPECT_EQ(driven->count("timeAxisDrivenUpdateDataInMainThreadByDoubleIndex 2.25 9"), 1);

    for (int i = 0; i < 10001 - 5; ++i)
        axis->stop();
    EXPECT_EQ(axis->stopCount(), 0) << "wraps after 10000";
}

TEST_F(TimeAxisTest, DragEndRoundsToAnIndexAndHidesTheTooltip)
{
    NSmartPtr<NWTooltip> tooltip = engine.manager->createDefaultGLObject<NWTooltip>();
    axis->setTooltip(tooltip.get());
    struct Case {
        int titles;
        float position;
        int index;
    } cases[] = {{3, 0.5f, 1}, {2, 0.75f, 1}, {2, 0.25f, 0}, {5, 0.625f, 3}};
    for (const Case& c : cases) {
        timestamps(c.titles);
        tooltip->setVisible(false);
        axis->slider()->setPosition(c.position);
        engine.frame();
        EXPECT_TRUE(tooltip->visibleNonatomic()) << "shown while the handle moves";
        axis->timeIndexDidEndChanging(axis->slider());
        engine.frame();
        EXPECT_EQ(axis->currentIndex(), c.index);
        EXPECT_EQ(driven->count("timeAxisDrivenSetIndex " + std::to_string(c.index) + " true"), 1);
        EXPECT_FALSE(tooltip->visible()) << "hidden when the drag ends";
    }
    // Without autohide the bubble stays.
    axis->setAutohideTooltip(false);
    tooltip->setVisible(true);
    engine.frame();
    axis->timeIndexDidEndChanging(axis->slider());
    engine.frame();
    EXPECT_TRUE(tooltip->visible());
}

TEST_F(TimeAxisTest, DictionaryReadByPythonPlistlib)
{
    axis->setTooltip(engine.manager->createDefaultGLObject<NWTooltip>().get());
    axis->setLabelsLayout(1);
    axis->setDelayTime(4);
    axis->setAnimationTime(2.5f);
    axis->setTickColor(NColor::colorWithRGBA(1, 2, 3, 255).get());
    axis->setFont(nullptr);
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    axis->serializeToDict(dict.get());
    NSmartPtr<NMutableData> data = NPropertyList::dataWithPropertyList(dict.get(), true);
    ASSERT_TRUE(data);
    std::string output = testsupport::runPython(R"(
import plistlib, sys
root = plistlib.loads(bytes.fromhex(sys.stdin.read()))
keys = ['animationTime', 'autohideTooltip', 'delayTime', 'jumpTime', 'labelsColor', 'labelsLayout',
        'labelsOffset', 'labelsPosition', 'minTickSpacing', 'playTimelineStepByStep', 'tickColor',
        'tickOffset', 'tickShape', 'tickSize.height', 'tickSize.width']
for key in keys:
    value = root[key]
    print(key, type(value).__name__, hex(value) if type(value) is int else repr(value))
print('tooltip', sorted(root['tooltip'])[:3], 'font.name' in root)
)",
                                                testsupport::toHex(data->bytes(), data->length()));
    EXPECT_EQ(output,
              "animationTime float 2.5\n"
              "autohideTooltip bool True\n"
              "delayTime int 0x4\n"
              "jumpTime int 0x3\n"
              "labelsColor int 0xffffffff\n"
              "labelsLayout int 0x1\n"
              "labelsOffset float 0.0\n"
              "labelsPosition int 0x0\n"
              "minTickSpacing float 32.0\n"
              "playTimelineStepByStep bool True\n"
              "tickColor int 0xff030201\n"
              "tickOffset float 0.0\n"
              "tickShape int 0x0\n"
              "tickSize.height float 12.0\n"
              "tickSize.width float 12.0\n"
              "tooltip ['borderRadius', 'borderThickness', 'font.name'] False\n");

    NSmartPtr<NWTimeAxis> copy = NNew<NWTimeAxis>();
    copy->deserializeFromDict(dict.get());
    EXPECT_EQ(copy->labelsLayout(), 1);
    EXPECT_EQ(copy->delayTime(), 4);
    EXPECT_EQ(copy->animationTime(), 2.5f);
}

TEST_F(TimeAxisTest, TooltipRidesOverTheHandle)
{
    // Font 16 at scale 1: the title row is 20 high, a one-character title's
    // bubble 16 x 20. The handler is 16 x 40, there are no buttons, so the
    // slider spans (0, 20 + (0 - 16) / 2) to the full width, 40 high.
    struct Case {
        bool rightToLeft;
        double mainX, endX;
    } cases[] = {{false, 142, 284}, {true, 142, 0}};
    for (const Case& c : cases) {
        chart->rightToLeft = c.rightToLeft;
        NSmartPtr<NWTooltip> tooltip = engine.manager->createDefaultGLObject<NWTooltip>();
        axis->setTooltip(tooltip.get());
        axis->setBitmaps(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                         nwtest::drawingBitmap(8, 10), nwtest::drawingBitmap(16, 40));
        timestamps(5);
        axis->setFrame(NRect{{0, 0}, {300, 80}});
        engine.frame();
        NRect slider = axis->slider()->frame();
        EXPECT_EQ(slider.origin.y, 12.0);
        EXPECT_EQ(slider.size.width, 300.0);

        // Main thread: the bubble over index 2, at the middle.
        axis->setCurrentIndex(2);
        engine.frame();
        ASSERT_TRUE(tooltip->text());
        EXPECT_EQ(testsupport::utf8(tooltip->text().get()), "2");
        NRect frame = tooltip->frame();
        EXPECT_EQ(frame.origin.x, c.mainX) << "right to left " << c.rightToLeft;
        EXPECT_EQ(frame.origin.y, 52.0);
        EXPECT_EQ(frame.size.width, 16.0);
        EXPECT_EQ(frame.size.height, 20.0);

        // Render side: a position applied moves and redraws the bubble.
        axis->slider()->setPosition(1);
        engine.frame();
        EXPECT_EQ(testsupport::utf8(tooltip->textNonatomic()), "4");
        EXPECT_EQ(tooltip->frameNonatomic().origin.x, c.endX) << "right to left " << c.rightToLeft;
        EXPECT_TRUE(tooltip->bitmapNonatomic()) << "drawn at once";
    }
}

TEST_F(TimeAxisTest, TitlesRowAtEitherEdge)
{
    timestamps(5);
    auto drawnTitles = [&]() {
        NSmartPtr<NBitmap> bitmap = nwtest::drawingBitmap(300, 80);
        size_t before = metrics.drawnStrings().size();
        {
            NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
            axis->drawRect(NRect{{0, 0}, {300, 80}}, canvas.get());
        }
        std::vector<nwtest::DrawnString> drawn = metrics.drawnStrings();
        drawn.erase(drawn.begin(), drawn.begin() + long(before));
        return drawn;
    };
    EXPECT_TRUE(drawnTitles().empty()) << "nothing without a handler bitmap";

    axis->setBitmaps(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                     nwtest::drawingBitmap(8, 10), nwtest::drawingBitmap(16, 40));
    axis->setTickSize(NSize{1, 12});
    engine.frame();
    // At the top the row is 12 + 20 high; titles 20 high in the middle of
    // it. At the bottom the titles fill the 20-pixel row that the layout
    // keeps under the buttons and the track, above the bottom padding: the
    // ticks' length does not lift them into the track. The 16-pixel handler
    // leaves 284 pixels between the first and the last handler centre: 71
    // per tick.
    struct Case {
        int position;
        double paddingBottom;
        double y;
    } cases[] = {{0, 0, 6}, {1, 0, 60}, {2, 0, 60}, {1, 7, 53}};
    for (const Case& c : cases) {
        axis->setPadding(NGLMargin{0, 0, c.paddingBottom, 0});
        axis->setLabelsPosition(c.position);
        std::vector<nwtest::DrawnString> drawn = drawnTitles();
        ASSERT_EQ(drawn.size(), 5u) << c.position;
        for (size_t k = 0; k < drawn.size(); ++k) {
            EXPECT_EQ(drawn[k].rect.origin.y, c.y) << c.position << ", bottom padding " << c.paddingBottom;
            EXPECT_EQ(drawn[k].rect.origin.x + drawn[k].rect.size.width / 2, 8.0 + 71.0 * double(k)) << k;
            EXPECT_EQ(drawn[k].alignment, int(NTextAlignmentCenter));
        }
    }
}
