/*
 * Draws a single bubble marker and animates it in two independent ways: between two time stamps by
 * the fraction of the time index, and from older values by the transition factor. prepareBubble
 * works out position, angles, size, colours and effect from the point's states; prepare turns
 * position and angles into the world transform, with an optional shift towards a target; render
 * applies the size and draws, either in colour or for picking. Each step reads fields the earlier
 * ones left, so a frame needs them in that order. Textures are kept per time index.
 */
#include "GrafonBubbleDisplayer.h"

#include <cmath>
#include <cstring>

#include "Grafon.h"
#include "GrafonBubbleSeries.h"
#include "GrafonCircleModel.h"
#include "GrafonColorGetter.h"
#include "GrafonMarker.h"
#include "GrafonPoint.h"
#include "GrafonPointHighlighter.h"
#include "GrafonUserInfo.h"
#include "NColor.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLStateManager.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"
#include "NWTextureBrush.h"

N_DEFINE_CLASSNAME(GrafonBubbleDisplayer);

namespace {

// The bordered plain effect of disc markers: the fill inside, the border
// colour on a rim of u_alpha pixels.
const int32_t kDiscEffectKey = 28;
const float kMovedDistance = 1e-5f;
// Scene units per second at which the drawn position follows the
// simulated one.
const float kShiftSpeed = 10.0f;

// A marker attribute of a state: its own marker with the series' marker as
// fallback, or the series' marker alone.
template <class Getter> auto attribute(GrafonMarker* state, GrafonMarker* series, Getter get)
{
    if (state)
        return get(state, series);
    if (series)
        return get(series, static_cast<GrafonMarker*>(nullptr));
    // With neither marker the result is value-initialised: null for a brush, 0 for a size, an
    // angle or a thickness.
    return decltype(get(series, series))();
}

NWBrush* brushOf(GrafonMarker* state, GrafonMarker* series)
{
    return attribute(state, series, [](GrafonMarker* m, GrafonMarker* f) { return m->getBrush(f); });
}

NWBrush* borderBrushOf(GrafonMarker* state, GrafonMarker* series)
{
    return attribute(state, series, [](GrafonMarker* m, GrafonMarker* f) { return m->getBorderBrush(f); });
}

void premultipliedColor(NWSolidColorBrush* brush, float* rgba)
{
    for (int i = 0; i < 4; ++i)
        rgba[i] = 0;
    if (brush && brush->color())
        brush->color()->floatComponentsRGBAPremul(rgba);
}

// The axis of the kind, or of its secondary kind when asked.
double resolveOn(Grafon* chart, GrafonValueAxisKind kind, bool secondary, double value)
{
    GrafonCartesianSystem* system = chart ? chart->cartesianSystem() : nullptr;
    // Each secondary kind is the primary one plus 1, so 2 becomes 3. Without a chart, system or
    // axis the value comes back unresolved.
    GrafonValueAxis* axis =
        system ? system->valueAxisForKind(GrafonValueAxisKind(kind + (secondary ? 1 : 0))) : nullptr;
    return axis ? axis->resolveCoordinateNonatomic(value) : value;
}

} // namespace

GrafonBubbleDisplayer::GrafonBubbleDisplayer() = default;

GrafonBubbleDisplayer::~GrafonBubbleDisplayer()
{
    // A frame in flight may still sample the textures.
    if (m_renderManager)
        for (NSmartPtr<NGLTexture>& texture : m_textures)
            if (texture)
                m_renderManager->addToTransactionForDestruction(texture);
    m_textures.clear();
    m_textureBitmaps.clear();
}

void GrafonBubbleDisplayer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonSelectingDisplayer::setDefaultsFromRenderManager(renderManager);
    if (m_renderManager)
        initSelection();
}

void GrafonBubbleDisplayer::updateCacheNonatomic()
{
    GrafonSelectingDisplayer::updateCacheNonatomic();
    // The next transition starts from the target of the last one, not from the position drawn at
    // that moment.
    m_oldPosition = m_targetPosition;
}

