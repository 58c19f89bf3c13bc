// Pixel work of the canvas on a full-HD bitmap, in pixels per second, side
// by side with a plain memcpy of the same frame (the memory's limit).
#include <benchmark/benchmark.h>
#include <cstring>
#include <vector>

#include "NBitmapCanvas.h"

namespace bitmapbench {

namespace {

// Every benchmark here counts this one frame as its unit of work: 1920 * 1080 = 2,073,600 pixels,
// or 8,294,400 bytes at 32 bits per pixel. Being int64_t, the products of these constants stay in
// 64 bits.
constexpr int64_t kWidth = 1920;
constexpr int64_t kHeight = 1080;
constexpr int64_t kPixels = kWidth * kHeight;

// Gives the benchmarks their sources and targets. The size defaults to the full frame; the stretch
// and scale cases pass smaller ones for their sources.
NSmartPtr<NBitmap> frame(NBitmapFormat format, int64_t width = kWidth, int64_t height = kHeight)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    bitmap->setSize(NIntSize{width, height});
    uint8_t* bytes = static_cast<uint8_t*>(bitmap->pixels());
    // The loop runs to allocatedSize, so whatever the bitmap allocates beyond its visible pixels
    // is written too. i * 7 alone would repeat every 256 bytes; the shift adds one every 512
    // bytes, so byte 0 is 0 while byte 512 is 1 (3584 + 1, cut to 8 bits).
    for (int64_t i = 0; i < bitmap->allocatedSize(); ++i)
        bytes[i] = uint8_t(i * 7 + (i >> 9));
    return bitmap;
}

// Times body once per iteration. Callers build their bitmaps before calling this, which keeps
// allocation and pattern filling out of the measurement.
template <class Body> void runFrames(benchmark::State& state, Body body)
{
    for (auto _ : state) {
        body();
        // Makes the compiler treat the written pixels as observed, so it cannot drop stores whose
        // result nothing reads.
        benchmark::ClobberMemory();
    }
    // The count is fixed at kPixels, so body must process a whole 1920 x 1080 frame each time or
    // the reported rate is wrong.
    state.SetItemsProcessed(int64_t(state.iterations()) * kPixels);
}

void memcpyFrame(benchmark::State& state, size_t bytesPerPixel)
{
    // Both vectors are written when constructed, from with ones and to with zeros, so their memory
    // has been touched before timing starts. At 4 bytes per pixel each holds 8,294,400 bytes, at 2
    // half of that.
    std::vector<uint8_t> from(size_t(kPixels) * bytesPerPixel, 1), to(size_t(kPixels) * bytesPerPixel);
    runFrames(state, [&] { memcpy(to.data(), from.data(), from.size()); });
}

void BM_Memcpy32(benchmark::State& state) { memcpyFrame(state, 4); }
BENCHMARK(BM_Memcpy32)->Unit(benchmark::kMicrosecond);

void BM_Memcpy16(benchmark::State& state) { memcpyFrame(state, 2); }
BENCHMARK(BM_Memcpy16)->Unit(benchmark::kMicrosecond);

// Puts a whole 32-bit frame (RGBA32 or BGRA32 source) into a target format.
void putFrame32(benchmark::State& state, NBitmapFormat sourceFormat, NBitmapFormat targetFormat)
{
    NSmartPtr<NBitmap> source = frame(sourceFormat);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(targetFormat));
    // The row step in bytes comes from the bitmap, not from the width times 4, so it stays right
    // if rows are padded.
    uint64_t stride = uint64_t(source->bytesPerRow());
    runFrames(state, [&] {
        // Tested once per frame, not per pixel, so it adds next to nothing to the time. Any format
        // other than RGBA32 is read as BGRA32, so callers must pass one of these two.
        if (sourceFormat == NBitmapFormatRGBA32)
            canvas->putPixelsRGBA32(static_cast<const NColorRGBA32*>(source->pixels()), NIntSize{kWidth, kHeight},
                                    stride, NIntPoint{0, 0});
        else
            canvas->putPixelsBGRA32(static_cast<const NColorBGRA32*>(source->pixels()), NIntSize{kWidth, kHeight},
                                    stride, NIntPoint{0, 0});
    });
}

void BM_PutRGBA32IntoRGBA32(benchmark::State& state) { putFrame32(state, NBitmapFormatRGBA32, NBitmapFormatRGBA32); }
BENCHMARK(BM_PutRGBA32IntoRGBA32)->Unit(benchmark::kMicrosecond);

void BM_PutRGBA32IntoBGRA32(benchmark::State& state) { putFrame32(state, NBitmapFormatRGBA32, NBitmapFormatBGRA32); }
BENCHMARK(BM_PutRGBA32IntoBGRA32)->Unit(benchmark::kMicrosecond);

