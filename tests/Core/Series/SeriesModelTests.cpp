// A series fed by a scripted data source: reloads, extensions through the
// history window (checked against a Python deque of the same script), and
// the legend images a solid series draws.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "DrawerHarness.h"
#include "Grafon.h"
#include "GrafonPoint.h"
#include "GrafonSeries.h"
#include "NArray.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NWGradientBrush.h"
#include "TestSupport.h"

namespace seriesmodeltests {

// Points numbered from 0 in the order the source hands them out (x is the
// number); each extension answers the next count of the script, -1 for none.
class ScriptedSource : public GrafonSeriesDataSource {
public:
    // Initial points and extensions draw on the same counter, so the numbers run on: 990 initial
    // points are 0 to 989, and the 20 after them are 990 to 1009. A reload hands out new numbers
    // too and does not start again at 0.
    NSmartPtr<NArray> seriesDataSourcePointsForSeries(GrafonSeries*) override { return make(initial); }
    NSmartPtr<NString> seriesDataSourceNameForSeries(GrafonSeries*) override
    {
        return NString::stringWithUTF8String("scripted");
    }
    NSmartPtr<NBitmap> seriesDataSourceImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NBitmap> seriesDataSourceDisabledImageForSeries(GrafonSeries*) override { return nullptr; }
    NSmartPtr<NArray> seriesDataSourceExtraPointsForSeries(GrafonSeries*) override
    {
        // Past the end of the script the answer is the same as for -1, a null array. That differs
        // from a count of 0, which gives an empty array.
        const int64_t count = next < extras.size() ? extras[next] : -1;
        ++next;
        return count < 0 ? nullptr : make(uint64_t(count));
    }

    NSmartPtr<NArray> make(uint64_t count)
    {
        NSmartPtr<NMutableArray> points = NMutableArray::mutableArray();
        for (uint64_t i = 0; i < count; ++i)
            points->addObject(GrafonPoint::pointWithState(GrafonPointState::pointState(double(counter++), 0)));
        return points;
    }

    uint64_t initial = 0;
    std::vector<int64_t> extras;
    size_t next = 0;
    // Points handed out so far. The newest point has the number counter - 1, which the tests
    // compare with the last one kept.
    uint64_t counter = 0;
};

// The numbers (x) of the series' points, in order.
std::vector<int64_t> pointNumbers(GrafonSeries* series)
{
    std::vector<int64_t> numbers;
    for (uint64_t i = 0; i < series->points()->count(); ++i) {
        auto* point = NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(i));
        // The state is read without a check, which holds because make gives each point a state at
        // index 0.
        numbers.push_back(int64_t(point->state(0)->x()));
        // The back pointer is checked on each pass, so a point added by an extension that was not
        // tied to its series fails here as well.
        EXPECT_EQ(point->series(), series);
    }
    return numbers;
}

} // namespace seriesmodeltests

using seriesmodeltests::pointNumbers;
using seriesmodeltests::ScriptedSource;