void GrafonBubbleDisplayer::initPositionShiftNonatomic()
{
    // A w of -1 marks the shift target as not set yet; once it is set, further calls change
    // nothing.
    if (m_shiftTarget.w != -1)
        return;
    m_shiftTarget = m_currentPosition;
    m_shiftedPosition = m_currentPosition;
    m_shiftSettled = true;
    m_moved = true;
}

void GrafonBubbleDisplayer::prepareBubble(NGLPrepareInfo* info)
{
    GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(info->userInfo.get());
    m_transition = user ? user->transition : 1.0f;
    // In both scales z holds a target size, while m_scale.x is the size drawn. Going from 8 to 0,
    // a rudiment at transition 0.25 is drawn at 6. It returns before the point is read, so
    // position and colours stay as they were.
    if (m_rudiment) {
        // Shrinks from its last size to the one the drawer gave it.
        m_scale.x = m_oldScale.z + (m_scale.z - m_oldScale.z) * m_transition;
        return;
    }
    GrafonPoint* point = m_point;
    Grafon* chart = point ? point->chart() : nullptr;
    if (!point)
        return;

    // Before the first stamp the index reads as 0, without fraction.
    const float t = chart ? chart->timeIndexNonatomic() : 0.0f;
    // A time index of 2.25 gives index 2 and fraction 0.25, so state 2 counts for three quarters
    // and state 3 for one.
    const uint64_t index = t > 0 ? uint64_t(t) : 0;
    const float f = t > 0 ? t - std::trunc(t) : 0.0f;
    GrafonPointState* a = point->state(index);
    if (!a)
        return;
    // Without a next state, using a twice makes the mixes below constant.
    GrafonPointState* b = point->state(index + 1);
    if (!b)
        b = a;
    GrafonBubbleSeries* series = NQueryClass<GrafonBubbleSeries>(point->series());
    GrafonMarker* seriesMarker = series ? series->marker() : nullptr;
    GrafonHosting* hosting = series ? series->hosting() : nullptr;
    GrafonMarker* markerA = a->marker();
    GrafonMarker* markerB = b->marker();

    const bool in3D = chart && chart->viewport() && chart->viewport()->drawIn3DNonatomic();
    const auto lerp = [f](double from, double to) { return from + (to - from) * f; };
    const NVector previous = m_currentPosition;
    // Data values are mixed first and resolved on the axis afterwards: x 10 and 20 at fraction
    // 0.25 resolve 12.5. On an axis that is not linear this differs from mixing the resolved
    // coordinates.
    m_targetPosition.x = float(resolveOn(chart, 0, hosting && hosting->hostsOnSX, lerp(a->x(), b->x())));
    m_targetPosition.y = float(resolveOn(chart, 2, hosting && hosting->hostsOnSY, lerp(a->y(), b->y())));
    m_targetPosition.z = in3D ? float(resolveOn(chart, 4, hosting && hosting->hostsOnSZ, lerp(a->z(), b->z()))) : 0.0f;
    m_targetPosition.w = 1;
    // An old w of -1 means there is nothing to move from, so the target is taken at once. m_moved
    // then compares with the position of the previous call.
    m_currentPosition =
        m_oldPosition.w != -1 ? m_oldPosition.transit(m_targetPosition, m_transition) : m_targetPosition;
    m_moved = (m_currentPosition - previous).length() > kMovedDistance;

    const auto angle = [&](float (GrafonMarker::*get)(GrafonMarker*) const) {
        const auto read = [get](GrafonMarker* m, GrafonMarker* fallback) { return (m->*get)(fallback); };
        const float from = attribute(markerA, seriesMarker, read);
        const float to = attribute(markerB, seriesMarker, read);
        return from + (to - from) * f;
    };
    m_angles =
        NVector{angle(&GrafonMarker::getAngleX), angle(&GrafonMarker::getAngleY), angle(&GrafonMarker::getAngleZ), 0};

    const auto sizeOf = [](GrafonMarker* m, GrafonMarker* fallback) { return m->getSize(fallback); };
    const float s = attribute(markerA, seriesMarker, sizeOf) * (1 - f) + attribute(markerB, seriesMarker, sizeOf) * f;
    const float pixelScale = user ? user->value : 1.0f;
    GrafonSizeAxis* sizeAxis = chart ? chart->sizeAxis() : nullptr;
    const float target = (sizeAxis ? sizeAxis->resolveSizeNonatomic(s) : s) * pixelScale;
    m_gasVelocity = NVector{0, 0, 0, 1};
    m_scale.z = target;
    m_scale.x = m_oldScale.z + (target - m_oldScale.z) * m_transition;
    // Only the drawn size is divided, so m_scale.z stays the unzoomed target: a size of 6 at zoom
    // 2 becomes 3. A zoom of 0 is passed over to avoid the division.
    if (GrafonZoomInfo* zoom = m_ignoreZoom ? NQueryClass<GrafonZoomInfo>(info->userInfo.get()) : nullptr)
        if (zoom->zoom.y != 0)
            m_scale.x = float(m_scale.x / zoom->zoom.y);
    m_flat = user ? user->flag : false;

    performBrushTransition(markerA, markerB, f, int64_t(index), seriesMarker);
    performBorderTransition(markerA, markerB, seriesMarker, f);
}