void BM_PutBGRA32IntoRGBA32(benchmark::State& state) { putFrame32(state, NBitmapFormatBGRA32, NBitmapFormatRGBA32); }
BENCHMARK(BM_PutBGRA32IntoRGBA32)->Unit(benchmark::kMicrosecond);

void BM_PutBGRA32IntoRGB565(benchmark::State& state) { putFrame32(state, NBitmapFormatBGRA32, NBitmapFormatRGB565); }
BENCHMARK(BM_PutBGRA32IntoRGB565)->Unit(benchmark::kMicrosecond);

void BM_PutRGB565IntoBGRA32(benchmark::State& state)
{
    NSmartPtr<NBitmap> source = frame(NBitmapFormatRGB565);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(NBitmapFormatBGRA32));
    runFrames(state, [&] {
        canvas->putPixelsRGB16(static_cast<const NColorRGB565*>(source->pixels()), NIntSize{kWidth, kHeight},
                               uint64_t(source->bytesPerRow()), NIntPoint{0, 0});
    });
}
BENCHMARK(BM_PutRGB565IntoBGRA32)->Unit(benchmark::kMicrosecond);

void BM_GetRGB565FromBGRA32(benchmark::State& state)
{
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(NBitmapFormatBGRA32));
    // A tightly packed output: its rows are kWidth * 2 = 3840 bytes apart, the stride passed
    // below.
    std::vector<NColorRGB565> out(static_cast<size_t>(kPixels));
    runFrames(state, [&] {
        canvas->getPixelsRGB16(NIntRect{NIntPoint{0, 0}, NIntSize{kWidth, kHeight}}, out.data(), uint64_t(kWidth * 2));
    });
}
BENCHMARK(BM_GetRGB565FromBGRA32)->Unit(benchmark::kMicrosecond);

void BM_FillBGRA32(benchmark::State& state)
{
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(NBitmapFormatBGRA32));
    runFrames(state, [&] {
        canvas->fillColorRGBA32(NColorRGBA32{10, 20, 30, 255}, NIntRect{NIntPoint{0, 0}, NIntSize{kWidth, kHeight}});
    });
}
BENCHMARK(BM_FillBGRA32)->Unit(benchmark::kMicrosecond);

// A 64 × 64 panel with fixed borders stretched over the frame.
void BM_StretchBGRA32(benchmark::State& state)
{
    NSmartPtr<NBitmap> panel = frame(NBitmapFormatBGRA32, 64, 64);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(NBitmapFormatBGRA32));
    // The rate counts the 2,073,600 pixels of the target frame, not the 4,096 of the panel.
    runFrames(state, [&] { canvas->drawBitmapStretched(panel, NRect{{0.25, 0.25}, {0.5, 0.5}}); });
}
BENCHMARK(BM_StretchBGRA32)->Unit(benchmark::kMicrosecond);

// A half-size frame scaled up with the bilinear filter.
void BM_ScaleBilinearBGRA32(benchmark::State& state)
{
    // 960 x 540, so one source pixel spreads over 2 x 2 target pixels; the rate counts the
    // target's.
    NSmartPtr<NBitmap> half = frame(NBitmapFormatBGRA32, kWidth / 2, kHeight / 2);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(NBitmapFormatBGRA32));
    runFrames(state, [&] {
        canvas->drawBitmap(half, NIntRect{NIntPoint{0, 0}, NIntSize{kWidth / 2, kHeight / 2}},
                           NIntRect{NIntPoint{0, 0}, NIntSize{kWidth, kHeight}});
    });
}
BENCHMARK(BM_ScaleBilinearBGRA32)->Unit(benchmark::kMicrosecond);

// Both variants blend identical bytes, and only the flag differs, so their times compare directly.
// The pattern also fills the alpha bytes (21 in the first pixel, 49 in the second), which gives
// varied coverage. The target is not reset between iterations: each one blends over the previous
// result.
void alphaOver(benchmark::State& state, bool premultiplied)
{
    NSmartPtr<NBitmap> source = frame(NBitmapFormatBGRA32);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(frame(NBitmapFormatBGRA32));
    runFrames(state, [&] { canvas->drawBitmapAlphaOver(source, NIntPoint{0, 0}, premultiplied); });
}

void BM_AlphaOverStraight(benchmark::State& state) { alphaOver(state, false); }
BENCHMARK(BM_AlphaOverStraight)->Unit(benchmark::kMicrosecond);

void BM_AlphaOverPremultiplied(benchmark::State& state) { alphaOver(state, true); }
BENCHMARK(BM_AlphaOverPremultiplied)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace bitmapbench
