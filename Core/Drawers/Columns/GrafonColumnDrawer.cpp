/*
 * Builds the flat columns and bars of a chart as quads whose vertices hold the previous and the
 * new geometry and colours, so that an update can be animated. An update counts the columns,
 * reserves their picking ids, then runs beginColumn, addBody and finishColumn for each one, with
 * the working vectors of the vector storage as the shared state between them. The cache of the
 * last update supplies the previous state, and its entries that found no successor are drawn
 * collapsing. Places of control points without a highlighter are remembered for a later request.
 * Bars reuse all of this in column space and replace the settings, axes, triangle order and
 * tooltip position.
 */
#include "GrafonColumnDrawer.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <functional>
#include <limits>
#include <memory>
#include <new>
#include <vector>

#include "Grafon.h"
#include "GrafonColumnSeries.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonTooltip.h"
#include "NGLEffect.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NMemoryManager.h"
#include "NModuleLog.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonColumnDrawer);
N_DEFINE_CLASSNAME(GrafonBarDrawer);

namespace {

// Six quads of four vertices. addBody copies the first six entries only: with corners 0 bottom
// left, 1 bottom right, 2 top right and 3 top left, the triangles (0, 1, 3) and (3, 1, 2) run
// counter-clockwise.
constexpr uint32_t kColumnRawIndices[GrafonColumnDrawer::kRawIndexCount] = {
    0,  1,  3,  3,  1,  2,  4,  5,  7,  7,  5,  6,  8,  9,  11, 11, 9,  10,
    12, 13, 15, 15, 13, 14, 16, 19, 17, 17, 19, 18, 20, 21, 23, 23, 21, 22,
};

// The same quads with every triangle reversed, (0, 1, 3) becoming (0, 3, 1). Exchanging x and y
// mirrors a quad, and the reversed order turns its face back to the viewer.
constexpr uint32_t kBarRawIndices[GrafonColumnDrawer::kRawIndexCount] = {
    0,  3,  1,  1,  3,  2,  4,  7,  5,  5,  7,  6,  8,  11, 9,  9,  11, 10,
    12, 15, 13, 13, 15, 14, 16, 17, 19, 19, 17, 18, 20, 23, 21, 21, 23, 22,
};

constexpr uint32_t kBodyVertices = 4;
constexpr uint32_t kBodyIndices = 6;
// The vertices that rounded corners add to a column, which then has 4 + 22 = 28.
constexpr uint32_t kCapVertices = 22;
constexpr uint64_t kFloats = GrafonColumnDrawer::kFloatsPerVertex;

} // namespace

// The working state of one update.
struct GrafonColumnDrawer::Build {
    // Stays null in streaming mode, and buildColumn then treats each column as new.
    NSmartPtr<NMutableArray> cache;
    NSmartPtr<NMutableArray> models;
    NSmartPtr<GrafonSeriesCounter> counter;
    NGLModelSettings modelSettings;
    const uint32_t* raw = nullptr;
    int32_t axesType = 0;
    int32_t effectKey = kLiteEffectKey;
    // Set when several series may stand in the same place, which is the case unless absolute
    // values are grouped side by side. New columns then get slightly different start positions or
    // widths.
    bool overlap = false;
    bool rounded = false;
    float cornerRadius = 0;
    uint32_t verticesPerColumn = kBodyVertices;
    uint32_t indicesPerColumn = kBodyIndices;
    // Columns still to be given a model, and the most one model holds.
    uint64_t columnsLeft = 0;
    uint64_t capacity = 1;
    // The model under construction: columns placed, columns planned, and
    // whether it has buffers (a refused allocation leaves it without).
    uint64_t modelColumns = 0;
    // Fixed when the model is opened; both buffers are sized from it, and the model is finished
    // when modelColumns reaches it.
    uint64_t modelCapacity = 0;
    bool modelOpen = false;
    // Picking colours reserved for this update, four floats per column.
    // The columns' reserved picking ids: entries firstPick on of the
    // drawer's list, pickCount of them.
    uint64_t firstPick = 0;
    uint64_t pickCount = 0;
    // Advances with every column built, selectable or not, so that it stays in step with the order
    // in which the points were collected.
    uint64_t nextPick = 0;
    // Radii and bottom shifts, old and new.
    float oldRadius = 0;
    float newRadius = 0;
    float oldShift = 0;
    float newShift = 0;
    // Start offsets of the series being laid out.
    double startA = 0;
    double startB = 0;
    // The half-width of a column's slot; the drawn half-width is this times the group fill ratio.
    float size = 0;
    bool selectable = false;
    bool sx = false;
    bool sy = false;
    bool sz = false;
    bool forceAbsolute = false;
    bool separateSums = true;
    // The series' uniform gradient and the range of its values' positions.
    bool uniform = false;
    double minimum = 0;
    double maximum = 0;
    // Whether a column of the series being laid out has some height, or a
    // border that shows it without.
    bool seen = false;
};

GrafonColumnDrawer::GrafonColumnDrawer() = default;

GrafonColumnDrawer::~GrafonColumnDrawer() { freeBuffers(); }

void GrafonColumnDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setSelectionEffectKey(kSelectionEffectKey);
}

const uint32_t* GrafonColumnDrawer::obtainRawIndices() const { return kColumnRawIndices; }

