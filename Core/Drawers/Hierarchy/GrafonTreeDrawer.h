// The drawer of tree series: every tree series of the chart in one
// top-down tree of boxes joined by elbow connector lines, without
// coordinate systems. The treemap drawer derives from it and shares the
// node tree, the models, colours, rims, picking and transitions.
//
// An update builds a node tree (GrafonTreeNode) from the series, lays it
// out (layoutNode, in the unit square), turns every node into a box (and
// a connector) in depth-first order and releases the tree.
//
// Building. The top-level trees are the drawer's series that are no
// sub-series of another series of the drawer, taken in order; series still
// unvisited afterwards (only in a loop of sub-series) follow in order. A
// sub-series met a second time (a loop, or a series reachable twice) is
// logged "Incorrect data for treemap series: loop in the tree" and left
// out there. Sub-series deeper than grafontree::kDepthLimit below the root
// are left out with one log line.
//
// Row layout. Boxes are one unit wide and high with a unit of gap between
// rows; with childrenInLine > 0 (the tree series settings) the children
// of a node are sorted leaves first and cut into rows of that many, the
// inner children in the last row. A tree taller than the square is scaled
// down to height 1 and centred horizontally, a lower one centred
// vertically. A box reaches half the tallest label height above and below
// its row's centre line and is narrowed by the margin on both sides. A box
// whose label is wider than that grows, about its centre, to the label's
// width and the margins as far as its cell reaches (the width its subtree
// has), so that labels keep their size unless even the cell is too narrow.
// Label widths are measured against the chart's plot: when a layout of the
// chart gives the plot another width than the update measured against (an
// update before the chart's first layout, a resized chart), the drawer
// builds its models again for the new width, as the same update: the boxes
// move on from the same previous state, so a running transition goes on.
//
// Boxes: the 31-float column layout, effect 43, or 42 when a series has a
// border; 4 vertices and 6 indices, or 16 and 30 when a series or point
// carries a rim (a GrafonRim with a size and both colours). Connectors: 15
// floats (position 4, old position 3, colour 4, old colour 4), three
// segments from the parent's connection point down to the box centre, one
// line model per run of equal thickness (border models, drawn before the
// boxes). Models split before GrafonModel::floatLimit at box boundaries.
//
// Transitions match nodes by their depth-first position: a node new at its
// position grows out of (0.5, 0.5); the boxes of positions that vanished
// slide to the bottom edge and flatten there (with rudiments enabled in
// the column series settings, a setting the tree shares). In 3D nothing is
// drawn: the models and border models are cleared.
#pragma once

#include <cstdint>
#include <map>
#include <memory>
#include <unordered_map>
#include <vector>

#include "GrafonSeparatePointDrawer.h"
#include "GrafonTreeLayout.h"
#include "NGLTypes.h"
#include "NVector.h"

class GrafonMarker;
class GrafonTooltip;
class GrafonTreeSeries;
class GrafonTreeSeriesSettings;

N_DECLARE_CLASSNAME(GrafonTreeModelFactory);
N_DECLARE_CLASSNAME(GrafonTreeBoxFactory);
N_DECLARE_CLASSNAME(GrafonTreeConnLineFactory);
N_DECLARE_CLASSNAME(GrafonTreeDrawer);

// Fills vertex and index buffers box by box and wraps them in models. The
// counts announced by setBoxCount are exact, so every buffer is allocated
// once at its final size; a model holds at most `vertex limit` vertices,
// a whole number of boxes below the float limit.
class GrafonTreeModelFactory : public NInherits<GrafonTreeModelFactory, NObject, GrafonTreeModelFactory_className> {
public:
    GrafonTreeModelFactory();
    ~GrafonTreeModelFactory() override;

    void init(const NGLModelSettings& layout, uint64_t verticesPerBox, uint64_t indicesPerBox);
    virtual void setBoxCount(uint64_t count);
    // Allocates the buffers of the next model when one is due.
    void allocateIfNeeded();
    // Finishes the model once its index buffer is full.
    void finishIfFull();

    uint64_t stride() const { return m_layout.vertexComponents; }
    uint64_t verticesPerBox() const { return m_verticesPerBox; }
    uint64_t indicesPerBox() const { return m_indicesPerBox; }
    uint64_t vertexLimit() const { return m_vertexLimit; }
    NMutableArray* models() const { return m_models; }
    uint64_t floatCount() const { return m_floatCount; }
    uint64_t indexCount() const { return m_indexCount; }
    uint32_t vertexBase() const { return m_vertexBase; }
    void markBoxStart() { m_vertexBase = uint32_t(m_floatCount / stride()); }
    float* vertices() const { return m_vertices.get(); }
    void pushFloat(float value) { m_vertices[m_floatCount++] = value; }
    void pushIndex(uint32_t index) { m_indices[m_indexCount++] = index; }
    const NGLModelSettings& layout() const { return m_layout; }

protected:
    // Wraps the buffers with `floats` and `indices` written into a model.
    virtual NSmartPtr<NObject> makeModel(std::unique_ptr<float[]> vertices, uint64_t floats,
                                         std::unique_ptr<uint32_t[]> indices, uint64_t indexCount);
    // Finishes the model with what has been written so far.
    void finishModel();

