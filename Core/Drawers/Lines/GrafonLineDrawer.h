// The drawer of line series: one thick polyline per visible series, built
// as a strip of 17-float vertices that the engine's strip writer lays out
// for widening on the graphics processor (border models, triangle strips),
// each vertex written straight into the model's array.
//
// Vertex layout, in floats:
//   0-3   new position x, y, z and 0 (the strip builder writes the side)
//   4-5   path length along the new line up to the vertex, and along the
//         old line (the dashed effect lays its pattern along them)
//   6-8   old position
//   9-12  new colour, 13-16 old colour (premultiplied RGBA)
// Old and new travel together, so the chart's transition morphs the
// previous line into the new one on the graphics processor.
//
// Per series (skipped when hidden, without points or with fewer than 2):
// - values stack through the chart's value cache unless the series is
//   absolute (forceAbsolute, or value-axes type 0); a series whose
//   smoother must wait for stacking gets its stacked values smoothed here
//   and is drawn from the smoothed points, unstacked;
// - colours: a state's brush, else the blend of the series brush's two
//   colours by the new y in [0, 1], else the brush scale at the state's y
//   (a gradient scale's colour, or its band brush blended the same way);
//   without brush and scale black;
// - missing points (or points without a state) leave a gap: the drawn
//   points on either side are joined by a segment in the series'
//   noDataColor (transparent without one), the path lengths running on
//   through it; leading missing points draw nothing;
// - a new point starts from the zero line (animationType 0) or from x = 0
//   at its own height (any other type); when only points were added to an
//   unchanged number of series it grows out of its predecessor's old place;
// - each of the series' own points gets its marker displayer, or a picking
//   probe (model key 6 in 2D, 7 in 3D) when point selection is on and it
//   has no marker, and its tooltip and label are anchored at its position;
//   the points a smoother made up between them get neither (picked, they
//   would name no point of the series). A series smoothed here is drawn
//   through stacked points made for the update: each stands for the
//   series' point it was made from, which is anchored, marked and probed
//   at the stacked place. A point is given no highlighter here (only one
//   with a marker displayer needs it for the displayer's address): the
//   drawer keeps each own point's old and new position, found through the
//   point's key, and a highlighter the point makes later takes its anchors
//   from there (placeNewHighlighter).
//
// The plain line effect (25) and the dashed one (59) are posted at most
// once per update, as the series need them. The strip of one series is
// cut into further models when it reaches vertexLimit() vertices (at most
// kMostStripVertices, fewer when the model size limit is lower); the next
// model starts with the last vertex of the previous one and repeats its
// thickness and dash. Each model carries the box of every place its
// vertices take (old and new positions), and the border pass draws only
// the models whose box, widened by the border's reach on the screen, meets
// the view: a long line zoomed in costs the part in view. Points that vanished since the last update are drawn
// once more after the rudiment index, collapsing onto the new line's last
// point (or onto the zero line when the number of series changed), unless
// the line settings' isRudimentEnabled is off. The drawer's previous cache
// holds a GrafonLineCacheRow for each series (see there), not an entry
// object for each point. Streaming keeps no cache:
// no rudiments, and old positions and colours stay at the origin and
// opaque black.
//
// A negative time index (the slider before its first stamp) reads the
// states at index 0.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <vector>

#include "GrafonConnectedPointDrawer.h"
#include "GrafonMarkerDisplayer.h"
#include "NGLLineStripWriter.h"
#include "NGLTypes.h"

class GrafonLineSeries;
class NMutableArray;

N_DECLARE_CLASSNAME(GrafonLineCacheRow);
N_DECLARE_CLASSNAME(GrafonLineDrawer);

// What the line drawer keeps of one series' points from one update to the
// next: the drawer's previous cache holds one row for each series up to
// the last that stored a point (the shape of GrafonDrawer's per-point
// cache, by the series' and the point's position), each point's new
// position and colour in one flat array instead of an entry object a
// point. An entry the row grew only to reach a later position holds no
// point; a later update marks each entry it took as a point's previous
// state as used, so that the entries still unused are the points that
// vanished.
class GrafonLineCacheRow : public NInherits<GrafonLineCacheRow, NObject, GrafonLineCacheRow_className> {
public:
    struct Entry {
        // x, y and z: the fourth component of a position (the start of a
        // stacked segment) is not drawn from, so a later update reads it
        // as 0.
        float position[3];
        // The cache flags of the two vectors as stored.
        uint8_t positionCached;
        uint8_t colorCached;
        uint8_t stored;
        uint8_t used;
    };

    // The entries that a later update took.
    uint64_t usedCount() const;
    // The colour stored with entry k (with its colorCached flag).
    GrafonVector colorAt(uint64_t k) const;
    // Stores the colour of entry k, which holds its position already.
    void storeColor(uint64_t k, const GrafonVector& color);

    std::vector<Entry> entries;
    // The colours of the entries, one a entry. A series' colours are most
    // often the blend of its brush's two colours by each point's height:
    // while every colour stored is that blend (bit for bit), with one
    // alpha, the row holds the two colours and the alpha alone, and the
    // array stays empty.
    std::vector<std::array<float, 4>> colors;
    GrafonVector blendFrom;
    GrafonVector blendTo;
    // The series' line thickness when it was stored.
    float borderThickness = 0;

private:
    // The blend at the height y, with the row's alpha.
    GrafonVector blendAt(float y) const;

    float m_alpha = 1;
    bool m_hasAlpha = false;
};

