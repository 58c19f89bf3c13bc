/*
 * Gives widget tests exact text sizes and chart delegates whose calls can be checked. The class
 * factory, not the test, creates the measuring bitmaps, so they and FixedTextMetrics meet in one
 * static log behind a mutex: bitmaps write to it, the fixture clears it when made and reads it
 * later. Sizes come from fixedSizeOfString, which a test can also call to work out what it
 * expects. The recording delegates append to their call list and answer from public fields.
 * WidgetEngine owns the render manager and drains the main-thread queue around its commits and
 * cleanup.
 */
#include "NWTestSupport.h"

#include <algorithm>
#include <cmath>

#include "Linux/NMainThreadDispatcher.h"
#include "NBitmapPlatform.h"
#include "NClassFactoryTable.h"
#include "NFont.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NMutableArray.h"

namespace nwtest {

N_DEFINE_CLASSNAME(RecordingChartSettings);
N_DEFINE_CLASSNAME(RecordingTimeAxisDriven);

namespace {

struct StandInLog {
    // Guards both fields below; code that touches them takes it first.
    std::mutex mutex;
    int measurements = 0;
    std::vector<DrawnString> drawn;
};

StandInLog& standInLog()
{
    // Built on first use and kept until the process ends, so counts would run on from test to test
    // if the FixedTextMetrics constructor did not clear them. A nested FixedTextMetrics clears the
    // outer one's log too.
    static StandInLog log;
    return log;
}

// The lines of one paragraph, as unit counts, within `perLine` units.
void wrapParagraph(const std::u16string& text, size_t perLine, int mode, std::vector<size_t>& lines)
{
    // An empty paragraph still adds a line of 0 units, so blank lines count towards the height.
    if (text.empty() || (mode != 1 && mode != 2)) {
        lines.push_back(text.size());
        return;
    }
    size_t start = 0;
    while (start < text.size()) {
        size_t rest = text.size() - start;
        if (rest <= perLine) {
            lines.push_back(rest);
            break;
        }
        size_t take = perLine;
        if (mode == 2) {
            // The last space within the line ends it; the space is dropped.
            size_t space = text.rfind(u' ', start + perLine);
            // The search starts one unit past the full line, so a space right after a fitting word
            // counts: "ab cd" at 2 units a line breaks at index 2 into 2 and 2. Requiring space >
            // start rejects spaces of earlier lines and a leading space, which would give an empty
            // line.
            if (space != std::u16string::npos && space > start) {
                lines.push_back(space - start);
                start = space + 1;
                continue;
            }
        }
        // Reached in mode 1, or when no usable space was found. perLine must be at least 1, or
        // start would not advance and the loop would not end; fixedSizeOfString sees to that.
        lines.push_back(take);
        start += take;
    }
}

N_DECLARE_CLASSNAME(FixedMetricsBitmap);

// Registered in place of the platform bitmap, so it has to answer the whole drawing interface. It
// uses 4 bytes a pixel whatever the format, and only the text methods do more than nothing.
class FixedMetricsBitmap : public NInherits<FixedMetricsBitmap, NBitmapPlatform, FixedMetricsBitmap_className> {
public:
    void setSize(NIntSize size) override
    {
        m_size = size;
        // Clears the pixels on every call, even when the size is unchanged, and may move the
        // block, so pointers from row() or pixels() must be fetched again. A negative product
        // gives an empty block.
        m_pixels.assign(size_t(std::max<int64_t>(0, size.width * size.height * 4)), 0);
    }
    int64_t bytesPerPixel() override { return 4; }
    int64_t bytesPerRow() override { return m_size.width * 4; }
    // Rows lie back to back without padding: at width 5, row 2 starts 40 bytes in.
    void* row(int64_t index) override { return m_pixels.data() + index * bytesPerRow(); }
    void* pixels() override { return m_pixels.data(); }
    NIntSize size() override { return m_size; }
    int64_t allocatedSize() override { return int64_t(m_pixels.size()); }