    NSmartPtr<NMutableArray> m_models;
    std::unique_ptr<float[]> m_vertices;
    std::unique_ptr<uint32_t[]> m_indices;
    uint64_t m_floatCount = 0;
    uint64_t m_indexCount = 0;
    uint32_t m_vertexBase = 0;
    uint64_t m_vertexLimit = 0;
    bool m_needsAllocation = false;
    NGLModelSettings m_layout;
    uint64_t m_verticesPerBox = 0;
    uint64_t m_indicesPerBox = 0;
    uint64_t m_floatsRemaining = 0;
    uint64_t m_indicesRemaining = 0;
    uint64_t m_floatCapacity = 0;
    uint64_t m_indexCapacity = 0;
};

class GrafonTreeBoxFactory
    : public NInherits<GrafonTreeBoxFactory, GrafonTreeModelFactory, GrafonTreeBoxFactory_className> {
public:
    static constexpr uint64_t kStride = 31;
    static NSmartPtr<GrafonTreeBoxFactory> boxFactory(int32_t effectKey, bool rims);

    // The face's two triangles and, with rims, the rims' eight, relative
    // to the vertex base.
    void addBoxIndices();
    int32_t effectKey() const { return m_effectKey; }
    bool rims() const { return m_rims; }

protected:
    NSmartPtr<NObject> makeModel(std::unique_ptr<float[]> vertices, uint64_t floats,
                                 std::unique_ptr<uint32_t[]> indices, uint64_t indexCount) override;

private:
    int32_t m_effectKey = 43;
    bool m_rims = false;
};

class GrafonTreeConnLineFactory
    : public NInherits<GrafonTreeConnLineFactory, GrafonTreeModelFactory, GrafonTreeConnLineFactory_className> {
public:
    static constexpr uint64_t kStride = 15;
    static NSmartPtr<GrafonTreeConnLineFactory> connLineFactory();

    void setBoxCount(uint64_t count) override;
    // One vertex; a thickness other than the current one first closes the
    // model written so far (when it holds anything).
    void addConnLineVertex(float oldX, float oldY, float newX, float newY, const GrafonVector& oldColor,
                           const GrafonVector& newColor, float thickness);
    // One thickness (NNumber float) per finished line model.
    NMutableArray* thicknesses() const { return m_thicknesses; }
    float currentThickness() const { return m_currentThickness; }

protected:
    NSmartPtr<NObject> makeModel(std::unique_ptr<float[]> vertices, uint64_t floats,
                                 std::unique_ptr<uint32_t[]> indices, uint64_t indexCount) override;

private:
    NSmartPtr<NMutableArray> m_thicknesses;
    float m_currentThickness = -1;
};

class GrafonTreeDrawer : public NInherits<GrafonTreeDrawer, GrafonSeparatePointDrawer, GrafonTreeDrawer_className> {
public:
    static constexpr int32_t kBorderEffectKey = 42;
    static constexpr int32_t kPlainEffectKey = 43;
    static constexpr int32_t kSelectionEffectKey = 47;
    static constexpr int32_t kHighlightEffectKey = 48;
    static constexpr int32_t kLineEffectKey = 24;
    static constexpr uint64_t kVectorCount = 10;

    GrafonTreeDrawer();
    ~GrafonTreeDrawer() override;

    // ------------------------------------------------ update side
    void updateData() override;
    // Builds again when the labels were measured against another width.
    void plotLaidOut(const NRect& plot) override;
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    bool cartesianSystemAllowed() override { return false; }
    void attachTooltipOfPoint(GrafonTooltip* tooltip, GrafonPoint* point, const NVector& oldPosition,
                              const NVector& newPosition) override;