void GrafonBubbleDisplayer::performBrushTransition(GrafonMarker* markerA, GrafonMarker* markerB, float fraction,
                                                   int64_t index, GrafonMarker* seriesMarker)
{
    NWBrush* brushA = brushOf(markerA, seriesMarker);
    NWBrush* brushB = brushOf(markerB, seriesMarker);
    // A brush missing on one side is taken from the other, so there is no fade from or to nothing.
    // With none on either side, effect, colour and texture keep their last values.
    if (!brushA)
        brushA = brushB;
    if (!brushB)
        brushB = brushA;
    if (!brushA)
        return;

    NWSolidColorBrush* solidA = NQueryClass<NWSolidColorBrush>(brushA);
    NWTextureBrush* textureA = NQueryClass<NWTextureBrush>(brushA);
    const bool knownB = NQueryClass<NWSolidColorBrush>(brushB) || NQueryClass<NWTextureBrush>(brushB)
        || NQueryClass<NWGradientBrush>(brushB);
    const GrafonMarkerShape shape =
        attribute(markerB, seriesMarker, [](GrafonMarker* m, GrafonMarker* fallback) { return m->getShape(fallback); });
    // Key 0 leaves the current effect in place. Shape 1 takes the disc effect whatever the brush;
    // otherwise the brush of the later state decides, if it is one of the three known kinds.
    int32_t key = 0;
    if (shape == 1)
        key = kDiscEffectKey;
    else if (knownB)
        key = effectKeyForBrush(brushB);
    NGLShaderRepo* shaders = m_renderManager ? m_renderManager->shaderRepo() : nullptr;
    if (key != 0 && shaders && (!effectNonatomic() || effectNonatomic()->effectKey() != key))
        setEffectNonatomic(shaders->effectForKey(key));

    if (solidA) {
        float a[4];
        premultipliedColor(solidA, a);
        // Two solid brushes are mixed on premultiplied components: 0.8 and 0.4 at fraction 0.25
        // give 0.7. Towards another kind of brush the first colour is held.
        if (NWSolidColorBrush* solidB = NQueryClass<NWSolidColorBrush>(brushB)) {
            float b[4];
            premultipliedColor(solidB, b);
            for (int i = 0; i < 4; ++i)
                m_color[i] = a[i] * (1 - fraction) + b[i] * fraction;
        } else {
            std::memcpy(m_color, a, sizeof a);
        }
    } else if (textureA) {
        setTextureNonatomic(textureForIndex(textureA, index < 0 ? 0 : uint64_t(index)));
    }
}

