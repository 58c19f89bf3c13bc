// The drawer of touch-area series: a background picture (the settings'
// background, a texture brush with a bitmap) over the whole chart, with
// rectangular areas on it that answer taps.
//
// Areas are fractions of the picture, x to the right and y downwards from
// its top left; the area (x, y, w, h) is drawn as the quad from (x, 1 - y -
// h) to (x + w, 1 - y) of the unit picture square. They are invisible in
// the normal pass and drawn in their picking colours in the picking pass,
// so that a tap reports the area's point; tooltips and labels are anchored
// at their centres. The settings' areasDebugMode draws them as translucent
// red over the picture.
//
// Every update posts the areas model, the debug effect and the picture: an
// update that has nothing to draw (no background, no area) posts none of
// the first two, so that no area of an earlier update can still be picked
// or shown. An area whose series takes no part in point selection is
// written in colour 0 (no point).
//
// Fitting: the unit square covers the viewport keeping the picture's
// proportions (one side fits, the other overflows equally at both ends);
// correctContentRect gives the chart the matching content rectangle and
// minimum zoom.
//
// Properties (keys outside 15, 19 and 25 go to GrafonSolidDrawer):
//   15 the areas model (NGLModel) [none]
//   19 the debug effect key (NNumber) [none]
//   25 the picture (NBitmap; anything else drops the texture)
#pragma once

#include <cstdint>

#include "GrafonSolidDrawer.h"
#include "NTransform.h"

class NBitmap;
class NGLModel;
class NGLTexture;

N_DECLARE_CLASSNAME(GrafonTouchAreaDrawer);

enum : int32_t {
    GrafonTouchAreaDrawerAreasPropKey = 15,
    GrafonTouchAreaDrawerDebugEffectPropKey = 19,
    GrafonTouchAreaDrawerBackgroundPropKey = 25,
};

class GrafonTouchAreaDrawer
    : public NInherits<GrafonTouchAreaDrawer, GrafonSolidDrawer, GrafonTouchAreaDrawer_className> {
public:
    static constexpr uint32_t kAreaStride = 7;
    static constexpr int32_t kQuadModelKey = 2;
    static constexpr int32_t kTextureEffectKey = 3;
    static constexpr int32_t kFillEffectKey = 4;
    static constexpr int32_t kVertexColorEffectKey = 5;

    GrafonTouchAreaDrawer();
    ~GrafonTouchAreaDrawer() override;

    // ------------------------------------------------ update side
    // The render manager, the sprite quad, the texturing effect and the
    // vertex-colour selection effect.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    void updateData() override;
    void correctContentRect(NRect& contentRect, const NRect& bounds) override;
    bool cartesianSystemAllowed() override { return false; }

    // ------------------------------------------------ render side
    bool setValueForProp(NObject* value, int key) override;
    NTransform prepare(NGLPrepareInfo* info) override;
    void render(NGLRenderInfo* info) override;

    NGLModel* areasModelNonatomic() const { return m_areasModel; }
    NGLEffect* debugEffectNonatomic() const { return m_debugEffect; }
    NGLTexture* backgroundTextureNonatomic() const { return m_backgroundTexture; }
    // The fitting of the last preparation (identity without a picture).
    const NTransform& fitTransformNonatomic() const { return m_fit; }

private:
    bool textureReady() const;
    void setBackgroundNonatomic(NObject* value);

    NSmartPtr<NGLTexture> m_backgroundTexture;
    NSmartPtr<NGLModel> m_areasModel;
    NSmartPtr<NGLEffect> m_debugEffect;
    float m_backgroundAlpha = 1.0f;
    NTransform m_fit;
};
