/*
 * Draws a value's mark on a chart axis, a tooltip bubble with an optional tick, and lets an axis
 * place, keep and remove such marks. Setters hand their values to the render manager's
 * transaction, or apply them at once when there is none; they arrive in setValueForProp, and the
 * methods named Nonatomic work from those render copies. In each prepare the value at the chart's
 * time index becomes a position, then a text and a bubble frame; render draws the tick and then
 * the bubble. In 2D a separate origin object carries the position, while in 3D the mark stands in
 * the scene itself. A last helper moves bubble frames along the axis so that they keep clear of
 * frames already taken.
 */
#include "GrafonValueAxisMark.h"

#include <algorithm>
#include <cmath>

#include "Grafon.h"
#include "GrafonCartesianSystem.h"
#include "GrafonTooltipHolder.h"
#include "GrafonValueAxis.h"
#include "NGLEffect.h"
#include "NGLInterpolatableValues.h"
#include "NGLModel.h"
#include "NGLProgram.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLVertexBuffer.h"
#include "NMutableArray.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonValueAxisMark);
N_DEFINE_CLASSNAME(GrafonValueAxisMarkOrigin);

namespace {

// The line effect of the shader repository that draws axis ticks.
constexpr int32_t kTickEffectKey = 6;

// A null or an object that is no number reads as 0, so a cleared property falls back to 0 instead
// of keeping its old value.
float floatOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : 0;
}

bool boolOf(NObject* value)
{
    NNumber* number = NQueryClass<NNumber>(value);
    return number && number->boolValue();
}

} // namespace

// Works out the pivot anew in each prepare, so the bubble follows the value as the chart's time
// index or the axis' scale changes. The pivot has to be set before the base prepare runs. With
// m_mark cleared, the last pivot stays.
NTransform GrafonValueAxisMarkOrigin::prepare(NGLPrepareInfo* info)
{
    if (m_mark) {
        NVector position(0, 0, 0, 1);
        double value = 0;
        m_mark->obtainPositionNonatomic(position, value);
        setValueForProp(NGLVectorValue::vectorValue(position), GrafonTooltipOriginNewPivotPropKey);
    }
    return GrafonTooltipOrigin::prepare(info);
}

NSmartPtr<GrafonValueAxisMark> GrafonValueAxisMark::valueAxisMark() { return NNew<GrafonValueAxisMark>(); }

// The tick object is kept invisible: the mark draws its own tick from a model. addAxisMark passes
// this object to createAxisTickModel and takes the thickness and the outer length from it.
GrafonValueAxisMark::GrafonValueAxisMark() : m_tick(GrafonAxisTick::axisTick(nullptr)) { m_tick->setVisible(false); }

GrafonValueAxisMark::~GrafonValueAxisMark()
{
    // The origin sits in a scene of its own and can outlive the mark. Clearing its back pointer
    // makes its prepare skip the mark instead of calling into a destroyed object.
    if (GrafonValueAxisMarkOrigin* origin = NQueryClass<GrafonValueAxisMarkOrigin>(this->origin()))
        origin->m_mark = nullptr;
}

NSmartPtr<GrafonTooltipOrigin> GrafonValueAxisMark::makeOrigin(NGLRenderManager* renderManager)
{
    NSmartPtr<GrafonValueAxisMarkOrigin> origin = renderManager->createGLObject<GrafonValueAxisMarkOrigin>();
    origin->m_mark = this;
    return origin;
}

// With a render manager the change waits in the transaction together with the others; without one
// it is applied on the spot, so a mark can be set up before it is attached to a chart.
void GrafonValueAxisMark::post(NObject* value, int key)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, value, key);
    else
        setValueForProp(value, key);
}

void GrafonValueAxisMark::setTicksOffset(float offset)
{
    post(NNumber::numberWithFloat(offset), GrafonValueAxisMarkTicksOffsetPropKey);
}
void GrafonValueAxisMark::setOuterTicks(bool outer)
{
    post(NNumber::numberWithBool(outer), GrafonValueAxisMarkOuterTicksPropKey);
}
void GrafonValueAxisMark::setRotation(const NTransform& rotation)
{
    post(NGLTransformValue::transformValue(rotation), GrafonValueAxisMarkRotationPropKey);
}
void GrafonValueAxisMark::setPixelScale(float scale)
{
    post(NNumber::numberWithFloat(scale), GrafonValueAxisMarkPixelScalePropKey);
}
void GrafonValueAxisMark::setTickModel(NGLModel* model) { post(model, GrafonValueAxisMarkTickModelPropKey); }
void GrafonValueAxisMark::setTickWidth(float width)
{
    post(NNumber::numberWithFloat(width), GrafonValueAxisMarkTickWidthPropKey);
}
void GrafonValueAxisMark::setBorderWidth(float width)
{
    post(NNumber::numberWithFloat(width), GrafonValueAxisMarkBorderWidthPropKey);
}