    void setFillColor(NColor*) override {}
    void setStrokeColor(NColor*) override {}
    void setTextColor(NColor*) override {}
    void setTextAntialiasing(bool) override {}
    void setLineWidth(float) override {}
    void setLineDash(const float*, unsigned) override {}
    void setTransform(NTransform) override {}
    void drawCircle(float, float, float) override {}
    void fillCircle(float, float, float) override {}
    void strokeCircle(float, float, float) override {}
    void drawLine(float, float, float, float) override {}
    void drawArc(float, float, float, float, float, bool) override {}
    void drawRect(const NRect&) override {}
    void fillRect(const NRect&) override {}
    void strokeRect(const NRect&) override {}
    void fillRoundedRect(const NRect&, float) override {}
    void strokeRoundedRect(const NRect&, float) override {}
    void pathMoveToPoint(float, float) override {}
    void pathAddLineToPoint(float, float) override {}
    void pathAddCircle(float, float, float) override {}
    void pathAddRect(const NRect&) override {}
    void pathAddRoundedRect(const NRect&, float) override {}
    void pathAddArc(float, float, float, float, float, bool) override {}
    void pathClose() override {}
    void fillPath() override {}
    void fillPathWithGradient(const NPoint&, const NPoint&, NArray*, NTArray<float>&) override {}
    void strokePath() override {}
    void resetPath() override {}
    void drawStringInRect(NString* text, NFont* font, _NTextAlignment alignment, _NLineBreakMode lineBreak,
                          const NRect& rect) override
    {
        StandInLog& log = standInLog();
        std::lock_guard<std::mutex> lock(log.mutex);
        // A null string is logged as "" and a null font as size 0, so the log entry is still made.
        log.drawn.push_back(DrawnString{text ? text->UTF8String() : "", rect, int(alignment), int(lineBreak),
                                        font ? font->size() : 0.0});
    }
    void drawStringAtPoint(NString* text, NFont* font, float x, float y) override
    {
        // Logged like a string in a rectangle, but with a zero size at the point, which is how a
        // test can tell the two apart.
        drawStringInRect(text, font, NTextAlignmentLeft, NLineBreakModeClip, NRect{NPoint{x, y}, NSize{0, 0}});
    }
    void drawAttributedStringAtPoint(NAttributedString*, float, float) override {}
    NSize sizeOfStringConstrainedToSize(NString* text, NFont* font, _NLineBreakMode lineBreak, NSize limit) override
    {
        {
            // Only the counter needs the lock; the measuring below uses no shared state.
            StandInLog& log = standInLog();
            std::lock_guard<std::mutex> lock(log.mutex);
            ++log.measurements;
        }
        return fixedSizeOfString(text, font ? font->size() : 0.0, int(lineBreak), limit);
    }
    NRect boundsOfString(NString* text, NFont* font) override
    {
        // Mode 0 with a huge limit leaves "\n" as the only line break. These calls do not add to
        // the measurement count.
        NSize size = fixedSizeOfString(text, font ? font->size() : 0.0, 0, NSize{1e9, 1e9});
        return NRect{NPoint{0, 0}, size};
    }
    void glyphWidthsForString(NString* text, NFont* font, NTArray<double>& widths) override
    {
        // One width for each UTF-16 unit, the same advance the measuring uses, so the widths of a
        // single line add up to its unclipped width. Null text empties the array.
        widths.resize(text ? text->length() : 0);
        for (uint64_t i = 0; i < widths.count(); ++i)
            widths[i] = kAdvance * (font ? font->size() : 0.0);
    }
    void glyphABC(unsigned short, NFont* font, float& a, float& b, float& c) override
    {
        // The whole advance goes into b with no space on either side, so a + b + c equals the
        // advance.
        a = 0;
        b = float(kAdvance * (font ? font->size() : 0.0));
        c = 0;
    }

private:
    NIntSize m_size{0, 0};
    std::vector<uint8_t> m_pixels;
};

N_DEFINE_CLASSNAME(FixedMetricsBitmap);

NObject* createFixedMetricsBitmap() { return new FixedMetricsBitmap(); }

std::string argumentText(double value)
{
    char text[32];
    // %g keeps six significant digits and drops trailing zeros: 3.0 becomes "3" and 0.1234567
    // becomes "0.123457". Expected log entries must be written that way.
    snprintf(text, sizeof text, "%g", value);
    return text;
}

} // namespace

NSmartPtr<NWLinearGradientBrush> gradient(std::initializer_list<std::pair<NSmartPtr<NColor>, double>> stops)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (const auto& stop : stops)
        array->addObject(NWGradientStop::gradientStop(stop.first.get(), stop.second).get());
    NSmartPtr<NWLinearGradientBrush> brush = NWLinearGradientBrush::linearGradientBrush();
    // The stops keep the order of the list; nothing here sorts them by position.
    brush->setGradientStops(array.get());
    return brush;
}

