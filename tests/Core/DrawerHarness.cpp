/*
 * Builds a chart on the recording back end and turns what its drawers do into plain values a test
 * can compare. The constructor wires manager, effects, clock, chart and axes; a test then adds
 * series, calls update() to rebuild the drawers' models, frame() to commit them, and draw() to
 * prepare and render one drawer and collect its recorded draws. The free functions make inputs
 * such as brushes, index-ordered models and picking images, or read posted models and points back.
 * The manager, its recording state and the clock are shared by all these steps.
 */
#include "DrawerHarness.h"

#include <cmath>
#include <limits>

#include "GrafonMetalShaderCreator.h"
#include "Linux/NMainThreadDispatcher.h"
#include "NColor.h"
#include "NGLContext.h"
#include "NGLEffect.h"
#include "NGLRenderInfo.h"
#include "NGLShaderRepo.h"
#include "TestSupport.h"

namespace drawertest {

N_DEFINE_CLASSNAME(HarnessClock);
N_DEFINE_CLASSNAME(SecondModelRefusingColumnDrawer);

namespace {

// Serves as both the maximum and the length of each axis, so one unit of value is one unit of
// length.
constexpr double kAxisLength = 100;
// The last key effectKeyOf tries, inclusive; an effect with a higher key would be reported as -1.
constexpr int32_t kLastEffectKey = 60;

} // namespace

std::vector<float> Draw::uniform(const std::string& name) const
{
    auto found = uniforms.find(name);
    return found == uniforms.end() ? std::vector<float>() : found->second;
}

NSmartPtr<NWSolidColorBrush> solidBrush(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    return NWSolidColorBrush::solidColorBrush(NColor::colorWithRGBA(r, g, b, a));
}

// Passes the number of floats, not of vertices: 4 indices give 12 zero floats and the order 0, 1,
// 2, 3.
NSmartPtr<GrafonModel> orderedModel(uint32_t indices, int32_t effectKey)
{
    std::vector<float> floats(size_t(indices) * 3, 0.0f);
    std::vector<uint32_t> order(indices);
    for (uint32_t i = 0; i < indices; ++i)
        order[i] = i;
    NGLModelSettings settings;
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    return GrafonModel::modelCopyingVI(settings, floats.data(), uint32_t(floats.size()), order.data(), indices,
                                       effectKey);
}

// The first row sets the width, so `cells` must not be empty and no row may be shorter than it. A
// digit indexes `ids` directly: '2' needs at least three entries.
NSmartPtr<NGLColorPickingCache> pickingImage(const std::vector<std::string>& cells, const std::vector<uint32_t>& ids)
{
    const int64_t width = int64_t(cells[0].size()), height = int64_t(cells.size());
    NSmartPtr<NGLColorPickingCache> cache = NGLColorPickingCache::colorPickingCache(NIntSize{width, height});
    for (int64_t row = 0; row < height; ++row)
        for (int64_t column = 0; column < width; ++column) {
            uint8_t* pixel = cache->bytes() + 4 * (row * width + column);
            const char c = cells[size_t(row)][size_t(column)];
            float rgba[4] = {0, 0, 0, 0};
            if (c >= '0' && c <= '9')
                NGLRenderManager::decodeLookupColor(ids[size_t(c - '0')], rgba);
            else if (c == '?')
                NGLRenderManager::decodeLookupColor(0xABCDEF, rgba);
            // Rounded, not truncated: a channel that comes back a hair below 128/255 would
            // otherwise land on 127 and name another id.
            for (int k = 0; k < 3; ++k)
                pixel[k] = uint8_t(std::lround(rgba[k] * 255));
            // Alpha alone tells the background from a '?' pixel, which is opaque but carries a
            // colour no entry of `ids` may use.
            pixel[3] = c == '.' ? 0 : 255;
        }
    return cache;
}

NSmartPtr<NMutableArray> objectArray(std::initializer_list<NObject*> objects)
{
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    for (NObject* object : objects)
        array->addObject(object);
    return array;
}

NSmartPtr<GrafonPointHighlighter> rangeHighlighter(int64_t model, int64_t first, int64_t count)
{
    NSmartPtr<GrafonPointHighlighter> highlighter = GrafonPointHighlighter::pointHighlighter();
    GrafonModelAddress address;
    address.modelIndex = model;
    address.firstIndex = first;
    address.count = count;
    highlighter->setAddress(address);
    return highlighter;
}

DrawerHarness::DrawerHarness()
{
    testsupport::routeDebugOutputToStderr();
    NGLContextParams params;
    params.api = NGLAPIRecording;
    manager = NGLRenderManager::renderManager(NGLContext::context(params));
    recording = NGLRecording(manager->stateManager());
    recording->reportAPI(NGLAPIMetal);
    recording->acceptLibraryPrograms(true);
    GrafonMetalShaderCreator().createShaders(manager->shaderRepo());
    clock = NNew<HarnessClock>();
    manager->setClock(clock);
    chart = Grafon::grafon(manager);
    // Covers the secondary axes too. A step of 10 over 100 makes 10 intervals, hence 11 ticks and
    // 11 control cells, both ends counted.
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind) {
        GrafonValueAxis* valueAxis = axis(kind);
        valueAxis->m_min = 0;
        valueAxis->m_max = kAxisLength;
        valueAxis->m_length = kAxisLength;
        valueAxis->m_hasOffset = false;
        valueAxis->m_step = 10;
        valueAxis->m_tickCount = 11;
        valueAxis->m_controlCellCount = 11;
        valueAxis->m_cellStep = 10;
    }
}