void GrafonColumnDrawer::getSettings()
{
    m_settings = chart()->seriesSettings<GrafonColumnSeriesSettings>();
    m_columnGroupFillRatio = m_settings->columnGroupFillRatio;
    m_shouldGroupColumns = m_settings->shouldGroupColumns;
    m_fillRatio = m_settings->fillRatio;
    // With 0 a new column grows from the zero line, with another value from its own lower end (see
    // buildColumn).
    m_animationType = uint64_t(int64_t(m_settings->animationType));
}

NSmartPtr<GrafonSeriesCounter> GrafonColumnDrawer::getSeriesCounter()
{
    return chart() ? chart()->seriesCounterOfType<GrafonColumnSeries>() : nullptr;
}

// Puts both ends on the zero of the value axis, which gives a column of no height there. x and z
// are left as they are.
void GrafonColumnDrawer::obtainZeroValue(GrafonVector& vector, bool, bool sy, bool) const
{
    const float zero = float(chart()->cartesianSystem()->valueAxisForKind(sy ? 3 : 2)->resolveZero());
    vector.y = zero;
    vector.w = zero;
}

// ------------------------------------------------------------ axes

GrafonValueAxis* GrafonColumnDrawer::categoryAxis(bool sx, bool sy) const
{
    // Kinds 0 and 1 are X and SX, 2 and 3 are Y and SY. Columns have their categories on the X
    // pair; under the swap they lie on the Y pair, and the value axis below takes the other pair.
    GrafonCartesianSystem* system = chart()->cartesianSystem();
    return m_swapped ? system->valueAxisForKind(sy ? 3 : 2) : system->valueAxisForKind(sx ? 1 : 0);
}

GrafonValueAxis* GrafonColumnDrawer::valueAxis(bool sx, bool sy) const
{
    GrafonCartesianSystem* system = chart()->cartesianSystem();
    return m_swapped ? system->valueAxisForKind(sx ? 1 : 0) : system->valueAxisForKind(sy ? 3 : 2);
}

GrafonValueAxis* GrafonColumnDrawer::depthAxis(bool sz) const
{
    // The swap exchanges only x and y, so depth uses kinds 4 and 5 for columns and bars alike.
    return chart()->cartesianSystem()->valueAxisForKind(sz ? 5 : 4);
}

// ------------------------------------------------------------ update

void GrafonColumnDrawer::buildArcTables()
{
    // Two half circles in steps of 10 degrees: entries 0 to 18 run from 0 to 180 degrees, entries
    // 19 to 37 back from 180 to 0. Entry 3 is 30 degrees (cosine 0.866) and entry 22 is 150
    // degrees (cosine -0.866).
    m_cornerCos.resize(kArcEntries);
    m_cornerSin.resize(kArcEntries);
    for (uint64_t i = 0; i <= 18; ++i) {
        const double up = double(i) * M_PI / 18;
        m_cornerCos[i] = float(std::cos(up));
        m_cornerSin[i] = float(std::sin(up));
        const double down = M_PI - double(i) * M_PI / 18;
        m_cornerCos[19 + i] = float(std::cos(down));
        m_cornerSin[19 + i] = float(std::sin(down));
    }
}

void GrafonColumnDrawer::resetShiftArrays(int32_t axesType)
{
    // Records of the last update must not reach this one, so they are dropped even when the
    // value-axes type needs none.
    for (NTRawArray<GrafonCornerShift>& records : m_cornerShifts)
        records.resize(0);
    if (axesType == 0)
        return;
    GrafonCartesianSystem* system = chart()->cartesianSystem();
    for (uint32_t a = 0; a < 4; ++a) {
        // Arrays 0 and 1 belong to the primary category axis, 2 and 3 to the secondary one, with
        // one record per cell. The choice of axis depends on m_swapped, which updateData sets
        // before it calls this.
        const bool secondary = a >= 2;
        GrafonValueAxis* axis =
            m_swapped ? system->valueAxisForKind(secondary ? 3 : 2) : system->valueAxisForKind(secondary ? 1 : 0);
        // A negative cell count would become a huge unsigned size, so it counts as no cells.
        const uint64_t cells = axis->m_cellCount > 0 ? uint64_t(axis->m_cellCount) : 0;
        m_cornerShifts[a].resize(cells);
        for (uint64_t c = 0; c < cells; ++c)
            m_cornerShifts[a][c] = GrafonCornerShift();
    }
}

