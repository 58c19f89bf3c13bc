// One region of a map chart: the triangle models of the region's polygons
// filled in the region's colour, and one border strip per ring in the
// border colour and thickness. The region takes part in colour picking
// (its polygons drawn in its selection colour) and hover through its base.
//
// Fill: the current colour, faded from the old one by the frame's
// transition once the displayer has old values (not on its first update),
// then moved towards the highlighter's colour by its colour transition.
// Borders: effect 60, drawn twice with u_width (w, 1, w, 1) and then
// (-w, 1, -w, 1), w = thickness x content scale x 0.5, which makes one band
// 2w pixels wide; nothing with a thickness of 0. The border colour fades
// like the fill but is never highlighted.
//
// Unlike the marker displayer, prepare blends no transforms; a frame
// without a GrafonUserInfo keeps the last transition.
//
// Properties (others go to GrafonMarkerDisplayer):
//   32 polygons (NArray of NGLModel; render side links every model)
//   33 borders (NArray of NGLModel; linked the same way)
#pragma once

#include <cstdint>

#include "GrafonMarkerDisplayer.h"
#include "NGeometry.h"

class NArray;

N_DECLARE_CLASSNAME(GrafonMapDisplayer);

enum : int32_t {
    GrafonMapDisplayerPolygonsPropKey = 32,
    GrafonMapDisplayerBordersPropKey = 33,
};
static_assert(GrafonMapDisplayerPolygonsPropKey == GrafonMarkerDisplayerIgnoreZoomPropKey + 1);

class GrafonMapDisplayer
    : public NInherits<GrafonMapDisplayer, GrafonSelectingDisplayer, GrafonMapDisplayer_className> {
public:
    static constexpr int32_t kFillEffectKey = 4;
    static constexpr int32_t kBorderEffectKey = 60;

    GrafonMapDisplayer();
    ~GrafonMapDisplayer() override;

    bool setValueForProp(NObject* value, int key) override;
    // Render manager, one picking id, effect 60 for the borders, effect 4
    // for the fill.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;

    // ------------------------------------------------ main thread
    void setPolygons(NArray* models);
    void setBorders(NArray* models);
    // The anchor of the region's tooltip and label, in map units.
    const NPoint& centre() const { return m_centre; }
    void setCentre(const NPoint& centre) { m_centre = centre; }

    // ------------------------------------------------ render side
    NArray* polygonsNonatomic() const { return m_polygons; }
    NArray* bordersNonatomic() const { return m_borders; }
    // The fill colour drawn in the normal pass (transition and highlight
    // applied).
    void fillColorNonatomic(float* rgba) const;
    void borderColorDrawnNonatomic(float* rgba) const;

private:
    void linkModels(NArray* models);
    void renderPolygons(NGLEffect* effect, const NTransform& mvp, const float* color);

    NSmartPtr<NArray> m_polygons;
    NSmartPtr<NArray> m_borders;
    NPoint m_centre{0, 0};
};