// Sends what the render side needs from the axis: the values, whether the chart draws in 3D, and
// the axis' origin. These are copies, so the call has to be repeated when the chart's mode or the
// axis' origin changes. Without an axis the mark counts as 2D with its origin at zero.
void GrafonValueAxisMark::updateData()
{
    postValues();
    Grafon* chart = m_axis ? m_axis->chart() : nullptr;
    post(NNumber::numberWithBool(chart && chart->drawIn3D()), GrafonValueAxisMarkIn3DPropKey);
    post(NGLVectorValue::vectorValue(m_axis ? m_axis->m_origin : NVector(0, 0, 0, 1)),
         GrafonValueAxisMarkAxisOriginPropKey);
}

// Receives the posted values and writes the render copies. An object of the wrong class counts as
// null: numbers become 0, flags false, a rotation the identity, and models, effects or arrays are
// cleared. Keys not handled here go on to the tooltip.
bool GrafonValueAxisMark::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonValueAxisMarkTicksOffsetPropKey:
        m_ticksOffset = floatOf(value);
        return true;
    case GrafonValueAxisMarkOuterTicksPropKey:
        m_outerTicks = boolOf(value);
        return true;
    case GrafonValueAxisMarkIn3DPropKey:
        m_in3D = boolOf(value);
        // In 3D no origin places the bubble: the mark places itself in
        // each prepare, which the scene runs only for a mark it shows.
        if (m_in3D) {
            // Both flags are only ever switched on here; going back to 2D leaves them as they are.
            setVisibleNonatomic(true);
            setVisibleInternalNonatomic(true);
        }
        return true;
    case GrafonValueAxisMarkRotationPropKey: {
        NGLTransformValue* rotation = NQueryClass<NGLTransformValue>(value);
        m_rotation = rotation ? rotation->value() : NTransform();
        return true;
    }
    case GrafonValueAxisMarkPixelScalePropKey:
        m_pixelScale = floatOf(value);
        return true;
    case GrafonValueAxisMarkTickModelPropKey:
        // A null model is a valid value: renderTick then draws nothing, and bubbleFrameNonatomic
        // leaves out its shift by half a tick.
        m_tickModel = NQueryClass<NGLModel>(value);
        return true;
    case GrafonValueAxisMarkTickEffectPropKey:
        m_tickEffect = NQueryClass<NGLEffect>(value);
        return true;
    case GrafonValueAxisMarkTickWidthPropKey:
        m_tickWidth = floatOf(value);
        return true;
    case GrafonValueAxisMarkBorderWidthPropKey:
        m_borderWidth = floatOf(value);
        return true;
    case GrafonValueAxisMarkAxisOriginPropKey: {
        NGLVectorValue* origin = NQueryClass<NGLVectorValue>(value);
        m_axisOrigin = origin ? origin->value() : NVector(0, 0, 0, 1);
        return true;
    }
    case GrafonValueAxisMarkHasTextPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_renderHasText = number && number->boolValue();
        return true;
    }
    case GrafonValueAxisMarkValuesPropKey:
        m_renderValues = NQueryClass<NArray>(value);
        return true;
    default:
        return GrafonTooltip::setValueForProp(value, key);
    }
}

double GrafonValueAxisMark::value(unsigned long long timeIndex) const
{
    return timeIndex < m_values.size() ? m_values[size_t(timeIndex)] : 0;
}

// Writing past the end fills the gap with zeros: setValue(5, 3) on an empty mark gives 0, 0, 0, 5.
// With an axis the whole state is sent again, otherwise just the values.
void GrafonValueAxisMark::setValue(double value, unsigned long long timeIndex)
{
    if (timeIndex >= m_values.size())
        m_values.resize(size_t(timeIndex) + 1, 0);
    m_values[size_t(timeIndex)] = value;
    if (m_axis)
        updateData();
    else
        postValues();
}

