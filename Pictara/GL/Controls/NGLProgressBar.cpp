/*
 * Draws a horizontal progress bar as four textured quads in one model: two end caps of fixed width
 * and two stretched parts that meet at the current position. prepare computes the vertices from
 * the position, frame and texture and writes them into the model, and render then draws that model
 * with the transform prepare stored. Public setters queue changes through the render manager,
 * which reach the members in setValueForProp.
 */
#include "NGLProgressBar.h"

#include <algorithm>
#include <cmath>

#include "NDebug.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLProgressBar);

namespace {

// Vertices 0 to 7 run along the bottom and 8 to 15 above them, so quad q uses 2q, 2q + 1 and the
// same two plus 8. Quads share no vertices, which lets the texture coordinate jump where two of
// them meet.
constexpr uint32_t kProgressIndices[24] = {0, 1, 9,  9,  8,  0, 2, 3, 11, 11, 10, 2,
                                           4, 5, 13, 13, 12, 4, 6, 7, 15, 15, 14, 6};

} // namespace

NSmartPtr<NGLModel> NGLProgressModel()
{
    // The vertices start as zeros and are rewritten by prepare, hence the dynamic setting. A new
    // model is made at each call, so bars do not overwrite each other's vertices.
    NGLModelSettings settings;
    settings.vertexComponents = 5;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    settings.dynamicVertices = 1;
    float zeros[NGLProgressBar::kVertexFloatCount] = {};
    return NGLModel::modelCopyingVerticesAndIndices(settings, zeros, NGLProgressBar::kVertexFloatCount,
                                                    kProgressIndices, 24, false);
}

void NGLProgressVertices(const double xs[8], const float us[8], double height, float* out)
{
    // Writes 16 vertices of 5 floats, so `out` must have room for 80.
    for (int k = 0; k < 16; ++k) {
        float* v = out + 5 * k;
        v[0] = float(xs[k % 8]);
        v[1] = k < 8 ? 0.0f : float(height);
        v[2] = 0;
        v[3] = us[k % 8];
        v[4] = k < 8 ? 0.0f : 1.0f;
    }
}

bool NGLProgressBar::setValueForProp(NObject* value, int key)
{
    // A value that is no number gives a null here, which sets position 0 or left to right.
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case NGLProgressBarPositionPropKey:
        m_position = number ? number->floatValue() : 0.0f;
        return true;
    case NGLProgressBarRightToLeftPropKey:
        m_rightToLeft = number && number->boolValue();
        return true;
    default:
        return NGLBar::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLProgressBar::getValueForProp(int key) const
{
    switch (key) {
    case NGLProgressBarPositionPropKey:
        return NNumber::numberWithFloat(m_position);
    case NGLProgressBarRightToLeftPropKey:
        return NNumber::numberWithBool(m_rightToLeft);
    default:
        return NGLBar::getValueForProp(key);
    }
}

void NGLProgressBar::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setEffectKey(NGLTexturedEffectKey);
    setModelNonatomic(NGLProgressModel());
    // The caps take the outer 42% of the texture on either side, and the stretched parts share the
    // strip between 0.42 and 0.58.
    const float coords[4] = {0.42f, 0.42f, 0.58f, 0.58f};
    setTexCoordsNonatomic(coords);
}

void NGLProgressBar::progressVertices(float fill, float* out) const
{
    const float* t = texCoordsNonatomic();
    // Needs a texture; prepare calls this only after drawableNonatomic. A texture 64 pixels wide
    // at a content scale of 2 gives b = 32 points, so both caps become trunc(13.44) = 13 points
    // wide.
    double b = double(textureNonatomic()->size().width) / double(m_contentScale);
    NRect frame = frameNonatomic();
    double lc = std::trunc(t[0] * b), rc = std::trunc((1 - t[3]) * b);
    double w = std::trunc(frame.size.width), h = std::trunc(frame.size.height);
    // The fill covers only the space between the caps: with a width of 200 and a fill of 0.5, x =
    // 174 * 0.5 + 13 = 100. At 0 or 1 one of the stretched quads has no width.
    double x = std::trunc((w - lc - rc) * fill + lc);
    // The part left of x samples the texture up to just before the middle, the other from just
    // after it. Staying one point away on both sides, here 1 / 32, keeps the two halves from
    // mixing at the join.
    float mid = (t[1] + t[2]) / 2, e = float(1 / b);
    const double xs[8] = {0, lc, lc, x, x, w - rc, w - rc, w};
    const float us[8] = {0, t[0], t[1], mid - e, mid + e, t[2], t[3], 1};
    NGLProgressVertices(xs, us, h, out);
}

NTransform NGLProgressBar::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform;
    m_projection = info->projection;
    if (visibleNonatomic() && drawableNonatomic()) {
        NRect frame = frameNonatomic();
        // The frame's origin goes into m_progressTransform only; the published world transform
        // stays that of the parent.
        m_transform = NTransform::makeTranslation(float(frame.origin.x + info->originOffset.x),
                                                  float(frame.origin.y + info->originOffset.y), 0);
        m_progressTransform = info->parentTransform * m_transform;
        NAssert(!isVertical(), "Vertical slider not implemented");
        float vertices[kVertexFloatCount];
        // From right to left the split is mirrored: position 0.25 puts it at 0.75 of the space
        // between the caps.
        progressVertices(m_rightToLeft ? 1 - m_position : m_position, vertices);
        writeVertices(m_model, vertices, kVertexFloatCount);
    }
    if (m_renderManager) {
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(info->originOffset),
                                                         NGLSpriteScreenOffsetPropKey);
    }
    return m_worldTransform;
}

void NGLProgressBar::render(NGLRenderInfo* info)
{
    // The same test as in prepare, so a bar whose vertices were not written is not drawn.
    if (!visibleNonatomic() || !drawableNonatomic())
        return;
    drawBar(info, m_progressTransform);
}

// ------------------------------------------------------------ any thread

float NGLProgressBar::position() const { return requiredValue<NNumber>(NGLProgressBarPositionPropKey)->floatValue(); }

void NGLProgressBar::setPosition(float position)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(std::clamp(position, 0.0f, 1.0f)),
                                      NGLProgressBarPositionPropKey);
}

void NGLProgressBar::setPositionAnimated(float position, float duration, float delay)
{
    // Starts from the present position. The target must already lie between 0 and 1, as only
    // setPosition clamps.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(this->position()),
                                      NNumber::numberWithFloat(position), NGLProgressBarPositionPropKey, duration,
                                      delay, false, false);
}

float NGLProgressBar::value() const { return m_minimumValue + position() * (m_maximumValue - m_minimumValue); }

void NGLProgressBar::setValue(float value)
{
    // The inverse of value(): with a range of 10 to 20, 12.5 gives 0.25. Values outside the range
    // end at the nearer end through setPosition's clamp. The minimum and maximum must differ.
    setPosition((value - m_minimumValue) / (m_maximumValue - m_minimumValue));
}

bool NGLProgressBar::usingRightToLeft() const
{
    return requiredValue<NNumber>(NGLProgressBarRightToLeftPropKey)->boolValue();
}

void NGLProgressBar::setUsingRightToLeft(bool rightToLeft)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(rightToLeft), NGLProgressBarRightToLeftPropKey);
}
