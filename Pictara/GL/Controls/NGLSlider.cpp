/*
 * Implements a horizontal slider: a track drawn like a progress bar, with a button as its handler.
 * Touch, mouse and tablet input turn a pointer x into a position, which goes through a transaction
 * to the stored property, and prepare then lays out the track and handler from it. Mouse and
 * tablet drags claim the pointer from the render manager and end in handlePointerTargetLoss, while
 * touch drags are followed directly from touch phases. The m_dragging flag ties these paths
 * together. Listeners hear of changes during a drag, of final changes, and of each store of the
 * property through separate callbacks.
 */
#include "NGLSlider.h"

#include <algorithm>
#include <cmath>

#include "NDebug.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"
#include "NGLProgressBar.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLSlider);

namespace {

bool inside(const NPoint& point, double x, double y, double width, double height)
{
    // All four edges count as inside.
    return point.x >= x && point.x <= x + width && point.y >= y && point.y <= y + height;
}

} // namespace

NGLSlider::NGLSlider() = default;

NGLSlider::~NGLSlider() = default;

// ------------------------------------------------------------- properties

bool NGLSlider::setValueForProp(NObject* value, int key)
{
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case NGLSliderPositionPropKey:
        // Goes through the setter and not straight to the member, so that positionSetCallback
        // fires for each stored value, even an equal one.
        setPositionNonatomic(number ? number->floatValue() : 0.0f);
        return true;
    case NGLSliderRightToLeftPropKey:
        m_rightToLeft = number && number->boolValue();
        return true;
    default:
        return NGLBar::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLSlider::getValueForProp(int key) const
{
    switch (key) {
    case NGLSliderPositionPropKey:
        return NNumber::numberWithFloat(m_position);
    case NGLSliderRightToLeftPropKey:
        return NNumber::numberWithBool(m_rightToLeft);
    default:
        return NGLBar::getValueForProp(key);
    }
}

void NGLSlider::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    // Needs the render manager set just above, since the handler is created through it.
    addSliderParts();
}

void NGLSlider::addSliderParts()
{
    setEffectKey(NGLTexturedEffectKey);
    // Calling this again replaces the handler instead of adding a second one.
    if (m_handler)
        removeSubObjectNonatomic(m_handler);
    m_handler = m_renderManager->createDefaultGLObject<NGLButton>();
    // The slider takes the input.
    m_handler->setUserInteractionsEnabled(false);
    addSubObjectNonatomic(m_handler);
    setModelNonatomic(NGLProgressModel());
    const float coords[4] = {0.42f, 0.42f, 0.58f, 0.58f};
    setTexCoordsNonatomic(coords);
}

NGLContentSize NGLSlider::calculateContentSize()
{
    NGLContentSize size = NGLSceneObject::calculateContentSize();
    if (m_handler) {
        // The slider is at least as large as its handler on both axes, even if the track is
        // thinner.
        NGLContentSize handlerSize = m_handler->contentSize();
        size.width = std::max(size.width, handlerSize.width);
        size.height = std::max(size.height, handlerSize.height);
    }
    return size;
}

// ------------------------------------------------------------ render side

void NGLSlider::setPositionNonatomic(float position)
{
    // Stored as given; the clamp to 0 .. 1 is in setPosition, so animated values may lie outside.
    m_position = position;
    fireSlider(positionSetCallback);
}

void NGLSlider::setAlphaNonatomic(float alpha)
{
    NGLBar::setAlphaNonatomic(alpha);
    // The handler is a separate sub-object that draws itself, so the alpha has to be handed on to
    // it.
    if (m_handler)
        m_handler->setAlphaNonatomic(alpha);
}

void NGLSlider::setEnabledNonatomic(bool enabled)
{
    NGLBar::setEnabledNonatomic(enabled);
    if (m_handler)
        m_handler->setEnabledNonatomic(enabled);
    if (enabled || !m_dragging)
        return;
    // A disabled slider takes no more input: the drag ends and the pointer
    // goes back to the scene (whose loss of it reports the last position).
    if (m_renderManager && m_renderManager->pointerTrackingObject() == this) {
        m_renderManager->trackPointerForObject(nullptr);
    } else {
        // Reached when the slider does not hold the pointer, as in a touch drag, which never
        // claims it. No loss will be reported, so the drag state is cleared here, and
        // positionChangedCallback does not fire.
        m_dragging = false;
        if (m_handler)
            m_handler->setIsPushed(false);
    }
}