void GrafonValueAxisMark::postValues()
{
    // The render side gets a new array with each change, so later writes to m_values cannot alter
    // what it is reading.
    NSmartPtr<NMutableArray> values = NMutableArray::mutableArray();
    for (double value : m_values)
        values->addObject(NNumber::numberWithDouble(value));
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, values, GrafonValueAxisMarkValuesPropKey);
    else
        m_renderValues = values;
}

void GrafonValueAxisMark::setText(NString* text)
{
    GrafonTooltip::setText(text);
    // A null text hands the bubble back to the value: prepare then writes the formatted value into
    // it. An empty but non-null text still counts as a text and is kept.
    m_hasText = text != nullptr;
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithBool(m_hasText), GrafonValueAxisMarkHasTextPropKey);
    else
        m_renderHasText = m_hasText;
}

// ---------------------------------------------------------------- placement

void GrafonValueAxisMark::obtainPositionNonatomic(NVector& position, double& value) const
{
    // The time index may lie between two values, which are then interpolated. The axis' kind picks
    // the one component that is overwritten with the coordinate, and the axis' origin is added to
    // all three, so callers start from (0, 0, 0, 1). On an X axis, coordinate 3 with origin (1, 2,
    // 0) gives (4, 2, 0). Without an axis the result is the start position plus the stored origin,
    // and the value is the one at index 0.
    Grafon* chart = m_axis ? m_axis->chart() : nullptr;
    value = valueAtTimeIndexNonatomic(chart ? double(chart->timeIndex()) : 0);
    if (m_axis) {
        const float coordinate = float(m_axis->resolveCoordinateNonatomic(value));
        switch (m_axis->kind()) {
        case 0:
        case 1:
            position.x = coordinate;
            break;
        case 2:
        case 3:
            position.y = coordinate;
            break;
        case 4:
        case 5:
            position.z = coordinate;
            break;
        default:
            break;
        }
    }
    position.x += m_axisOrigin.x;
    position.y += m_axisOrigin.y;
    position.z += m_axisOrigin.z;
}

// Finds the tick's place on the bubble's frame: centred along the axis, on one edge across it. For
// kind 0 with a frame at (10, 20) sized 40 × 16, a tick width of 2 and no shift, x is 10 + (40 -
// 2) / 2 = 29 and y is 36; in 2D a border of 2 raises y to 37. An unknown kind gets the frame's
// origin.
NPoint GrafonValueAxisMark::tickPosition(int32_t kind, const NRect& frame, float tickWidth, float borderWidth,
                                         float shift, bool in3D)
{
    const double x = frame.origin.x, y = frame.origin.y, w = frame.size.width, h = frame.size.height;
    NPoint at{x, y};
    switch (kind) {
    case 0:
    case 1:
        at = NPoint{x + (w - tickWidth) / 2, y + h + shift};
        break;
    case 2:
    case 3:
        at = NPoint{x + w + shift, y + (h - tickWidth) / 2};
        break;
    case 4:
    case 5:
        at = NPoint{x - shift, y + (h - tickWidth) / 2};
        break;
    default:
        break;
    }
    if (!in3D && kind == 2)
        at.x += borderWidth / 2;
    if (!in3D && kind == 0)
        at.y += borderWidth / 2;
    return at;
}

// -1 stands for no axis; it matches no case in the switches on the kind, so no offset or centring
// is applied.
int32_t GrafonValueAxisMark::axisKindNonatomic() const { return m_axis ? m_axis->kind() : -1; }

// The base defaults come first. Without a shader repository a null effect is posted, and
// renderTick draws nothing.
void GrafonValueAxisMark::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    GrafonTooltip::setDefaultsFromRenderManager(renderManager);
    NGLShaderRepo* repository = renderManager ? renderManager->shaderRepo() : nullptr;
    NSmartPtr<NGLEffect> effect = repository ? repository->effectForKey(kTickEffectKey) : nullptr;
    post(effect, GrafonValueAxisMarkTickEffectPropKey);
}

