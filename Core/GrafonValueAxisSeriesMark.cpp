/*
 * Binds a mark to a series and an overlap flag, each kept in a single field that the render side
 * reads. With a render manager the setters post to the open transaction, setValueForProp writes
 * the field when the post arrives, and the getters go through the transactions. Without one, both
 * setters and getters use the field directly.
 */
#include "GrafonValueAxisSeriesMark.h"

#include "GrafonSeries.h"
#include "NGLRenderManager.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonValueAxisSeriesMark);

NSmartPtr<GrafonValueAxisSeriesMark> GrafonValueAxisSeriesMark::valueAxisSeriesMark()
{
    return NNew<GrafonValueAxisSeriesMark>();
}

bool GrafonValueAxisSeriesMark::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonValueAxisSeriesMarkSeriesPropKey:
        m_series = NQueryClass<GrafonSeries>(value);
        return true;
    case GrafonValueAxisSeriesMarkPreventOverlappingPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        // A value that is not a number turns the flag off, although a new mark starts with it on.
        m_preventOverlapping = number && number->boolValue();
        return true;
    }
    default:
        return GrafonValueAxisMark::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> GrafonValueAxisSeriesMark::getValueForProp(int key) const
{
    switch (key) {
    case GrafonValueAxisSeriesMarkSeriesPropKey:
        return NSmartPtr<NObject>(m_series.get());
    case GrafonValueAxisSeriesMarkPreventOverlappingPropKey:
        // The flag is wrapped in an NNumber, the same type that setPreventOverlapping posts, so a
        // reader can unwrap either source alike.
        return NNumber::numberWithBool(m_preventOverlapping);
    default:
        return GrafonValueAxisMark::getValueForProp(key);
    }
}

// The pointer returned carries no reference of its own, so a caller that needs the series for
// longer must hold it in a smart pointer.
GrafonSeries* GrafonValueAxisSeriesMark::series() const
{
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return m_series;
    // A posted null reads back as null; the series stays alive in the
    // transaction or in the render-side field until the next frame.
    return manager->getAtomicValueFromObject<GrafonSeries>(this, GrafonValueAxisSeriesMarkSeriesPropKey).get();
}

void GrafonValueAxisSeriesMark::setSeries(GrafonSeries* series)
{
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, series, GrafonValueAxisSeriesMarkSeriesPropKey);
    else
        m_series = series;
}

bool GrafonValueAxisSeriesMark::preventOverlapping() const
{
    if (!renderManager())
        return m_preventOverlapping;
    // A number is always expected: the setter posts nothing else under this key, and
    // getValueForProp wraps the field in one.
    return requiredValue<NNumber>(GrafonValueAxisSeriesMarkPreventOverlappingPropKey)->boolValue();
}

void GrafonValueAxisSeriesMark::setPreventOverlapping(bool prevent)
{
    // After a post the field keeps its old value until the post is applied, so main-thread code
    // must read the flag through preventOverlapping().
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithBool(prevent),
                                  GrafonValueAxisSeriesMarkPreventOverlappingPropKey);
    else
        m_preventOverlapping = prevent;
}