TEST(SeriesModel, ExtensionsKeepTheNewestPointsOfTheHistoryWindow)
{
    struct Case {
        const char* name;
        uint64_t initial;
        int64_t extra;
        // Here count is the number of points left, firstNumber the number of the oldest one kept,
        // indexOffset how many were dropped from the front, and firstNew the position in the
        // window of the first point just added.
        uint64_t count, firstNumber, indexOffset, firstNew;
        bool dropped;
    };
    // In the first row 990 + 20 = 1010 is 10 over the limit of 1000, so points 0 to 9 go and the
    // first new one moves from 990 to 980. In the second row 510 of 1510 go, more than the 10 old
    // points, so the window holds nothing but new ones and firstNew stops at 0.
    const Case cases[] = {
        {"990 plus 20: the first 10 go", 990, 20, 1000, 10, 10, 980, true},
        {"10 plus 1500: old and the first 500 new go", 10, 1500, 1000, 510, 510, 0, true},
        {"fits: appended after the old", 10, 20, 30, 0, 0, 10, false},
        {"exactly the limit", 500, 500, 1000, 0, 0, 500, false},
        {"empty series extended like any other", 0, 1001, 1000, 1, 1, 0, true},
        {"null answer: nothing changes", 5, -1, 5, 0, 0, 0, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new harness for each row gives a new chart, so pointsDropped cannot carry over from
        // the row before.
        drawertest::DrawerHarness h;
        ScriptedSource source;
        source.initial = c.initial;
        source.extras = {c.extra};
        NSmartPtr<GrafonSolidSeries> series = h.addSeries({});
        series->setDataSource(&source);
        // The first load has to come before the extension, since it fills the window that the
        // extension adds to.
        series->updateData();
        series->extendData();
        const std::vector<int64_t> numbers = pointNumbers(series);
        // This also guards front() and back() below, which must not be called on an empty vector.
        ASSERT_EQ(numbers.size(), c.count);
        EXPECT_EQ(uint64_t(numbers.front()), c.firstNumber);
        // Whatever was dropped, the last point handed out must still be the last one kept.
        EXPECT_EQ(numbers.back(), int64_t(source.counter) - 1);
        EXPECT_EQ(series->indexOffset(), c.indexOffset);
        EXPECT_EQ(series->firstNewPointIndex(), c.firstNew);
        EXPECT_EQ(series->pointsHistoryMultiplier(), 1u);
        EXPECT_EQ(h.chart->pointsDropped(), c.dropped);

        // A reload starts the window afresh, so the offset and the first new position return to 0
        // even after points were dropped.
        series->updateData();
        EXPECT_EQ(series->indexOffset(), 0u);
        EXPECT_EQ(series->firstNewPointIndex(), 0u);
    }
}

TEST(SeriesModel, AnySequenceOfExtensionsMatchesABoundedDeque)
{
    // A fixed pseudo-random script: counts from 0 to 700, some null answers.
    ScriptedSource source;
    source.initial = 37;
    uint32_t seed = 12345;
    for (int i = 0; i < 60; ++i) {
        // Unsigned arithmetic wraps by definition, so the script is the same on each platform.
        seed = seed * 1103515245u + 12345u;
        // The shift leaves out the low bits, which repeat quickly in a generator of this kind. The
        // result runs from 0 to 759, and the 59 values from 701 up become null answers.
        const uint32_t r = (seed >> 8) % 760;
        source.extras.push_back(r >= 701 ? -1 : int64_t(r));
    }
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({});
    series->setDataSource(&source);
    series->updateData();
    std::ostringstream input, got;
    // The initial count goes first, because the Python script builds its window from counts[0] and
    // treats the rest as extensions.
    input << source.initial;
    for (int64_t count : source.extras)
        input << ' ' << count;
    for (size_t i = 0; i < source.extras.size(); ++i) {
        series->extendData();
        const std::vector<int64_t> numbers = pointNumbers(series);
        // The five fields follow the order of the script's print. The window starts with 37 points
        // and extensions do not empty it, so front() and back() have a point to read.
        got << numbers.size() << ' ' << numbers.front() << ' ' << numbers.back() << ' ' << series->indexOffset() << ' '
            << series->firstNewPointIndex() << '\n';
    }
    // A deque with maxlen drops from the front as it is extended at the back, which is the rule
    // under test. With 990 held and 20 added, lost is 10 and first_new is 980. The dropped total
    // runs over all extensions, and a null answer repeats the former first_new instead of
    // resetting it.
    const std::string expected = testsupport::runPython(R"(
import sys, collections
counts = [int(t) for t in sys.stdin.read().split()]
window = collections.deque(range(counts[0]), maxlen=1000)
total = counts[0]
dropped = 0
last_first_new = 0
for c in counts[1:]:
    first_new = 0
    if c >= 0:
        before = len(window)
        window.extend(range(total, total + c))
        total += c
        lost = before + c - len(window)
        dropped += lost
        first_new = max(0, len(window) - c)
    else:
        first_new = last_first_new
    last_first_new = first_new
    print(len(window), window[0], window[-1], dropped, first_new)
)",
                                                        input.str());
    // The outputs are compared as whole text, so separators and line ends on both sides have to
    // match.
    EXPECT_EQ(got.str(), expected);
}

TEST(SeriesModel, LegendImagesAreSquaresOfTheMarkerSizeOnTheContentScale)
{
    drawertest::DrawerHarness h;
    NSmartPtr<GrafonSolidSeries> series = h.addSeries({}, drawertest::solidBrush(255, 0, 0));
    // The side is the scale times the marker size: 2 x 20 gives 40 pixels. Both ends are limited:
    // 6 x 20 = 120 gives no image while 100 does, and 0.5 gives none while 1 does.
    const struct {
        float scale;
        float markerSize;
        int64_t side; // 0: no image
    } cases[] = {{6, 20, 0}, {2, 20, 40}, {1, 100, 100}, {1, 0.5f, 0}, {1, 1, 1}};
    for (const auto& c : cases) {
        // The same series serves all rows, so the scale and the marker size have to be set before
        // image is called for the row.
        h.manager->setContentScale(c.scale);
        series->legendMarkerSize = c.markerSize;
        NSmartPtr<NBitmap> image = series->image(0);
        if (c.side == 0) {
            EXPECT_EQ(image, nullptr) << c.scale << " x " << c.markerSize;
            continue;
        }
        ASSERT_NE(image, nullptr);
        EXPECT_EQ(image->size().width, c.side);
        EXPECT_EQ(image->size().height, c.side);
    }
}