// Sets the text before the layout, because the bubble's frame is measured from its content. In 2D
// the rest is the tooltip's own prepare, and the origin supplies the projected point. In 3D the
// mark does that work itself and returns its own world transform.
NTransform GrafonValueAxisMark::prepare(NGLPrepareInfo* info)
{
    NVector position(0, 0, 0, 1);
    double value = 0;
    obtainPositionNonatomic(position, value);
    // Kept for renderTick, which subtracts it from the bubble's screen offset.
    m_viewportOrigin = info->viewport.origin;
    if (!m_renderHasText && m_axis) {
        // An equal text is not redrawn.
        NWTooltip::setValueForProp(m_axis->doubleToString(value, m_axis->m_step), NWTooltipTextPropKey);
    }
    if (!m_in3D) {
        m_markTransform = NTransform();
        return GrafonTooltip::prepare(info);
    }
    // The bubble is laid out about the mark's own origin, which stands at
    // the value's position in the scene.
    m_markTransform = NTransform::makeTranslation(position.x, position.y, position.z);
    GrafonTooltip::prepare(info);
    // The 3D matrices are stored after the base prepare, so that renderTick and renderMark use
    // these. The layout then runs with a null origin about point zero, since the translation to
    // the value's position is already in m_worldTransform.
    m_projection = info->projection;
    m_worldTransform = info->parentTransform * m_markTransform;
    projectToPoint(nullptr, NVector(0, 0, 0, 1));
    return m_worldTransform;
}

NRect GrafonValueAxisMark::bubbleFrameNonatomic(const NVector& point)
{
    const NSize content = contentSizeNonatomic();
    const NSize pin = pinSizeNonatomic();
    const NSmartPtr<NObject> radiusValue = getValueForProp(NWTooltipBorderRadiusPropKey);
    NNumber* radiusNumber = NQueryClass<NNumber>(radiusValue.get());
    const double radius = radiusNumber ? radiusNumber->floatValue() : 0;
    const float scale = contentScaleNonatomic() > 0 ? contentScaleNonatomic() : 1;
    NFont* font = scaledFontNonatomic();
    // The measured width holds half the font size of slack for the text;
    // the mark's bubble goes without it.
    const double slack = font ? font->size() / (2.0 * scale) : 0;
    // The slack is in points: a scaled font of size 24 at content scale 2 takes 24 / 4 = 6 off the
    // width. The width never drops below both corner radii plus the pin, so a very short text
    // still leaves room for them: radius 4 and a pin 8 wide give at least 16.
    const NSize size{std::max(2 * radius + pin.width, content.width - slack), content.height};
    NRect frame = rectForArrowOrientation(arrowOrientationNonatomic(), NPoint{point.x, point.y}, size);
    if (m_tickModel) {
        // Moves the frame along the axis by half the tick's width, which makes up for the half
        // width tickPosition subtracts. A frame from 0 to 40 with a tick 2 wide moves to 1..41,
        // and the tick starts at 1 + 19 = 20, the middle of the unmoved frame.
        const int32_t kind = axisKindNonatomic();
        if (kind == 0 || kind == 1)
            frame.origin.x += m_tickWidth / 2;
        else if (kind >= 2 && kind <= 5)
            frame.origin.y += m_tickWidth / 2;
    }
    return frame;
}

// Puts the origin on whole device pixels and cuts the size to whole points. At scale 2 an x of
// 10.3 becomes round(20.6) / 2 = 10.5, and a width of 41.7 becomes 41. A scale of zero or less
// counts as 1.
NRect GrafonValueAxisMark::roundedFrame(const NRect& frame, float contentScale)
{
    const double scale = contentScale > 0 ? contentScale : 1;
    return NRect{NPoint{std::round(frame.origin.x * scale) / scale, std::round(frame.origin.y * scale) / scale},
                 NSize{std::trunc(frame.size.width), std::trunc(frame.size.height)}};
}