    // The node tree of the drawer's series (see the top); sets the node
    // count, the time index, the margin and children in line.
    NSmartPtr<GrafonTreeNode> buildNodeTree();
    // Adds the subtree of one series under `parent`, `depth` levels below
    // the root.
    void convertToTree(GrafonTreeSeries* series, uint64_t& nodeCount, bool& hasBorder, bool& hasRim,
                       GrafonTreeNode* parent, uint64_t depth = 1);
    // The tallest label size, the smallest box unit and the depth of a
    // subtree.
    void getTreeDims(GrafonTreeNode* node, NSize& labelSize, double& unit, int64_t& depth);
    // Lays out the whole tree in the unit square.
    virtual void layoutNode(GrafonTreeNode* root);
    void layoutNodeInRect(GrafonTreeNode* node, const NRect& rect, const NSize& nodeSize, double labelShift,
                          const NPoint& connectionPoint);
    virtual void attachSeriesLabel(GrafonTooltip* tooltip, const NPoint& oldOffset, const NPoint& newOffset,
                                   const NRect& oldRect, const NRect& newRect, const NGLMargin& oldInsets,
                                   const NGLMargin& newInsets, bool useAreaPolygons);
    virtual NSmartPtr<GrafonTreeConnLineFactory> createConnLineFactory();
    static NVector rectPivot(const NRect& rect);
    // Zooms the chart's main render tree onto the rectangle (content
    // units, y downward); a rectangle without size is not taken.
    bool zoomToRect(const NRect& rect, float duration, float delay) override;
    static bool hasRimInMarker(GrafonMarker* marker);

    uint64_t nodeCount() const { return m_nodeCount; }
    float margin() const { return m_margin; }
    int32_t childrenInLine() const { return m_childrenInLine; }
    double oldUnit() const { return m_oldUnit; }
    double newUnit() const { return m_newUnit; }
    // The rectangle the last layout gave the series' subtree.
    bool subtreeRect(GrafonTreeSeries* series, NRect& rect) const;
    // The point a series node is picked as.
    GrafonPoint* fakePointOf(GrafonTreeSeries* series);

    // ------------------------------------------------ render side
    // (1 / width, 1 / height): one pixel in content units.
    void obtainPixelScale(const NRect& frame, float& x, float& y) override;
    // Connector lines, then boxes.
    void render(NGLRenderInfo* info) override;

protected:
    // The update after its first step: the node tree, its layout and the
    // models.
    void buildModels();
    void displayNode(GrafonTreeNode* node, GrafonTreeBoxFactory* boxes, GrafonTreeConnLineFactory* lines,
                     NMutableArray* cache);
    // Labels and tooltips of the node being displayed.
    void placeNodeLabels(GrafonTreeNode* node, GrafonTreeBoxFactory* boxes);
    void writeBox(GrafonTreeBoxFactory* boxes, bool rudiment);
    void writeConnLine(GrafonTreeConnLineFactory* lines, bool rudiment);
    void drawRudiments(GrafonTreeBoxFactory* boxes, GrafonTreeConnLineFactory* lines);
    // Posts empty models and border models.
    void clearAllModels();

    // Where a point's label and tooltip sit around its box.
    struct LabelPlacement {
        NPoint oldLabelOffset{0, 0};
        NPoint newLabelOffset{0, 0};
        NPoint oldTooltipOffset{0, 0};
        NPoint newTooltipOffset{0, 0};
        NSmartPtr<NObject> oldPolygon;
        NSmartPtr<NObject> newPolygon;
    };
    struct SeriesRecord {
        NSmartPtr<GrafonTreeSeries> series;
        NSmartPtr<GrafonPoint> fakePoint;
        NRect subtree{NPoint{0, 0}, NSize{0, 0}};
        bool visited = false;
    };
    SeriesRecord& recordOf(GrafonTreeSeries* series);
    const LabelPlacement* placementOf(GrafonPoint* point) const;

    uint64_t m_nodeCount = 0;
    uint64_t m_timeIndex = 0;
    float m_margin = 0;
    int32_t m_childrenInLine = 0;
    double m_oldUnit = 0;
    double m_newUnit = 0;
    // The width in points of the chart's plot as its last layout left it
    // (0 without a chart or a layout): how wide a label is in content units.
    double m_frameWidth = 0;
    // Whether the last layout measured a label against m_frameWidth.
    bool m_measuredLabels = false;
    // What the last update started from, for a build again at another
    // plot width: the previous cache and the unit before it, and the
    // cache it left (a previous cache no longer that one was dropped).
    NSmartPtr<NMutableArray> m_cacheBeforeUpdate;
    NSmartPtr<NMutableArray> m_cacheOfUpdate;
    double m_unitBeforeUpdate = 0;
    uint64_t m_nodeIndex = 0;
    float m_pickingColor[4] = {0, 0, 0, 0};
    float m_currentBorderThickness = 0;
    bool m_depthLogged = false;
    std::map<GrafonTreeSeries*, SeriesRecord> m_records;
    // Points not retained; found by address at every label attached, so
    // hashed (a tree map of many points looked each one up in a tree).
    std::unordered_map<GrafonPoint*, LabelPlacement> m_placements;
    std::vector<float> m_pickingColors;
    uint64_t m_pickingIndex = 0;
    bool m_hasBorder = false;
    bool m_hasRim = false;
};
