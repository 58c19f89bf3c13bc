// The highlight displayer: the visible marker of connected-point series,
// blended towards its highlighter's colour while a highlight runs.
#include "GrafonMarkerDisplayer.h"

#include <cstring>

#include "GrafonMarkerDisplayerShared.h"
#include "GrafonPointHighlighter.h"
#include "GrafonUserInfo.h"
#include "NGLEffect.h"
#include "NGLRenderInfo.h"
#include "NGLTexture.h"

// Sizes and draws one marker in two steps: prepare turns the stored base sizes into this frame's x
// sizes and sets the world transform, then render blends old and new size and draws the model.
// Render reads the transition, sizes and transform that prepare left in the shared fields, so
// prepare has to run first. The picking pass swaps in the selection effect, size and colour.
N_DEFINE_CLASSNAME(GrafonHighlightDisplayer);

NTransform GrafonHighlightDisplayer::prepare(NGLPrepareInfo* info)
{
    takeTransition(info);
    if (isFinishedRudiment()) {
        m_worldTransform = info->parentTransform;
        return m_worldTransform;
    }
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    const float s = user ? user->value : 1.0f;
    // The z components keep the base sizes and x is rebuilt from them, so the factors do not pile
    // up from frame to frame: z 6, value 2 and zoom 4 give x 3.
    m_oldScale.x = m_oldScale.z * s;
    m_scale.x = m_scale.z * s;
    m_selectionScale.x = m_selectionScale.z * s;
    if (const GrafonZoomInfo* zoom = grafonmarker::zoomToUndo(info, m_ignoreZoom)) {
        const float y = float(zoom->zoom.y);
        if (y != 0) {
            m_oldScale.x /= y;
            m_scale.x /= y;
            m_selectionScale.x /= y;
        }
    }
    if (info->picking)
        m_scale.x = m_selectionScale.x;
    return blendTransforms(info);
}

void GrafonHighlightDisplayer::drawnColorNonatomic(float* rgba) const
{
    std::memcpy(rgba, m_color, sizeof m_color);
    if (m_highlighter)
        m_highlighter->tintNonatomic(rgba);
}

void GrafonHighlightDisplayer::render(NGLRenderInfo* info)
{
    if (isFinishedRudiment())
        return;
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    if (!effect || !modelNonatomic())
        return;
    const float t = m_transition;
    const float size = m_scale.x * t + m_oldScale.x * (1 - t);
    float color[4];
    drawnColorNonatomic(color);
    NGLTexture* texture = textureNonatomic();
    const bool textured = texture && texture->isFilled();
    // A transparent marker without a texture is skipped in the normal pass only; picking still
    // draws it, so it can be hit.
    if (!info->picking && !textured && !(color[3] > 0))
        return;
    const NTransform m = markerTransform(info, size);
    drawModel(info, effect, info->picking ? m_selectionColor : color, m, !info->picking);
}
