// The tree drawer's models: factories, the update sequence, boxes, rims,
// connectors, labels and vanishing boxes.
#include "GrafonTreeDrawer.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonModel.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonRim.h"
#include "GrafonSeriesSettings.h"
#include "GrafonTooltip.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonTreeModelFactory);
N_DEFINE_CLASSNAME(GrafonTreeBoxFactory);
N_DEFINE_CLASSNAME(GrafonTreeConnLineFactory);
N_DEFINE_CLASSNAME(GrafonTreeDrawer);

namespace {

// Slots of the current and previous vector lists in the storage. kRect holds x, y, width, height;
// kInsets holds left, right, bottom, top; kConnection holds the parent's end in x, y and the box
// centre in z, w; kLineColor holds red, green, blue and, in w, the line thickness instead of
// alpha. Vanishing boxes are restored from cached lists and read through the same slots, so the
// numbering must match between an update and the next.
enum : uint64_t {
    kRect = 0,
    kFill1 = 1,
    kFill2 = 2,
    kBorder2 = 3,
    kBorder1 = 4,
    kInsets = 5,
    kConnection = 6,
    kLineColor = 7,
    kRimTopLeft = 8,
    kRimBottomRight = 9,
};

// Two triangles over the corners 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left, relative
// to the box's first vertex.
constexpr uint32_t kFaceIndices[6] = {0, 1, 2, 2, 3, 0};
// Two L-shaped bands over vertices 4 to 15, four triangles for each. The triangles of the left and
// top band share vertex 6, the inner top-left corner; those of the bottom and right band share
// vertex 12, the inner bottom-right corner. The numbers depend on the order of kRim in writeBox.
constexpr uint32_t kRimIndices[24] = {4,  5,  6,  6,  7,  8,  6,  8,  9,  4,  6,  9,
                                      10, 12, 11, 12, 14, 13, 12, 15, 14, 10, 15, 12};
// Three separate segments joining the connector's four points into one bent path.
constexpr uint32_t kLineIndices[6] = {0, 1, 1, 2, 2, 3};

// Writes the four components and leaves the vector's cached flag as it was, so callers set the
// flag themselves. A null colour gives transparent black.
void colorToVector(NColor* color, GrafonVector& into, bool premultiplied)
{
    float rgba[4] = {0, 0, 0, 0};
    if (color) {
        if (premultiplied)
            color->floatComponentsRGBAPremul(rgba);
        else
            color->floatComponentsRGBA(rgba);
    }
    into.x = rgba[0], into.y = rgba[1], into.z = rgba[2], into.w = rgba[3];
}

} // namespace

// ------------------------------------------------------------ factories

GrafonTreeModelFactory::GrafonTreeModelFactory() : m_models(NMutableArray::mutableArray()) {}

GrafonTreeModelFactory::~GrafonTreeModelFactory() = default;

// Must run before setBoxCount, which multiplies by the sizes stored here.
void GrafonTreeModelFactory::init(const NGLModelSettings& layout, uint64_t verticesPerBox, uint64_t indicesPerBox)
{
    m_layout = layout;
    m_verticesPerBox = verticesPerBox;
    m_indicesPerBox = indicesPerBox;
    // A whole number of boxes, every float count below the limit.
    const uint64_t limit = GrafonModel::floatLimit();
    const uint64_t vertices = limit > 0 ? (limit - 1) / stride() : 0;
    // Rounds down to whole boxes so that no box is split between two models. With a limit of 1000
    // floats, 31 floats per vertex and 16 vertices per box, 999 / 31 gives 32 vertices, which is 2
    // boxes and 992 floats. At least one box is let through even when the limit is smaller than
    // that.
    m_vertexLimit = std::max<uint64_t>(1, vertices / verticesPerBox) * verticesPerBox;
}

// Starts a new run of boxes without allocating yet. The count sizes the last buffer exactly, and a
// full buffer is what closes a model, so it has to equal the number of boxes that will be written.
// The next allocateIfNeeded begins fresh buffers, which also keeps the boxes of two runs out of
// one model.
void GrafonTreeModelFactory::setBoxCount(uint64_t count)
{
    m_floatsRemaining = count * m_verticesPerBox * stride();
    m_indicesRemaining = count * m_indicesPerBox;
    m_needsAllocation = true;
}

// Makes buffers for the next model if the previous one was finished or a new run began; otherwise
// it does nothing, so it can be called before each box. With a limit of 8 vertices, 5 boxes of 4
// vertices go out as models of 2, 2 and 1 boxes.
void GrafonTreeModelFactory::allocateIfNeeded()
{
    if (!m_needsAllocation)
        return;
    // Less than a full model is left, so the buffers get exactly the remainder and the last box
    // fills them.
    if (m_floatsRemaining / stride() < m_vertexLimit) {
        m_floatCapacity = m_floatsRemaining;
        m_indexCapacity = m_indicesRemaining;
    } else {
        m_floatCapacity = stride() * m_vertexLimit;
        m_indexCapacity = m_vertexLimit / m_verticesPerBox * m_indicesPerBox;
    }
    m_vertices.reset(m_floatCapacity ? new float[m_floatCapacity] : nullptr);
    m_indices.reset(m_indexCapacity ? new uint32_t[m_indexCapacity] : nullptr);
    m_needsAllocation = false;
    m_floatCount = 0;
    m_indexCount = 0;
}

