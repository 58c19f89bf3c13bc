/*
 * Draws a textured bar as three quads side by side, so the two end caps keep their set lengths
 * while the middle takes the remaining width. setDefaultsFromRenderManager creates the model with
 * zeroed vertices, and setFrameNonatomic fills them from the cap lengths and texture coordinates.
 * prepare stores the world transform and projection that render needs, so it must run first. The
 * setters at the end only post values; setValueForProp stores them, and they reach the vertices
 * when the frame is next set.
 */
#include "NGLBar.h"

#include <cstring>

#include "NDebug.h"
#include "NGLEffect.h"
#include "NGLInterpolatableValues.h"
#include "NGLProgram.h"
#include "NGLRenderManager.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLBar);

namespace {

// Must equal vertexSize plus texCoordSize in barModel, and the steps of 5 in setFrameNonatomic.
constexpr uint32_t kFloatsPerVertex = 5;
constexpr uint32_t kBarVertexCount = 12;
// Two triangles per quad. Neighbouring quads share no vertices, because u may jump where they
// meet: the left cap ends at t[0] and the middle starts at t[1].
constexpr uint32_t kBarIndices[18] = {0, 1, 2, 2, 3, 0, 4, 5, 6, 6, 7, 4, 8, 9, 10, 10, 11, 8};

// One corner: position and texture coordinate.
void putVertex(float* out, float x, float y, float u, float v)
{
    out[0] = x;
    out[1] = y;
    out[2] = 0;
    out[3] = u;
    out[4] = v;
}

} // namespace

NGLBar::NGLBar() = default;

bool NGLBar::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NGLBarTexCoordsPropKey: {
        // A null value, or one of another class, leaves these zeros in force.
        float coords[4] = {0, 0, 0, 0};
        if (NGLVectorValue* vector = NQueryClass<NGLVectorValue>(value)) {
            const NVector& v = vector->value();
            coords[0] = v.x;
            coords[1] = v.y;
            coords[2] = v.z;
            coords[3] = v.w;
        }
        setTexCoordsNonatomic(coords);
        return true;
    }
    case NGLBarLeftClippingEndLengthPropKey:
    case NGLBarRightClippingEndLengthPropKey: {
        // Both caps read their length the same way; without a number the length is 0 and that cap
        // has no width.
        NNumber* number = NQueryClass<NNumber>(value);
        float length = number ? number->floatValue() : 0.0f;
        (key == NGLBarLeftClippingEndLengthPropKey ? m_leftLength : m_rightLength) = length;
        return true;
    }
    default:
        return NGLControl::setValueForProp(value, key);
    }
}

// The size comes from the member, so coords must point to at least as many floats as m_texCoords
// holds.
void NGLBar::setTexCoordsNonatomic(const float* coords) { std::memcpy(m_texCoords, coords, sizeof(m_texCoords)); }

NSmartPtr<NGLModel> NGLBar::barModel(uint32_t vertexCount, const uint32_t* indices, uint32_t indexCount)
{
    NGLModelSettings settings;
    settings.vertexComponents = kFloatsPerVertex;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    settings.dynamicVertices = 1;
    // The zeros only fix the size of the model: writeVertices overwrites them in place and cannot
    // add vertices.
    std::vector<float> zeros(size_t(vertexCount) * kFloatsPerVertex, 0.0f);
    return NGLModel::modelCopyingVerticesAndIndices(settings, zeros.data(), uint32_t(zeros.size()), indices, indexCount,
                                                    false);
}

void NGLBar::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setEffectKey(NGLTexturedEffectKey);
    setModelNonatomic(barModel(kBarVertexCount, kBarIndices, 18));
}

void NGLBar::writeVertices(NGLModel* model, const float* vertices, uint32_t count)
{
    // The count is in floats, not vertices: the bar passes 12 * 5 = 60.
    NAssert(model->vertexFloatCount() >= count, NGL_BAR_MODEL_RANGE_MESSAGE);
    std::memcpy(model->mutableVertices(), vertices, sizeof(float) * count);
    // Without a vertex buffer only the model's own array changes; with one, the same floats go to
    // both so that they agree.
    if (NGLVertexBuffer* buffer = model->vertexBuffer()) {
        buffer->bindVertices();
        buffer->updateVertices(vertices, 0, count);
    }
}