// Lays the bubble out about the projected point: offset, measure, round, apply, and redraw if
// needed. In 2D it is given the point in screen space; in 3D prepare calls it with zero.
void GrafonValueAxisMark::projectToPoint(NSmartPtr<NGLProjectionOrigin> /*origin*/, const NVector& point)
{
    setVisibleInternalNonatomic(true);
    // In 2D the bubble keeps the ticks offset from the axis, outwards
    // (below an X axis, above SX, left of Y, right of SY), where the
    // mark's tick spans the gap; in 3D it is laid out about its origin.
    NVector anchor = point;
    if (!m_in3D) {
        switch (axisKindNonatomic()) {
        case 0:
            anchor.y -= m_ticksOffset;
            break;
        case 1:
            anchor.y += m_ticksOffset;
            break;
        case 2:
            anchor.x -= m_ticksOffset;
            break;
        case 3:
            anchor.x += m_ticksOffset;
            break;
        default:
            break;
        }
    }
    const NRect frame = bubbleFrameNonatomic(anchor);
    m_tickShift = 0;
    applyFrameNonatomic(roundedFrame(frame, contentScaleNonatomic()));
    // The point is remembered without the ticks offset. The offset belongs to the frame alone, so
    // it does not add up when the point is used again.
    m_lastPoint = point;
    m_anchor = point;
    // The bitmap is drawn after the frame is applied, and only when flagged or not there yet. A
    // bubble that merely moves can keep its bitmap.
    if (needsDisplayNonatomic() || !bitmapNonatomic()) {
        redrawNonatomic();
        setNeedsDisplayNonatomic(false);
    }
}

NTransform GrafonValueAxisMark::tickPositionNonatomic() const
{
    const NPoint at =
        tickPosition(axisKindNonatomic(), frameNonatomic(), m_tickWidth, m_borderWidth, m_tickShift, m_in3D);
    return NTransform::makeTranslation(float(at.x), float(at.y), 0);
}

void GrafonValueAxisMark::render(NGLRenderInfo* info)
{
    renderTick(info);
    renderMark(info);
}

// Draws the tick with its own effect and model. A missing model, effect or state manager, a failed
// link or a picking pass skips it without touching the bubble, so a tick cannot be hit.
void GrafonValueAxisMark::renderTick(NGLRenderInfo* info)
{
    NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr;
    if (!m_tickModel || !m_tickEffect || !stateManager || info->picking)
        return;
    if (!m_tickEffect->link(stateManager) || !m_tickModel->link(stateManager))
        return;
    NGLProgram* program = m_tickEffect->program();
    NGLVertexBuffer* buffer = m_tickModel->vertexBuffer();
    if (!program || !buffer)
        return;
    const float contentScale = contentScaleNonatomic() > 0 ? contentScaleNonatomic() : 1;
    const float w = m_tickWidth * contentScale;
    const int32_t kind = axisKindNonatomic();
    // The width in pixels is shared out by layout. A tick 2 points wide at content scale 2 gives w
    // = 4: {2, 1, 2, 1} in 3D, {0, 1, 4, 1} on a 2D X axis, and {4, 1, 0, 1} on other 2D axes.
    float width[4] = {w, 1, 0, 1};
    if (m_in3D) {
        width[0] = w / 2;
        width[2] = w / 2;
    } else if (kind == 0 || kind == 1) {
        width[0] = 0;
        width[2] = w;
    }
    NTransform mvp;
    if (m_in3D) {
        // Read from right to left: the tick is placed on the frame in points, scaled by
        // m_pixelScale to scene units, and then moved to the value's position by the world
        // transform.
        mvp = info->viewTransform * m_projection * m_worldTransform
            * NTransform::makeScale(m_pixelScale, m_pixelScale, m_pixelScale) * tickPositionNonatomic();
    } else {
        // In the bubble's plane, where the sprite puts its frame.
        const NPoint shift = screenOffsetNonatomic();
        mvp = info->viewTransform * m_projection * m_worldTransform
            * NTransform::makeTranslation(float(shift.x - m_viewportOrigin.x), float(shift.y - m_viewportOrigin.y), 0)
            * tickPositionNonatomic();
    }
    program->activate();
    program->begin();
    m_tickEffect->setWidth(width);
    const float pixel[2] = {std::floor(contentScale * float(info->viewport.size.width)),
                            std::floor(contentScale * float(info->viewport.size.height))};
    m_tickEffect->setPixelSize(pixel);
    const float offset[4] = {0, 0, 0, 0};
    m_tickEffect->setPolygonOffset(offset);
    m_tickEffect->setMVP(mvp.m);
    buffer->bind();
    buffer->connectToEffect(m_tickEffect, 0);
    buffer->draw(NGLPolygonTypeTriangles);
    program->deactivate();
    program->end();
}

