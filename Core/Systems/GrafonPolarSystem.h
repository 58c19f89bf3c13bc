// The chart's polar coordinate system, used by radar charts. The chart
// makes exactly one, through polarSystem(chart), in its construction right
// after the cartesian system, and releases it just before the cartesian
// system.
//
// - An azimuth axis (kind 6) runs around the circle, clockwise from the
//   top; a radius axis (kind 7) runs from the centre outward. The scene is
//   the unit circle: resolveCoords turns a (radius, azimuth) pair of data
//   values into a scene radius and an angle in radians.
// - The grid circles, radii lines and border are built per zoom level: a
//   level keeps every n-th azimuth direction and every m-th radius tick,
//   with the steps from calcIFactor (the minimal tick spacings of the axes
//   against the viewport's frame and directional zoom). layout empties the
//   levels and builds the current one; layoutDueToZoom builds a missing
//   level on first use and swaps the shown nodes. A built level stays until
//   the next layout; entries not built yet hold NNull. A level's
//   decorations node holds the radii lines, grid circles, border, radius
//   ticks and the labels' projection origins; its labels node (shown under
//   the chart's picking tree) the labels, each under the projection that
//   places it: an azimuth label beyond the rim at its direction
//   (GrafonRadiusProjection), a radius label left of its tick on the first
//   direction (GrafonAzimuthProjection), on a translucent box so that it
//   reads over the filled data, and left out in any frame in which that
//   box would meet an azimuth label (the rim's radius label meets the
//   first direction's). The extras node stays empty.
// - A radius axis of one tick or none has radius step 0 (every ring at the
//   centre), and a viewport of no size fits nothing (step -1): no level.
//
// Dictionary: the base's keys, then "azimuthAxis", "radiusAxis" and "grid"
// (nested), "borderVsiible" (spelled as stored files have it),
// "borderColor" (packed RGBA word) and "borderThickness".
#pragma once

#include <cstdint>

#include "GrafonCoordSystem.h"
#include "NColor.h"
#include "NMutableArray.h"

class GrafonValueAxis;
class GrafonAxisGrid;
class GrafonAzimuthProjectionOrigin;

N_DECLARE_CLASSNAME(GrafonPolarSystem);
N_DECLARE_CLASSNAME(GrafonPolarSceneObject);

// The system's scene node. Under a wheel record it turns about Z by the
// wheel's angle; drawn offscreen (the recentring flag), its translation is
// corrected so that the circle stays centred in the plotting rectangle of
// a frame buffer of the viewport's size. Otherwise it prepares like any
// other node.
class GrafonPolarSceneObject
    : public NInherits<GrafonPolarSceneObject, NGLSceneObject, GrafonPolarSceneObject_className> {
public:
    NTransform prepare(NGLPrepareInfo* info) override;
};

class GrafonPolarSystem : public NInherits<GrafonPolarSystem, GrafonCoordSystem, GrafonPolarSystem_className> {
public:
    // A system made and attached to the chart (setChart).
    static NSmartPtr<GrafonPolarSystem> polarSystem(Grafon* chart);
    ~GrafonPolarSystem() override;

    void setChart(Grafon* chart) override;
    void serializeToDict(NMutableDictionary* dict) override;
    void deserializeFromDict(NDictionary* dict) override;
    bool updateData() override;

    // The azimuth axis for kind 6, the radius axis for kind 7, else null.
    NSmartPtr<GrafonValueAxis> valueAxisForKind(int32_t kind) const;
    GrafonValueAxis* azimuthAxis() const { return m_azimuthAxis.get(); }
    GrafonValueAxis* radiusAxis() const { return m_radiusAxis.get(); }
    GrafonAxisGrid* grid() const { return m_grid.get(); }

    // Radius in scene units and azimuth in radians (pi/2 at the axis
    // minimum, clockwise), in place.
    void resolveCoords(double& radius, double& azimuth) const;

    // Room for the labels around the circle: zeros unless visible and
    // display-allowed.
    NGLMargin marginForSubscriptions() const;

    void layout();
    void layoutDueToZoom();
    bool needsRelayoutDueToZoom();
    // The steps of both axes at the viewport's current frame and zoom; the
    // smaller is the level factor, stored and returned.
    int64_t calcIFactor(int64_t& azimuthStep, int64_t& radiusStep);

    // The azimuth step for a circle of the given extent (the smaller of the
    // zoomed frame sides) and the radius step for the zoomed frame height;
    // -1 when nothing fits.
    static int64_t azimuthStepFor(float minTickSpacing, double extent, int64_t tickCount, bool categories);
    static int64_t radiusStepFor(float minTickSpacing, double height, int64_t tickCount, bool categories);
    // The scene distance between two radius positions (half a tick step):
    // 0 for an axis of one tick or none.
    static double radiusPositionDistance(double length, int64_t tickCount, int64_t radiusStep);

    void setBorderColor(NColor* color) { m_borderColor = color; }
    NColor* borderColor() const { return m_borderColor.get(); }

    // Levels: the count, whether one is built, and its decorations node.
    uint64_t levelCount() const { return m_levelDecorations ? m_levelDecorations->count() : 0; }
    NGLSceneObject* levelDecorations(uint64_t index) const;
    NGLSceneObject* levelLabels(uint64_t index) const;
    int64_t currentLevel() const { return m_currentLevel; }
    int64_t levelFactor() const { return m_levelFactor; }

    bool m_borderVisible = true;
    float m_borderThickness = 2;

    // Measures the labels' room again (updateData does it after the axes'
    // ranges).
    void updateMarginForSubscriptions();

protected:
    NSmartPtr<NGLSceneObject> createSceneObject(NGLRenderManager* manager) override;

private:
    void addAxisLabels();
    void addAxisLabelsToLevel(int64_t level, int64_t azimuthStep, int64_t radiusStep);
    // An azimuth label at the rim in the direction u; answers its size
    // (0 x 0 when none was made).
    NSize addRadiusLabel(NGLSceneObject* decorations, NGLSceneObject* labels, const NPoint& u, int64_t tickIndex,
                         double value);
    // A radius tick at the point, across the direction at `angle`, and its
    // label left of it when a labels node is given; answers the label's
    // origin (none without a label). The label stands on a translucent box
    // of the lightness opposite to its text.
    GrafonAzimuthProjectionOrigin* addTick(NGLSceneObject* decorations, NGLSceneObject* labels, bool major,
                                           const NPoint& point, int64_t tickIndex, double angle, float pixelScale,
                                           float halfOuterTick, double value);
    void showLevel(int64_t index, bool show);

    NSmartPtr<GrafonValueAxis> m_azimuthAxis;
    NSmartPtr<GrafonValueAxis> m_radiusAxis;
    NSmartPtr<GrafonAxisGrid> m_grid;
    NSmartPtr<NColor> m_borderColor = NColor::blackColor();
    NSmartPtr<NMutableArray> m_levelDecorations;
    NSmartPtr<NMutableArray> m_levelLabels;
    NSmartPtr<NMutableArray> m_levelExtras;
    int64_t m_currentLevel = -1;
    int64_t m_levelFactor = -1;
    NGLMargin m_subscriptionsMargin = {0, 0, 0, 0};
};