NSize fixedSizeOfString(NString* text, double fontSize, int lineBreakMode, NSize limit)
{
    // Returning here also keeps the advance, a divisor below, above zero.
    if (!text || text->length() == 0 || fontSize <= 0)
        return NSize{0, 0};
    double advance = kAdvance * fontSize;
    // At font size 12 a unit advances 6, so a limit of 20 holds 3 units. A limit of 4 holds none
    // and is raised to 1, which wrapParagraph needs to move forward.
    size_t perLine = std::max<size_t>(1, size_t(std::floor(limit.width / advance)));
    std::u16string units;
    for (uint64_t i = 0; i < text->length(); ++i)
        units.push_back(char16_t(text->charAtIndex(i)));
    std::vector<size_t> lines;
    size_t start = 0;
    for (;;) {
        // The text after the last "\n" is a paragraph too, even when empty: "ab\n" gives two
        // lines, 30 high at font size 12.
        size_t end = units.find(u'\n', start);
        wrapParagraph(units.substr(start, end == std::u16string::npos ? std::u16string::npos : end - start), perLine,
                      lineBreakMode, lines);
        if (end == std::u16string::npos)
            break;
        start = end + 1;
    }
    // wrapParagraph adds at least one line each time, so there is an element to dereference.
    size_t longest = *std::max_element(lines.begin(), lines.end());
    // "hello world" at font size 12, limit width 40, mode 2: 6 units fit, the lines are 5 and 5,
    // and the size is 30 by 30 if the limit's height allows.
    double width = std::min(limit.width, double(longest) * advance);
    double height = std::min(limit.height, double(lines.size()) * kLineHeight * fontSize);
    return NSize{width, height};
}

FixedTextMetrics::FixedTextMetrics() : m_replaced(NClassFactoryFindCreator(NBitmapQuartz_className))
{
    NClassFactoryRegisterCreator(NBitmapQuartz_className, createFixedMetricsBitmap);
    StandInLog& log = standInLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    log.measurements = 0;
    log.drawn.clear();
}

FixedTextMetrics::~FixedTextMetrics() { NClassFactoryRegisterCreator(NBitmapQuartz_className, m_replaced); }

int FixedTextMetrics::measurements() const
{
    StandInLog& log = standInLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    return log.measurements;
}

std::vector<DrawnString> FixedTextMetrics::drawnStrings() const
{
    StandInLog& log = standInLog();
    std::lock_guard<std::mutex> lock(log.mutex);
    // The copy is made under the lock, so the caller can walk it while more strings are drawn.
    return log.drawn;
}

NSmartPtr<NGLRenderManager> RecordingChartSettings::chartSettingsRenderManager()
{
    calls.push_back("chartSettingsRenderManager");
    return renderManager;
}

NRect RecordingChartSettings::chartSettingsFrame()
{
    calls.push_back("chartSettingsFrame");
    return frame;
}

bool RecordingChartSettings::chartSettingsUsingRightToLeft()
{
    calls.push_back("chartSettingsUsingRightToLeft");
    return rightToLeft;
}

NSmartPtr<NString> RecordingChartSettings::chartSettingsNoDataText()
{
    calls.push_back("chartSettingsNoDataText");
    return noDataText;
}

NGLMargin RecordingChartSettings::chartSettingsMargin()
{
    calls.push_back("chartSettingsMargin");
    return margin;
}

// Only logs; no layout runs.
void RecordingChartSettings::chartSettingsSetNeedsLayout() { calls.push_back("chartSettingsSetNeedsLayout"); }

int RecordingChartSettings::count(const std::string& operation) const
{
    // Compares whole entries, which works because this log holds bare names without arguments.
    return int(std::count(calls.begin(), calls.end(), operation));
}

void RecordingTimeAxisDriven::record(const std::string& operation, const std::string& arguments)
{
    // A call without arguments gets no trailing space, so its entry equals the bare name.
    calls.push_back(arguments.empty() ? operation : operation + " " + arguments);
}

void RecordingTimeAxisDriven::timeAxisDrivenSetIndex(int value, bool byUser)
{
    record("timeAxisDrivenSetIndex", std::to_string(value) + (byUser ? " true" : " false"));
    index = value;
}