// The base builds nothing; the box and line factories override it. The buffers arrive by value, so
// they are released when the call returns.
NSmartPtr<NObject> GrafonTreeModelFactory::makeModel(std::unique_ptr<float[]>, uint64_t, std::unique_ptr<uint32_t[]>,
                                                     uint64_t)
{
    return nullptr;
}

// Turns the buffers written so far into a model, even when they are not full. The counts are taken
// first because the buffers are moved away; after this nothing may be pushed until
// allocateIfNeeded has run.
void GrafonTreeModelFactory::finishModel()
{
    const uint64_t floats = m_floatCount, indices = m_indexCount;
    m_models->addObject(makeModel(std::move(m_vertices), floats, std::move(m_indices), indices));
    // Clamped so that the unsigned remainders stop at 0 instead of wrapping around.
    m_floatsRemaining -= std::min(m_floatsRemaining, floats);
    m_indicesRemaining -= std::min(m_indicesRemaining, indices);
    m_floatCount = 0;
    m_indexCount = 0;
    m_needsAllocation = true;
}

// Called after a box is complete. Comparing the indices is enough, because a box adds a fixed
// number of vertices and indices and both buffers fill together.
void GrafonTreeModelFactory::finishIfFull()
{
    if (!m_needsAllocation && m_indexCount > 0 && m_indexCount == m_indexCapacity)
        finishModel();
}

// The components add up to 31 floats, in the order writeBox pushes them: new position, old
// position, border coordinates with thickness, new fill, old fill, picking colour, new border, old
// border, and the new and old pixel offsets. A change to either place needs the same change in the
// other. Rims raise a box from 4 vertices and 6 indices to 16 and 30.
NSmartPtr<GrafonTreeBoxFactory> GrafonTreeBoxFactory::boxFactory(int32_t effectKey, bool rims)
{
    NSmartPtr<GrafonTreeBoxFactory> factory = NNew<GrafonTreeBoxFactory>();
    factory->m_effectKey = effectKey;
    factory->m_rims = rims;
    NGLModelSettings layout;
    layout.vertexComponents = uint32_t(kStride);
    layout.vertexSize = 4;
    layout.globalCoordSize = 3;
    layout.globalTexCoordSize = 3;
    layout.diffuseSize = 4;
    layout.specularSize = 4;
    layout.ambientSize = 3;
    layout.borderDiffuseSize = 3;
    layout.borderSpecularSize = 3;
    layout.borderAmbientSize = 4;
    factory->init(layout, rims ? 16 : 4, rims ? 30 : 6);
    return factory;
}

// Relies on markBoxStart having been called before the box's vertices were pushed, since the
// indices are counted from m_vertexBase.
void GrafonTreeBoxFactory::addBoxIndices()
{
    for (uint32_t index : kFaceIndices)
        pushIndex(m_vertexBase + index);
    if (m_rims)
        for (uint32_t index : kRimIndices)
            pushIndex(m_vertexBase + index);
}

NSmartPtr<NObject> GrafonTreeBoxFactory::makeModel(std::unique_ptr<float[]> vertices, uint64_t floats,
                                                   std::unique_ptr<uint32_t[]> indices, uint64_t indexCount)
{
    return GrafonModel::modelSettingVI(m_layout, std::move(vertices), uint32_t(floats), std::move(indices),
                                       uint32_t(indexCount), m_effectKey);
}

// A connector is one "box" of this factory: 4 vertices of 15 floats and 6 indices.
NSmartPtr<GrafonTreeConnLineFactory> GrafonTreeConnLineFactory::connLineFactory()
{
    NSmartPtr<GrafonTreeConnLineFactory> factory = NNew<GrafonTreeConnLineFactory>();
    factory->m_thicknesses = NMutableArray::mutableArray();
    NGLModelSettings layout;
    layout.vertexComponents = uint32_t(kStride);
    layout.vertexSize = 4;
    layout.globalCoordSize = 3;
    layout.diffuseSize = 4;
    layout.specularSize = 4;
    factory->init(layout, 4, 6);
    return factory;
}

void GrafonTreeConnLineFactory::setBoxCount(uint64_t count)
{
    GrafonTreeModelFactory::setBoxCount(count);
    // No thickness is current yet, so the first connector of the run sets its own. The index count
    // is 0 at that point, so no empty model is closed.
    m_currentThickness = -1;
}

