// Doubles for the widget tests and the tests of the layers above them.
//
// FixedTextMetrics puts a text-measuring stand-in in place of the build's
// drawing bitmap (through the class factory) while it lives, so that every
// bitmap made by NBitmap::platformBitmapWithFormat, the render manager's
// measuring bitmap included, measures text with exact numbers: each UTF-16
// unit advances kAdvance × the font size, each line is kLineHeight × the
// font size high. Within a width limit, word wrapping (mode 2) breaks at
// spaces (a word longer than a line by characters), character wrapping
// (mode 1) after as many units as fit, and every other mode keeps one line
// per paragraph; "\n" always ends a line. The size is clipped to the limit.
// The stand-in keeps real pixels (the pixel operations of the canvas work),
// draws no shapes or text, and records every string drawn and every
// measurement. Make one before the render manager measures for the first
// time (it keeps its measuring bitmap).
//
// RecordingChartSettings and RecordingTimeAxisDriven implement the chart's
// two widget interfaces with answers the test sets and a log of calls.
#pragma once

#include <mutex>
#include <string>
#include <vector>

#include "MWChartSettingsDelegate.h"
#include "MWTimeAxisDrivenDelegate.h"
#include "NArray.h"
#include "NClassFactoryTable.h"
#include "NGLRenderManager.h"
#include "NString.h"
#include "NWGradientBrush.h"

class NFont;

namespace nwtest {

inline constexpr double kAdvance = 0.5;
inline constexpr double kLineHeight = 1.25;

// A linear gradient brush (start (0, 0), end (0, 1)) with these stops.
NSmartPtr<NWLinearGradientBrush> gradient(std::initializer_list<std::pair<NSmartPtr<NColor>, double>> stops);

// The size the stand-in measures.
NSize fixedSizeOfString(NString* text, double fontSize, int lineBreakMode, NSize limit);

struct DrawnString {
    std::string text;
    NRect rect;
    int alignment;
    int lineBreakMode;
    double fontSize;
};

class FixedTextMetrics {
public:
    FixedTextMetrics();
    ~FixedTextMetrics();
    FixedTextMetrics(const FixedTextMetrics&) = delete;
    FixedTextMetrics& operator=(const FixedTextMetrics&) = delete;

    // Since this object was made.
    int measurements() const;
    std::vector<DrawnString> drawnStrings() const;

private:
    // The creator this object put aside, given back when it goes (a stand-in
    // made inside another gives back the outer stand-in).
    NClassFactoryCreator m_replaced;
};

N_DECLARE_CLASSNAME(RecordingChartSettings);

class RecordingChartSettings : public NInheritsImplements1<RecordingChartSettings, NObject, MWChartSettingsDelegate,
                                                           RecordingChartSettings_className> {
public:
    NSmartPtr<NGLRenderManager> chartSettingsRenderManager() override;
    NRect chartSettingsFrame() override;
    bool chartSettingsUsingRightToLeft() override;
    NSmartPtr<NString> chartSettingsNoDataText() override;
    NGLMargin chartSettingsMargin() override;
    void chartSettingsSetNeedsLayout() override;

    // How many calls of that operation ("chartSettingsSetNeedsLayout" ...).
    int count(const std::string& operation) const;

    // The answers.
    NSmartPtr<NGLRenderManager> renderManager;
    NRect frame{NPoint{0, 0}, NSize{0, 0}};
    bool rightToLeft = false;
    NSmartPtr<NString> noDataText;
    NGLMargin margin{0, 0, 0, 0};

    // Every call, by operation name, in order.
    std::vector<std::string> calls;
};

N_DECLARE_CLASSNAME(RecordingTimeAxisDriven);

// Keeps the time index as the chart does: the start index is it truncated,
// the end index rounded up, the fraction what the truncation drops.
class RecordingTimeAxisDriven : public NInheritsImplements1<RecordingTimeAxisDriven, NObject, MWTimeAxisDrivenDelegate,
                                                            RecordingTimeAxisDriven_className> {
public:
    void timeAxisDrivenSetIndex(int index, bool byUser) override;
    void timeAxisDrivenSetDoubleIndex(double index, int lastIndex) override;
    void timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(double index, int lastIndex) override;
    double timeAxisDrivenIndex() override;
    int timeAxisDrivenStartIndex() override;
    void timeAxisDrivenSetStartIndex(int index) override;
    int timeAxisDrivenEndIndex() override;
    void timeAxisDrivenSetEndIndex(int index) override;
    double timeAxisDrivenFraction() override;
    void timeAxisDrivenSetFraction(double fraction) override;
    void timeAxisDrivenPlaybackStarted() override;
    void timeAxisDrivenPlaybackStopped() override;
    NSmartPtr<NArray> timeAxisDrivenTimestampTitles() override;
    void timeAxisDrivenGoToFirstTick() override;
    void timeAxisDrivenGoToLastTick() override;
    void timeAxisDrivenGoToPreviousTick() override;
    void timeAxisDrivenGoToNextTick() override;

    int count(const std::string& operation) const;

    // The time index; setters of the index change it.
    double index = 0;
    // The answer of timeAxisDrivenTimestampTitles.
    NSmartPtr<NArray> titles;
    // Every call with its arguments ("timeAxisDrivenSetIndex 3 true"), in order.
    std::vector<std::string> calls;

private:
    void record(const std::string& operation, const std::string& arguments = "");
};

// A render manager without a context on the engine's recording back end,
// cleaned up (and the main thread's queue run empty) when the object goes.
// A fixture makes its FixedTextMetrics, if any, before this.
// WithRecordingContext gives the render manager a context of the
// recording back end instead: a state manager that records every call,
// an overlay with a screen rectangle, and a main target of the size given.
class WidgetEngine {
public:
    struct WithRecordingContext {
        int64_t width;
        int64_t height;
    };

    WidgetEngine();
    explicit WidgetEngine(WithRecordingContext target);
    ~WidgetEngine();
    WidgetEngine(const WidgetEngine&) = delete;
    WidgetEngine& operator=(const WidgetEngine&) = delete;

    // Runs the queued main-thread ticks and one commit of the transactions.
    void frame();

    NSmartPtr<NGLRenderManager> manager;
};

} // namespace nwtest