// The chart is let go while its manager still works. The dispatcher is shared by the process, so
// its queue is drained here lest a leftover task run in a later test.
DrawerHarness::~DrawerHarness()
{
    chart = nullptr;
    manager->cleanup();
    NMainThreadDispatcher::shared().runUntilIdle();
}

GrafonValueAxis* DrawerHarness::axis(GrafonValueAxisKind kind) const
{
    return chart->cartesianSystem()->valueAxisForKind(kind);
}

// `length` must be positive and should divide 100 evenly. 25 gives 4 intervals and a control count
// of 5, so the step resolves to 25; 30 would round to 3 intervals and resolve to 33.3, at odds
// with m_cellStep.
void DrawerHarness::setCellLength(GrafonValueAxisKind kind, double length)
{
    GrafonValueAxis* valueAxis = axis(kind);
    // Intervals of `length` over the axis: resolveCellStep = length / intervals.
    valueAxis->m_controlCellCount = int64_t(std::llround(kAxisLength / length)) + 1;
    valueAxis->m_cellMin = 0;
    valueAxis->m_cellStep = length;
}

void countVisibleSeries(Grafon* chart)
{
    NMutableDictionary* counters = chart->seriesCounters();
    // Emptied first, since the counts below add up and a second update would double them. A class
    // whose series are all hidden ends with no counter, not one of zero.
    counters->removeAllObjects();
    for (uint64_t i = 0; i < chart->series()->count(); ++i) {
        GrafonSeries* series = NQueryClass<GrafonSeries>(chart->series()->objectAtIndexNR(i));
        if (!series || !series->visible())
            continue;
        NSmartPtr<NString> key = NString::stringWithUTF8String(series->className());
        NSmartPtr<GrafonSeriesCounter> counter = counters->objectForKey<GrafonSeriesCounter>(key);
        if (!counter) {
            counter = GrafonSeriesCounter::seriesCounter();
            counters->setObjectForKey(counter, key);
        }
        ++counter->count;
    }
}

void DrawerHarness::update()
{
    countVisibleSeries(chart);
    chart->updateSeries();
}

void DrawerHarness::frame(double seconds)
{
    // Time moves before the queued ticks run, so they read the new time, and the commit comes last
    // to take in what they changed.
    clock->advance(seconds);
    NMainThreadDispatcher::shared().runUntilIdle();
    manager->commitTransaction();
}