// Adds one of a connector's four vertices. A new thickness may come only with the first of them:
// closing the model in the middle of a connector would leave its earlier vertices behind without
// indices. Connectors of thickness 1, 1 and 2 become a model of two connectors and a model of one.
void GrafonTreeConnLineFactory::addConnLineVertex(float oldX, float oldY, float newX, float newY,
                                                  const GrafonVector& oldColor, const GrafonVector& newColor,
                                                  float thickness)
{
    if (thickness != m_currentThickness) {
        // One thickness per line model: what is written so far keeps the
        // old one.
        if (!m_needsAllocation && m_indexCount > 0) {
            // Has to precede the assignment of the new thickness, because makeModel records
            // m_currentThickness for the model being closed.
            finishModel();
            allocateIfNeeded();
        }
        m_currentThickness = thickness;
    }
    // New position, old position, new colour, old colour. Alpha is fixed at 1 because the fourth
    // component of the line colour carries the thickness.
    const float vertex[kStride] = {newX,       newY,       0,    0,          oldX,       oldY,       0,   newColor.x,
                                   newColor.y, newColor.z, 1.0f, oldColor.x, oldColor.y, oldColor.z, 1.0f};
    for (float value : vertex)
        pushFloat(value);
}

NSmartPtr<NObject> GrafonTreeConnLineFactory::makeModel(std::unique_ptr<float[]> vertices, uint64_t floats,
                                                        std::unique_ptr<uint32_t[]> indices, uint64_t indexCount)
{
    // One entry is added per model, so that the thickness at an index belongs to the line model at
    // the same index.
    m_thicknesses->addObject(NNumber::numberWithFloat(m_currentThickness));
    return NGLModel::linesModel(m_layout, vertices.get(), uint32_t(floats), indices.get(), uint32_t(indexCount));
}

// ------------------------------------------------------------ drawer

GrafonTreeDrawer::GrafonTreeDrawer()
{
    m_borderPrimitiveType = NGLPolygonTypeTriangles;
    setValueForProp(NNumber::numberWithUInt(1), GrafonSeparatePointDrawerIndexCountPropKey);
}

GrafonTreeDrawer::~GrafonTreeDrawer() = default;

void GrafonTreeDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setSelectionEffectKey(kSelectionEffectKey);
    if (NGLShaderRepo* repository = renderManager ? renderManager->shaderRepo() : nullptr) {
        renderManager->addToTransaction(this, repository->effectForKey(kHighlightEffectKey),
                                        GrafonSeparatePointDrawerHighlightEffectPropKey);
        renderManager->addToTransaction(this, repository->effectForKey(kSelectionEffectKey),
                                        GrafonSeparatePointDrawerHighlightSelectionEffectPropKey);
        renderManager->addToTransaction(this, repository->effectForKey(kLineEffectKey),
                                        GrafonSolidDrawerBorderEffectPropKey);
    }
}

// The size of one pixel in chart space, which runs from 0 to 1 across the frame: a frame of 500 by
// 250 pixels gives 0.002 and 0.004.
void GrafonTreeDrawer::obtainPixelScale(const NRect& frame, float& x, float& y)
{
    x = float(1 / frame.size.width);
    y = float(1 / frame.size.height);
}

void GrafonTreeDrawer::render(NGLRenderInfo* info)
{
    // The connectors go first because they run to the centres of the boxes; the boxes are drawn
    // after them.
    renderBorder(info, polygonOffset());
    renderModel(info);
}

// buildModels, displayNode and drawRudiments also accept null from here and then leave the
// connectors out.
NSmartPtr<GrafonTreeConnLineFactory> GrafonTreeDrawer::createConnLineFactory()
{
    return GrafonTreeConnLineFactory::connLineFactory();
}

void GrafonTreeDrawer::clearAllModels()
{
    setModels(nullptr);
    if (NGLRenderManager* manager = renderManager()) {
        manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderModelsPropKey);
        manager->addToTransaction(this, nullptr, GrafonSolidDrawerBorderThicknessesPropKey);
    }
}

// Keeps the cache and the unit from before the build, because buildModels replaces both and
// plotLaidOut may have to start from them again. m_cacheOfUpdate remembers which cache this update
// produced.
void GrafonTreeDrawer::updateData()
{
    m_cacheBeforeUpdate = previousCache();
    m_unitBeforeUpdate = m_newUnit;
    buildModels();
    m_cacheOfUpdate = previousCache();
}

// Repeats the last update when labels were measured for a frame width that the final plot does not
// have. Without measured labels, or with an unchanged width, the models stay as they are.
void GrafonTreeDrawer::plotLaidOut(const NRect& plot)
{
    if (!m_measuredLabels || std::max(0.0, plot.size.width) == m_frameWidth)
        return;
    GrafonDrawerUpdateScope scope(this);
    // The same update again: from the state the last one started from,
    // unless the previous state was dropped since.
    if (previousCache() == m_cacheOfUpdate.get())
        setPreviousCache(m_cacheBeforeUpdate);
    m_newUnit = m_unitBeforeUpdate;
    buildModels();
    m_cacheOfUpdate = previousCache();
}