void GrafonColumnDrawer::updateData()
{
    // The remembered places point to points of the last build, so they go first, ahead of each
    // early return.
    forgetPlaces();
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    if (!grafon || series()->count() == 0) {
        setModels(nullptr);
        return;
    }

    // A negative (or NaN) time index reads the first state.
    const float time = grafon->timeIndex();
    // The fraction is cut off: a time index of 2.7 reads state 2.
    const uint64_t timeIndex = time > 0 ? uint64_t(time) : 0;
    GrafonVectorStorage& storage = *vectorStorage();
    // Slot 0 is the geometry, 1 and 2 the bottom and top fill, 3 and 4 the top and bottom border.
    // The two border slots run the other way round from the fills.
    storage.initWithCount(5);
    m_maxAnimationIndex = 0;
    m_drawIn3D = grafon->drawIn3D();
    const bool streaming = grafon->streamingMode();
    Build build;
    build.axesType = grafon->cartesianSystem()->valueAxesType();
    getSettings();
    m_swapped = needSwap();

    const uint64_t seriesCount = series()->count();
    build.overlap = seriesCount > 1 && (build.axesType != 0 || !m_shouldGroupColumns);

    build.cornerRadius = m_settings->cornerRadius;
    // Corners are rounded in 2D only. The choice holds for the whole update, as it fixes the
    // vertex and index counts of every column and with them the buffer sizes.
    build.rounded = build.cornerRadius > 0 && !m_drawIn3D;
    if (!build.rounded) {
        m_cornerCos.resize(0);
        m_cornerSin.resize(0);
        resetShiftArrays(0);
    } else {
        buildArcTables();
        resetShiftArrays(build.axesType);
        build.verticesPerColumn = kBodyVertices + kCapVertices;
        build.indicesPerColumn = kBodyIndices + GrafonColumnDrawer::kCapIndices;
    }

    // The attribute sizes below add up to 4 + 3 + 3 + 4 + 4 + 3 + 3 + 3 + 4 = 31 floats. They have
    // to agree with what the vertex writers put into the buffer.
    build.modelSettings.vertexComponents = kFloatsPerVertex;
    build.modelSettings.vertexSize = 4;
    build.modelSettings.globalCoordSize = 3;
    build.modelSettings.globalTexCoordSize = 3;
    build.modelSettings.diffuseSize = 4;
    build.modelSettings.specularSize = 4;
    build.modelSettings.ambientSize = 3;
    build.modelSettings.borderDiffuseSize = 3;
    build.modelSettings.borderSpecularSize = 3;
    build.modelSettings.borderAmbientSize = 4;
    m_borderThickness = 0;
    if (!streaming)
        build.cache = NMutableArray::mutableArray();
    build.counter = getSeriesCounter();

    // Count the columns, note any border, and collect the points in the
    // order their columns are built (null for a series that is not
    // selectable: its colour is reserved but names nothing).
    std::vector<GrafonPoint*> pickPoints;
    bool anyBorder = false;
    uint64_t columns = 0;
    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points())
            continue;
        const bool selectable = pointSelectionEnabled(one);
        uint64_t withState = 0;
        for (uint64_t j = 0; j < one->points()->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
            if (point && point->state(timeIndex)) {
                ++withState;
                pickPoints.push_back(selectable ? point : nullptr);
            }
        }
        // One bordered series with a column is enough to choose the border effect for all models
        // of the update.
        if (withState > 0 && one->borderThickness() > 0)
            anyBorder = true;
        columns += withState;
    }
    if (columns == 0) {
        setModels(nullptr);
        return;
    }
    // Room for the place of every column, taken once.
    if (m_places.capacity() < columns) {
        m_places.reserve(columns);
        NAdviseHugePages(m_places.data(), m_places.capacity() * sizeof(ColumnPlace));
    }

    if (grafon->pointSelectionEnabled()) {
        build.firstPick = pickingIds().count();
        registerPickingPoints(pickPoints.data(), unsigned(pickPoints.size()));
        // What the list has grown by is what was reserved; buildColumn checks against it before it
        // reads an id.
        build.pickCount = pickingIds().count() - build.firstPick;
    }
    // Each column decodes its colour from its id as it is built; the list
    // goes before the models' buffers are taken.
    std::vector<GrafonPoint*>().swap(pickPoints);

    const uint64_t limit = GrafonModel::floatLimit();
    // Rounding down twice keeps whole columns and stays below the limit. For example, with a limit
    // of 1000, 10 floats a vertex and 4 vertices a column, 999 / 10 gives 99 vertices and 99 / 4
    // gives 24 columns, or 960 floats. At least one column is kept so that a model can make
    // progress.
    build.capacity = std::max<uint64_t>(1, ((limit - 1) / kFloatsPerVertex) / build.verticesPerColumn);
    build.columnsLeft = columns;
    build.models = NMutableArray::mutableArray();
    build.raw = obtainRawIndices();
    build.effectKey = anyBorder ? kBorderEffectKey : kLiteEffectKey;

    // The series grid that spreads the start offsets of new columns.
    const int64_t side = std::max<int64_t>(1, std::lround(std::sqrt(double(seriesCount))));
    // Five series give round(2.24) = 2 rows and round(2.5) = 3 series per row.
    const int64_t perRow = std::max<int64_t>(1, std::lround(double(seriesCount) / double(side)));

    for (uint64_t i = 0; i < seriesCount; ++i) {
        GrafonSolidSeries* one = NQueryClass<GrafonSolidSeries>(series()->objectAtIndexNR(i));
        if (!one || !one->visible() || !one->points())
            continue;
        build.sx = one->hostsOnSX;
        build.sy = one->hostsOnSY;
        build.sz = one->hostsOnSZ;
        build.forceAbsolute = one->forceAbsolute;
        build.separateSums = one->needsSeparateSums;
        build.selectable = pointSelectionEnabled(one);
        calcColumnSize(build.size, build.counter ? build.counter->count : 1, build.sx, build.sy, build.sz,
                       build.forceAbsolute);
        storage.currentExtraValue = build.size;

        GrafonColumnSeries* column = NQueryClass<GrafonColumnSeries>(one);
        build.uniform = column && column->m_uniformGradient;
        if (build.uniform)
            findPositionRange(build, one, timeIndex);

        // The clamp catches counts that the rounded grid cannot hold. Seven series give 3 rows of
        // 2, so series 6 would fall into row 3; it goes to row 2 with column 6 - 4 = 2 instead.
        const int64_t row = std::min<int64_t>(int64_t(i) / perRow, side - 1);
        const int64_t col = int64_t(i) - row * perRow;
        // Series 4 of five stands in row 1 and column 1, which gives 0.01 x 1 / 2 = 0.005 and 0.01
        // x 1 / 3 = 0.0033.
        build.startA = 0.01 * double(row) / double(side);
        build.startB = 0.01 * double(col) / double(perRow);

        build.seen = false;
        bool built = false;
        for (uint64_t j = 0; j < one->points()->count(); ++j) {
            GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
            GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
            if (state) {
                buildColumn(build, one, i, j, point, state);
                built = true;
            }
        }
        // Flat columns of no border are lines of no width in 2D.
        if (built && !build.seen && !m_drawIn3D)
            one->noteUnseen(NQueryClass<GrafonBarSeries>(one) ? "bar series" : "column series",
                            "a value that is not 0 (one too near 0 for a float has no height)");
        // A visible series moves on by one slot even if none of its points had a state, so an
        // empty series leaves its gap in the group.
        if (build.counter)
            ++build.counter->index;
    }

    // The planned columns have all been built, so the last model is closed and the rudiments start
    // a model of their own from this index on.
    const int64_t rudimentIndex = int64_t(build.models->count());
    setModelRudimentIndex(rudimentIndex);

    if (m_settings->isRudimentEnabled && previousCache()) {
        uint64_t vanished = 0;
        // Counted first, because beginColumn sizes the buffers from columnsLeft. The loop below
        // must pick exactly the entries counted here, or the last model would not fill up and
        // would not be added.
        forEachVanishedEntry([&vanished](uint64_t, uint64_t, GrafonStructValue*) { ++vanished; });
        if (vanished > 0) {
            // Rudiments get the same empty picking colour as columns of a series that is not
            // selectable.
            m_lookupColor[0] = m_lookupColor[1] = m_lookupColor[2] = m_lookupColor[3] = 0;
            build.oldShift = build.newShift = 0;
            build.columnsLeft = vanished;
            NMutableArray* old = previousCache();
            for (uint64_t r = 0; r < old->count(); ++r) {
                NMutableArray* entries = NQueryClass<NMutableArray>(old->objectAtIndexNR(r));
                for (uint64_t e = 0, n = entries ? entries->count() : 0; e < n; ++e) {
                    GrafonStructValue* entry = NQueryClass<GrafonStructValue>(entries->objectAtIndexNR(e));
                    // The thickness is read from the first entry of a series, even if that entry
                    // did not vanish itself, and holds for the rudiments that follow in the
                    // series.
                    if (e == 0 && entry)
                        m_borderThickness = entry->borderThickness;
                    if (entry && entry->holdsPoint() && !entry->used)
                        buildRudiment(build, r, entry);
                }
            }
        }
    }

    // The new cache replaces the old one only now, since the rudiments above were read from the
    // old one. In streaming mode this stores null, and the next update finds no previous states.
    setPreviousCache(build.cache);
    // buildColumn compares with these values of the last update, so they may change only after the
    // last column.
    m_lastValueAxesType = build.axesType;
    m_lastShouldGroupColumns = m_shouldGroupColumns;
    GrafonCartesianSystem* system = grafon->cartesianSystem();
    m_lastTickCountX = uint64_t(system->valueAxisForKind(0)->m_tickCount);
    m_lastTickCountSX = uint64_t(system->valueAxisForKind(1)->m_tickCount);
    m_lastTickCountZ = uint64_t(system->valueAxisForKind(4)->m_tickCount);
    m_lastTickCountSZ = uint64_t(system->valueAxisForKind(5)->m_tickCount);

    // Rounded columns have extra vertices and other corner codes, and use a selection effect of
    // their own.
    const int32_t selectionKey = build.rounded ? kCornerSelectionEffectKey : kSelectionEffectKey;
    setSelectionEffectKey(selectionKey);
    if (NGLRenderManager* manager = renderManager()) {
        NGLShaderRepo* repository = manager->shaderRepo();
        manager->addToTransaction(this, repository ? repository->effectForKey(kHighlightEffectKey) : nullptr,
                                  GrafonSeparatePointDrawerHighlightEffectPropKey);
        manager->addToTransaction(this, repository ? repository->effectForKey(selectionKey) : nullptr,
                                  GrafonSeparatePointDrawerHighlightSelectionEffectPropKey);
    }
    setAnimationIndexCount();
    setModels(build.models);
    // Each filled model has already taken its buffers; this releases those of a model that did not
    // fill up.
    freeBuffers();
}

