// The scene object that draws one bubble: one point of a bubble series as
// its marker (a flat disc, a sphere or the marker's own model) at the
// point's position, sized by the chart's size axis. The bubble drawer
// (GrafonBubbleDrawer.h) keeps one per point, gives it its point, model and
// flags and calls prepareBubble on each every frame, before the drawer's
// overlap prevention runs.
//
// Two animations meet here:
// - the time axis: while the time slider plays, the chart's time index is
//   fractional and the bubble is interpolated between the states of the two
//   whole indices around it (position, angles, size, fill and border);
// - the data transition: after an update the bubble moves, grows and
//   changes colour from its previous values to the new ones as the drawer's
//   transition runs from 0 to 1.
//
// Marker attributes of a state come from the state's marker with the
// series' marker as fallback; a state without a marker reads the series'
// marker alone.
//
// Sizes: the target size (the size axis' size of the interpolated marker
// size, times the frame's pixel scale) is kept in the scale's third
// component, the drawn size in its first; the previous target size is the
// old scale's third component after each cache update, so a new bubble
// grows from 0. A rudiment (a bubble whose point vanished) keeps its place
// and colours and shrinks from its last size to the size the drawer gave it
// (0) as the transition runs; it is no longer drawn once the transition
// reaches 1.
//
// Overlap prevention: the drawer moves the simulated position (the shift
// target) and sums one step's displacement in the gas velocity, which
// prepareBubble clears. From the first initPositionShiftNonatomic on, the
// bubble is drawn at the shifted position, which follows the shift target
// at 10 scene units per second and jumps onto it when closer than a frame's
// move.
//
// In 2D (the frame record's flag) the disc is drawn screen-aligned and
// corrected for a non-square viewport, so bubbles stay round.
//
// Everything here runs on the render side, except the construction and the
// setters inherited from the marker displayer.
#pragma once

#include <cstdint>
#include <vector>

#include "GrafonMarkerDisplayer.h"
#include "NVector.h"

class GrafonMarker;
class NBitmap;
class NGLTexture;
class NWTextureBrush;

N_DECLARE_CLASSNAME(GrafonBubbleDisplayer);

class GrafonBubbleDisplayer
    : public NInherits<GrafonBubbleDisplayer, GrafonSelectingDisplayer, GrafonBubbleDisplayer_className> {
public:
    GrafonBubbleDisplayer();
    ~GrafonBubbleDisplayer() override;

    // The marker displayer's defaults, then one picking colour (selection
    // effect 4).
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Steps the shifted position, then model-view = parent x translation x
    // rotations about X, Y and Z x the object's own transform.
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;
    // The marker displayer's cache update, then old position = target.
    void updateCacheNonatomic() override;

    // Per frame: transition, position, angles, size and colours of the
    // point's states at the chart's time index (see the top).
    void prepareBubble(NGLPrepareInfo* info);
    // Fill between the markers of two states by `fraction`: the effect (28
    // for a disc marker, else the marker effect of the brush), the colour
    // of solid brushes, the texture of a texture brush for state `index`.
    // A brush missing on one state is taken from the other.
    void performBrushTransition(GrafonMarker* markerA, GrafonMarker* markerB, float fraction, int64_t index,
                                GrafonMarker* seriesMarker);
    // Border colour and thickness between the two states; both 0 when
    // neither state has a border colour.
    void performBorderTransition(GrafonMarker* markerA, GrafonMarker* markerB, GrafonMarker* seriesMarker,
                                 float fraction);
    // The first call sets the shift target and the shifted position to the
    // current position and raises the settled and moved flags.
    void initPositionShiftNonatomic();

    // ------------------------------------------------ read and moved by the drawer
    const NVector& oldPositionNonatomic() const { return m_oldPosition; }
    const NVector& targetPositionNonatomic() const { return m_targetPosition; }
    const NVector& currentPositionNonatomic() const { return m_currentPosition; }
    // The simulated position (w -1 until initialised).
    NVector& shiftTargetNonatomic() { return m_shiftTarget; }
    const NVector& shiftedPositionNonatomic() const { return m_shiftedPosition; }
    NVector& gasVelocityNonatomic() { return m_gasVelocity; }
    const NVector& anglesNonatomic() const { return m_angles; }
    // The drawn size (scene units).
    float sizeNonatomic() const { return m_scale.x; }
    float targetSizeNonatomic() const { return m_scale.z; }
    bool isFlatNonatomic() const { return m_flat; }
    bool shiftSettledNonatomic() const { return m_shiftSettled; }
    bool movedNonatomic() const { return m_moved; }
    // The colour drawn in the normal pass: old to current by the
    // transition once the cache is valid, then towards the highlighter's
    // colour by its colour transition.
    void drawnColorNonatomic(float* rgba) const;
    // The texture cached for a state index; null when none.
    NGLTexture* cachedTextureNonatomic(uint64_t index) const;

private:
    NGLTexture* textureForIndex(NWTextureBrush* brush, uint64_t index);

    std::vector<NSmartPtr<NGLTexture>> m_textures;
    std::vector<NSmartPtr<NBitmap>> m_textureBitmaps;
    NVector m_oldPosition{0, 0, 0, -1};
    NVector m_targetPosition{0, 0, 0, 1};
    NVector m_currentPosition{0, 0, 0, 1};
    NVector m_shiftTarget{0, 0, 0, -1};
    NVector m_shiftedPosition{0, 0, 0, 1};
    NVector m_angles{0, 0, 0, 1};
    NVector m_gasVelocity{0, 0, 0, 1};
    bool m_shiftSettled = false;
    bool m_moved = false;
    bool m_flat = false;
};
