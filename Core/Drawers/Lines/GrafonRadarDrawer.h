// The drawer of radar series: on the chart's polar system, in 2D only,
// each series becomes a filled polygon around the centre, one corner per
// point at the point's azimuth (x) and radius (y), with an optional closed
// outline. In 3D it draws nothing.
//
// The fill is a fan of wedges, one per pair of neighbouring points and a
// closing one from the last point back to the first, each with a centre
// vertex of its own whose colour is the mean of its two points' colour A
// (colour B is drawn at the rim): a series of P points writes 2P vertices
// and 3P indices, a one-point series one degenerate triangle. Series share
// one fill model until the next would pass the model limit
// (GrafonModel::floatLimit / 15 vertices); the rudiments take models of
// their own after them.
//
// As with the area drawer every vertex holds its new and old position and
// colour: a new point grows out of the centre, and a vanished point (with
// rudiments on) shrinks into the centre and is gone when the transition
// ends. Streaming mode keeps no cache.
//
// Borders: one closed line strip per series of at least two points and a
// border brush of positive thickness; otherwise the entry is NNull (a
// one-point outline has no line to draw). Thickness -1 marks a series
// without a border.
//
// Markers, probes and tooltips as in the area drawer.
//
// Wheel mode: under a GrafonWheelInfo the drawer turns about the chart's Z
// axis by the wheel's angle while preparing, through the pie drawer's
// wheelTransform, so that a radar turns with the wheel as a pie does.
#pragma once

#include <cstdint>
#include <memory>

#include "GrafonConnectedPointDrawer.h"
#include "NGLTypes.h"

class GrafonAreaSeries;

N_DECLARE_CLASSNAME(GrafonRadarDrawer);

class GrafonRadarDrawer : public NInherits<GrafonRadarDrawer, GrafonConnectedPointDrawer, GrafonRadarDrawer_className> {
public:
    GrafonRadarDrawer();
    ~GrafonRadarDrawer() override;

    // The render manager, the border primitive 6 (triangle strip) and the
    // line-strip effect (25) as border effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // The wheel's turn when the info carries a GrafonWheelInfo, else the
    // drawer base's.
    NTransform prepare(NGLPrepareInfo* info) override;
    bool cartesianSystemAllowed() override { return false; }
    bool polarSystemAllowed() override { return true; }
    void updateData() override;

    // The most vertices one fill model holds for the current model limit.
    static uint64_t vertexLimit();

private:
    struct Group {
        uint64_t vertices = 0;
        uint64_t indices = 0;
    };

    void openGroup(const Group& group);
    void closeGroup(NMutableArray* models);
    void addBody(bool first, bool last);
    void addBorderVertex();
    void closeBorder(NMutableArray* borderModels, NMutableArray* thicknesses, float thickness);

    NGLModelSettings m_fillSettings;
    NGLModelSettings m_borderSettings;
    std::unique_ptr<float[]> m_floats;
    std::unique_ptr<uint32_t[]> m_indices;
    uint64_t m_floatCount = 0;
    uint64_t m_indexCount = 0;
    uint64_t m_floatCapacity = 0;
    uint64_t m_indexCapacity = 0;
    // The running vertex counter of the open buffer and the first vertex
    // of the series being drawn.
    uint64_t m_counter = 0;
    uint64_t m_seriesFirst = 0;
    GrafonVector m_firstA, m_firstAOld, m_previousA, m_previousAOld;

    std::unique_ptr<float[]> m_borderFloats;
    uint64_t m_borderFloatCount = 0;
};