NPoint NGLSlider::calculateHandlerOrigin(float fill, const NIntSize& handlerSize) const
{
    NRect frame = frameNonatomic();
    if (isVertical())
        return NPoint{0, fill * frame.size.height - double(handlerSize.height) / 2};
    // The handler stays inside the frame at both ends: with a width of 200 and a handler of 20,
    // fills of 0, 0.5 and 1 give x = 0, 90 and 180. positionForPointer is the inverse and must
    // change along with this.
    return NPoint{fill * (frame.size.width - double(handlerSize.width)), 0};
}

void NGLSlider::layoutSlider(NGLPrepareInfo* info)
{
    float fill = fillFraction(m_position);
    NIntSize track = bitmapSizeNonatomic();
    double bw = double(track.width), bh = double(track.height);
    double ox = 0, oy = 0;
    // The track is inset by half a handler at each end, so the fill edge lies under the handler's
    // centre. With a width of 200 and a handler of 20 the track is 180 long; at fill 0.5 its edge
    // is at 10 + 90 = 100, the centre of a handler placed at 90.
    if (m_handler && m_handler->bitmapNonatomic() && !isVertical()) {
        NIntSize handlerSize = m_handler->bitmapSizeNonatomic();
        ox = double(handlerSize.width) / 2;
        // Centres the track on the handler's height: a handler of 30 and a track of 10 move the
        // track by 10. A track taller than the handler gives a negative shift.
        oy = (double(handlerSize.height) - bh) / 2;
    }
    NRect frame = frameNonatomic();
    const NPoint& offset = info->originOffset;
    const NPoint& viewport = info->viewport.origin;
    // Offset and viewport are baked into this transform, which render uses as it is. The world
    // transform that prepare publishes leaves them out, and the offset is published separately.
    m_transform = info->parentTransform
        * NTransform::makeTranslation(float(frame.origin.x + offset.x - viewport.x + ox),
                                      float(frame.origin.y + offset.y - viewport.y + oy), 0);
    NAssert(!isVertical(), "Vertical slider not implemented");
    const float* t = texCoordsNonatomic();
    double length = std::trunc(frame.size.width - 2 * ox);
    // Caps are cut to whole units: a track bitmap 60 wide with the default coordinates gives 60 *
    // 0.42 = 25.2, so both caps are 25.
    double lc = std::trunc(t[0] * bw), rc = std::trunc((1 - t[3]) * bw);
    double xr = length - rc;
    double x = std::trunc(fill * length);
    // Keeps the split between the looks out of the caps. With a length of 180 and rc = 25, xr is
    // 155; a fill of 0.05 gives x = 9 and the split stays at 25.
    double xc = std::max(rc, std::min(x, xr));
    float mid = (t[1] + t[2]) / 2, e = float(1 / bw);
    // When the fill edge falls within a cap, that cap takes the other end's texture, mirrored. In
    // the example x = 9 is below 25, so the left cap runs from u = 1 to t[3] and looks empty; x =
    // 162 is above 155, so the right cap runs from t[0] to 0 and looks filled.
    const double xs[8] = {0, lc, lc, xc, xc, xr, xr, length};
    const float us[8] = {x < rc ? 1.0f : 0.0f, x < rc ? t[3] : t[0], t[1], mid - e, mid + e, t[2],
                         x > xr ? t[0] : t[3], x > xr ? 0.0f : 1.0f};
    float vertices[kVertexFloatCount];
    NGLProgressVertices(xs, us, bh, vertices);
    writeVertices(m_model, vertices, kVertexFloatCount);
}

