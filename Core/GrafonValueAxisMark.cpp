/*
 * Implements the marks of a value axis and the axis' own list of them. The setters change the
 * main-side field, then send a render-side copy through a transaction, or write that copy directly
 * when there is no render manager; setValueForProp stores what arrives. A mark has only a raw
 * pointer back to its axis, which addMark sets and the remove methods clear.
 */
#include "GrafonValueAxisMark.h"

#include "GrafonValueAxis.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(GrafonValueAxisMark);

NSmartPtr<GrafonValueAxisMark> GrafonValueAxisMark::valueAxisMark() { return NNew<GrafonValueAxisMark>(); }

GrafonValueAxisMark::GrafonValueAxisMark() : m_tick(GrafonAxisTick::axisTick(nullptr)) { m_tick->setVisible(false); }

bool GrafonValueAxisMark::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case GrafonValueAxisMarkHasTextPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        // Anything that is not an NNumber counts as false.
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

void GrafonValueAxisMark::setValue(double value, unsigned long long timeIndex)
{
    // Index 3 on a mark with one value grows the vector to four, with zeros at 1 and 2; a stored
    // index leaves the size alone.
    if (timeIndex >= m_values.size())
        m_values.resize(size_t(timeIndex) + 1, 0);
    m_values[size_t(timeIndex)] = value;
    postValues();
}

void GrafonValueAxisMark::postValues()
{
    // Each post builds a new array, so a later setValue never changes one the render side already
    // has. The whole list is copied for every value set.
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
    // The test is on the pointer, so an empty string still counts as the mark's own text; only
    // null brings the value's text back.
    m_hasText = text != nullptr;
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, NNumber::numberWithBool(m_hasText), GrafonValueAxisMarkHasTextPropKey);
    else
        m_renderHasText = m_hasText;
}

// ---------------------------------------------------------------- the axis' marks

void GrafonValueAxis::addMark(GrafonValueAxisMark* mark)
{
    if (!mark)
        return;
    if (!m_marks)
        m_marks = NMutableArray::mutableArray();
    m_marks->addObject(mark);
    mark->setAxis(this);
}

void GrafonValueAxis::removeMark(GrafonValueAxisMark* mark)
{
    if (!mark || !m_marks)
        return;
    // A mark since added to another axis points there, and that link must survive its removal from
    // this list. The pointer is cleared before the removal because the list may hold the last
    // reference to the mark.
    if (mark->axis() == this)
        mark->setAxis(nullptr);
    m_marks->removeObject(mark);
}

void GrafonValueAxis::removeAllMarks()
{
    if (!m_marks)
        return;
    // The back pointers are cleared while the list still holds the marks; a mark that now points
    // to another axis keeps its link.
    for (uint64_t i = 0; i < m_marks->count(); ++i)
        if (GrafonValueAxisMark* mark = NQueryClass<GrafonValueAxisMark>(m_marks->objectAtIndexNR(i)))
            if (mark->axis() == this)
                mark->setAxis(nullptr);
    m_marks->removeAllObjects();
}