TEST(SeriesModel, TheDisabledLegendSquareFillsAtThreeTenthsAndTheBrushKeepsItsOpacity)
{
    drawertest::DrawerHarness h;
    h.manager->setContentScale(1);
    NSmartPtr<NWBrush> solid = drawertest::solidBrush(255, 0, 0);
    // Both stops are opaque, so the alpha is the same all along the gradient and one expected
    // value fits each sampled pixel, whatever its colour.
    NSmartPtr<NWBrush> gradient = NWLinearGradientBrush::linearGradientBrush(
        NColor::colorWithRGBA(0, 0, 255, 255).get(), NColor::colorWithRGBA(0, 255, 0, 255).get());
    const struct {
        const char* name;
        NWBrush* brush;
        bool disabled;
        double alpha;
    } cases[] = {{"solid", solid, false, 255},
                 {"solid, disabled", solid, true, 0.3 * 255},
                 {"gradient", gradient, false, 255},
                 {"gradient, disabled: 0.3 on the stops", gradient, true, 0.3 * 255}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        NSmartPtr<GrafonSolidSeries> series = h.addSeries({}, c.brush);
        // The brush is set to half opacity, yet the square is expected at 255, or at 0.3 * 255 =
        // 76.5 when disabled. The drawing must put its own opacity in place of the brush's and
        // restore it afterwards.
        c.brush->setOpacity(0.5);
        // Half of 255 is 127.5, which no byte can hold, so a solid brush may read back half a step
        // away from 0.5. The value is read before drawing so that the check afterwards can be
        // exact.
        const double before = c.brush->opacity(); // a solid brush keeps it as an alpha byte
        NSmartPtr<NBitmap> image = c.disabled ? series->disabledImage(0) : series->image(0);
        EXPECT_NEAR(before, 0.5, 0.5 / 255);
        EXPECT_EQ(c.brush->opacity(), before);
        ASSERT_NE(image, nullptr);
        // The pixels are read between lock and unlock, the span in which the row pointers are
        // used.
        image->lock();
        // Corners, edges and centre are sampled; the largest position, 19, needs a square at least
        // 20 pixels wide.
        for (int64_t y : {0, 10, 19})
            for (int64_t x : {0, 10, 19}) {
                // Byte 3 of a pixel is its alpha in the BGRA order. The tolerance of 1 accepts 76
                // as well as 77 for 76.5.
                const auto* pixel = static_cast<const uint8_t*>(image->row(y)) + x * image->bytesPerPixel();
                EXPECT_NEAR(double(pixel[3]), c.alpha, 1.0) << x << "," << y;
            }
        image->unlock();
    }

    // Without a brush the bitmap stays as made: every byte as in a fresh one.
    NSmartPtr<GrafonSolidSeries> bare = h.addSeries({});
    for (bool disabled : {false, true}) {
        NSmartPtr<NBitmap> image = disabled ? bare->disabledImage(0) : bare->image(0);
        NSmartPtr<NBitmap> fresh = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
        // The fresh bitmap takes its size from the image, so the comparison follows the legend
        // size.
        fresh->setSize(image->size());
        image->lock();
        fresh->lock();
        // Rows are compared one by one over width * 4 bytes, four per BGRA pixel, so padding that
        // might follow a row is left out.
        for (int64_t y = 0; y < image->size().height; ++y)
            EXPECT_EQ(0, memcmp(image->row(y), fresh->row(y), size_t(image->size().width * 4))) << y;
        fresh->unlock();
        image->unlock();
    }
}

// A warning that a series shows nothing names its kind with the article
// it is read with: a kind starting with a capital is read letter by
// letter, so its article follows the first letter's name.
TEST(SeriesModel, TheUnseenWarningGivesTheKindTheArticleItIsReadWith)
{
    // The rows go against the spelling where the sound does: X is a consonant read "ex" and takes
    // "an", while U is a vowel read "you" and takes "a". Kinds in lower case are read as words, so
    // "area" takes "an" and "line" takes "a".
    const struct {
        const char* kind;
        const char* said;
    } cases[] = {
        {"area series", "Vistrane Warning: an area series is drawn"},
        {"line series", "Vistrane Warning: a line series is drawn"},
        {"OHLC series", "Vistrane Warning: an OHLC series is drawn"},
        {"XY series", "Vistrane Warning: an XY series is drawn"},
        {"KPI series", "Vistrane Warning: a KPI series is drawn"},
        {"URL series", "Vistrane Warning: a URL series is drawn"},
    };
    for (const auto& c : cases) {
        NSmartPtr<GrafonSeries> series = NNew<GrafonSeries>();
        const std::string log = testsupport::captureDebugOutput([&] { series->noteUnseen(c.kind, "something"); });
        // The sentence is searched for as a part of the log, so other output around it does no
        // harm. Its end carries the second argument of noteUnseen, the thing the series needs.
        EXPECT_NE(log.find(std::string(c.said) + " with nothing to be seen; it needs something."), std::string::npos)
            << c.kind << ": " << log;
    }
}