// Finds the lowest and highest position on the value axis over the points of a series, for the
// gradient that all its columns share. A point without a state counts as value 0: values 3 and 8
// with one such point span the positions of 0 to 8. Bars read the value from x.
void GrafonColumnDrawer::findPositionRange(Build& build, GrafonSolidSeries* one, uint64_t timeIndex) const
{
    GrafonValueAxis* up = valueAxis(one->hostsOnSX, one->hostsOnSY);
    bool first = true;
    for (uint64_t j = 0; j < one->points()->count(); ++j) {
        GrafonPoint* point = NQueryClass<GrafonPoint>(one->points()->objectAtIndexNR(j));
        GrafonPointState* state = point ? point->state(timeIndex) : nullptr;
        const double value = !state ? 0 : m_swapped ? state->x() : state->y();
        const double position = up->resolveCoordinate(value);
        build.minimum = first ? position : std::min(build.minimum, position);
        build.maximum = first ? position : std::max(build.maximum, position);
        first = false;
    }
}

// Opens a model if none is open, claims the next column in it and says whether there are buffers
// to write to. The counts advance even without buffers, so each call needs its finishColumn.
bool GrafonColumnDrawer::beginColumn(Build& build)
{
    if (!build.modelOpen) {
        // With 250 columns left and a capacity of 100 the models get 100, 100 and 50 columns, and
        // the last buffers are no larger than needed.
        build.modelCapacity = std::min(build.columnsLeft, build.capacity);
        build.columnsLeft -= build.modelCapacity;
        build.modelColumns = 0;
        build.modelOpen = true;
        m_vertexCursor = 0;
        allocateModelBuffers(build.modelCapacity * build.verticesPerColumn * kFloats,
                             build.modelCapacity * build.indicesPerColumn);
    }
    ++build.modelColumns;
    // Vertices are written forwards but indices from the end backwards: in a model of three plain
    // columns the index blocks start at 12, 6 and 0. The column built last therefore comes first
    // when the model is drawn.
    m_indexCursor = (build.modelCapacity - build.modelColumns) * build.indicesPerColumn;
    return m_vertices != nullptr;
}