class GrafonLineDrawer : public NInherits<GrafonLineDrawer, GrafonConnectedPointDrawer, GrafonLineDrawer_className> {
public:
    static constexpr uint32_t kFloatsPerVertex = 17;
    static constexpr int32_t kLineEffectKey = 25;
    static constexpr int32_t kDashedLineEffectKey = 59;
    static constexpr int32_t kProbeModelKey2D = 6;
    static constexpr int32_t kProbeModelKey3D = 7;
    // The most vertices one point may add after the strip was checked
    // against the limit (a repeated vertex and a point with two corners).
    static constexpr int64_t kVerticesPerPointHeadroom = 6;
    // The most vertices of one strip model, headroom included: a long line
    // is drawn as models of about 4.5 MB each (2.2 MB of working vertices),
    // so that its working room stays small and each model's arrays can go
    // once its buffer holds them while the next ones wait for theirs, rather
    // than a whole line's vertices being held in the model and its buffer
    // at once. (Smaller models would let a line zoomed in draw less beyond
    // the view, but a quarter of the size raised the peak resident memory
    // of a million-point line by 130 MB.)
    static constexpr int64_t kMostStripVertices = int64_t(1) << 15;

    GrafonLineDrawer();
    ~GrafonLineDrawer() override;

    // The render manager, then triangle strips for the borders.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void updateData() override;
    // The anchors of the point's place in the last update, when the
    // point's key still names its place there; else nothing.
    void placeNewHighlighter(GrafonPoint* point, GrafonPointHighlighter* highlighter) override;

    // ------------------------------------------------ what a subclass changes
    // Appends the vertex of the point at (old position, new position) with
    // its colours, coming from the last vertex at (last old, last new);
    // with both lengths given, each runs on by the distance from its last
    // position (without them the lengths are written 0).
    virtual void addBorderVertex(const GrafonVector& oldPosition, const GrafonVector& newPosition,
                                 const GrafonVector& oldColor, const GrafonVector& newColor,
                                 const GrafonVector& lastOld, const GrafonVector& lastNew, float* oldLength,
                                 float* newLength);
    // Moves the new z of a stacked series' point; the line drawer does not.
    virtual void shiftPos(float& z, uint64_t seriesIndex, uint64_t seriesCount);
    // Takes animationType from the chart's line settings.
    virtual void getSettings();

    // ------------------------------------------------ strips
    // When the strip under construction holds `limit` vertices or more,
    // makes it a model, repeats the last thickness and dash entries for the
    // strip that goes on, and keeps only its last vertex. The strip may
    // pass the limit by the vertices of one point (see the headroom).
    void restartIfNeeded(NMutableArray* models, NMutableArray* thicknesses, NMutableArray* dashes, int64_t limit);
    // The vertices a strip holds before it is cut: as many as the strip
    // builder can double within GrafonModel::floatLimit() floats (with its
    // four end copies), at most kMostStripVertices, less the headroom. At
    // least 2.
    static int64_t vertexLimit();

    // ------------------------------------------------ the last update
    uint64_t animationType() const { return m_animationType; }
    bool drewIn3D() const { return m_drawIn3D; }
    const NGLModelSettings& modelSettings() const { return m_modelSettings; }

protected:
    // The view test of the border pass (see above).
    bool borderModelInView(NGLModel* model, const NTransform& mvp, const float* pixelSize, float width) const override;
    // The line draws its strips and nothing else.
    bool coveredAreaNonatomic(NGLRenderInfo* info, std::vector<NRect>& areas) const override
    {
        return modelsCoveredArea(info, areas);
    }
    // The strips' old places follow their new ones after the side and
    // the two lengths.
    int64_t oldPlaceOffset(bool border) const override { return border ? 6 : -1; }
    // Appends one vertex of the layout above.
    void appendVertex(const GrafonVector& newPosition, float newLength, float oldLength,
                      const GrafonVector& oldPosition, const GrafonVector& newColor, const GrafonVector& oldColor);
    uint64_t stripVertexCount() const { return m_strip.pointCount(); }

    // The strip under construction, written straight in the layout of its
    // model.
    NGLLineStripWriter m_strip;
    bool m_drawIn3D = false;
    uint64_t m_animationType = 0;
    NGLModelSettings m_modelSettings;

private:
    struct Build;
    // Stores the point at (series, point index), whose new position and
    // colour are the vector storage's current ones, into the update's cache
    // and loads its previous state from the previous cache, as
    // GrafonDrawer::updateCachedStruct does (growing from zero); nothing
    // without a cache (streaming).
    void cachePoint(Build& build, uint64_t seriesIndex, uint64_t pointIndex, float thickness);
    // The strip's box grows by the vertex's old and new positions.
    void extendStripBox(const float* vertex);
    // The strip as a model carrying its box; the strip is then empty.
    NSmartPtr<NGLModel> takeStripModel();
    // Forgets the strip's points and box.
    void resetStrip();
    void buildSeries(Build& build, uint64_t seriesIndex);
    // Keeps the place of one of the series' own points drawn at (was, now),
    // anchors its tooltip and label there, and gives it its marker or, when
    // it is selectable, its probe.
    void attachControlPoint(Build& build, GrafonLineSeries* line, GrafonPoint* point, const GrafonVector& was,
                            const GrafonVector& now);
    void buildRudiments(Build& build);
    // The strip as one model, when it holds 2 vertices or more; a lone
    // vertex draws nothing and gives its thickness and dash entries back.
    void finishStrip(Build& build, bool entriesAppended);
    void postEffect(Build& build, bool dashed);

    // Where the last update drew each control point, indexed by the points'
    // keys; its probe batches read their points and positions there.
    std::shared_ptr<GrafonPointPlaces> m_places;
    // The box of the strip under construction: least x, y, z, then most.
    float m_stripBox[6] = {0, 0, 0, 0, 0, 0};
    bool m_stripBoxEmpty = true;
};
