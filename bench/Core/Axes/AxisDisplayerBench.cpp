// A value axis' decorations drawn in whole frames on the Metal back end at
// 1024 x 768, offscreen, on the processor's Vulkan renderer: the stepper
// (with stripes), major and minor grid lines, major ticks and the labels of
// an X axis 0 .. 100 by 10, in 2D and in 3D, at zoom 1, 10 and 1,000. Each
// iteration is one rendered frame; "draws" counts the lines, ticks and
// labels of the last frame (bounded however far the zoom goes). For
// scale, BM_AxisEmptyFrame is the same frame without the axis. BM_AxisPan
// pans a 2D category axis of 1,000 labels by one label a frame and reports
// the label cache's hit rate.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "GrafonUserInfo.h"
#include "GrafonValueAxis.h"
#include "GrafonValueAxisDisplayer.h"
#include "GrafonValueAxisLabel.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NGLMetalContext.h"
#include "NGLMetalStateManager.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLRenderTree.h"
#include "NMutableArray.h"
#include "NWBrush.h"
#include "OffscreenMetal.h"

namespace axisdisplayerbench {

namespace {

constexpr int32_t kWidth = 1024;
constexpr int32_t kHeight = 768;

N_DECLARE_CLASSNAME(BenchZoomGroup);
N_DEFINE_CLASSNAME(BenchZoomGroup);

// Hands its sub-objects a horizontal zoom, as the chart's zoomer does.
class BenchZoomGroup : public NInherits<BenchZoomGroup, NGLSceneObject, BenchZoomGroup_className> {
public:
    // The zoom is stored in the info before the base class prepares with it, and is read anew at
    // each prepare, so a change made by view() counts from the next frame. Only the horizontal
    // factor varies; the vertical one stays 1.
    NTransform prepare(NGLPrepareInfo* info) override
    {
        info->userInfo =
            GrafonZoomInfo::zoomInfo(false, 0, GrafonZoomDirectionHorizontal, NPoint{zoom, 1}, NPoint{0, 0});
        return NGLSceneObject::prepare(info);
    }
    double zoom = 1;
};

// One complete scene for one benchmark run. Without an axis only the manager, back end and tree
// are set; a null stepper is what view(), draws() and runAxis() take as the sign of that.
struct AxisScene {
    NSmartPtr<NGLRenderManager> manager;
    NGLMetalStateManager* backEnd = nullptr;
    NSmartPtr<NGLRenderTree> tree;
    NSmartPtr<BenchZoomGroup> group;
    NSmartPtr<GrafonValueAxis> axis;
    NSmartPtr<GrafonValueAxis> cross;
    NSmartPtr<GrafonAxisGrid> grid;
    NSmartPtr<GrafonValueAxisInterlacedDisplayer> stepper;
    NSmartPtr<GrafonValueAxisGridDisplayer> major;
    NSmartPtr<GrafonValueAxisGridDisplayer> minor;
    NSmartPtr<GrafonValueAxisTickDisplayer> ticks;
    NSmartPtr<GrafonValueAxisLabelDisplayer> labels;