NTransform NGLSlider::prepare(NGLPrepareInfo* info)
{
    m_worldTransform = info->parentTransform;
    m_projection = info->projection;
    if (visibleNonatomic() && drawableNonatomic()) {
        layoutSlider(info);
        // A picking pass leaves the handler's frame untouched. The input methods test against this
        // frame, so it has to be the one from the last normal pass.
        if (m_handler && m_handler->bitmapNonatomic() && !info->picking) {
            NIntSize size = m_handler->bitmapSizeNonatomic();
            NPoint origin = calculateHandlerOrigin(fillFraction(m_position), size);
            m_handler->setFrameNonatomic(NRect{origin, {double(size.width), double(size.height)}});
        }
    }
    if (m_renderManager) {
        m_renderManager->setAtomicToObjectInRenderThread(this, NGLTransformValue::transformValue(m_worldTransform),
                                                         NGLSpriteWorldTransformPropKey);
        // publishedOffset reads this value back to convert pointer locations, so it is published
        // even when nothing is drawn.
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(info->originOffset),
                                                         NGLSpriteScreenOffsetPropKey);
    }
    return m_worldTransform;
}

void NGLSlider::render(NGLRenderInfo* info)
{
    if (!textureNonatomic() || !textureNonatomic()->isFilled() || !drawableNonatomic())
        return;
    drawBar(info, m_transform);
}

// ------------------------------------------------------------------ input

NPoint NGLSlider::publishedOffset() const
{
    NSmartPtr<NGLNPointValue> offset =
        m_renderManager->getAtomicValueFromObjectInRenderThread<NGLNPointValue>(this, NGLSpriteScreenOffsetPropKey);
    // Counts as no offset as long as none has been published.
    return offset ? offset->value() : NPoint{0, 0};
}

float NGLSlider::positionForPointer(double x) const
{
    NRect frame = frameNonatomic();
    double hw = m_handler ? double(m_handler->bitmapSize().width) : 0;
    // Puts the handler's centre under the pointer: with a frame at 0, a width of 200 and a handler
    // of 20, x = 100 gives (100 - 10) / 180 = 0.5. The result is not clamped here; x = 0 gives
    // about -0.06, which setPosition turns into 0. The frame must be wider than the handler, as
    // the difference is the divisor.
    double p = (x - frame.origin.x - publishedOffset().x - hw / 2) / (frame.size.width - hw);
    return float(m_rightToLeft ? 1 - p : p);
}

void NGLSlider::handlePointerPan(const NPoint& point)
{
    NRect frame = frameNonatomic();
    NPoint offset = publishedOffset();
    NRect placed = m_handler->frameNonatomic();
    double left = offset.x + frame.origin.x, bottom = offset.y + frame.origin.y;
    // A press on the handler starts a drag without moving it, so it does not jump to centre itself
    // under the pointer.
    if (inside(point, left + placed.origin.x, bottom + placed.origin.y, placed.size.width, placed.size.height)) {
        m_dragging = true;
        return;
    }
    m_dragging = false;
    positionChanged(positionForPointer(point.x));
    NIntSize size = m_handler->bitmapSize();
    // The handler's frame only changes in the next prepare, so its new place is worked out here to
    // decide whether the pointer now holds it. position() is read back because setPosition may
    // have clamped the value. A press above or below the handler moves it but starts no drag.
    NPoint origin = calculateHandlerOrigin(fillFraction(position()), size);
    m_dragging = inside(point, left + origin.x, bottom + origin.y, double(size.width), double(size.height));
}

void NGLSlider::pressAt(const NPoint& point)
{
    handlePointerPan(point);
    if (m_dragging) {
        // Claiming the pointer is what later brings handlePointerTargetLoss, where the drag ends.
        m_renderManager->trackPointerForObject(this);
        m_handler->setIsPushed(true);
    }
}

void NGLSlider::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    NGLControl::handleMultiTouchEvent(event);
    if (!enabled())
        return;
    NGLTouch* touch = event->count() ? event->touchAtIndex(0) : nullptr;
    if (!touch)
        return;
    // Callbacks run below may drop the last outside reference, so the slider holds itself until
    // the method returns. The mouse and tablet handlers do the same.
    NSmartPtr<NGLSlider> keep(this);
    const NPoint& location = touch->location();
    if (touch->phase() == NGLEventPhaseBegan && !m_dragging) {
        // Only x counts: a finger beside the thin track still takes the handler.
        double e = frameNonatomic().origin.x + m_handler->frameNonatomic().origin.x + publishedOffset().x;
        double width = m_handler->frameNonatomic().size.width;
        // A touch only takes hold of the handler, widened by the slack on both sides. Unlike a
        // mouse press, a touch elsewhere on the track does not move it.
        m_dragging = location.x >= e - kTouchSlack && location.x <= e + width + kTouchSlack;
        m_handler->setIsPushed(m_dragging);
    } else if (touch->phase() == NGLEventPhaseEnded && m_dragging) {
        // The drag ends before the final position is reported, and that report is
        // positionChangedCallback, not the changing one.
        m_dragging = false;
        m_handler->setIsPushed(false);
        positionChanged(positionForPointer(location.x));
    } else if (m_dragging) {
        positionChanging(positionForPointer(location.x));
    }
}