void RecordingTimeAxisDriven::timeAxisDrivenSetDoubleIndex(double value, int lastIndex)
{
    // Logs the call and leaves index alone; the update method below is the one that moves it.
    record("timeAxisDrivenSetDoubleIndex", argumentText(value) + " " + std::to_string(lastIndex));
}

void RecordingTimeAxisDriven::timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(double value, int lastIndex)
{
    record("timeAxisDrivenUpdateDataInMainThreadByDoubleIndex", argumentText(value) + " " + std::to_string(lastIndex));
    index = value;
}

double RecordingTimeAxisDriven::timeAxisDrivenIndex()
{
    record("timeAxisDrivenIndex");
    return index;
}

int RecordingTimeAxisDriven::timeAxisDrivenStartIndex()
{
    record("timeAxisDrivenStartIndex");
    // An index of 2.75 gives start 2 and end 3; a whole index such as 3 gives 3 for both. Reads
    // are logged as well, so they show up between the setters.
    return int(std::trunc(index));
}

void RecordingTimeAxisDriven::timeAxisDrivenSetStartIndex(int value)
{
    record("timeAxisDrivenSetStartIndex", std::to_string(value));
    // Replaces the whole index, fraction included: from 2.75, setting start 4 makes both start and
    // end 4.
    index = value;
}

int RecordingTimeAxisDriven::timeAxisDrivenEndIndex()
{
    record("timeAxisDrivenEndIndex");
    return int(std::ceil(index));
}

void RecordingTimeAxisDriven::timeAxisDrivenSetEndIndex(int value)
{
    record("timeAxisDrivenSetEndIndex", std::to_string(value));
    index = value;
}

double RecordingTimeAxisDriven::timeAxisDrivenFraction()
{
    record("timeAxisDrivenFraction");
    return index - std::trunc(index);
}

void RecordingTimeAxisDriven::timeAxisDrivenSetFraction(double fraction)
{
    record("timeAxisDrivenSetFraction", argumentText(fraction));
    // Keeps the whole part and swaps the fraction: 2.75 with 0.5 becomes 2.5.
    index = std::trunc(index) + fraction;
}

// Playback and tick calls are logged but do not move index.
void RecordingTimeAxisDriven::timeAxisDrivenPlaybackStarted() { record("timeAxisDrivenPlaybackStarted"); }

void RecordingTimeAxisDriven::timeAxisDrivenPlaybackStopped() { record("timeAxisDrivenPlaybackStopped"); }

NSmartPtr<NArray> RecordingTimeAxisDriven::timeAxisDrivenTimestampTitles()
{
    record("timeAxisDrivenTimestampTitles");
    return titles;
}

void RecordingTimeAxisDriven::timeAxisDrivenGoToFirstTick() { record("timeAxisDrivenGoToFirstTick"); }

void RecordingTimeAxisDriven::timeAxisDrivenGoToLastTick() { record("timeAxisDrivenGoToLastTick"); }

void RecordingTimeAxisDriven::timeAxisDrivenGoToPreviousTick() { record("timeAxisDrivenGoToPreviousTick"); }

void RecordingTimeAxisDriven::timeAxisDrivenGoToNextTick() { record("timeAxisDrivenGoToNextTick"); }

int RecordingTimeAxisDriven::count(const std::string& operation) const
{
    int n = 0;
    // rfind at position 0 tests for a prefix, and the added space stops a name from matching a
    // longer one. An entry with its arguments, such as "timeAxisDrivenSetIndex 3 true", can be
    // counted too.
    for (const std::string& call : calls)
        n += call == operation || call.rfind(operation + " ", 0) == 0;
    return n;
}

WidgetEngine::WidgetEngine() : manager(NGLRenderManager::renderManager()) {}

WidgetEngine::WidgetEngine(WithRecordingContext target)
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    manager = NGLRenderManager::renderManager(NGLContext::context(params));
    // The cast to the recorder relies on the recording API chosen above. Both sizes are narrowed
    // to 32 bits.
    NGLRecording(manager->stateManager())->setViewPort(0, 0, int32_t(target.width), int32_t(target.height), false);
}

WidgetEngine::~WidgetEngine()
{
    // Cleanup comes first so that work it queues is still run here, while the manager is alive;
    // the member is released only after this body.
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

void WidgetEngine::frame()
{
    // Ticks run first so that changes they make are part of this commit rather than the next one.
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

} // namespace nwtest