void NGLBar::setFrameNonatomic(const NRect& frame)
{
    NGLSprite::setFrameNonatomic(frame);
    // The frame is already stored by now; without a texture or model the vertices keep their
    // earlier values.
    if (!textureNonatomic() || !m_model)
        return;
    // The caps are laid out along x only, so a vertical bar must not get here.
    NAssert(!m_vertical, "This code builds wrong quad shape");
    float w = float(frame.size.width), h = float(frame.size.height);
    const float* t = m_texCoords;
    // x and u ranges of the three quads: left cap, middle, right cap.
    const float xs[3][2] = {{0, m_leftLength}, {m_leftLength, w - m_rightLength}, {w - m_rightLength, w}};
    // With width 100, caps of 10 and 20 and t = {0.1, 0.2, 0.8, 0.9}, x runs 0 to 10, 10 to 80 and
    // 80 to 100, while u runs 0 to 0.1, 0.2 to 0.8 and 0.9 to 1. The caps together must not exceed
    // the width, or the middle quad runs backwards.
    const float us[3][2] = {{0, t[0]}, {t[1], t[2]}, {t[3], 1}};
    float vertices[kBarVertexCount * kFloatsPerVertex];
    for (int quad = 0; quad < 3; ++quad) {
        float* out = vertices + quad * 4 * kFloatsPerVertex;
        // The corners go round the quad in the order kBarIndices expects. v is 1 at y 0 and 0 at y
        // h, so it runs against y.
        putVertex(out, xs[quad][0], 0, us[quad][0], 1);
        putVertex(out + 5, xs[quad][1], 0, us[quad][1], 1);
        putVertex(out + 10, xs[quad][1], h, us[quad][1], 0);
        putVertex(out + 15, xs[quad][0], h, us[quad][0], 0);
    }
    writeVertices(m_model, vertices, kBarVertexCount * kFloatsPerVertex);
}

NTransform NGLBar::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform * m_transform;
    m_projection = info->projection;
    if (m_renderManager)
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
    return m_worldTransform;
}

bool NGLBar::drawableNonatomic() const
{
    // drawBar uses the effect, program, model and buffer without testing them, so this check has
    // to pass before it is called.
    NGLEffect* effect = effectNonatomic();
    return textureNonatomic() && m_model && m_model->vertexBuffer() && effect && effect->program();
}

void NGLBar::render(NGLRenderInfo* info)
{
    if (!visibleNonatomic() || !drawableNonatomic())
        return;
    NRect frame = frameNonatomic();
    // The vertices start at (0, 0), so the frame's origin is added here; moving the bar needs no
    // change to them.
    NTransform model = NTransform::makeTranslation(float(frame.origin.x), float(frame.origin.y), 0);
    drawBar(info, m_worldTransform * model);
}

void NGLBar::drawBar(NGLRenderInfo* info, const NTransform& modelView)
{
    NGLEffect* effect = effectNonatomic();
    NGLProgram* program = effect->program();
    NGLVertexBuffer* buffer = m_model->vertexBuffer();
    NRect frame = frameNonatomic();
    program->activate();
    NTransform mvp = info->viewTransform * m_projection * modelView;
    effect->setMVP(mvp.m);
    effect->setAlpha(alphaNonatomic());
    // The size of one pixel as a fraction of the frame: content scale 2 and width 100 give 1 / 200
    // = 0.005.
    const float pixelSize[2] = {float(1.0 / (double(m_contentScale) * frame.size.width)),
                                float(1.0 / (double(m_contentScale) * frame.size.height))};
    effect->setPixelSize(pixelSize);
    effect->setTexture(textureNonatomic(), 0);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}

// ------------------------------------------------------------ any thread

void NGLBar::setTexCoords(float t0, float t1, float t2, float t3)
{
    // setValueForProp unpacks x, y, z and w in this same order: t0 ends the left cap, t1 and t2
    // bound the middle, and t3 starts the right cap.
    m_renderManager->addToTransaction(this, NGLVectorValue::vectorValue(NVector(t0, t1, t2, t3)),
                                      NGLBarTexCoordsPropKey);
}

void NGLBar::setLeftClippingEndLength(float length)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(length), NGLBarLeftClippingEndLengthPropKey);
}

void NGLBar::setRightClippingEndLength(float length)
{
    // The length is in frame units and counts inward from the right edge, since setFrameNonatomic
    // subtracts it from the width.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(length), NGLBarRightClippingEndLengthPropKey);
}