void GrafonColumnDrawer::finishColumn(Build& build)
{
    if (build.modelColumns < build.modelCapacity)
        return;
    build.modelOpen = false;
    // A model whose allocation was refused is closed without being added, so it takes no model
    // index; its columns are simply not drawn.
    if (!m_vertices)
        return;
    const uint64_t floats = build.modelCapacity * build.verticesPerColumn * kFloats;
    const uint64_t indices = build.modelCapacity * build.indicesPerColumn;
    // Ownership moves to the smart pointers, and the members are cleared so that freeBuffers does
    // not delete the arrays a second time.
    std::unique_ptr<float[]> vertices(m_vertices);
    std::unique_ptr<uint32_t[]> indexBuffer(m_indices);
    m_vertices = nullptr;
    m_indices = nullptr;
    NSmartPtr<GrafonModel> model =
        GrafonModel::modelSettingVI(build.modelSettings, std::move(vertices), uint32_t(floats), std::move(indexBuffer),
                                    uint32_t(indices), build.effectKey);
    // Nothing reads the arrays once the buffer holds them: where the buffer
    // can give them back, the model lets them go, so that the columns'
    // vertices are not held twice.
    model->setReleasesArraysOnceLinked(true);
    build.models->addObject(model);
}

void GrafonColumnDrawer::addBody(Build& build, const NPoint* oldFoot, const NPoint* newFoot, float oldShift,
                                 float newShift, float oldRadius, float newRadius, uint64_t staggerIndex)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector* now = storage.current.items();
    const GrafonVector* before = storage.previous.items();
    const bool newNegative = storage.currentExtraFlag != 0;
    const bool oldNegative = storage.previousExtraFlag != 0;
    const bool border = m_borderThickness > 0;
    // The code tells the border which corner a vertex is, -1 meaning no border. Plain columns
    // number their four corners 0 to 3, while rounded ones only tell left (4) from right (5).
    auto code = [&](int64_t plain, int64_t rounded) { return !border ? -1 : (build.rounded ? rounded : plain); };

    // The vertices follow as bottom left, bottom right, top right, top left, the order the raw
    // indices count on.
    const uint64_t first = m_vertexCursor / kFloats;
    // The quad stops short of the rounded end to leave room for the cap, and the other end is
    // moved by the shift. With radius 0.1 and shift 0.02 the offsets are -0.02 at the bottom and
    // -0.1 at the top; for a negative column they are +0.1 and +0.02. Columns without rounding
    // pass zeros.
    const float oldBottom = oldNegative ? oldRadius : -oldShift;
    const float newBottom = newNegative ? newRadius : -newShift;
    const float oldTop = oldNegative ? oldShift : -oldRadius;
    const float newTop = newNegative ? newShift : -newRadius;
    // oldFoot / newFoot: [0] left (x - h), [1] right (x + h).
    addVertex2D(oldFoot[0], newFoot[0], before[0].w, now[0].w, 0, oldBottom, 0, newBottom, before[1], now[1], before[4],
                now[4], staggerIndex, code(0, 4));
    addVertex2D(oldFoot[1], newFoot[1], before[0].w, now[0].w, 0, oldBottom, 0, newBottom, before[1], now[1], before[4],
                now[4], staggerIndex, code(1, 5));
    addVertex2D(oldFoot[1], newFoot[1], before[0].y, now[0].y, 0, oldTop, 0, newTop, before[2], now[2], before[3],
                now[3], staggerIndex, code(3, 5));
    addVertex2D(oldFoot[0], newFoot[0], before[0].y, now[0].y, 0, oldTop, 0, newTop, before[2], now[2], before[3],
                now[3], staggerIndex, code(2, 4));

    uint32_t* out = m_indices + m_indexCursor;
    // The third plain column of a model starts at vertex 8, so its indices are 8, 9, 11, 11, 9,
    // 10.
    for (uint32_t k = 0; k < kBodyIndices; ++k)
        out[k] = build.raw[k] + uint32_t(first);
    m_indexCursor += kBodyIndices;

    if (!build.rounded)
        return;
    GrafonVectorStorage& mutableStorage = *vectorStorage();
    // When a column changes sign, its rounded end moves to the other side. The old cap is then
    // placed at the new end with radius 0, so that it grows there instead of travelling across the
    // column. The quad above has already used the real old flag.
    if (mutableStorage.previousExtraFlag != mutableStorage.currentExtraFlag) {
        mutableStorage.previousExtraFlag = mutableStorage.currentExtraFlag;
        oldRadius = 0;
    }
    const bool oldEndNegative = mutableStorage.previousExtraFlag != 0;
    // The cap of a negative column sits at its lower end: left and right change places, and w and
    // the bottom colours are used in place of y and the top ones.
    const NPoint& oldA = oldEndNegative ? oldFoot[0] : oldFoot[1];
    const NPoint& oldB = oldEndNegative ? oldFoot[1] : oldFoot[0];
    const NPoint& newA = newNegative ? newFoot[0] : newFoot[1];
    const NPoint& newB = newNegative ? newFoot[1] : newFoot[0];
    addRoundedCorners(oldA, oldB, newA, newB, oldEndNegative ? before[0].w : before[0].y,
                      newNegative ? now[0].w : now[0].y, oldRadius, newRadius, oldEndNegative ? before[1] : before[2],
                      newNegative ? now[1] : now[2], oldEndNegative ? before[4] : before[3],
                      newNegative ? now[4] : now[3], staggerIndex, kFloatsPerVertex);
}

