// The drawer of ribbon series: each series becomes a band that follows its
// polyline in the X-Y plane with a depth along Z (the Z axis' cell step x
// fillRatio, centred on the points' own z), with a front face, a back face
// and a closed outline. One drawer serves every ribbon series of a chart.
//
// Per series (skipped when hidden or without points; one point draws
// nothing at all):
// - values stack like the line drawer's: a value that is not negative
//   stands at the end of its slice of the running sum, a negative one at
//   the start of its slice, and an absolute series (forceAbsolute, or
//   value-axes type 0) at the value itself;
// - fill colour: a state's brush (its first colour), else the series
//   brush's two colours blended by the new y clamped to [0, 1]; the brush
//   scale is not used. A point without a brush (its own or the series')
//   has alpha 0 and makes no face to either neighbour, but keeps its
//   outline. Every other fill colour has alpha 1;
// - outline colour: a state's border brush (its first colour), else the
//   series border brush's two colours blended the same way, alpha
//   included, so a blended outline is opaque without a border brush;
// - points without a state leave a gap bridged by a face segment whose
//   ends next to the gap take the series' noDataColor (opaque black
//   without one), and give no outline vertices;
// - new points grow from the zero line (from the old place of the point
//   before them when only points were added to an unchanged number of
//   series); a series that grows fresh is raised by its index x 0.0005 so
//   that new ribbons do not coincide.
//
// Face vertex layout (20 floats): new position 0-2, new normal 3-5, old
// normal 6-8, old position 9-11, new colour 12-15, old colour 16-19
// (premultiplied RGBA). Each drawn segment adds 8 vertices (front face 0-3:
// current point at z - a and z + a, last point at z - a and z + a; back
// face 4-7 the same with negated normals) and 12 indices (front
// t, t+2, t+3, t, t+3, t+1; back in the opposite winding). A segment's
// normal is (y0 - y1, x1 - x0, 0) normalised, (0, 1, 0) when its two ends
// coincide in x and y. With a data smoother the two segments meeting at a
// point share the normalised sum of their normals there; when the two
// cancel each keeps its own. Faces use effect 31 at shading model 0, else
// the lit effect 33.
//
// Outline vertex layout (15 floats): new position and 0, old position, new
// colour, old colour. The outline of a series runs along z - a from the
// first point to the last and back along z + a, drawn as one closed line
// strip (effect 25) of the series' borderThickness.
//
// Models. A first pass counts the face vertices and indices each model
// needs, so every buffer is allocated once at its final size; a model is
// cut before it would pass faceVertexLimit() vertices, at whole segments.
// The models of vanished points (rudiments, unless the ribbon settings'
// isRudimentEnabled is off) follow those of live points; they collapse
// onto the last point of their series (the zero line when the number of
// series changed). Streaming keeps no cache and no rudiments.
//
// Markers and probes: each point with a state gets its marker displayer,
// or a picking probe (the 3D probe cube, model key 7) when point selection
// is on and it has no marker; its tooltip and label are anchored at it
// (as an area's points are: GrafonAreaDrawer::attachPoint).
//
// A negative time index (the slider before its first stamp) reads the
// states at index 0.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "GrafonConnectedPointDrawer.h"
#include "NGLTypes.h"

class GrafonRibbonSeries;
class GrafonStructValue;

N_DECLARE_CLASSNAME(GrafonRibbonDrawer);

class GrafonRibbonDrawer
    : public NInherits<GrafonRibbonDrawer, GrafonConnectedPointDrawer, GrafonRibbonDrawer_className> {
public:
    static constexpr uint64_t kFaceStride = 20;
    static constexpr uint64_t kBorderStride = 15;
    static constexpr uint64_t kVerticesPerSegment = 8;
    static constexpr uint64_t kIndicesPerSegment = 12;
    static constexpr int32_t kFlatEffectKey = 31;
    static constexpr int32_t kLitEffectKey = 33;
    static constexpr int32_t kOutlineEffectKey = 25;
    static constexpr int32_t kProbeModelKey = 7;

    GrafonRibbonDrawer();
    ~GrafonRibbonDrawer() override;

    // The render manager, triangle strips for the outlines and the line
    // strip effect as the border effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void updateData() override;

    // The face vertices one model holds at most: as many 20-float vertices
    // as stay below GrafonModel::floatLimit(), in whole groups of 12, and
    // never fewer than one segment's 8.
    static uint64_t faceVertexLimit();

    // The face settings of the last update.
    const NGLModelSettings& faceSettings() const { return m_faceSettings; }

private:
    struct Build;
    struct Chunk {
        uint64_t vertices = 0;
        uint64_t indices = 0;
    };

    // The segment from the last drawn point to the current one (see the top),
    // with new half depth a and old half depth b; nothing unless draw.
    void addVertex(float a, float b, bool draw);
    // Averages the normals at the joint of the last two segments.
    void recalcNormals(bool smoothed, bool skip);
    // The current point's two outline vertices at p and n - 1 - p; p += 1.
    void addBorder(uint64_t& p, uint64_t n, float a, float b);

    void countSeries(Build& build);
    void buildSeries(Build& build, uint64_t i, GrafonRibbonSeries* series);
    void countRudiments(Build& build);
    void buildRudiments(Build& build);
    // Starts a new chunk in the count when one more segment would pass the limit.
    void countSegment(Build& build);
    // Allocates the buffers of the chunk about to be filled, when it is not empty.
    void beginChunk(Build& build);
    // Turns a full chunk into a model.
    void finishChunkIfFull(Build& build);
    // The series' outline of `count` vertices as a closed strip, with its thickness.
    void finishOutline(Build& build, uint64_t count, float thickness);
    // Unit normal of the segment from `from` to `to`, (0, 1, 0) when they
    // coincide in x and y.
    static GrafonVector segmentNormal(const GrafonVector& from, const GrafonVector& to);

    GrafonVector m_lastOldColor;
    GrafonVector m_lastNewColor;
    GrafonVector m_lastOldBorderColor;
    GrafonVector m_lastNewBorderColor;
    GrafonVector m_noDataColor;
    GrafonVector m_lastOldPos;
    GrafonVector m_lastNewPos;
    GrafonVector m_newNormal;
    GrafonVector m_oldNormal;
    GrafonVector m_lastNewNormal;
    GrafonVector m_lastOldNormal;
    std::unique_ptr<float[]> m_faceVertices;
    std::unique_ptr<float[]> m_borderVertices;
    std::unique_ptr<uint32_t[]> m_faceIndices;
    uint64_t m_borderStride = kBorderStride;
    uint64_t m_faceStride = kFaceStride;
    bool m_lastPointGap = false;
    bool m_nextPointMissing = false;
    uint64_t m_faceVertexCount = 0;
    uint64_t m_faceIndexCount = 0;
    // Vertices the buffers of the model being filled hold.
    uint64_t m_faceVertexCapacity = 0;

    NGLModelSettings m_faceSettings;
    NGLModelSettings m_borderSettings;
};