// In 2D the tooltip draws itself. In 3D the bubble's textured quad is drawn here, once its texture
// is ready and not while picking.
void GrafonValueAxisMark::renderMark(NGLRenderInfo* info)
{
    if (!m_in3D) {
        GrafonTooltip::render(info);
        return;
    }
    NGLEffect* effect = effectNonatomic();
    NGLModel* model = modelNonatomic();
    if (info->picking || !textureReadyNonatomic() || !model || !effect || !effect->program())
        return;
    NGLVertexBuffer* buffer = model->vertexBuffer();
    if (!buffer)
        return;
    const NRect frame = frameNonatomic();
    const float contentScale = contentScaleNonatomic() > 0 ? contentScaleNonatomic() : 1;
    // Read from right to left: the square from (0, 0) to (1, 1) is stretched onto the frame in
    // points, scaled to scene units, turned, and moved into the world. The turn comes after the
    // frame's offset, so the bubble swings about the value's position and not about its own
    // corner.
    const NTransform mvp = info->viewTransform * m_projection * m_worldTransform * m_rotation
        * NTransform::makeScale(m_pixelScale, m_pixelScale, m_pixelScale)
        * NTransform::makeScaleTranslate(float(frame.size.width), float(frame.size.height), 1.0f, float(frame.origin.x),
                                         float(frame.origin.y), 0.0f);
    NGLProgram* program = effect->program();
    program->activate();
    effect->setMVP(mvp.m);
    effect->setAlpha(alphaNonatomic());
    // The size of one texture pixel as a fraction of the quad: a frame 100 points wide at content
    // scale 2 gives 1 / 200 = 0.005.
    const float pixelSize[2] = {float(1.0 / (frame.size.width * contentScale)),
                                float(1.0 / (frame.size.height * contentScale))};
    effect->setPixelSize(pixelSize);
    effect->setTexture(textureNonatomic(), 0);
    buffer->bind();
    buffer->connectToEffect(effect, 0);
    program->begin();
    buffer->draw(NGLPolygonTypeTriangles);
    program->end();
    program->deactivate();
}

// Places a mark and may be called again for the same one: it leaves its old parent before it joins
// the new one, so a change between 2D and 3D moves it over. The setters depend on the render
// manager and the axis being set first.
void GrafonValueAxis::addAxisMark(GrafonValueAxisMark* mark, float offset, bool mirrored, const NVector& outward,
                                  const NVector& position, float pixelScale, bool in3D)
{
    if (!mark)
        return;
    // The manager is set before anything else, so that the setters below go into its transaction.
    // A mark that already has one keeps it.
    NGLRenderManager* manager = renderManager();
    if (manager && !mark->renderManager())
        mark->setRenderManager(manager);
    mark->setAxis(this);
    mark->setOuterTicks(mirrored);
    // The pin points at the axis: up from below an X axis, left from right
    // of a Y axis, and so on.
    static const NWTooltipArrowOrientation kPins[8] = {NWTooltipArrowOrientation(4), NWTooltipArrowOrientation(3),
                                                       NWTooltipArrowOrientation(2), NWTooltipArrowOrientation(1),
                                                       NWTooltipArrowOrientation(1), NWTooltipArrowOrientation(1),
                                                       NWTooltipArrowOrientation(0), NWTooltipArrowOrientation(0)};
    if (m_kind >= 0 && m_kind < 8) {
        mark->setArrowOrientation(kPins[m_kind]);
        // The bubble is laid out for its default side.
        mark->setDefaultArrowOrientation(kPins[m_kind]);
    }
    mark->setPixelScale(pixelScale);
    if (in3D) {
        // In the scene of the axis' decorations, where the mark's position
        // is; the bubble turns like the axis' labels.
        NGLSceneObject* scene = m_stuffScene;
        if (!scene && m_chart)
            scene = m_chart->viewport();
        if (scene) {
            mark->removeFromSuperObject();
            scene->addSubObject(mark);
        }
        // In 3D the mark places itself in prepare, so its origin leaves the scene; otherwise it
        // would go on projecting the bubble as in 2D.
        if (mark->origin())
            mark->origin()->removeFromSuperObject();
        mark->setRotation(NTransform::makeRotationX(m_labelsRotation.x) * NTransform::makeRotationY(m_labelsRotation.y)
                          * NTransform::makeRotationZ(labelsAngle()));
    } else if (m_chart) {
        if (NGLSceneObject* holder = m_chart->tooltipHolder()) {
            mark->removeFromSuperObject();
            holder->addSubObject(mark);
        }
        // In 2D the two are split: the bubble hangs in the chart's tooltip holder, while its
        // origin stays in the axis' scene, where the value's position is.
        if (m_stuffScene && mark->origin()) {
            mark->origin()->removeFromSuperObject();
            m_stuffScene->addSubObject(mark->origin());
        }
    }
    GrafonAxisTick* tick = mark->tick();
    // Without a render manager no model is made; the mark is then a bubble without a tick, at the
    // plain offset.
    NSmartPtr<NGLModel> model = manager ? createAxisTickModel(outward, position, mirrored, tick) : nullptr;
    mark->setTickModel(model);
    if (model) {
        mark->setTickWidth(tick->m_thickness);
        GrafonCartesianSystem* system = m_chart ? m_chart->cartesianSystem() : nullptr;
        mark->setBorderWidth(system ? system->m_borderThickness : 0);
        // The bubble stands off by at least the tick's outer length: an offset of 3 with a tick
        // reaching out 5 gives 5.
        mark->setTicksOffset(std::max(offset, tick->outerLength()));
    } else {
        mark->setTicksOffset(offset);
    }
    // Comes last, when the axis is set, because it reads the axis' origin and the chart's mode.
    mark->updateData();
}

