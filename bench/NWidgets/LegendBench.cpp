// The legend on every data update: the chart measures it
// (sizeOfLegendInRect: one text measurement per entry with the real text
// layer) and redraws its entries bitmap (every image and text drawn into
// a new bitmap). Entries of a 24 x 12 point image and a short name, laid
// out flowing in an 800 x 600 point area at content scale 2.
// Target: layout and full redraw of 100 entries well inside a 16.7 ms frame.
//
// On the recording back end, what reaches the textures: a full redraw
// (layout, drawing into a new bitmap, commit, every tile built and
// uploaded) against an image-only refresh (the images drawn over the shown
// bitmap, only the tiles they touch uploaded); the counters give the bytes
// uploaded per redraw and the tiles of the bitmap.
#include <benchmark/benchmark.h>
#include <cstring>
#include <string>

#include <cstdio>

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NGLContext.h"
#include "NGLRecordingStateManager.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NWScrollLegend.h"

namespace legendbench {

namespace {

N_DECLARE_CLASSNAME(BenchChartSettings);
N_DEFINE_CLASSNAME(BenchChartSettings);

class BenchChartSettings
    : public NInheritsImplements1<BenchChartSettings, NObject, MWChartSettingsDelegate, BenchChartSettings_className> {
public:
    NSmartPtr<NGLRenderManager> chartSettingsRenderManager() override { return manager; }
    NRect chartSettingsFrame() override { return NRect{{0, 0}, {800, 600}}; }
    bool chartSettingsUsingRightToLeft() override { return false; }
    NSmartPtr<NString> chartSettingsNoDataText() override { return nullptr; }
    NGLMargin chartSettingsMargin() override { return NGLMargin{0, 0, 0, 0}; }
    void chartSettingsSetNeedsLayout() override {}

    NSmartPtr<NGLRenderManager> manager;
};

constexpr float kScale = 2;
const NRect kArea{{0, 0}, {800, 600}};

NSmartPtr<NGLRenderManager> recordingManager()
{
    NGLContextParams params;
    params.api = NGLAPIRecording;
    NSmartPtr<NGLRenderManager> manager = NGLRenderManager::renderManager(NGLContext::context(params));
    NGLRecording(manager->stateManager())->setViewPort(0, 0, 1600, 1200, false);
    manager->setContentScale(kScale);
    return manager;
}

struct LegendFixture {
    explicit LegendFixture(int64_t entries, bool recording = false)
    {
        settings->manager = recording ? recordingManager() : NGLRenderManager::renderManager();
        legend = settings->manager->createDefaultGLObject<NWScrollLegend>();
        legend->setChartSettingsDelegate(settings.get());
        NSmartPtr<NMutableArray> strings = NMutableArray::mutableArray();
        NSmartPtr<NMutableArray> images = NMutableArray::mutableArray();
        for (int64_t i = 0; i < entries; ++i) {
            strings->addObject(NString::stringWithUTF8String(("Series " + std::to_string(i)).c_str()).get());
            NSmartPtr<NBitmap> image = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
            image->setSize(NIntSize{int64_t(24 * kScale), int64_t(12 * kScale)});
            NBitmapCanvas::canvasWithBitmap(image.get())
                ->clearWithColor(NColor::colorWithRGBAFloat(0.2f, 0.4f, 0.8f, 1).get());
            images->addObject(image.get());
        }
        legend->setStrings(strings.get());
        legend->setImages(images.get());
    }
    ~LegendFixture()
    {
        legend = nullptr;
        settings->manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }

    NSmartPtr<BenchChartSettings> settings = NNew<BenchChartSettings>();
    NSmartPtr<NWScrollLegend> legend;
};

void BM_LegendLayout(benchmark::State& state)
{
    LegendFixture fixture(state.range(0));
    for (auto _ : state)
        benchmark::DoNotOptimize(fixture.legend->sizeOfLegendInRect(kArea, kScale, 1));
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LegendLayout)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LegendLayoutAndFullRedraw(benchmark::State& state)
{
    LegendFixture fixture(state.range(0));
    for (auto _ : state) {
        fixture.legend->sizeOfLegendInRect(kArea, kScale, 1);
        NIntSize size = fixture.legend->entriesPixelSize();
        NSmartPtr<NBitmap> entries = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
        entries->setSize(size);
        entries->lock();
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(entries.get());
        fixture.legend->drawLegendInRect(NRect{{0, 0}, {double(size.width), double(size.height)}}, canvas.get(),
                                         kScale);
        entries->unlock();
        benchmark::DoNotOptimize(entries.get());
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LegendLayoutAndFullRedraw)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

// Bytes of the recorded texture uploads: each "setBytes(WxH" or
// "updateBytes(WxH" of 32-bit pixels.
int64_t uploadedBytes(NGLRecordingStateManager* recording)
{
    int64_t bytes = 0;
    for (const std::string& call : recording->calls()) {
        for (const char* operation : {".setBytes(", ".updateBytes("}) {
            size_t at = call.find(operation);
            long long width = 0, height = 0;
            if (at != std::string::npos
                && std::sscanf(call.c_str() + at + strlen(operation), "%lldx%lld", &width, &height) == 2)
                bytes += 4 * width * height;
        }
    }
    return bytes;
}

// The chart's layout, the view's redraw and a frame that builds the tiles.
void fullRedraw(LegendFixture& fixture)
{
    NWScrollLegend* legend = fixture.legend.get();
    legend->sizeOfLegendInRect(kArea, kScale, 1);
    NIntSize size = legend->entriesPixelSize();
    NSmartPtr<NBitmap> picture = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    picture->setSize(NIntSize{64, 64});
    legend->drawRect(NRect{{0, 0}, {double(size.width), double(size.height)}},
                     NBitmapCanvas::canvasWithBitmap(picture.get()).get());
    NMainThreadDispatcher::shared().runUntilIdle();
    fixture.settings->manager->commitTransaction();
    legend->scrollRenderTree()->prepareScene(0);
}

void BM_LegendFullRedrawUpload(benchmark::State& state)
{
    LegendFixture fixture(state.range(0), true);
    fixture.legend->setContentScale(kScale);
    NGLRecordingStateManager* recording = NGLRecording(fixture.settings->manager->stateManager());
    int64_t bytes = 0;
    for (auto _ : state) {
        recording->clearCalls();
        fullRedraw(fixture);
        bytes = uploadedBytes(recording);
    }
    const NGLTileGrid& grid = fixture.legend->tiledSprite()->gridNonatomic();
    state.counters["bytes_uploaded"] = double(bytes);
    state.counters["tiles"] = double(grid.columns * grid.rows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LegendFullRedrawUpload)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

void BM_LegendImageRefreshUpload(benchmark::State& state)
{
    LegendFixture fixture(state.range(0), true);
    fixture.legend->setContentScale(kScale);
    NGLRecordingStateManager* recording = NGLRecording(fixture.settings->manager->stateManager());
    fullRedraw(fixture);
    auto refresh = [&fixture]() {
        fixture.legend->redrawImages();
        NMainThreadDispatcher::shared().runUntilIdle();
        fixture.settings->manager->commitTransaction();
    };
    refresh(); // the first refresh after a drawing is skipped
    int64_t bytes = 0;
    for (auto _ : state) {
        recording->clearCalls();
        refresh();
        bytes = uploadedBytes(recording);
    }
    const NGLTileGrid& grid = fixture.legend->tiledSprite()->gridNonatomic();
    state.counters["bytes_uploaded"] = double(bytes);
    state.counters["tiles"] = double(grid.columns * grid.rows);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_LegendImageRefreshUpload)->Arg(10)->Arg(100)->Arg(1000)->Unit(benchmark::kMillisecond);

} // namespace

} // namespace legendbench
