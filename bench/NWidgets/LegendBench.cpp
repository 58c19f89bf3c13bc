// The legend on every data update: the chart measures it
// (sizeOfLegendInRect: one text measurement per entry with the real text
// layer) and redraws its entries bitmap (every image and text drawn into
// a new bitmap). Entries of a 24 x 12 point image and a short name, laid
// out flowing in an 800 x 600 point area at content scale 2.
// Target: layout and full redraw of 100 entries well inside a 16.7 ms frame.
#include <benchmark/benchmark.h>
#include <string>

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NGLRenderManager.h"
#include "NMainThreadDispatcher.h"
#include "NMutableArray.h"
#include "NString.h"
#include "NWScrollLegend.h"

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

struct LegendFixture {
    explicit LegendFixture(int64_t entries)
    {
        settings->manager = NGLRenderManager::renderManager();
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

} // namespace
