/*
 * Draws the legend's edge line from three properties: width, colour and alignment. The public
 * setters post a value to the render manager under a property key and the getters read it back by
 * that key, while setValueForProp and getValueForProp work on the members directly. A colour or
 * alignment that arrives only marks the model; prepare rebuilds it, and render then stretches it
 * over the parent sprite's frame. A change therefore shows only once prepare has run ahead of
 * render.
 */
#include "NWScrollLegendLine.h"

#include <cmath>

#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderManager.h"
#include "NGLSprite.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NWScrollLegendLine);

namespace {

// The engine's wide-line effect.
constexpr int32_t kLineEffectKey = 6;
// Position (x, y, z, side) and colour.
constexpr uint32_t kLineStride = 8;

} // namespace

bool NWScrollLegendLine::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NWScrollLegendLineWidthPropKey: {
        NNumber* width = NQueryClass<NNumber>(value);
        // No rebuild is marked here, because the width is not part of the vertices: render reads
        // m_lineWidth anew at each draw.
        m_lineWidth = width ? width->floatValue() : 1;
        return true;
    }
    case NWScrollLegendLineColorPropKey: {
        // The components are stored multiplied by alpha, so a half-transparent pure red is held as
        // (0.5, 0, 0, 0.5).
        NColor* color = NQueryClass<NColor>(value);
        if (color)
            color->floatComponentsRGBAPremul(m_color);
        else
            m_color[0] = m_color[1] = m_color[2] = m_color[3] = 0;
        m_modelDirty = true;
        return true;
    }
    case NWScrollLegendLineBlockAlignmentPropKey: {
        NNumber* alignment = NQueryClass<NNumber>(value);
        // The integer is cast without a range check. A number that matches none of the four docked
        // values is kept, and createModel then answers it by removing the model.
        m_blockAlignment =
            alignment ? NWLegendBlockAlignment(alignment->intValue()) : NWLegendBlockAlignmentDockedBottom;
        m_modelDirty = true;
        return true;
    }
    default:
        return NGLPolyObject::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NWScrollLegendLine::getValueForProp(int key) const
{
    switch (key) {
    case NWScrollLegendLineWidthPropKey:
        return NNumber::numberWithFloat(m_lineWidth);
    case NWScrollLegendLineColorPropKey:
        return NColor::colorWithRGBAFloat(m_color[0], m_color[1], m_color[2], m_color[3]);
    case NWScrollLegendLineBlockAlignmentPropKey:
        return NNumber::numberWithInt(m_blockAlignment);
    default:
        return NGLPolyObject::getValueForProp(key);
    }
}

void NWScrollLegendLine::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    NGLPolyObject::setDefaultsFromRenderManager(renderManager);
    // Set after the base class's defaults, so that this key stands even if those defaults choose
    // an effect of their own.
    setEffectKey(kLineEffectKey);
}

NTransform NWScrollLegendLine::prepare(NGLPrepareInfo* info)
{
    // The rebuild comes first so that the base class prepares with the new model in place. The
    // mark starts out false, so prepare builds nothing until a colour or an alignment has arrived
    // through setValueForProp.
    if (m_modelDirty)
        createModel();
    return NGLPolyObject::prepare(info);
}

void NWScrollLegendLine::createModel()
{
    m_modelDirty = false;
    const bool horizontal =
        m_blockAlignment == NWLegendBlockAlignmentDockedBottom || m_blockAlignment == NWLegendBlockAlignmentDockedTop;
    const bool vertical =
        m_blockAlignment == NWLegendBlockAlignmentDockedLeft || m_blockAlignment == NWLegendBlockAlignmentDockedRight;
    if (!horizontal && !vertical) {
        // Removing the model is what hides the line: render returns early when there is none.
        setModelNonatomic(nullptr);
        return;
    }
    const float end[2] = {horizontal ? 1.0f : 0.0f, vertical ? 1.0f : 0.0f};
    // Elements 2 and 3 of each vertex (z and side) are not written below and rely on this zero
    // fill. For a bottom legend in opaque red the two vertices are 0, 0, 0, 0, 1, 0, 0, 1 and 1,
    // 0, 0, 0, 1, 0, 0, 1.
    float vertices[2 * kLineStride] = {};
    for (int v = 0; v < 2; ++v) {
        float* at = vertices + v * kLineStride;
        at[0] = v ? end[0] : 0;
        at[1] = v ? end[1] : 0;
        for (int c = 0; c < 4; ++c)
            at[4 + c] = m_color[c];
    }
    NGLModelSettings settings;
    // The stride must equal the position and colour sizes set below (4 + 4 = 8), and must match
    // the offsets used in the loop above.
    settings.vertexComponents = kLineStride;
    settings.vertexSize = 4;
    settings.diffuseSize = 4;
    NSmartPtr<NGLModel> model = NGLModel::linesModel(settings, vertices, 2 * kLineStride, nullptr, 0);
    setModelNonatomic(model.get());
}