void NGLSlider::handleMouseEvent(NGLMouseEvent* event)
{
    NGLControl::handleMouseEvent(event);
    if (!enabled())
        return;
    NSmartPtr<NGLSlider> keep(this);
    if (event->type() == NGLMouseEventTypeCursorMoved) {
        if (m_dragging)
            positionChanging(positionForPointer(event->location().x));
        return;
    }
    if (!isLeftButton(event))
        return;
    if (event->pressed() && !m_dragging)
        pressAt(event->location());
    else if (!event->pressed() && m_dragging)
        m_renderManager->trackPointerForObject(nullptr);
}

void NGLSlider::handleTabletEvent(NGLTabletEvent* event)
{
    NGLControl::handleTabletEvent(event);
    if (!enabled())
        return;
    NSmartPtr<NGLSlider> keep(this);
    // Click events cover both the first press and the moves that follow, told apart by m_dragging.
    // The first event that is not a click ends the drag.
    if (event->isClickEvent()) {
        if (m_dragging)
            positionChanging(positionForPointer(event->location().x));
        else
            pressAt(event->location());
    } else if (m_dragging) {
        m_renderManager->trackPointerForObject(nullptr);
    }
}

void NGLSlider::handlePointerTargetLoss()
{
    m_dragging = false;
    m_handler->setIsPushed(false);
    NGLNotifierRenderer* overlay = m_renderManager->notifierRenderer();
    // Without an overlay nobody knows where the pointer went: the handler stays.
    positionChanged(overlay ? positionForPointer(overlay->cursorPosition().x) : position());
}

// ------------------------------------------------------------ any thread

void NGLSlider::fireSlider(NCallback<NSmartPtr<NGLSlider>>& callback) { callback.perform(NSmartPtr<NGLSlider>(this)); }

void NGLSlider::positionChanging(float position)
{
    setPosition(position);
    fireSlider(positionChangingCallback);
}

void NGLSlider::positionChanged(float position)
{
    setPosition(position);
    fireSlider(positionChangedCallback);
}

float NGLSlider::position() const { return requiredValue<NNumber>(NGLSliderPositionPropKey)->floatValue(); }

bool NGLSlider::usingRightToLeft() const { return requiredValue<NNumber>(NGLSliderRightToLeftPropKey)->boolValue(); }

void NGLSlider::setPosition(float position)
{
    // Clamping here covers pointer positions beyond the track as well as values outside the range.
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(std::clamp(position, 0.0f, 1.0f)),
                                      NGLSliderPositionPropKey);
}

void NGLSlider::setPositionAnimated(float position, float duration, float delay)
{
    // Starts from the position read at the time of the call; the target is not clamped, unlike in
    // setPosition.
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(this->position()),
                                      NNumber::numberWithFloat(position), NGLSliderPositionPropKey, duration, delay,
                                      false, false);
}

// Maps 0 .. 1 linearly onto the range: with a minimum of 10 and a maximum of 30, position 0.25 is
// the value 15.
float NGLSlider::value() const { return m_minimumValue + position() * (m_maximumValue - m_minimumValue); }

// The inverse of value(), so minimum and maximum must differ. In a range of 10 to 30 a value of 40
// gives 1.5, which setPosition limits to 1.
void NGLSlider::setValue(float value) { setPosition((value - m_minimumValue) / (m_maximumValue - m_minimumValue)); }

void NGLSlider::setValueAnimated(float value, float duration, float delay)
{
    // The same mapping without the limit: 40 in a range of 10 to 30 animates towards 1.5.
    setPositionAnimated((value - m_minimumValue) / (m_maximumValue - m_minimumValue), duration, delay);
}

void NGLSlider::setUsingRightToLeft(bool rightToLeft)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(rightToLeft), NGLSliderRightToLeftPropKey);
}