// Takes the mark out of the scenes but leaves it in m_marks, so the axis can place it again;
// removeMark also drops it from the list.
void GrafonValueAxis::removeAxisMark(GrafonValueAxisMark* mark)
{
    if (!mark)
        return;
    // A mark that has since been given to another axis keeps that axis.
    if (mark->axis() == this)
        mark->setAxis(nullptr);
    // A mark never placed has no render manager, hence no scene to leave.
    if (!mark->renderManager())
        return;
    if (mark->origin())
        mark->origin()->removeFromSuperObject();
    mark->removeFromSuperObject();
}

// ---------------------------------------------------------------- the axis' marks

void GrafonValueAxis::addMark(GrafonValueAxisMark* mark)
{
    if (!mark)
        return;
    if (!m_marks)
        m_marks = NMutableArray::mutableArray();
    // The mark is only listed and bound to the axis here. It enters a scene when addAxisMark
    // places it.
    m_marks->addObject(mark);
    mark->setAxis(this);
    // The chart measures the bubble and attaches it to its render manager.
    if (m_chart)
        mark->setChartSettingsDelegate(m_chart);
}

void GrafonValueAxis::removeMark(GrafonValueAxisMark* mark)
{
    if (!mark || !m_marks)
        return;
    // Leaves the scenes first, while the list still holds the mark.
    removeAxisMark(mark);
    m_marks->removeObject(mark);
    mark->setChartSettingsDelegate(nullptr);
}

void GrafonValueAxis::removeAllMarks()
{
    if (!m_marks)
        return;
    // removeAxisMark does not change m_marks, so the indices hold throughout the loop, and the
    // list is emptied in one go afterwards.
    for (uint64_t i = 0; i < m_marks->count(); ++i) {
        GrafonValueAxisMark* mark = NQueryClass<GrafonValueAxisMark>(m_marks->objectAtIndexNR(i));
        removeAxisMark(mark);
        // The mark may outlive the chart; its delegate is a plain pointer.
        if (mark)
            mark->setChartSettingsDelegate(nullptr);
    }
    m_marks->removeAllObjects();
}

// Reads the render copy, unlike value(), which reads m_values. No array yet, an index past the end
// or an entry that is no number gives 0.
double GrafonValueAxisMark::valueNonatomic(unsigned long long timeIndex) const
{
    if (!m_renderValues || timeIndex >= m_renderValues->count())
        return 0;
    NNumber* number = NQueryClass<NNumber>(m_renderValues->objectAtIndexNR(timeIndex));
    return number ? number->doubleValue() : 0;
}

double GrafonValueAxisMark::valueAtTimeIndexNonatomic(double timeIndex) const
{
    // Written as a negation so that NaN is caught along with negative indices; both give the first
    // value.
    if (!(timeIndex >= 0))
        return valueNonatomic(0);
    const double whole = std::floor(timeIndex);
    const unsigned long long index = static_cast<unsigned long long>(whole);
    const double first = valueNonatomic(index);
    // Linear between neighbours: with values 10 and 20, time index 0.25 gives 10 + 10 × 0.25 =
    // 12.5. At exactly 1 the fraction is 0, so the absent next value has no effect and the result
    // is 20.
    return first + (valueNonatomic(index + 1) - first) * (timeIndex - whole);
}