void GrafonColumnDrawer::buildColumn(Build& build, GrafonSolidSeries* one, uint64_t seriesIndex, uint64_t pointIndex,
                                     GrafonPoint* point, GrafonPointState* state)
{
    GrafonVectorStorage& storage = *vectorStorage();
    // Called even if nothing can be written, as the column still has to count towards its model.
    const bool writing = beginColumn(build);
    const bool sx = build.sx, sy = build.sy, sz = build.sz;

    obtainValues(state, sx, sy, sz, build.forceAbsolute, build.separateSums);
    storage.current[0].cached = 1;

    obtainColorsFromState(one, state, state->y(), storage.current[1], storage.current[2]);
    // Has to run before y and w are put in order below; after that exchange y could be the other
    // end of the column.
    if (build.uniform)
        makeUniformColorTransition(storage.current[0].y, build.minimum, build.maximum, storage.current[1],
                                   storage.current[2]);

    // A state's own border brush takes precedence over that of the series, but the thickness is
    // the series' in both cases. Without a brush the thickness is 0 and the border slots are
    // marked as not cached.
    NWBrush* borderBrush = state->borderBrush() ? state->borderBrush() : one->borderBrush();
    if (borderBrush) {
        m_borderThickness = one->borderThickness();
        obtainColorsFromBrush(borderBrush, storage.current[4], storage.current[3]);
        storage.current[3].cached = 1;
        storage.current[4].cached = 1;
    } else {
        m_borderThickness = 0;
        storage.current[3].cached = 0;
        storage.current[4].cached = 0;
    }

    // Every column takes its reserved colour, selectable or not.
    const uint64_t pick = build.nextPick++;
    if (build.selectable && pick < build.pickCount) {
        const uint32_t id = pickingIds()[build.firstPick + pick];
        NGLRenderManager::decodeLookupColor(id, m_lookupColor);
        // The point's key is the id its colour stands for, so that a colour read from the picking
        // image leads back to the point.
        point->setKey(id);
    }

    GrafonVector& now0 = storage.current[0];
    if (build.axesType == 0 && m_shouldGroupColumns && build.counter) {
        const double k = double(build.counter->index);
        // A series the counter does not know counts as the only one, as
        // in calcColumnSize.
        const double n = double(std::max<uint64_t>(build.counter->count, 1));
        // Slots are twice the half-width apart and centred on the category. Three series of size
        // 0.2 are moved by -0.4, 0 and +0.4.
        now0.x = float(double(now0.x) + 2.0 * double(build.size) * (k - 0.5 * (n - 1)));
    }
    // Only the column gets narrower, not its slot, which opens the gap to its neighbour: size 0.2
    // with ratio 0.8 gives a half-width of 0.16 and gaps of 0.08.
    storage.currentExtraValue = m_columnGroupFillRatio * build.size;
    // From here on y is the upper end, also for negative values, as the radii and the vertex order
    // require.
    if (now0.w > now0.y)
        std::swap(now0.w, now0.y);
    build.seen = build.seen || now0.y != now0.w || (borderBrush && m_borderThickness > 0);

    // Marked before the cache is updated, so that border colours are not taken as continuing from
    // a border of another thickness.
    if (borderThicknessIsChanged(seriesIndex, pointIndex, m_borderThickness)) {
        storage.current[3].cached = 0;
        storage.current[4].cached = 0;
    }
    if (build.cache) {
        updateCachedStruct(build.cache, seriesIndex, pointIndex, m_borderThickness, false, true);
    } else {
        // Without a cache every point is new.
        for (uint64_t k = 0; k < storage.current.count(); ++k) {
            storage.previous[k] = storage.current[k];
            // A cleared flag is what marks the column as new in the test below.
            storage.previous[k].cached = 0;
        }
        storage.previousExtraValue = storage.currentExtraValue;
        storage.previousExtraFlag = storage.currentExtraFlag;
    }
    GrafonVector& was0 = storage.previous[0];
    const bool isNew = was0.cached == 0;
    if (isNew) {
        // A column reaching from 3 to 5 starts as a flat line at the zero of the axis with type 0,
        // and at 3 with any other type.
        if (m_animationType == 0) {
            obtainZeroValue(was0, sx, sy, sz);
        } else {
            was0.y = now0.w;
            was0.w = now0.w;
        }
    }

    if (isNew && build.overlap) {
        const int32_t lastType = m_lastValueAxesType;
        if ((build.axesType != 0 && lastType != 0) || (lastType == 0 && !m_lastShouldGroupColumns)
            || (build.axesType == 0 && !m_shouldGroupColumns)) {
            // New columns in one place start a little narrower, by an amount that depends on their
            // start height: the factor is 0.98 at y = 0 and 0.99 at y = 1. Their outlines thus
            // differ where they begin at different heights.
            storage.previousExtraValue *= 0.99f - 0.01f * (1 - was0.y);
        } else {
            // Reached when grouped absolute columns change to another value-axes type. x is kept
            // aside because the shift of z needs its old value: x 0.5, z 0.2, startA 0.005 and
            // startB 0 lead to x 0.493 and z 0.195.
            const float x = was0.x;
            was0.x -= float(double(was0.z) * 0.01 + build.startA);
            was0.z -= float(double(x) * 0.01 + build.startB);
        }
    }

    if (!build.selectable)
        m_lookupColor[0] = m_lookupColor[1] = m_lookupColor[2] = m_lookupColor[3] = 0;

    const float h = storage.currentExtraValue;
    const float hOld = storage.previousExtraValue;
    // Left and right foot on the front side, at z plus the half-width: x 0.5 with half-width 0.1
    // gives 0.4 and 0.6.
    const NPoint newFoot[2] = {{double(now0.x - h), double(now0.z + h)}, {double(now0.x + h), double(now0.z + h)}};
    const NPoint oldFoot[2] = {{double(was0.x - hOld), double(was0.z + hOld)},
                               {double(was0.x + hOld), double(was0.z + hOld)}};

    // Must come before addBody, which moves the index cursor on. The open model is not in the list
    // yet, so the present count is the index it will get; -1 stands for a column without buffers.
    if (point->isControlPoint())
        anchorControlPoint(point, writing ? int64_t(build.models->count()) : -1, m_indexCursor, build.indicesPerColumn);

    if (build.rounded) {
        // The radius is at most a third of the height, so low columns keep a straight part:
        // half-width 0.16 with corner radius 0.5 asks for 0.08, but a height of 0.15 allows 0.05.
        build.newRadius = std::min(h * build.cornerRadius, (now0.y - now0.w) / 3);
        build.oldRadius = std::min(hOld * build.cornerRadius, (was0.y - was0.w) / 3);
        if (build.axesType != 0 && !build.forceAbsolute)
            obtainBottomShift(build.oldRadius, build.newRadius, build.oldShift, build.newShift, sx, sy, state);
    }

    // The animation index is requested in both branches, so that a refused allocation does not
    // change what the call keeps track of.
    if (writing)
        addBody(build, oldFoot, newFoot, build.oldShift, build.newShift, build.oldRadius, build.newRadius,
                animationIndex(seriesIndex, sx, sy));
    else
        animationIndex(seriesIndex, sx, sy);
    finishColumn(build);
    // Back to the full slot half-width for the next column of the series.
    storage.currentExtraValue = build.size;
}

