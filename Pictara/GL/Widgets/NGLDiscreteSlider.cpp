/*
 * Turns a continuous slider into one with evenly spaced stops, and paints a mark for each stop.
 * Drag reports pass through positionChanging and positionChanged, which post the snap flag and
 * hand the position, snapped if need be, to the base slider. When the handler is placed,
 * calculateHandlerOrigin reads the stored flag and count. The ticked slider keeps its marks in a
 * child layer, which reads count, colour and width back from its parent as it draws. Methods named
 * Nonatomic work on the stored fields, while the others go through the render manager's
 * transaction.
 */
#include "NGLDiscreteSlider.h"

#include <algorithm>
#include <cmath>

#include "NDebug.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLDiscreteSlider);
N_DEFINE_CLASSNAME(NGLTickedSlider);
N_DEFINE_CLASSNAME(NGLSliderTicks);

namespace {

// Rounds in units of one step and scales back. With 5 ticks the step is 0.25, so 0.6 becomes
// round(2.4) = 2 and then 0.5. The count must be at least 2, since 1 would divide by zero; both
// callers check this first.
float snapped(float position, int32_t count)
{
    float step = 1.0f / float(count - 1);
    return std::round(position / step) * step;
}

} // namespace

// ------------------------------------------------------------ discrete

bool NGLDiscreteSlider::setValueForProp(NObject* value, int key)
{
    NNumber* number = NQueryClass<NNumber>(value);
    switch (key) {
    case NGLDiscreteSliderTickCountPropKey:
        // A call to the virtual setter, so that a ticked slider also redraws its marks. The count
        // is stored as given, even 0 or negative, which is why the code that divides by count - 1
        // tests for fewer than two.
        setTickCountNonatomic(number ? number->intValue() : 0);
        return true;
    case NGLDiscreteSliderShouldSnapToTicksPropKey:
        m_shouldSnapToTicks = number && number->boolValue();
        return true;
    default:
        return NGLSlider::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLDiscreteSlider::getValueForProp(int key) const
{
    switch (key) {
    case NGLDiscreteSliderTickCountPropKey:
        return NNumber::numberWithInt(m_tickCount);
    case NGLDiscreteSliderShouldSnapToTicksPropKey:
        return NNumber::numberWithBool(m_shouldSnapToTicks);
    default:
        return NGLSlider::getValueForProp(key);
    }
}

// With 5 ticks, position 0.625 gives 0.625 / 0.25 = 2.5 and so index 3. The result isn't clamped:
// a position outside 0 to 1 gives an index outside the ticks.
int32_t NGLDiscreteSlider::nearestTick(float position, int32_t count)
{
    float step = 1.0f / float(count - 1);
    return int32_t(std::round(position / step));
}

void NGLDiscreteSlider::positionChanging(float position)
{
    int32_t count = tickCount();
    if (count < 2)
        return;
    if (m_snapWhileDragging) {
        setShouldSnapToTicks(true);
        position = snapped(position, count);
    } else {
        // With the flag left on, calculateHandlerOrigin would keep rounding the fill and the
        // handler would jump from tick to tick during the drag.
        setShouldSnapToTicks(false);
    }
    NGLSlider::positionChanging(position);
}

void NGLDiscreteSlider::positionChanged(float position)
{
    int32_t count = tickCount();
    if (count < 2)
        return;
    // Turns snapping back on after a free drag, so that the handler too is placed on the tick that
    // the position is rounded to.
    setShouldSnapToTicks(true);
    NGLSlider::positionChanged(snapped(position, count));
}

NPoint NGLDiscreteSlider::calculateHandlerOrigin(float fill, const NIntSize& handlerSize) const
{
    // Fewer than two ticks leave nothing to snap to.
    if (!m_shouldSnapToTicks || m_tickCount < 2)
        return NGLSlider::calculateHandlerOrigin(fill, handlerSize);
    NAssert(!isVertical(), "NGLDiscreteSlider: vertical orientation not supported");
    float step = 1.0f / float(m_tickCount - 1);
    // The fill may be the mirrored position (right to left). Rounding it still finds the right
    // tick, because evenly spaced ticks mirror onto each other.
    float k = std::round(fill / step);
    double scale = m_contentScale;
    // Rounds in pixels, then returns to points. With 4 ticks, fill 0.3, scale 2, frame width 201
    // and handler width 20, k is 1 and x is round(1/3 * 2 * 181) / 2 = 121 / 2 = 60.5.
    double x = std::round(double(k * step) * scale * (frameNonatomic().size.width - double(handlerSize.width))) / scale;
    return NPoint{x, 0};
}

int32_t NGLDiscreteSlider::indexNonatomic() const
{
    return m_tickCount < 2 ? 0 : nearestTick(positionNonatomic(), m_tickCount);
}

void NGLDiscreteSlider::setIndexNonatonic(int32_t index)
{
    // Also protects the line below: a count of 1 would divide by zero, and a count of 0 would give
    // std::clamp an upper bound below its lower one, which is undefined.
    if (m_tickCount < 2)
        return;
    setPositionNonatomic(float(std::clamp(index, 0, m_tickCount - 1)) / float(m_tickCount - 1));
}

int32_t NGLDiscreteSlider::tickCount() const
{
    return requiredValue<NNumber>(NGLDiscreteSliderTickCountPropKey)->intValue();
}

bool NGLDiscreteSlider::shouldSnapToTicks() const
{
    return requiredValue<NNumber>(NGLDiscreteSliderShouldSnapToTicksPropKey)->boolValue();
}

void NGLDiscreteSlider::setTickCount(int32_t count)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(count), NGLDiscreteSliderTickCountPropKey);
}