    // With categories at 0 the axis runs from 0 to 100 by 10; otherwise it gets that many text
    // labels, one per step of 1.
    AxisScene(bool withAxis, bool is3D, int64_t categories)
    {
        manager = NGLRenderManager::renderManager(OffscreenBackend::shared().context);
        backEnd = NGLMetal(manager->stateManager());
        backEnd->setViewPort(0, 0, kWidth, kHeight, false);
        manager->notifierRenderer()->setDeviceScreenRect(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree = manager->createDefaultGLObject<NGLRenderTree>();
        tree->setFrame(NRect{{0, 0}, {double(kWidth), double(kHeight)}});
        tree->setOrtho(-1, 1, -1, 1, -10, 10);
        tree->setBackgroundColor(NColor::colorWithRGBA(255, 255, 255, 255));
        manager->addRenderer(tree);
        if (!withAxis)
            return;
        axis = GrafonValueAxis::valueAxis(nullptr, 0);
        axis->setDirection(NVector(1, 0, 0, 1));
        axis->m_min = 0;
        axis->m_hasOffset = categories > 0;
        if (categories > 0) {
            NSmartPtr<NMutableArray> texts = NMutableArray::mutableArray();
            for (int64_t i = 0; i < categories; ++i)
                texts->addObject(NString::stringWithUTF8String(("Category " + std::to_string(i)).c_str()));
            axis->m_ticks = texts;
            // The labels sit at 0, 1, 2 and so on, so 1,000 categories end at 999.
            axis->m_max = double(categories - 1);
            axis->m_step = 1;
        } else {
            axis->m_max = 100;
            axis->m_step = 10;
        }
        axis->m_length = 1;
        axis->m_minTickSpacing = 50;
        // Called once range, step, length and spacing are set. For categories the count is then
        // replaced by the number of labels, before updateAtomicCache() and before the label
        // displayer copies m_tickCount.
        axis->updateTickCount();
        if (categories > 0)
            axis->m_tickCount = categories;
        axis->updateAtomicCache();
        axis->setRenderManager(manager);
        axis->setFont(NFont::systemFontOfSize(12));
        cross = GrafonValueAxis::valueAxis(nullptr, 2);
        cross->setDirection(NVector(0, 1, 0, 1));
        cross->m_length = 1;
        grid = GrafonAxisGrid::axisGrid(axis, cross, nullptr, NVector(0, 0, 0, 1));
        NSmartPtr<NMutableArray> brushes = NMutableArray::mutableArray();
        brushes->addObject(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(240, 240, 240, 255)));
        brushes->addObject(NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(220, 220, 255, 255)));
        grid->setInterlacedBackground(brushes);
        grid->minorGridLines()->setVisible(true);
        stepper = axis->createInterlacedBackground(float(axis->resolveStep() / 2), grid, NVector(0, -1, 0, 1), true);
        stepper->m_is3D = is3D;
        const NVector row(0, -1, 0, 1);
        major = axis->createGridLines(grid, grid->majorGridLines(), 1, 0, row);
        minor = axis->createGridLines(grid, grid->minorGridLines(), 2, 1, row);
        ticks = axis->createAxisTick(NVector(0, -1, 0, 1), row, false, axis->m_majorTicks, 1, 0, 0.002f);
        group = manager->createGLObject<BenchZoomGroup>();
        group->addSubObject(stepper);
        // The ticks are cast to the grid displayer type because a braced list in a range for needs
        // elements of one type. Lines, ticks and labels all get the same axis and the same
        // stepper.
        for (GrafonValueAxisGridDisplayer* lines :
             {major.get(), minor.get(), static_cast<GrafonValueAxisGridDisplayer*>(ticks.get())}) {
            lines->m_axis = axis;
            lines->m_stepper = stepper;
            group->addSubObject(lines);
        }
        labels = manager->createDefaultGLObject<GrafonValueAxisLabelDisplayer>();
        labels->setEffectKey(is3D ? 9 : 3);
        labels->m_axis = axis;
        labels->m_stepper = stepper;
        labels->m_tickCount = axis->m_tickCount;
        labels->m_font = axis->scaledFont();
        labels->m_textColor = NColor::blackColor();
        labels->m_tickStrings = axis->m_ticks;
        labels->m_offsetDirection = NVector(0, -1, 0, 1);
        labels->m_offsetDistance = 10;
        labels->m_labelScale = 0.002f;
        labels->m_is3D = is3D;
        group->addSubObject(labels);
        tree->addSubObject(group);
    }
    // The scene objects are let go before cleanup(), while the manager still exists; left to the
    // members' own destruction, they would go only after this body. Work still queued for the main
    // thread is then run, so that it does not spill into the next benchmark.
    ~AxisScene()
    {
        group = nullptr;
        labels = nullptr;
        ticks = nullptr;
        minor = nullptr;
        major = nullptr;
        stepper = nullptr;
        tree = nullptr;
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    // 2D: the axis `zoom` times the target wide from `shift` (in targets)
    // left of the edge; 3D: the axis' own zoom.
    void view(double zoom, double shift)
    {
        if (!stepper)
            return;
        // In 3D the zoom lives in the axis, and updateAtomicCache() follows the change as it does
        // in the constructor. In 2D the group carries the zoom and every displayer gets the
        // matching transform.
        if (stepper->m_is3D) {
            axis->m_zoomScale = zoom;
            axis->m_zoomShift = shift;
            axis->updateAtomicCache();
        } else {
            group->zoom = zoom;
            // The axis is 1 long and the target spans -1 to 1, hence the factor 2. Zoom 10 with
            // shift 0 puts the axis at -1 to 19, ten targets wide; shift 1 moves it one target to
            // the left, to -3 to 17.
            NTransform transform = NTransform::makeScaleTranslate(float(2 * zoom), 1, 1, float(-1 - 2 * shift), 0, 0);
            for (NGLSceneObject* object :
                 {static_cast<NGLSceneObject*>(stepper.get()), static_cast<NGLSceneObject*>(major.get()),
                  static_cast<NGLSceneObject*>(minor.get()), static_cast<NGLSceneObject*>(ticks.get()),
                  static_cast<NGLSceneObject*>(labels.get())})
                object->setTransform(transform);
        }
    }
    // Queued main-thread work runs first, so that its effects can be part of this frame. The
    // explicit render request keeps a frame in which nothing changed from being skipped.
    void frame()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
        manager->setNeedsRender(true);
        manager->renderFrame();
    }
    // Besides lines, ticks and labels, the stepper's stripes are in the sum. Labels are counted by
    // the positions the stepper gives for them, from the 3D or the 2D call to match the scene.
    double draws() const
    {
        if (!stepper)
            return 0;
        auto count = [&](GrafonValueAxisGridDisplayer* d) { return d ? double(d->drawnPositions().size()) : 0.0; };
        double labelCount =
            double(stepper->m_is3D ? stepper->positions3D(0, true).size() : stepper->positions2D(0).size());
        return count(major) + count(minor) + count(ticks) + labelCount + double(stepper->stripes().size());
    }
    // The cache is a dictionary of dictionaries, and the inner counts are added up. Needs a scene
    // with an axis, since labels is null otherwise.
    uint64_t cachedLabels() const
    {
        uint64_t total = 0;
        NSmartPtr<NArray> levels = labels->m_textureCache->allValues();
        for (uint64_t i = 0; i < levels->count(); ++i)
            if (NDictionary* level = NQueryClass<NDictionary>(levels->objectAtIndexNR(i)))
                total += level->count();
        return total;
    }
};

void runAxis(benchmark::State& state, bool withAxis, bool is3D)
{
    AxisScene scene(withAxis, is3D, 0);
    scene.view(double(state.range(0)), 0);
    // Three frames before timing keep first-use work, such as filling caches, out of the result,
    // and waitIdle() keeps their rendering from running on into the first timed frame.
    for (int i = 0; i < 3; ++i)
        scene.frame();
    scene.backEnd->waitIdle();
    // No iteration waits for the back end to go idle: the time is that of frames issued one after
    // another, including any waiting renderFrame() itself does. The wait after the loop falls
    // outside the timing.
    for (auto _ : state)
        scene.frame();
    scene.backEnd->waitIdle();
    state.counters["draws"] = scene.draws();
    if (scene.stepper) {
        state.counters["subdivision"] = double(scene.stepper->m_subdivision);
        state.counters["stride"] = double(scene.stepper->m_stride);
    }
}

void BM_AxisEmptyFrame(benchmark::State& state) { runAxis(state, false, false); }
void BM_Axis2DFrame(benchmark::State& state) { runAxis(state, true, false); }
void BM_Axis3DFrame(benchmark::State& state) { runAxis(state, true, true); }

void BM_AxisPan(benchmark::State& state)
{
    constexpr int64_t kCategories = 1000;
    AxisScene scene(true, false, kCategories);
    // Twenty labels across the target.
    const double zoom = double(kCategories) / 20;
    double shift = 0;
    scene.view(zoom, shift);
    // One untimed frame makes the labels of the starting view. They count in labels_made, but
    // their lookups are not in the sum below.
    scene.frame();
    double lookups = 0;
    for (auto _ : state) {
        // With 1,000 categories the zoom is 50, so a step is 50 / 1,000 = 0.05 targets, a
        // twentieth of the width and thus one label. The last full view starts at shift 49,
        // reached after about 980 frames; then the pan starts over, where labels still cached are
        // found again.
        shift += zoom / double(kCategories); // one label a frame
        if (shift > zoom - 1)
            shift = 0;
        scene.view(zoom, shift);
        scene.frame();
        // Working out the positions a second time serves only the statistics, so the clock is
        // stopped for it.
        state.PauseTiming();
        lookups += double(scene.stepper->positions2D(0).size());
        state.ResumeTiming();
    }
    scene.backEnd->waitIdle();
    double made = double(scene.cachedLabels());
    state.counters["labels_made"] = made;
    // Derived, not measured by the cache: each visible label is one lookup, and each label held at
    // the end counts as one miss. With 20,000 lookups and 1,000 labels the rate is 1 - 1,000 /
    // 20,000 = 0.95.
    state.counters["hit_rate"] = lookups > 0 ? 1 - made / lookups : 0;
}

} // namespace

// The argument is the zoom. The empty frame has no use for it but still needs one, because
// runAxis() reads range(0). Real time is used so that work on other threads and waiting count too,
// not just this thread's processor time.
BENCHMARK(BM_AxisEmptyFrame)->Arg(1)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Axis2DFrame)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_Axis3DFrame)->Arg(1)->Arg(10)->Arg(1000)->Unit(benchmark::kMillisecond)->UseRealTime();
// Takes no argument, as the pan works out its own zoom.
BENCHMARK(BM_AxisPan)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace axisdisplayerbench
