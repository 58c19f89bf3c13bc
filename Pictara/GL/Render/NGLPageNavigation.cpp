/*
 * Gives the page controls their properties and hit tests. A page button accepts a circle around
 * the middle of its placed frame. The bar holder accepts its own frame and, beyond it, the
 * displayed controls of its control holders, while a control holder accepts every event. Setters
 * only post to the render manager's transaction; the render-side fields change in setValueForProp,
 * and the Nonatomic tests read those fields directly.
 */
#include "NGLPageNavigation.h"

#include <cmath>

#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLPageButtonsMarginValue);
N_DEFINE_CLASSNAME(NGLPageButton);
N_DEFINE_CLASSNAME(NGLPageNavHolder);
N_DEFINE_CLASSNAME(NGLPageControlHolder);

namespace {

// Whether `point` lies within `reach` of the middle of the placed corners.
bool withinReach(const NVector& first, const NVector& second, const NPoint& point, double reach)
{
    // Averaging two opposite corners gives the middle: (10, 20) and (30, 40) give (20, 30), and
    // the point (23, 34) is then 5 away. A distance equal to the reach still counts.
    double x = (double(first.x) + double(second.x)) / 2 - point.x;
    double y = (double(first.y) + double(second.y)) / 2 - point.y;
    return std::sqrt(x * x + y * y) <= reach;
}

} // namespace

NSmartPtr<NGLPageButtonsMarginValue> NGLPageButtonsMarginValue::marginValue(const NGLPageButtonsMargin& margin)
{
    return NNew<NGLPageButtonsMarginValue>(margin);
}

// ------------------------------------------------------------ page button

bool NGLPageButton::setValueForProp(NObject* value, int key)
{
    if (key != NGLPageButtonHitRadiusPropKey)
        return NGLButton::setValueForProp(value, key);
    NNumber* number = NQueryClass<NNumber>(value);
    // Without a number the reach is 0, which leaves only the exact middle to hit.
    m_hitRadius = number ? number->doubleValue() : 0;
    return true;
}

NSmartPtr<NObject> NGLPageButton::getValueForProp(int key) const
{
    if (key == NGLPageButtonHitRadiusPropKey)
        return NNumber::numberWithDouble(m_hitRadius);
    return NGLButton::getValueForProp(key);
}

bool NGLPageButton::pointInObject(const NPoint& point) const
{
    NVector first, second;
    getBoundingForRect(frame(), first, second);
    // The property is halved, so it acts as the circle's diameter: a value of 44 accepts points up
    // to 22 from the middle. pointInObjectNonatomic does the same from the render-side values, and
    // the two must stay alike.
    return withinReach(first, second, point, hitRadius() / 2);
}

bool NGLPageButton::pointInObjectNonatomic(const NPoint& point) const
{
    NVector first, second;
    getBoundingForRectNonatomic(frameNonatomic(), first, second);
    return withinReach(first, second, point, m_hitRadius / 2);
}

double NGLPageButton::hitRadius() const { return requiredValue<NNumber>(NGLPageButtonHitRadiusPropKey)->doubleValue(); }

void NGLPageButton::setHitRadius(double radius)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithDouble(radius), NGLPageButtonHitRadiusPropKey);
}

// ------------------------------------------------------------ bar holder

bool NGLPageNavHolder::setValueForProp(NObject* value, int key)
{
    if (key != NGLPageNavHolderFramePropKey)
        return NGLSceneObject::setValueForProp(value, key);
    NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
    // A null or a value of another type leaves an empty frame, so the bar can then be hit only
    // through its controls.
    m_frame = rect ? rect->value() : NRect{{0, 0}, {0, 0}};
    return true;
}

NSmartPtr<NObject> NGLPageNavHolder::getValueForProp(int key) const
{
    if (key == NGLPageNavHolderFramePropKey)
        return NGLRectValue::rectValue(m_frame);
    return NGLSceneObject::getValueForProp(key);
}

NTransform NGLPageNavHolder::prepare(NGLPrepareInfo* info)
{
    NSmartPtr<NGLPrepareInfo> fixed = NGLPrepareInfo::prepareInfo(info);
    // The bar is placed by m_fixedTransform in place of the parent's transform, so moving the
    // parent does not move the bar. The rest of the preparation is the base's.
    fixed->parentTransform = m_fixedTransform;
    return NGLSceneObject::prepare(fixed);
}

bool NGLPageNavHolder::pointInObjectNonatomic(const NPoint& point) const
{
    // A transform with determinant 0, such as a scale by 0, has no inverse, so the frame test is
    // skipped; the controls below are still tried.
    if (m_worldTransform.determinant() != 0.0f) {
        NVector v(float(point.x), float(point.y), 0.0f, 1.0f);
        // The frame is in the holder's own coordinates, so the point is taken back into them. With
        // a transform that only moves by (100, 0), the point (110, 5) is tested as (10, 5).
        m_worldTransform.inverse().transform(v);
        if (NRectContainsPoint(m_frame, NPoint{v.x, v.y}))
            return true;
    }
    // Controls may reach outside the bar's frame, so a miss above is not final. They get the
    // original point, not the one taken back into the bar's coordinates.
    for (uint64_t i = 0; i < m_subObjects->count(); ++i) {
        auto* holder = NQueryClass<NGLPageControlHolder>(m_subObjects->objectAtIndexNR(i));
        // A hidden control holder rules out all its controls, and sub-objects of other classes are
        // passed over.
        if (!holder || !holder->shouldBeDisplayedNonatomic())
            continue;
        NArray* controls = holder->subObjectsNonatomic();
        for (uint64_t k = 0; k < controls->count(); ++k) {
            auto* control = NQueryClass<NGLSprite>(controls->objectAtIndexNR(k));
            if (control && control->shouldBeDisplayedNonatomic() && control->pointInObject(point))
                return true;
        }
    }
    return false;
}

bool NGLPageNavHolder::hitWithTouch(NGLTouch* touch) const { return pointInObjectNonatomic(touch->location()); }

bool NGLPageNavHolder::hitWithMouseEvent(NGLMouseEvent* event) const
{
    return pointInObjectNonatomic(event->location());
}

bool NGLPageNavHolder::hitWithTabletEvent(NGLTabletEvent* event) const
{
    return pointInObjectNonatomic(event->location());
}

bool NGLPageNavHolder::hitWithHiLevelEvent(NGLHiLevelEvent* event) const
{
    // An event without a location cannot be tested against the bar and is accepted; checking this
    // first means the location is not read for it.
    return event->hasNoLocation() || pointInObjectNonatomic(event->location());
}

NRect NGLPageNavHolder::frame() const { return requiredValue<NGLRectValue>(NGLPageNavHolderFramePropKey)->value(); }

void NGLPageNavHolder::setFrame(const NRect& frame)
{
    // m_frame is not touched here, so pointInObjectNonatomic goes on using the old frame until the
    // posted value reaches setValueForProp.
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(frame), NGLPageNavHolderFramePropKey);
}

// -------------------------------------------------------- control holder

bool NGLPageControlHolder::hitWithTouch(NGLTouch*) const { return true; }

// No position is looked at in any of the control holder's tests; whether a point lies on one of
// its controls is worked out in NGLPageNavHolder::pointInObjectNonatomic.
bool NGLPageControlHolder::hitWithMouseEvent(NGLMouseEvent*) const { return true; }

bool NGLPageControlHolder::hitWithTabletEvent(NGLTabletEvent*) const { return true; }

bool NGLPageControlHolder::hitWithHiLevelEvent(NGLHiLevelEvent*) const { return true; }