void NGLDiscreteSlider::setShouldSnapToTicks(bool snap)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithBool(snap), NGLDiscreteSliderShouldSnapToTicksPropKey);
}

void NGLDiscreteSlider::goToBeginning()
{
    if (tickCount() >= 2)
        setPosition(0);
}

void NGLDiscreteSlider::goToEnd()
{
    if (tickCount() >= 2)
        setPosition(1);
}

void NGLDiscreteSlider::setIndex(int32_t index)
{
    int32_t count = tickCount();
    if (count < 2)
        return;
    // With 5 ticks, index 7 is held at 4 and gives position 1, while index 1 gives 0.25.
    setPosition(float(std::clamp(index, 0, count - 1)) / float(count - 1));
}

int32_t NGLDiscreteSlider::index() const
{
    int32_t count = tickCount();
    return count < 2 ? 0 : nearestTick(position(), count);
}

// -------------------------------------------------------------- ticked

void NGLTickedSlider::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    // Sets the render manager itself instead of calling the base method, which would add the
    // handler before the ticks layer could go beneath it.
    setRenderManager(renderManager);
    // A repeated call replaces the old layer, so two sets of marks never pile up.
    if (m_ticks)
        removeSubObjectNonatomic(m_ticks);
    m_ticks = renderManager->createDefaultGLObject<NGLSliderTicks>();
    m_ticks->setUserInteractionsEnabled(false);
    addSubObjectNonatomic(m_ticks);
    addSliderParts();
}

bool NGLTickedSlider::setValueForProp(NObject* value, int key)
{
    // Relies on the four ticked keys being consecutive, 30 to 33; a new key must keep that range
    // unbroken or be tested separately.
    if (key < NGLTickedSliderTickColorPropKey || key > NGLTickedSliderTickOffsetPropKey)
        return NGLDiscreteSlider::setValueForProp(value, key);
    if (!m_ticks)
        return true;
    if (key == NGLTickedSliderTickColorPropKey) {
        NColor* color = NQueryClass<NColor>(value);
        // Compares objects, not colour values: an equal colour in a different object still causes
        // a redraw.
        if (color == m_tickColor)
            return true;
        m_tickColor = color;
        m_ticks->setNeedsDisplayNonatomic(true);
        return true;
    }
    float* field = key == NGLTickedSliderTickWidthPropKey ? &m_tickWidth
        : key == NGLTickedSliderTickLengthPropKey         ? &m_tickLength
                                                          : &m_tickOffset;
    NNumber* number = NQueryClass<NNumber>(value);
    float stored = *field;
    if (number)
        *field = number->floatValue();
    else if (*field > 0)
        *field = 0;
    if (*field == stored)
        return true;
    if (key == NGLTickedSliderTickOffsetPropKey)
        updateFrameOfTicks(frameNonatomic());
    else
        m_ticks->setNeedsDisplayNonatomic(true);
    return true;
}

NSmartPtr<NObject> NGLTickedSlider::getValueForProp(int key) const
{
    switch (key) {
    case NGLTickedSliderTickColorPropKey:
        return NSmartPtr<NObject>(m_tickColor.get());
    case NGLTickedSliderTickWidthPropKey:
        return NNumber::numberWithFloat(m_tickWidth);
    case NGLTickedSliderTickLengthPropKey:
        return NNumber::numberWithFloat(m_tickLength);
    case NGLTickedSliderTickOffsetPropKey:
        return NNumber::numberWithFloat(m_tickOffset);
    default:
        return NGLDiscreteSlider::getValueForProp(key);
    }
}

