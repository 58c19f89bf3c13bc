#include "GrafonValueAxisMark.h"

#include <algorithm>
#include <cmath>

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
    if (timeIndex >= m_values.size())
        m_values.resize(size_t(timeIndex) + 1, 0);
    m_values[size_t(timeIndex)] = value;
    postValues();
}

void GrafonValueAxisMark::postValues()
{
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
    if (mark->axis() == this)
        mark->setAxis(nullptr);
    m_marks->removeObject(mark);
}

void GrafonValueAxis::removeAllMarks()
{
    if (!m_marks)
        return;
    for (uint64_t i = 0; i < m_marks->count(); ++i)
        if (GrafonValueAxisMark* mark = NQueryClass<GrafonValueAxisMark>(m_marks->objectAtIndexNR(i)))
            if (mark->axis() == this)
                mark->setAxis(nullptr);
    m_marks->removeAllObjects();
}

double GrafonValueAxisMark::valueNonatomic(unsigned long long timeIndex) const
{
    if (!m_renderValues || timeIndex >= m_renderValues->count())
        return 0;
    NNumber* number = NQueryClass<NNumber>(m_renderValues->objectAtIndexNR(timeIndex));
    return number ? number->doubleValue() : 0;
}

double GrafonValueAxisMark::valueAtTimeIndexNonatomic(double timeIndex) const
{
    if (!(timeIndex >= 0))
        return valueNonatomic(0);
    const double whole = std::floor(timeIndex);
    const unsigned long long index = static_cast<unsigned long long>(whole);
    const double first = valueNonatomic(index);
    return first + (valueNonatomic(index + 1) - first) * (timeIndex - whole);
}

// ---------------------------------------------------------------- frames kept apart

namespace {

// The first frame that meets the rectangle, or -1.
int64_t findOverlap(const NRect& rect, const std::vector<NRect>& frames)
{
    for (size_t i = 0; i < frames.size(); ++i)
        if (NRectIntersectsNRect(rect, frames[i]))
            return int64_t(i);
    return -1;
}

// The rectangle moved along the axis to just past the frame's far edge
// (after) or to just before its near edge.
NRect shiftRect(NRect rect, const NRect& frame, bool alongY, bool after)
{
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

NRect GrafonValueAxisMark::nonOverlappingFrame(const NRect& rect, std::vector<NRect>& taken, bool alongY)
{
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
        NRect merged = unionRect(blocker, frames[size_t(firstHit)]);
        merged = unionRect(merged, frames[size_t(secondHit)]);
        std::vector<NRect> rest;
        for (const NRect& frame : frames)
            if (!NRectIntersectsNRect(frame, merged))
                rest.push_back(frame);
        rest.push_back(merged);
        frames.swap(rest);
        a = int64_t(frames.size() - 1);
    }
    if (!placed)
        result = rect;
    taken.push_back(result);
    return result;
}
