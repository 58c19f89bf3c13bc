/*
 * Draws a scroll bar as three textured quads, a cap at either end and a stretched middle, with a
 * settable length and position. The setters put a value into a transaction of the render manager
 * under a property key, and setValueForProp stores it in the member that drawing reads. On each
 * pass prepare has to come before render: it notes the transforms and offsets and rebuilds the
 * vertices from the current length. The position is left out of the vertices and enters only as a
 * translation in render.
 */
#include "NGLScrollBar.h"

#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLScrollBar);

namespace {

// Each group of six indices makes one quad from two triangles in the pattern a b c, a c d: 4 6 8
// and 4 8 9 form the start cap. The corner tables below must stay in step with this list, as each
// of the twelve vertices belongs to exactly one quad.
constexpr uint32_t kScrollIndices[18] = {0, 2, 10, 0, 10, 11, 4, 6, 8, 4, 8, 9, 1, 7, 5, 1, 5, 3};
// The corners of each quad in the order the indices go round them: start
// and end of its range along the bar at the near side, then the far side.
constexpr uint32_t kStartCap[4] = {4, 6, 8, 9};
constexpr uint32_t kMiddle[4] = {1, 7, 5, 3};
constexpr uint32_t kEndCap[4] = {0, 2, 10, 11};

} // namespace

bool NGLScrollBar::setValueForProp(NObject* value, int key)
{
    // A null value leaves number null, and both properties then fall back to 0.
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case NGLScrollBarLengthPropKey:
        m_length = number ? number->floatValue() : 0.0f;
        return true;
    case NGLScrollBarPositionPropKey:
        m_position = number ? number->floatValue() : 0.0f;
        return true;
    default:
        return NGLBar::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLScrollBar::getValueForProp(int key) const
{
    switch (key) {
    case NGLScrollBarLengthPropKey:
        return NNumber::numberWithFloat(m_length);
    case NGLScrollBarPositionPropKey:
        return NNumber::numberWithFloat(m_position);
    default:
        return NGLBar::getValueForProp(key);
    }
}

void NGLScrollBar::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setEffectKey(NGLTexturedEffectKey);
    // Three quads of four vertices and six indices each give the 12 and 18. Quads share no
    // vertices because texture coordinates jump where they meet.
    setModelNonatomic(barModel(12, kScrollIndices, 18));
}

void NGLScrollBar::scrollVertices(float* out) const
{
    const float* t = texCoordsNonatomic();
    NIntSize texture = textureNonatomic()->size();
    float tw = float(texture.width), th = float(texture.height);
    bool vertical = isVertical();
    float thickness = vertical ? tw : th;
    // Each cap takes half the texture's extent along the bar. With half = 10 and a length of 100
    // the quads cover 0-10, 10-90 and 90-100, so only the middle stretches. A length of at least 2
    // * half keeps the middle from running backwards.
    float half = vertical ? th / 2 : tw / 2;
    float len = m_length;
    struct Quad {
        const uint32_t* corners;
        float s0, s1; // along the bar
        float v0, v1; // texture v along the bar
        float u0, u1; // texture u across, near side to far side (horizontal)
    };
    const Quad quads[3] = {
        {kStartCap, 0, half, 0, t[3], 0, 1},
        {kMiddle, half, len - half, t[2], t[1], 1, 0},
        {kEndCap, len - half, len, t[0], 1, 0, 1},
    };
    for (const Quad& quad : quads) {
        // (along, across) of the four corners in index order.
        const float along[4] = {quad.s0, quad.s1, quad.s1, quad.s0};
        const float across[4] = {0, 0, thickness, thickness};
        const float vs[4] = {quad.v0, quad.v1, quad.v1, quad.v0};
        // A vertical bar runs u the other way across.
        const float u0 = vertical ? quad.u1 : quad.u0, u1 = vertical ? quad.u0 : quad.u1;
        const float us[4] = {u0, u0, u1, u1};
        for (int c = 0; c < 4; ++c) {
            // A vertex is five floats, x, y, z, u, v, so corner index k starts at float 5 * k;
            // vertex 10 begins at float 50.
            float* v = out + 5 * quad.corners[c];
            // Along and across swap places between x and y here, which lets one quad table serve
            // both directions.
            v[0] = vertical ? across[c] : along[c];
            v[1] = vertical ? along[c] : across[c];
            v[2] = 0;
            v[3] = us[c];
            v[4] = vs[c];
        }
    }
}

NTransform NGLScrollBar::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform;
    m_projection = info->projection;
    m_offset = info->originOffset;
    m_viewportOrigin = info->viewport.origin;
    if (visibleNonatomic() && drawableNonatomic()) {
        float vertices[kVertexFloatCount];
        scrollVertices(vertices);
        writeVertices(m_model, vertices, kVertexFloatCount);
    }
    // The transform and offset are published even when the bar is hidden and no vertices were
    // written.
    if (m_renderManager) {
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(m_offset),
                                                         NGLSpriteScreenOffsetPropKey);
    }
    return m_worldTransform;
}

void NGLScrollBar::render(NGLRenderInfo* info)
{
    // Writing the test as a negated comparison also skips an alpha that is not a number.
    if (!visibleNonatomic() || !drawableNonatomic() || !(alphaNonatomic() > 0))
        return;
    NRect frame = frameNonatomic();
    double cs = m_contentScale;
    double x = frame.origin.x, y = frame.origin.y;
    if (isVertical()) {
        // A vertical bar sits against the right edge of its frame. With a frame width of 200, a
        // texture 20 pixels wide and a content scale of 2, it starts 190 to the right of the
        // frame's origin.
        x += frame.size.width - double(textureNonatomic()->size().width) / cs;
        y += m_position;
    } else {
        x += m_position;
    }
    x += m_offset.x - m_viewportOrigin.x;
    y += m_offset.y - m_viewportOrigin.y;
    // The vertices are in texture pixels, so they are scaled by 1 / cs, while the translation is
    // already in frame units. The length shrinks with them but the position does not: at scale 2 a
    // length of 100 covers 50.
    NTransform model = NTransform::makeScaleTranslate(float(1 / cs), float(1 / cs), 1, float(x), float(y), 0);
    drawBar(info, m_worldTransform * model);
}

// ------------------------------------------------------------ any thread

float NGLScrollBar::length() const { return requiredValue<NNumber>(NGLScrollBarLengthPropKey)->floatValue(); }

void NGLScrollBar::setLength(float length)
{
    // Needs a render manager, which is used without a check. The length is passed on unclamped.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(length), NGLScrollBarLengthPropKey);
}

float NGLScrollBar::position() const { return requiredValue<NNumber>(NGLScrollBarPositionPropKey)->floatValue(); }

void NGLScrollBar::setPosition(float position)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(position), NGLScrollBarPositionPropKey);
}