void GrafonValueAxisMark::applyFrameNonatomic(const NRect& frame) { setFrameNonatomic(frame); }

// ---------------------------------------------------------------- frames kept apart

namespace {

// The first frame that meets the rectangle, or -1.
int64_t findOverlap(const NRect& rect, const std::vector<NRect>& frames)
{
    // The lowest index wins, so the order of the frames decides which one is dodged first.
    for (size_t i = 0; i < frames.size(); ++i)
        if (NRectIntersectsNRect(rect, frames[i]))
            return int64_t(i);
    return -1;
}

// The rectangle moved along the axis to just past the frame's far edge
// (after) or to just before its near edge.
NRect shiftRect(NRect rect, const NRect& frame, bool alongY, bool after)
{
    // Only the coordinate along the axis changes. For a rectangle 10 wide and a frame from 10 to
    // 30, the start becomes 30 after it or 0 before it.
    double& position = alongY ? rect.origin.y : rect.origin.x;
    const double size = alongY ? rect.size.height : rect.size.width;
    const double start = alongY ? frame.origin.y : frame.origin.x;
    const double extent = alongY ? frame.size.height : frame.size.width;
    position = after ? start + extent : start - size;
    return rect;
}

NRect unionRect(const NRect& a, const NRect& b)
{
    const double x0 = std::min(a.origin.x, b.origin.x), y0 = std::min(a.origin.y, b.origin.y);
    const double x1 = std::max(a.origin.x + a.size.width, b.origin.x + b.size.width);
    const double y1 = std::max(a.origin.y + a.size.height, b.origin.y + b.size.height);
    return NRect{{x0, y0}, {x1 - x0, y1 - y0}};
}

} // namespace

// Finds a free place for a bubble by moving it along the axis past the frame it meets, first to
// the side it already leans to, then to the other. If both are taken, the blocker and the two
// frames hit are merged into one, and the next round tries to pass that. The result joins `taken`,
// so earlier bubbles keep their place and the order of the calls matters.
NRect GrafonValueAxisMark::nonOverlappingFrame(const NRect& rect, std::vector<NRect>& taken, bool alongY)
{
    // Merging works on a copy; the caller's list keeps its separate frames and only gains the
    // result.
    std::vector<NRect> frames = taken;
    NRect result = rect;
    int64_t a = findOverlap(result, frames);
    // Each round merges frames or ends; a try that still meets the frame
    // in its float edges merges nothing new, so the rounds are bounded by
    // the frames there are, and the unshifted frame stands when they run out.
    size_t rounds = frames.size() + 1;
    bool placed = a < 0;
    while (a >= 0 && rounds-- > 0) {
        const NRect blocker = frames[size_t(a)];
        const double own = alongY ? rect.origin.y : rect.origin.x;
        const double other = alongY ? blocker.origin.y : blocker.origin.x;
        // With equal starts this is false, so the near side is tried first.
        const bool ahead = own > other;
        const NRect first = shiftRect(rect, blocker, alongY, ahead);
        const int64_t firstHit = findOverlap(first, frames);
        if (firstHit < 0) {
            result = first;
            placed = true;
            break;
        }
        const NRect second = shiftRect(rect, blocker, alongY, !ahead);
        const int64_t secondHit = findOverlap(second, frames);
        if (secondHit < 0) {
            result = second;
            placed = true;
            break;
        }
        // Example along X, touching edges not counted: a bubble 6..16 meets 0..10, with 12..22 and
        // -8..-2 also taken. After it, 10..20 hits 12..22; before it, -10..0 hits -8..-2. The
        // three merge into -8..22, and the next round places the bubble at 22..32.
        NRect merged = unionRect(blocker, frames[size_t(firstHit)]);
        merged = unionRect(merged, frames[size_t(secondHit)]);
        std::vector<NRect> rest;
        for (const NRect& frame : frames)
            if (!NRectIntersectsNRect(frame, merged))
                rest.push_back(frame);
        rest.push_back(merged);
        frames.swap(rest);
        // The merged frame was appended last and is the next blocker. Each try starts from the
        // original rectangle, so the moves of earlier rounds do not add up.
        a = int64_t(frames.size() - 1);
    }
    if (!placed)
        result = rect;
    taken.push_back(result);
    return result;
}