NGLTexture* GrafonBubbleDisplayer::textureForIndex(NWTextureBrush* brush, uint64_t index)
{
    NBitmap* bitmap = brush->bitmap();
    // A cached texture counts only while its bitmap is the same object; the two arrays are resized
    // together so that one index serves both.
    if (index < m_textures.size() && m_textures[index] && m_textureBitmaps[index].get() == bitmap)
        return m_textures[index];
    if (m_textures.size() <= index) {
        m_textures.resize(size_t(index) + 1);
        m_textureBitmaps.resize(size_t(index) + 1);
    }
    NSmartPtr<NGLTexture> texture;
    // A run of stamps with one bitmap shares one texture: each index takes it over from the index
    // before, as long as that one is filled in.
    if (index > 0 && m_textures[index - 1] && m_textureBitmaps[index - 1].get() == bitmap) {
        texture = m_textures[index - 1];
    } else if (bitmap && m_renderManager) {
        texture = NGLTexture::textureWithBitmap(m_renderManager->stateManager(), bitmap);
        // A texture this index made before from another bitmap goes after
        // the frame.
        if (m_textures[index] && m_textures[index] != texture)
            m_renderManager->addToTransactionForDestruction(m_textures[index]);
    }
    m_textures[index] = texture;
    m_textureBitmaps[index] = bitmap;
    // The raw pointer stays valid after the local reference goes, because m_textures holds another
    // one.
    return texture;
}

NGLTexture* GrafonBubbleDisplayer::cachedTextureNonatomic(uint64_t index) const
{
    return index < m_textures.size() ? m_textures[index].get() : nullptr;
}

void GrafonBubbleDisplayer::performBorderTransition(GrafonMarker* markerA, GrafonMarker* markerB,
                                                    GrafonMarker* seriesMarker, float fraction)
{
    GrafonVector a, b;
    const bool hasA = GrafonColorGetter::getColorFromBrush(borderBrushOf(markerA, seriesMarker), 0, a);
    const bool hasB = GrafonColorGetter::getColorFromBrush(borderBrushOf(markerB, seriesMarker), 0, b);
    if (!hasA && !hasB) {
        for (float& c : m_borderColor)
            c = 0;
        m_borderThickness = 0;
        return;
    }
    // A colour missing on one side is borrowed, so the colour stays constant while the thickness
    // is still mixed: 2 and 4 at fraction 0.5 give 3.
    if (!hasA)
        a = b;
    if (!hasB)
        b = a;
    const auto thicknessOf = [](GrafonMarker* m, GrafonMarker* fallback) { return m->getBorderThickness(fallback); };
    const float thicknessA = float(attribute(markerA, seriesMarker, thicknessOf));
    const float thicknessB = float(attribute(markerB, seriesMarker, thicknessOf));
    m_borderThickness = thicknessA * (1 - fraction) + thicknessB * fraction;
    const float from[4] = {a.x, a.y, a.z, a.w};
    const float to[4] = {b.x, b.y, b.z, b.w};
    for (int i = 0; i < 4; ++i)
        m_borderColor[i] = from[i] * (1 - fraction) + to[i] * fraction;
}

NTransform GrafonBubbleDisplayer::prepare(NGLPrepareInfo* info)
{
    NVector translation = m_currentPosition;
    if (m_shiftTarget.w != -1) {
        // Follows the target at constant speed: a frameDelta of 0.02 allows a step of 0.2, so at
        // distance 1 d is scaled by 0.2. A step longer than the distance would overshoot, so the
        // target is taken instead, which also keeps the division away from a distance of zero.
        NVector d = m_shiftTarget - m_shiftedPosition;
        const float distance = d.length();
        const float step = kShiftSpeed * info->frameDelta;
        if (d.pseudoLength() < 1e-5f || step > distance) {
            m_shiftedPosition = m_shiftTarget;
            m_shiftSettled = true;
        } else {
            d *= step / distance;
            m_shiftedPosition += d;
            m_shiftSettled = false;
        }
        translation = m_shiftedPosition;
    }
    // The bubble's size is not part of this transform; render applies it later, because flat
    // bubbles and discs each treat it differently.
    NTransform local = NTransform::makeTranslation(translation.x, translation.y, translation.z);
    local.rotateX(m_angles.x);
    local.rotateY(m_angles.y);
    local.rotateZ(m_angles.z);
    m_worldTransform = info->parentTransform * local * m_transform;
    m_projection = info->projection;
    return m_worldTransform;
}