// Draws a vanished column shrinking from its cached geometry to the zero of the primary value
// axis. It keeps its x and z, its radius goes to 0, and it gets neither a picking id nor an
// anchor.
void GrafonColumnDrawer::buildRudiment(Build& build, uint64_t seriesIndex, GrafonStructValue* entry)
{
    GrafonVectorStorage& storage = *vectorStorage();
    const bool writing = beginColumn(build);
    restoredCachedStruct(entry);
    obtainZeroValue(storage.current[0], false, false, false);

    const GrafonVector& now0 = storage.current[0];
    const GrafonVector& was0 = storage.previous[0];
    const float h = storage.currentExtraValue;
    const float hOld = storage.previousExtraValue;
    const NPoint newFoot[2] = {{double(now0.x - h), double(now0.z + h)}, {double(now0.x + h), double(now0.z + h)}};
    const NPoint oldFoot[2] = {{double(was0.x - hOld), double(was0.z + hOld)},
                               {double(was0.x + hOld), double(was0.z + hOld)}};
    float oldRadius = 0;
    if (build.rounded)
        oldRadius = std::min(hOld * build.cornerRadius, (was0.y - was0.w) / 3);
    const uint64_t stagger = animationIndex(seriesIndex, false, false);
    if (writing)
        addBody(build, oldFoot, newFoot, 0, 0, oldRadius, 0, stagger);
    finishColumn(build);
}

// Both arrays hold x, top, z, bottom. The tooltip goes to half the height and the label to the
// top: ends at 0.8 and 0.2 put them at 0.5 and 0.8.
void GrafonColumnDrawer::anchorAt(GrafonPointHighlighter* highlighter, const GrafonModelAddress& address,
                                  const float* was, const float* now)
{
    highlighter->setAddress(address);
    highlighter->oldTooltipAnchor = NVector(was[0], (was[1] + was[3]) * 0.5f, was[2], 1);
    highlighter->newTooltipAnchor = NVector(now[0], (now[1] + now[3]) * 0.5f, now[2], 1);
    highlighter->oldLabelAnchor = NVector(was[0], was[1], was[2], 1);
    highlighter->newLabelAnchor = NVector(now[0], now[1], now[2], 1);
}

