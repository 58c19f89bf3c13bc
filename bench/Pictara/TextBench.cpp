// Axis labels: 1,000 strings of six characters measured and drawn into a
// 1024 × 1024 drawing bitmap, in labels per second. "Fresh" labels are new
// texts each round (every label laid out anew); "repeated" ones are the
// same texts round after round, as when a chart redraws its axes (laid-out
// lines come from the text layer's cache). The two halves are timed alone
// with fresh labels.
//
// Long labels: a text of words of six letters wrapped into a frame that
// shows two or three lines of it, drawn and then measured against the
// frame's size, in texts per second; the cost should follow what the
// frame shows, not the length of the text.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <string>
#include <vector>

#include "MBitmapDrawing.h"
#include "NBitmapCanvas.h"
#include "NColor.h"
#include "NFont.h"

namespace textbench {

namespace {

constexpr int kLabels = 1000;

struct Labels {
    NSmartPtr<NBitmap> bitmap;
    NSmartPtr<NBitmapCanvas> canvas;
    NSmartPtr<NFont> font;
    std::vector<NSmartPtr<NString>> texts;
    int round = 0;

    Labels()
    {
        bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
        bitmap->setSize(NIntSize{1024, 1024});
        canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
        font = NFont::systemFontOfSize(11);
        canvas->setTextColor(NColor::blackColor());
        texts.resize(kLabels);
        makeTexts();
    }

    // Six characters such as "12.345", different from those of the
    // rounds before (until the numbers wrap after a million labels).
    void makeTexts()
    {
        for (int i = 0; i < kLabels; ++i) {
            int n = (round * kLabels + i) % 1000000;
            texts[size_t(i)] = NString::stringWithFormat("%02d.%03d", n / 1000 % 100, n % 1000);
        }
        ++round;
    }

    // Twenty columns of fifty labels.
    static float x(int i) { return float(4 + (i % 20) * 51); }
    static float y(int i) { return float(16 + (i / 20) * 20); }
};

void run(benchmark::State& state, bool measure, bool draw, bool fresh)
{
    Labels labels;
    double width = 0;
    for (auto _ : state) {
        if (fresh) {
            state.PauseTiming();
            labels.makeTexts();
            state.ResumeTiming();
        }
        for (int i = 0; i < kLabels; ++i) {
            NString* text = labels.texts[size_t(i)];
            if (measure)
                width += labels.canvas->sizeOfString(text, labels.font).width;
            if (draw)
                labels.canvas->drawStringAtPoint(text, labels.font, Labels::x(i), Labels::y(i));
        }
        benchmark::DoNotOptimize(width);
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * kLabels);
}

void BM_AxisLabelsFresh(benchmark::State& state) { run(state, true, true, true); }
void BM_AxisLabelsRepeated(benchmark::State& state) { run(state, true, true, false); }
void BM_AxisLabelsMeasureOnly(benchmark::State& state) { run(state, true, false, true); }
void BM_AxisLabelsDrawOnly(benchmark::State& state) { run(state, false, true, true); }

// Words of six letters ("abcdef ghijkl ..."), `length` characters.
NSmartPtr<NString> longText(int length)
{
    std::string text;
    for (int i = 0; int(text.size()) < length; ++i)
        text += (i % 7 == 6) ? ' ' : char('a' + i % 26);
    text.resize(size_t(length));
    return NString::stringWithUTF8String(text.c_str());
}

void BM_LongWrappedLabel(benchmark::State& state)
{
    int length = int(state.range(0));
    double width = double(state.range(1));
    _NLineBreakMode mode = _NLineBreakMode(state.range(2));
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    bitmap->setSize(NIntSize{400, 100});
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(bitmap.get());
    NSmartPtr<NFont> font = NFont::systemFontOfSize(11);
    NSmartPtr<NString> text = longText(length);
    double height = 0;
    for (auto _ : state) {
        drawing->drawStringInRect(text, font, NTextAlignmentLeft, mode, NRect{NPoint{10, 10}, NSize{width, 40}});
        height += drawing->sizeOfStringConstrainedToSize(text, font, mode, NSize{width, 40}).height;
        benchmark::DoNotOptimize(height);
    }
    state.SetItemsProcessed(int64_t(state.iterations()));
}

} // namespace

// Characters, frame width, line-break mode (1 character wrap, 2 word wrap).
BENCHMARK(BM_LongWrappedLabel)
    ->Args({10000, 3, 1})
    ->Args({100000, 3, 1})
    ->Args({100000, 3, 2})
    ->Args({100000, 300, 2})
    ->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxisLabelsFresh)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxisLabelsRepeated)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxisLabelsMeasureOnly)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AxisLabelsDrawOnly)->Unit(benchmark::kMillisecond);

} // namespace textbench