// Lays out the node tree and rebuilds all models from it. The order matters: picking colours are
// registered and boxes counted before the walk, the layout precedes displayNode, and the vanished
// boxes are drawn before the new cache replaces the one they come from.
void GrafonTreeDrawer::buildModels()
{
    m_measuredLabels = false;
    GrafonSeparatePointDrawer::updateData();
    Grafon* grafon = chart();
    // In 3D nothing is drawn. The picking ids of the last models went back
    // to the render manager above and may name other objects by now, so
    // those models must not stay.
    if (!grafon || grafon->drawIn3D() || series()->count() == 0) {
        clearAllModels();
        return;
    }
    m_placements.clear();
    NSmartPtr<GrafonTreeNode> root = buildNodeTree();
    if (m_nodeCount == 0) {
        clearAllModels();
        return;
    }
    m_placements.reserve(size_t(m_nodeCount));
    GrafonVectorStorage& storage = *vectorStorage();
    storage.initWithCount(kVectorCount);
    // In streaming mode no state is recorded, and null is what setPreviousCache gets at the end.
    NSmartPtr<NMutableArray> cache = grafon->streamingMode() ? nullptr : NMutableArray::mutableArray();

    // Picking colours for the pickable nodes in drawing order.
    m_pickingColors.clear();
    // The walk and its conditions must match those of displayNode, which hands out the colours by
    // a running index: with a different order or filter a box would carry another point's colour.
    // A node without a point is represented by its series' fake point.
    if (grafon->pointSelectionEnabled()) {
        std::vector<GrafonPoint*> points;
        auto collect = [&](auto& self, GrafonTreeNode* node) -> void {
            if (node->series() && pointSelectionEnabled(node->series()))
                points.push_back(node->point() ? node->point() : fakePointOf(node->series()));
            for (uint64_t i = 0; i < node->childCount(); ++i)
                self(self, node->childAt(i));
        };
        collect(collect, root);
        // Four floats are reserved per point, though displayNode copies just the first three into
        // the vertices.
        m_pickingColors.assign(points.size() * 4, 0.0f);
        registerPickingPoints(points.data(), unsigned(points.size()), m_pickingColors.data());
    }

    NSmartPtr<GrafonTreeBoxFactory> boxes =
        GrafonTreeBoxFactory::boxFactory(m_hasBorder ? kBorderEffectKey : kPlainEffectKey, m_hasRim);
    boxes->setBoxCount(m_nodeCount);
    NSmartPtr<GrafonTreeConnLineFactory> lines = createConnLineFactory();
    if (lines)
        lines->setBoxCount(m_nodeCount);
    m_currentBorderThickness = 0;
    m_pickingIndex = 0;
    m_nodeIndex = 0;

    layoutNode(root);
    displayNode(root, boxes, lines, cache);
    // Models from this index on belong to vanishing boxes, so both counts are taken after the live
    // nodes and before drawRudiments adds to the lists.
    setModelRudimentIndex(int64_t(boxes->models()->count()));
    if (lines)
        setBorderRudimentIndex(int64_t(lines->models()->count()));
    if (grafon->seriesSettings<GrafonColumnSeriesSettings>()->isRudimentEnabled && previousCache())
        drawRudiments(boxes, lines);
    // Must follow drawRudiments, which still works from the state of the previous update.
    setPreviousCache(cache);

    setModels(boxes->models());
    if (lines)
        if (NGLRenderManager* manager = renderManager()) {
            manager->addToTransaction(this, lines->models(), GrafonSolidDrawerBorderModelsPropKey);
            manager->addToTransaction(this, lines->thicknesses(), GrafonSolidDrawerBorderThicknessesPropKey);
        }
    // The pending zoom is asked for last in the condition, so the request is not taken from a
    // series that has no rectangle in this layout.
    for (uint64_t i = 0; i < series()->count(); ++i) {
        GrafonTreeSeries* one = NQueryClass<GrafonTreeSeries>(series()->objectAtIndexNR(i));
        float duration = 0, delay = 0;
        NRect rect{NPoint{0, 0}, NSize{0, 0}};
        if (one && subtreeRect(one, rect) && one->takePendingSubtreeZoom(&duration, &delay))
            zoomToRect(rect, duration, delay);
    }
}