void NWScrollLegendLine::render(NGLRenderInfo* info)
{
    NGLEffect* effect = effectNonatomic();
    NGLModel* model = modelNonatomic();
    if (!effect || !model || !effect->program())
        return;
    NGLVertexBuffer* buffer = model->vertexBuffer();
    // Without a sprite as parent, edgeTransformNonatomic would give the identity and the bare unit
    // line would be drawn, so nothing is drawn instead.
    if (!buffer || !NQueryClass<NGLSprite>(parentNonatomic()))
        return;
    // Read from right to left: the unit line is first laid along the parent's edge, then taken
    // through the world, projection and view transforms.
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform * edgeTransformNonatomic();
    NGLProgram* program = effect->program();
    // From here on, activate and begin are matched by end and deactivate, so any early return has
    // to stay above this line.
    program->activate();
    effect->setMVP(mvp.m);
    const float half = m_lineWidth * m_contentScale / 2;
    const float width[4] = {half, 1, half, 1};
    effect->setWidth(width);
    const float pixelSize[2] = {std::floor(float(info->viewport.size.width) * m_contentScale),
                                std::floor(float(info->viewport.size.height) * m_contentScale)};
    effect->setPixelSize(pixelSize);
    const float offset[4] = {0, 0, 0, 0};
    effect->setPolygonOffset(offset);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    // Drawn as triangles although linesModel was given only the two ends of a line.
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}

NTransform NWScrollLegendLine::edgeTransformNonatomic() const
{
    NGLSprite* parent = NQueryClass<NGLSprite>(parentNonatomic());
    if (!parent)
        return NTransform::makeIdentity();
    // For a frame at (10, 20) of size 100 by 50, a left-docked legend gets its line from (110, 20)
    // to (110, 70), and a bottom-docked one from (10, 70) to (110, 70). Right and top need no
    // shift, as their edge starts at the frame's origin.
    const NRect f = parent->frameNonatomic();
    double x = f.origin.x, y = f.origin.y;
    switch (m_blockAlignment) {
    case NWLegendBlockAlignmentDockedLeft:
        x += f.size.width;
        break;
    case NWLegendBlockAlignmentDockedBottom:
        y += f.size.height;
        break;
    default:
        break;
    }
    return NTransform::makeScaleTranslate(float(f.size.width), float(f.size.height), 1, float(x), float(y), 0);
}

float NWScrollLegendLine::lineWidth() const
{
    // Asks the render manager instead of reading m_lineWidth, which belongs to the render side.
    // The fallback of 1 matches what setValueForProp stores for null.
    NSmartPtr<NNumber> width = m_renderManager->getAtomicValueFromObject<NNumber>(this, NWScrollLegendLineWidthPropKey);
    return width ? width->floatValue() : 1;
}

void NWScrollLegendLine::setLineWidth(float width)
{
    // The member is left alone here; it changes when the value is handed to setValueForProp.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(width), NWScrollLegendLineWidthPropKey);
}

NSmartPtr<NColor> NWScrollLegendLine::color() const
{
    NSmartPtr<NColor> color = m_renderManager->getAtomicValueFromObject<NColor>(this, NWScrollLegendLineColorPropKey);
    return color ? color : NColor::colorWithRGBAFloat(0, 0, 0, 0);
}

void NWScrollLegendLine::setColor(NColor* color)
{
    m_renderManager->addToTransaction(this, color, NWScrollLegendLineColorPropKey);
}

NWLegendBlockAlignment NWScrollLegendLine::blockAlignment() const
{
    NSmartPtr<NNumber> alignment =
        m_renderManager->getAtomicValueFromObject<NNumber>(this, NWScrollLegendLineBlockAlignmentPropKey);
    return alignment ? NWLegendBlockAlignment(alignment->intValue()) : NWLegendBlockAlignmentDockedBottom;
}

void NWScrollLegendLine::setBlockAlignment(NWLegendBlockAlignment alignment)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(alignment), NWScrollLegendLineBlockAlignmentPropKey);
}