void GrafonBubbleDisplayer::drawnColorNonatomic(float* rgba) const
{
    // m_color already holds the mix between two time stamps; this adds the transition from
    // m_oldColor. The highlighter comes last and tints the finished colour in place.
    for (int i = 0; i < 4; ++i)
        rgba[i] = m_oldValuesValid ? m_oldColor[i] + (m_color[i] - m_oldColor[i]) * m_transition : m_color[i];
    if (m_highlighter)
        m_highlighter->tintNonatomic(rgba);
}

void GrafonBubbleDisplayer::render(NGLRenderInfo* info)
{
    if (isFinishedRudiment())
        return;
    NGLEffect* effect = info->picking ? selectionEffectNonatomic() : effectNonatomic();
    NGLModel* model = modelNonatomic();
    if (!effect || !model)
        return;
    float color[4];
    drawnColorNonatomic(color);
    NGLTexture* texture = textureNonatomic();
    const bool textured = texture && texture->isFilled();
    // Picking goes on even for a fully transparent bubble, so it can still be selected.
    if (!info->picking && !textured && !(color[3] > 0))
        return;
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!effect->link(stateManager) || !model->link(stateManager))
        return;

    NGLProgram* program = effect->program();
    program->activate();
    program->begin();
    if (!info->picking) {
        // The thickness is scaled up for the render target: 1.5 at content scale 2 and sample
        // scale 1 gives 3.
        effect->setAlpha(m_contentScale * info->sampleScale * m_borderThickness);
        effect->setBorderColor(m_borderColor);
        if (textured)
            effect->setTexture(texture, 0);
    }

    const float size = m_scale.x;
    NTransform m = m_worldTransform;
    // A flat bubble overwrites two diagonal entries and keeps the translation; size 0.4 with m[5]
    // at 1 gives 0.2.
    if (m_flat) {
        const float s = size * m.m[5] * 0.5f;
        m.m[0] = s;
        m.m[5] = s;
    } else {
        m.scale(size, size, size);
        if (model->modelKey() == GrafonCircleModel::kModelKey) {
            // The disc faces the viewer: a uniform scale at the position.
            const float length = std::sqrt(m.m[0] * m.m[0] + m.m[1] * m.m[1] + m.m[2] * m.m[2]);
            // The length of the first column is the scale with the parent's scale in it: a column
            // of 0, 3, 4 gives 5. The rotation is dropped and the translation kept.
            NTransform facing = NTransform::makeScale(length, length, length);
            facing.m[12] = m.m[12];
            facing.m[13] = m.m[13];
            facing.m[14] = m.m[14];
            m = facing;
        }
    }
    if (info->picking) {
        effect->setColor(m_selectionColor);
    } else {
        effect->setColor(color);
        effect->setMVNTransform(m);
    }
    if (m_flat) {
        // The plot stretches the unit square over the viewport: the longer
        // side is scaled back so the disc stays round.
        const double width = info->viewport.size.width;
        // A viewport of 800 by 400 halves m[0], one of 400 by 800 halves m[5], and a square one
        // changes neither. The MVN transform was set before this, so the correction reaches only
        // the MVP matrix.
        const double height = info->viewport.size.height;
        if (width > height && width > 0)
            m.m[0] *= float(height / width);
        else if (height > width && height > 0)
            m.m[5] *= float(width / height);
    }
    const NTransform mvp = info->viewTransform * m_projection * m;
    effect->setMVP(mvp.m);
    NGLVertexBuffer* buffer = model->vertexBuffer();
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}