void NGLTickedSlider::setFrameNonatomic(const NRect& frame)
{
    NGLSprite::setFrameNonatomic(frame);
    updateFrameOfTicks(frame);
}

void NGLTickedSlider::updateFrameOfTicks(const NRect& frame)
{
    // Without these images the layer keeps its present frame until a later frame or offset change
    // calls this again.
    if (!m_ticks || !handler() || !handler()->bitmapNonatomic() || !textureNonatomic())
        return;
    // With frame height 40, length 10 and offset 4, the layer gets y 26 and height 10, so it ends
    // at 36, the offset short of the frame height.
    m_ticks->setFrameNonatomic(
        NRect{{0, frame.size.height - m_tickLength - m_tickOffset}, {frame.size.width, double(m_tickLength)}});
}

void NGLTickedSlider::setAlphaNonatomic(float alpha)
{
    NGLDiscreteSlider::setAlphaNonatomic(alpha);
    if (m_ticks)
        m_ticks->setAlphaNonatomic(alpha);
}

void NGLTickedSlider::setTickCountNonatomic(int32_t count)
{
    // The comparison must come before the base call, which overwrites the old count.
    if (count == tickCountNonatomic())
        return;
    NGLDiscreteSlider::setTickCountNonatomic(count);
    if (m_ticks)
        m_ticks->setNeedsDisplayNonatomic(true);
}

NSmartPtr<NColor> NGLTickedSlider::tickColor() const
{
    return m_renderManager->getAtomicValueFromObject<NColor>(this, NGLTickedSliderTickColorPropKey);
}

void NGLTickedSlider::setTickColor(NColor* color)
{
    m_renderManager->addToTransaction(this, color, NGLTickedSliderTickColorPropKey);
}

float NGLTickedSlider::tickWidth() const
{
    return requiredValue<NNumber>(NGLTickedSliderTickWidthPropKey)->floatValue();
}

void NGLTickedSlider::setTickWidth(float width)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(width), NGLTickedSliderTickWidthPropKey);
}

float NGLTickedSlider::tickLength() const
{
    return requiredValue<NNumber>(NGLTickedSliderTickLengthPropKey)->floatValue();
}

void NGLTickedSlider::setTickLength(float length)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(length), NGLTickedSliderTickLengthPropKey);
}

float NGLTickedSlider::tickOffset() const
{
    return requiredValue<NNumber>(NGLTickedSliderTickOffsetPropKey)->floatValue();
}

void NGLTickedSlider::setTickOffset(float offset)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(offset), NGLTickedSliderTickOffsetPropKey);
}

// --------------------------------------------------------------- ticks

void NGLSliderTicks::drawRectNonatomic(const NRect& rect, NBitmapCanvas* canvas)
{
    NGLTickedSlider* slider = NQueryClass<NGLTickedSlider>(parentNonatomic());
    if (!slider)
        return;
    double scale = slider->contentScaleNonatomic();
    double lineWidth = double(slider->tickWidthNonatomic()) * scale;
    double handlerWidth = slider->handler() ? double(slider->handler()->bitmapSizeNonatomic().width) : 0;
    canvas->clearWithColor(NColor::clearColor());
    canvas->setLineWidth(float(lineWidth));
    canvas->setStrokeColor(slider->tickColorNonatomic());
    int32_t count = slider->tickCountNonatomic();
    // The pixels the handler can move through. With rect width 400, scale 2 and handler width 20
    // this is 360; the centre below is 20, so 5 ticks of width 1 stand at 20, 110, 200, 290 and
    // 380.
    double travel = rect.size.width - scale * handlerWidth;
    // A line of odd pixel width needs a centre on a half pixel to cover whole columns, an even one
    // a centre on a pixel edge. The width is truncated for this test, so 1.5 counts as odd.
    double centre = std::trunc(scale * handlerWidth / 2) + (int64_t(lineWidth) % 2 != 0 ? 0.5 : 0.0);
    for (int32_t i = 0; i < count; ++i) {
        // A single tick stands at the start.
        double fraction = count > 1 ? double(i) / double(count - 1) : 0;
        // Rounds before adding the centre, otherwise the half pixel would be lost. It is the same
        // rounding that calculateHandlerOrigin applies, which keeps marks and handler aligned.
        double x = std::round(travel * fraction) + centre;
        canvas->drawLine(float(x), -1, float(x), float(rect.size.height));
    }
}