// Writes a node and then its children, parents first. For a node with a series it fills the
// current vectors, lets the cache supply the previous ones, and then adds the box and its
// connector. A node without a series draws nothing itself and merely passes the walk on to its
// children.
void GrafonTreeDrawer::displayNode(GrafonTreeNode* node, GrafonTreeBoxFactory* boxes, GrafonTreeConnLineFactory* lines,
                                   NMutableArray* cache)
{
    GrafonTreeSeries* one = node->series();
    if (one) {
        GrafonVectorStorage& storage = *vectorStorage();
        GrafonVectorList& cur = storage.current;
        m_currentBorderThickness = one->borderThickness();
        // Has to come before the labels and vertices of the box: finishing a model gives its
        // buffers away, and the new ones are made here.
        boxes->allocateIfNeeded();
        if (lines)
            lines->allocateIfNeeded();

        const NRect& r = node->rect;
        // The layout's y runs down from the top and the model's runs up, so the vector holds the
        // bottom edge: y 0.1 with height 0.2 becomes 0.7, and the box reaches up to 0.9.
        cur[kRect] = GrafonVector(float(r.origin.x), float(1 - r.origin.y - r.size.height), float(r.size.width),
                                  float(r.size.height), true);
        // offX and offY in writeBox and marginOf in placeNodeLabels depend on this order of left,
        // right, bottom, top.
        cur[kInsets] = GrafonVector(float(node->insets.left), float(node->insets.right), float(node->insets.bottom),
                                    float(node->insets.top), true);
        cur[kFill1].cached = cur[kFill2].cached = 1;
        // A node with a point must also have a state here, as it is used without a check. Other
        // nodes take the series' brush, or a transparent fill if there is none.
        if (node->point()) {
            obtainColorsFromState(one, node->state(), node->state()->value(), cur[kFill1], cur[kFill2]);
        } else if (one->brush()) {
            obtainColorsFromBrush(one->brush(), cur[kFill1], cur[kFill2]);
        } else {
            cur[kFill1] = GrafonVector(0, 0, 0, 0, true);
            cur[kFill2] = GrafonVector(0, 0, 0, 0, true);
        }

        // The state's own border brush wins over the series'. With neither, the thickness is set
        // to 0 as well, which makes writeBox zero the border coordinates.
        NWBrush* borderBrush = node->state() ? node->state()->borderBrush() : nullptr;
        if (!borderBrush)
            borderBrush = one->borderBrush();
        if (borderBrush) {
            obtainColorsFromBrush(borderBrush, cur[kBorder1], cur[kBorder2]);
            cur[kBorder1].cached = cur[kBorder2].cached = 1;
        } else {
            m_currentBorderThickness = 0;
            cur[kBorder1] = GrafonVector(0, 0, 0, 0, false);
            cur[kBorder2] = GrafonVector(0, 0, 0, 0, false);
        }

        GrafonMarker* marker = node->state() ? node->state()->marker() : nullptr;
        if (!marker)
            marker = one->marker();
        // The rim size travels in the storage's extra value, not in a slot. When the factory
        // writes rims, a box without one still gets the rim vertices; with size 0 the inner and
        // outer ones coincide and the triangles have no area.
        if (hasRimInMarker(marker)) {
            GrafonRim* rim = static_cast<GrafonRim*>(marker);
            storage.currentExtraValue = rim->size();
            colorToVector(rim->topLeftColor(), cur[kRimTopLeft], true);
            colorToVector(rim->bottomRightColor(), cur[kRimBottomRight], true);
            cur[kRimTopLeft].cached = cur[kRimBottomRight].cached = 1;
        } else {
            storage.currentExtraValue = 0;
            cur[kRimTopLeft] = GrafonVector(0, 0, 0, 0, false);
            cur[kRimBottomRight] = GrafonVector(0, 0, 0, 0, false);
        }

        const float centreX = cur[kRect].x + cur[kRect].z / 2, centreY = cur[kRect].y + cur[kRect].w / 2;
        const bool topLevel = !node->parent() || !node->parent()->series();
        // A top-level node has no parent box to connect to. Its connector starts and ends at its
        // own centre and so has no length, but it is still written, because the line factory was
        // told to expect one connector per node.
        cur[kConnection] = topLevel
            ? GrafonVector(centreX, centreY, centreX, centreY, true)
            : GrafonVector(float(node->connection.x), float(node->connection.y), centreX, centreY, true);
        colorToVector(one->connectionLineColor(), cur[kLineColor], false);
        // Replaces the alpha that colorToVector has just written, so it must come after that call.
        cur[kLineColor].w = one->connectionLineThickness;
        cur[kLineColor].cached = 1;

        // Zero stays in place for nodes that cannot be picked. The index advances just for
        // pickable ones, in step with the list collected in buildModels.
        m_pickingColor[0] = m_pickingColor[1] = m_pickingColor[2] = 0;
        if (chart()->pointSelectionEnabled() && pointSelectionEnabled(one)
            && m_pickingIndex * 4 < m_pickingColors.size()) {
            std::copy_n(&m_pickingColors[m_pickingIndex * 4], 3, m_pickingColor);
            ++m_pickingIndex;
        }

        // The flags are cleared before updateCachedStruct runs, so that it sees the border colours
        // of a box with a changed thickness as not cached.
        if (borderThicknessIsChanged(0, m_nodeIndex, m_currentBorderThickness))
            cur[kBorder1].cached = cur[kBorder2].cached = 0;
        updateCachedStruct(cache, 0, m_nodeIndex, m_currentBorderThickness, false, false);
        GrafonVectorList& prev = storage.previous;
        // A node without an earlier rectangle grows from a point in the middle of the chart, and
        // its connector likewise starts there as a single point.
        if (!prev[kRect].cached)
            prev[kRect] = GrafonVector(0.5f, 0.5f, 0, 0);
        if (!prev[kConnection].cached)
            prev[kConnection] = GrafonVector(0.5f, 0.5f, 0.5f, 0.5f);

        // Must stay before writeBox and finishIfFull: the highlighter's address is read from the
        // factory's counts, which at this moment still point to the start of this box.
        placeNodeLabels(node, boxes);
        writeBox(boxes, false);
        if (lines)
            writeConnLine(lines, false);
        boxes->finishIfFull();
        if (lines)
            lines->finishIfFull();
        ++m_nodeIndex;
    }
    for (uint64_t i = 0; i < node->childCount(); ++i)
        displayNode(node->childAt(i), boxes, lines, cache);
}