// The size still tells how many places the last build used, so the capacity is tested before
// clearing. After 100 places up to 264 are kept; the swap is needed because clear() alone gives no
// memory back.
void GrafonColumnDrawer::forgetPlaces()
{
    // Room kept for a build of about as many columns; much more let go.
    if (m_places.capacity() > 2 * m_places.size() + 64)
        std::vector<ColumnPlace>().swap(m_places);
    m_places.clear();
    m_placesSorted = true;
}

// Serves a highlighter created after the build, with the place recorded for its point. The list is
// sorted on the first request only, so an update that is followed by none does not pay for it. A
// point without a recorded place leaves the highlighter unchanged.
void GrafonColumnDrawer::placeNewHighlighter(GrafonPoint* point, GrafonPointHighlighter* highlighter)
{
    if (!point || !highlighter)
        return;
    if (!m_placesSorted) {
        std::sort(m_places.begin(), m_places.end(),
                  [](const ColumnPlace& a, const ColumnPlace& b) { return std::less<>()(a.point, b.point); });
        m_placesSorted = true;
    }
    auto found =
        std::lower_bound(m_places.begin(), m_places.end(), point,
                         [](const ColumnPlace& place, GrafonPoint* key) { return std::less<>()(place.point, key); });
    if (found == m_places.end() || found->point != point)
        return;
    GrafonModelAddress address;
    address.modelIndex = found->modelIndex;
    address.firstIndex = found->modelIndex < 0 ? 0 : int64_t(found->firstIndex);
    // One count serves all places, since the columns of one build have the same number of indices.
    address.count = found->modelIndex < 0 ? 0 : int64_t(m_placeIndexCount);
    anchorAt(highlighter, address, found->was, found->now);
}

// Hands the column's index range and anchors to the point's highlighter, or records them for
// placeNewHighlighter if it has none yet. A negative model index goes with an empty range.
void GrafonColumnDrawer::anchorControlPoint(GrafonPoint* point, int64_t modelIndex, uint64_t firstIndex,
                                            uint64_t indexCount)
{
    GrafonModelAddress address;
    address.modelIndex = modelIndex;
    address.firstIndex = modelIndex < 0 ? 0 : int64_t(firstIndex);
    address.count = modelIndex < 0 ? 0 : int64_t(indexCount);
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVector& now = storage.current[0];
    const GrafonVector& was = storage.previous[0];
    const float wasParts[4] = {was.x, was.y, was.z, was.w};
    const float nowParts[4] = {now.x, now.y, now.z, now.w};
    GrafonPointHighlighter* highlighter = point->highlighter();
    if (!highlighter) {
        m_placeIndexCount = indexCount;
        // Stores copies of the vectors, as the working storage is overwritten by the next column.
        m_places.push_back(ColumnPlace{point,
                                       int32_t(address.modelIndex),
                                       uint32_t(address.firstIndex),
                                       {wasParts[0], wasParts[1], wasParts[2], wasParts[3]},
                                       {nowParts[0], nowParts[1], nowParts[2], nowParts[3]}});
        m_placesSorted = false;
        return;
    }
    // Sets the anchors first, because the call below reads them from the highlighter.
    anchorAt(highlighter, address, wasParts, nowParts);
    attachTooltipAndLabel(point, highlighter, highlighter->oldTooltipAnchor, highlighter->newTooltipAnchor,
                          highlighter->oldLabelAnchor, highlighter->newLabelAnchor);
}

// ------------------------------------------------------------ bars

const uint32_t* GrafonBarDrawer::barRawIndices() { return kBarRawIndices; }

void GrafonBarDrawer::getSettings()
{
    NSmartPtr<GrafonBarSeriesSettings> bar = chart()->seriesSettings<GrafonBarSeriesSettings>();
    // The shared update reads the corner radius and the rudiment flag through this base pointer,
    // so it must point to the bar settings as well.
    m_settings = bar;
    m_columnGroupFillRatio = bar->columnGroupFillRatio;
    m_shouldGroupColumns = bar->shouldGroupColumns;
    m_fillRatio = bar->fillRatio;
    m_animationType = uint64_t(int64_t(bar->animationType));
}

// The values of a bar lie on X or SX, but the result still goes to y and w, because bars are laid
// out in column space.
void GrafonBarDrawer::obtainZeroValue(GrafonVector& vector, bool sx, bool, bool) const
{
    const float zero = float(chart()->cartesianSystem()->valueAxisForKind(sx ? 1 : 0)->resolveZero());
    vector.y = zero;
    vector.w = zero;
}

NSmartPtr<GrafonSeriesCounter> GrafonBarDrawer::getSeriesCounter()
{
    return chart() ? chart()->seriesCounterOfType<GrafonBarSeries>() : nullptr;
}

bool GrafonBarDrawer::labelsAllowed(int32_t& orientation)
{
    orientation = 1;
    return true;
}

void GrafonBarDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                                           const NVector& newPosition)
{
    // The anchors are in column space; exchanging x and y gives the position where the bar is
    // drawn.
    GrafonColumnDrawer::attachTooltipOfPoint(tooltip, point, NVector(oldPosition.y, oldPosition.x, oldPosition.z, 1),
                                             NVector(newPosition.y, newPosition.x, newPosition.z, 1));
}