// Compares program pointers key by key, skipping keys without an effect; if two effects shared a
// program, the lower key would be answered.
int32_t DrawerHarness::effectKeyOf(const NGLProgram* program) const
{
    if (!program)
        return -1;
    for (int32_t key = 0; key <= kLastEffectKey; ++key) {
        NSmartPtr<NGLEffect> effect = manager->shaderRepo()->effectForKey(key);
        if (effect && effect->program() == program)
            return key;
    }
    return -1;
}

std::vector<Draw> DrawerHarness::draw(GrafonDrawer* drawer, GrafonUserInfo* userInfo, const NRect& viewport,
                                      bool picking)
{
    NSmartPtr<GrafonUserInfo> record =
        userInfo ? NSmartPtr<GrafonUserInfo>(userInfo) : GrafonUserInfo::userInfo(false, 1);
    NSmartPtr<NGLPrepareInfo> prepare = NGLPrepareInfo::prepareInfo(NTransform(), NTransform(), NTransform(), viewport,
                                                                    viewport, 0, false, false, 1, NPoint{0, 0});
    // Prepare and render get the same record, so anything the drawer reads from it agrees in both
    // passes.
    prepare->userInfo = record;
    drawer->prepare(prepare);
    NSmartPtr<NGLRenderInfo> render = NGLRenderInfo::renderInfo(picking, viewport, viewport, 1, NTransform());
    render->userInfo = record;
    // Cleared after prepare, so the result holds the draws of this render alone.
    recording->clearDraws();
    drawer->render(render);

    std::vector<Draw> draws;
    for (const gltest::RecordedDraw& recorded : recording->draws()) {
        Draw d;
        d.effectKey = effectKeyOf(recorded.program);
        d.primitive = recorded.primitive;
        d.firstIndex = recorded.firstIndex;
        d.count = recorded.count;
        d.uniforms = recorded.uniforms;
        d.textures = recorded.textures;
        d.depthTest = recorded.depthTest;
        d.depthMask = recorded.depthMask;
        d.cullFace = recorded.cullFace;
        d.frontFaceCCW = recorded.frontFaceCCW;
        draws.push_back(std::move(d));
    }
    return draws;
}

// Gives an empty vector when nothing has been posted. The pointers hold no reference, so use them
// only while the drawer keeps those models.
std::vector<GrafonModel*> postedModels(GrafonSolidDrawer* drawer)
{
    std::vector<GrafonModel*> out;
    NArray* posted = drawer->modelsNonatomic();
    for (uint64_t i = 0; posted && i < posted->count(); ++i)
        out.push_back(NQueryClass<GrafonModel>(posted->objectAtIndexNR(i)));
    return out;
}

GrafonPoint* pointOf(GrafonSeries* series, uint64_t index)
{
    return NQueryClass<GrafonPoint>(series->points()->objectAtIndexNR(index));
}

// x, y and z may differ by 1e-5, but w has to be exactly 1.
void expectVector(const NVector& got, float x, float y, float z, const char* what)
{
    EXPECT_NEAR(got.x, x, 1e-5) << what;
    EXPECT_NEAR(got.y, y, 1e-5) << what;
    EXPECT_NEAR(got.z, z, 1e-5) << what;
    EXPECT_EQ(got.w, 1.0f) << what;
}

bool SecondModelRefusingColumnDrawer::allocateModelBuffers(uint64_t floatCount, uint64_t indexCount)
{
    // Counts over the drawer's whole life, so just the second request fails, whichever update
    // makes it. Half the 64-bit maximum is about 2^63 floats, and at 4 bytes each the size
    // overflows 64 bits.
    if (++m_calls == 2)
        floatCount = std::numeric_limits<uint64_t>::max() / 2;
    return GrafonColumnDrawer::allocateModelBuffers(floatCount, indexCount);
}

} // namespace drawertest