// Adds the face and, if the factory has rims, the 12 rim vertices. A vertex carries both its new
// and its old state, and the insets stay apart from the positions as offsets, since positions are
// fractions of the frame and insets are pixels. A rudiment gets y 0 for all its new corners, so it
// flattens onto the bottom edge, and a zero picking colour.
void GrafonTreeDrawer::writeBox(GrafonTreeBoxFactory* boxes, bool rudiment)
{
    const GrafonVectorStorage& storage = *vectorStorage();
    const GrafonVectorList& cur = storage.current;
    const GrafonVectorList& prev = storage.previous;
    boxes->markBoxStart();
    const GrafonVector& n = cur[kRect];
    const GrafonVector& o = prev[kRect];
    const GrafonVector& ni = cur[kInsets];
    const GrafonVector& oi = prev[kInsets];
    const float t = m_currentBorderThickness;
    const float* pick = rudiment ? nullptr : m_pickingColor;

    auto vertex = [&](float nx, float ny, float ox, float oy, float u, float v, float thickness, const GrafonVector& nf,
                      const GrafonVector& of, const GrafonVector& nb, const GrafonVector& ob, float nox, float noy,
                      float oox, float ooy) {
        const float values[GrafonTreeBoxFactory::kStride] = {nx,
                                                             ny,
                                                             0,
                                                             0,
                                                             ox,
                                                             oy,
                                                             0,
                                                             u,
                                                             v,
                                                             thickness,
                                                             nf.x,
                                                             nf.y,
                                                             nf.z,
                                                             nf.w,
                                                             of.x,
                                                             of.y,
                                                             of.z,
                                                             of.w,
                                                             pick ? pick[0] : 0,
                                                             pick ? pick[1] : 0,
                                                             pick ? pick[2] : 0,
                                                             nb.x,
                                                             nb.y,
                                                             nb.z,
                                                             ob.x,
                                                             ob.y,
                                                             ob.z,
                                                             nox,
                                                             noy,
                                                             oox,
                                                             ooy};
        for (float value : values)
            boxes->pushFloat(value);
    };
    // Corners: 0 bottom-left, 1 bottom-right, 2 top-right, 3 top-left.
    auto cornerX = [](const GrafonVector& r, int c) { return c == 1 || c == 2 ? r.x + r.z : r.x; };
    auto cornerY = [](const GrafonVector& r, int c) { return c >= 2 ? r.y + r.w : r.y; };
    auto newY = [&](int c) { return rudiment ? 0.0f : cornerY(n, c); };
    // The pixel offset of a corner moved inward by the insets (and `s`).
    auto offX = [](const GrafonVector& in, int c, float s) { return c == 1 || c == 2 ? -(in.y + s) : in.x + s; };
    // With insets of left 2, right 3, bottom 4, top 5 and a rim of 1, the bottom-left corner moves
    // by (3, 5) and the top-right one by (-4, -6).
    auto offY = [](const GrafonVector& in, int c, float s) { return c >= 2 ? -(in.w + s) : in.z + s; };

    // Border coordinates, running from -1 to 1 across the face. All are 0 when the box has no
    // border.
    static const float kU[4] = {-1, 1, 1, -1};
    static const float kV[4] = {-1, -1, 1, 1};
    for (int c = 0; c < 4; ++c) {
        // The first colour of fill and border goes to the bottom corners and the second to the top
        // ones, which yields a vertical gradient.
        const bool top = c >= 2;
        const GrafonVector& nf = cur[top ? kFill2 : kFill1];
        const GrafonVector& of = prev[top ? kFill2 : kFill1];
        const GrafonVector& nb = cur[top ? kBorder2 : kBorder1];
        const GrafonVector& ob = prev[top ? kBorder2 : kBorder1];
        vertex(cornerX(n, c), newY(c), cornerX(o, c), cornerY(o, c), t > 0 ? kU[c] : 0, t > 0 ? kV[c] : 0, t, nf, of,
               nb, ob, offX(ni, c, 0), offY(ni, c, 0), offX(oi, c, 0), offY(oi, c, 0));
    }
    if (boxes->rims()) {
        // (corner, rim size applied, band) of vertices 4 to 15.
        struct RimVertex {
            int corner;
            bool inner;
            bool bottomRight;
        };
        // The first six entries form the left and top band, the last six the bottom and right
        // band. Corners 0 and 2 appear in both, so the bands meet along a slanted line from the
        // outer to the inner corner.
        static const RimVertex kRim[12] = {{0, false, false}, {0, true, false},  {3, true, false}, {2, true, false},
                                           {2, false, false}, {3, false, false}, {0, false, true}, {0, true, true},
                                           {1, true, true},   {2, true, true},   {2, false, true}, {1, false, true}};
        // Old and new sizes are kept apart, so that a rim can change its width together with the
        // box.
        const float ns = storage.currentExtraValue, os = storage.previousExtraValue;
        for (const RimVertex& rim : kRim) {
            const uint64_t colour = rim.bottomRight ? kRimBottomRight : kRimTopLeft;
            const float nsi = rim.inner ? ns : 0, osi = rim.inner ? os : 0;
            vertex(cornerX(n, rim.corner), newY(rim.corner), cornerX(o, rim.corner), cornerY(o, rim.corner), 0, 0, 0,
                   cur[colour], prev[colour], cur[colour], prev[colour], offX(ni, rim.corner, nsi),
                   offY(ni, rim.corner, nsi), offX(oi, rim.corner, osi), offY(oi, rim.corner, osi));
        }
    }
    boxes->addBoxIndices();
}

// Writes the path from the parent's end to the height one unit above the box centre, across to the
// box and down to its centre. From (0.5, 0.8) to (0.2, 0.4) with a unit of 0.1 it passes (0.5,
// 0.5) and (0.2, 0.5). For a rudiment the new x equals the old one and the new y is 0.
void GrafonTreeDrawer::writeConnLine(GrafonTreeConnLineFactory* lines, bool rudiment)
{
    const GrafonVectorList& cur = vectorStorage()->current;
    const GrafonVectorList& prev = vectorStorage()->previous;
    const GrafonVector& n = cur[kConnection];
    const GrafonVector& o = prev[kConnection];
    // Ends at equal height keep the middle there too; otherwise the zero-length connector of a
    // top-level node would stick up by one unit.
    auto midY = [](const GrafonVector& c, double unit) { return c.y == c.w ? c.y : float(c.w + unit); };
    const float nMid = midY(n, m_newUnit), oMid = midY(o, m_oldUnit);
    const float ox[4] = {o.x, o.x, o.z, o.z};
    const float oy[4] = {o.y, oMid, oMid, o.w};
    const float nx[4] = {n.x, n.x, n.z, n.z};
    const float ny[4] = {n.y, nMid, nMid, n.w};
    const float thickness = cur[kLineColor].w;
    // Set after the first vertex, from the floats then in the buffer. With two connectors already
    // there, the count is 9 vertices and the base becomes 8; in a fresh buffer it is 0.
    uint32_t base = 0;
    for (int k = 0; k < 4; ++k) {
        lines->addConnLineVertex(ox[k], oy[k], rudiment ? ox[k] : nx[k], rudiment ? 0.0f : ny[k], prev[kLineColor],
                                 cur[kLineColor], thickness);
        // The first vertex may have opened a fresh buffer.
        if (k == 0)
            base = uint32_t(lines->floatCount() / lines->stride() - 1);
    }
    for (uint32_t index : kLineIndices)
        lines->pushIndex(base + index);
}

// Adds the boxes that existed in the previous state and are gone now. The entries are walked
// twice, since the factories need the number of boxes before the first one is written.
void GrafonTreeDrawer::drawRudiments(GrafonTreeBoxFactory* boxes, GrafonTreeConnLineFactory* lines)
{
    uint64_t count = 0;
    forEachVanishedEntry([&](uint64_t, uint64_t, GrafonStructValue*) { ++count; });
    if (count == 0)
        return;
    m_pickingColor[0] = m_pickingColor[1] = m_pickingColor[2] = 0;
    boxes->setBoxCount(count);
    if (lines)
        lines->setBoxCount(count);
    forEachVanishedEntry([&](uint64_t, uint64_t, GrafonStructValue* entry) {
        // Loads the vanished box's vectors into the shared storage, from which writeBox and
        // writeConnLine read. An entry with fewer vectors than this drawer uses is passed over.
        restoredCachedStruct(entry);
        if (vectorStorage()->current.count() < kVectorCount)
            return;
        m_currentBorderThickness = entry->borderThickness;
        GrafonVector& connection = vectorStorage()->current[kConnection];
        connection = GrafonVector(connection.x, 0, connection.z, 0, connection.cached != 0);
        boxes->allocateIfNeeded();
        writeBox(boxes, true);
        boxes->finishIfFull();
        if (lines) {
            lines->allocateIfNeeded();
            writeConnLine(lines, true);
            lines->finishIfFull();
        }
    });
}

// ------------------------------------------------------------ labels

const GrafonTreeDrawer::LabelPlacement* GrafonTreeDrawer::placementOf(GrafonPoint* point) const
{
    auto found = m_placements.find(point);
    return found == m_placements.end() ? nullptr : &found->second;
}

// Records where the node's box lies in the models and where its labels sit, for both the old and
// the new state. Nodes with a point work through its highlighter, the others through the label and
// tooltip of their series.
void GrafonTreeDrawer::placeNodeLabels(GrafonTreeNode* node, GrafonTreeBoxFactory* boxes)
{
    const GrafonVectorList& cur = vectorStorage()->current;
    const GrafonVectorList& prev = vectorStorage()->previous;
    auto rectOf = [](const GrafonVector& v) { return NRect{NPoint{v.x, v.y}, NSize{v.z, v.w}}; };
    auto marginOf = [](const GrafonVector& v) { return NGLMargin{v.x, v.y, v.z, v.w}; };
    // Shifts from the centre of the box to the centre of the area inside the insets. Left 4 and
    // right 10 give -3, and bottom 2 and top 12 give -5.
    auto labelOffset = [](const GrafonVector& in) { return NPoint{(in.x - in.y) / 2.0, (in.z - in.w) / 2.0}; };
    // The current border thickness is used for the old offset as well as for the new one.
    auto tooltipOffset = [&](const GrafonVector& in) {
        return NPoint{(in.x - in.y) / 2.0, -in.w / 2.0 - m_currentBorderThickness};
    };
    const NRect oldRect = rectOf(prev[kRect]), newRect = rectOf(cur[kRect]);
    const NGLMargin oldInsets = marginOf(prev[kInsets]), newInsets = marginOf(cur[kInsets]);
    auto raised = [](NRect rect, double unit) {
        rect.origin.y += unit / 2;
        return rect;
    };

    if (GrafonPoint* point = node->point()) {
        if (!point->testControlPoint())
            return;
        GrafonPointHighlighter* highlighter = point->highlighter();
        if (!highlighter)
            return;
        GrafonModelAddress address;
        // The model being filled is not in the list yet, so the number of finished models is its
        // index. With rims, the third box of the first model gets model 0, first index 60 and
        // count 30.
        address.modelIndex = int64_t(boxes->models()->count());
        address.firstIndex = int64_t(boxes->indexCount());
        address.count = int64_t(boxes->indicesPerBox());
        highlighter->setAddress(address);
        // Filled before setTooltipForPoint is called, because attachTooltipOfPoint looks the
        // placement up by point.
        LabelPlacement& placement = m_placements[point];
        placement.oldLabelOffset = labelOffset(prev[kInsets]);
        placement.newLabelOffset = labelOffset(cur[kInsets]);
        placement.oldTooltipOffset = tooltipOffset(prev[kInsets]);
        placement.newTooltipOffset = tooltipOffset(cur[kInsets]);
        placement.oldPolygon = GrafonTooltipAreaPolygon::polygonWithBoundingRect(oldRect, oldInsets);
        placement.newPolygon = GrafonTooltipAreaPolygon::polygonWithBoundingRect(newRect, newInsets);
        // Kept for a tooltip or label the point is given before the next
        // update.
        highlighter->oldLabelAnchor = rectPivot(oldRect);
        highlighter->newLabelAnchor = rectPivot(newRect);
        highlighter->oldTooltipAnchor = rectPivot(raised(oldRect, m_oldUnit));
        highlighter->newTooltipAnchor = rectPivot(raised(newRect, m_newUnit));
        setTooltipForPoint(highlighter->label().get(), point, highlighter->oldLabelAnchor, highlighter->newLabelAnchor);
        setTooltipForPoint(highlighter->tooltip().get(), point, highlighter->oldTooltipAnchor,
                           highlighter->newTooltipAnchor);
        return;
    }
    GrafonTreeSeries* one = node->series();
    if (GrafonTooltip* label = one->label())
        attachSeriesLabel(label, labelOffset(prev[kInsets]), labelOffset(cur[kInsets]), oldRect, newRect, oldInsets,
                          newInsets, true);
    if (GrafonTooltip* tooltip = one->tooltip())
        attachSeriesLabel(tooltip, tooltipOffset(prev[kInsets]), tooltipOffset(cur[kInsets]),
                          raised(oldRect, m_oldUnit), raised(newRect, m_newUnit), oldInsets, newInsets, false);
}

// Refines what the base class has attached with the offsets stored by placeNodeLabels. Without an
// origin or a placement the base's result stands.
void GrafonTreeDrawer::attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                                            const NVector& newPosition)
{
    GrafonSolidDrawer::attachTooltipOfPoint(tooltip, point, oldPosition, newPosition);
    GrafonTooltipOrigin* origin = tooltip ? tooltip->origin() : nullptr;
    const LabelPlacement* placement = placementOf(point);
    if (!origin || !placement)
        return;
    GrafonPointHighlighter* highlighter = point->highlighter();
    // The highlighter's own tooltip is told apart by identity and gets offsets alone. Any other
    // tooltip is handled as a label, which also receives the box's old and new area and is scaled
    // to fit it.
    if (highlighter && highlighter->tooltip().get() == tooltip) {
        origin->setOldOffset(placement->oldTooltipOffset);
        origin->setNewOffset(placement->newTooltipOffset);
        return;
    }
    origin->setOldOffset(placement->oldLabelOffset);
    origin->setNewOffset(placement->newLabelOffset);
    origin->setOldAreaPolygon(NQueryClass<GrafonTooltipAreaPolygon>(placement->oldPolygon.get()));
    origin->setNewAreaPolygon(NQueryClass<GrafonTooltipAreaPolygon>(placement->newPolygon.get()));
    tooltip->setShouldScaleToProjArea(true);
}
