/*
 * Carries one property change from posting to its end. apply() chooses the path: a holder lets go
 * of its object, a marked entry goes through drop(), an entry with neither duration nor delay sets
 * its value at once, and the rest step through runAnimation(). The entry recorded by the acceptor
 * for a key decides who runs and who waits, so setting and clearing that record is tied to the
 * state changes here. m_dropAction serves both as a request to end and as the finished state.
 */
#include "NGLStateTransactionEntry.h"

#include <algorithm>
#include <cmath>
#include <functional>

#include "NArray.h"
#include "NColor.h"
#include "NGLInterpolatableValues.h"
#include "NGLObject.h"
#include "NNull.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLStateTransactionEntry);

NSmartPtr<NGLStateTransactionEntry> NGLStateTransactionEntry::entry(NObject* object)
{
    NSmartPtr<NGLStateTransactionEntry> holder =
        NNew<NGLStateTransactionEntry>(nullptr, nullptr, nullptr, 0, 0.0f, 0.0f, false, false, NInterpolator());
    // The constructor has put the null object in m_to; the held object takes its place here. With
    // no acceptor, apply() only clears m_to and reports the entry finished.
    holder->m_to = object;
    return holder;
}

NSmartPtr<NGLStateTransactionEntry> NGLStateTransactionEntry::entry(NGLObject* acceptor, NObject* value, int key)
{
    return NNew<NGLStateTransactionEntry>(acceptor, nullptr, value, key, 0.0f, 0.0f, false, false, NInterpolator());
}

NSmartPtr<NGLStateTransactionEntry> NGLStateTransactionEntry::entry(NGLObject* acceptor, NObject* from, NObject* to,
                                                                    int key, float duration, float delay,
                                                                    bool fromCurrent, bool monopolistic)
{
    return NNew<NGLStateTransactionEntry>(acceptor, from, to, key, duration, delay, fromCurrent, monopolistic,
                                          NInterpolator());
}

NSmartPtr<NGLStateTransactionEntry> NGLStateTransactionEntry::entry(NGLObject* acceptor, NObject* from, NObject* to,
                                                                    int key, float duration, float delay,
                                                                    bool fromCurrent, bool monopolistic,
                                                                    const NInterpolator& interpolator)
{
    return NNew<NGLStateTransactionEntry>(acceptor, from, to, key, duration, delay, fromCurrent, monopolistic,
                                          interpolator);
}

NGLStateTransactionEntry::NGLStateTransactionEntry(NGLObject* acceptor, NObject* from, NObject* to, int key,
                                                   float duration, float delay, bool fromCurrent, bool monopolistic,
                                                   const NInterpolator& interpolator)
    : m_acceptor(acceptor), m_from(from), m_to(to), m_key(key), m_duration(duration), m_delay(delay),
      m_elapsedOffset(0.0f), m_progress(0.0f), m_startTime(0.0), m_dropAction(NGLDroppingAnimationNone),
      m_started(false), m_fromCurrent(fromCurrent), m_monopolistic(monopolistic), m_retired(false),
      m_interpolator(interpolator)
{
    if (!m_to)
        m_to = NNull::null();
}

NSmartPtr<NGLObject> NGLStateTransactionEntry::acceptor() const { return m_acceptor; }

NSmartPtr<NObject> NGLStateTransactionEntry::value() const
{
    if (m_dropAction != NGLDroppingAnimationNone)
        return nullptr;
    return m_to;
}

// The last step can leave m_progress above 1: 0.6 s into a 0.5 s animation gives 1.2, reported
// here as 1.
float NGLStateTransactionEntry::transition() const { return std::clamp(m_progress, 0.0f, 1.0f); }

bool NGLStateTransactionEntry::isAnimationEntry() const
{
    return m_dropAction == NGLDroppingAnimationNone && (m_duration > 0.0f || m_delay > 0.0f);
}

bool NGLStateTransactionEntry::isPendingPlainChange() const
{
    return m_acceptor && !m_from && m_duration <= 0.0f && m_delay <= 0.0f && !m_monopolistic
        && m_dropAction == NGLDroppingAnimationNone && !m_retired;
}

NSmartPtr<NObject> NGLStateTransactionEntry::replaceValue(NObject* value)
{
    // This reference keeps the old value alive past the assignment below, so its last release
    // cannot happen inside this call.
    NSmartPtr<NObject> previous = m_to;
    m_to = value ? NSmartPtr<NObject>(value) : NSmartPtr<NObject>(NNull::null());
    forgetListIndex();
    return previous;
}

void NGLStateTransactionEntry::forgetListIndex()
{
    // The index holds bare pointers that only the list in m_to keeps alive, so it must go whenever
    // m_to changes. clear() alone would keep the capacity.
    m_listIndex.clear();
    m_listIndex.shrink_to_fit();
    m_listIndexed = false;
}

bool NGLStateTransactionEntry::valueListContains(const NObject* object) const
{
    NArray* list = NQueryClass<NArray>(m_to.get());
    if (!list)
        return false;
    // Short lists are walked: indexing them costs more than it saves.
    constexpr uint64_t kIndexedFrom = 16;
    if (list->count() < kIndexedFrom)
        return list->containsObject(const_cast<NObject*>(object));
    // The index is a snapshot taken at the first question, so the list must not be changed in
    // place afterwards. With 1000 objects a later question takes about 10 comparisons.
    if (!m_listIndexed) {
        m_listIndex.resize(list->count());
        for (uint64_t i = 0; i < list->count(); ++i)
            m_listIndex[i] = list->objectAtIndexNR(i);
        // std::less orders unrelated pointers consistently, which a plain < does not promise. The
        // search below must use the same order.
        std::sort(m_listIndex.begin(), m_listIndex.end(), std::less<const NObject*>());
        m_listIndexed = true;
    }
    return std::binary_search(m_listIndex.begin(), m_listIndex.end(), object, std::less<const NObject*>());
}

void NGLStateTransactionEntry::setProperty(NObject* value) { m_acceptor->setValueForProp(value, m_key); }

void NGLStateTransactionEntry::unmark()
{
    // Another entry can be on record when this one is dropped while still waiting behind it; that
    // running animation must keep its mark.
    NGLStateTransactionEntry* recorded = m_acceptor->entryAnimatingProp(m_key);
    if (!recorded || recorded == this)
        m_acceptor->unsetPropAnimating(m_key);
}

void NGLStateTransactionEntry::retire()
{
    m_retired = true;
    // Holders are retired too, hence the test for an acceptor. Unlike unmark(), this leaves a key
    // with no record untouched.
    if (m_acceptor && m_acceptor->entryAnimatingProp(m_key) == this)
        m_acceptor->unsetPropAnimating(m_key);
}

bool NGLStateTransactionEntry::apply(double now)
{
    if (!m_acceptor) {
        // A holder: the object it kept alive is released here, on the render side.
        m_to = nullptr;
        return true;
    }
    // Tested before any waiting, so a marked entry ends even behind a running animation. An entry
    // already finished returns true here without setting the property again.
    if (drop(m_dropAction))
        return true;

    if (m_duration <= 0.0f && m_delay <= 0.0f) {
        if (NGLStateTransactionEntry* running = m_acceptor->entryAnimatingProp(m_key)) {
            if (!m_monopolistic)
                return false; // tried again next frame
            // The running entry reports itself finished at its own next apply and no longer
            // touches the property. Its mark is cleared directly below, because unmark() would
            // spare a record that belongs to another entry.
            running->m_dropAction = NGLDroppingAnimationFinished;
            setProperty(m_to);
            m_acceptor->unsetPropAnimating(m_key);
            return true;
        }
        setProperty(m_to);
        if (m_from) {
            m_dropAction = NGLDroppingAnimationFinished;
            unmark();
        }
        return true;
    }

    NGLStateTransactionEntry* running = m_acceptor->entryAnimatingProp(m_key);
    // From its second step on, an animation finds itself on record here and simply carries on.
    if (running && running != this) {
        if (!m_monopolistic)
            return false; // waits until the running animation has ended
        // The running entry carries on in its own place with this entry's
        // animation; this one is done.
        NSmartPtr<NGLStateTransactionEntry> heir(running);
        heir->reset(m_from, m_to, m_duration, m_delay, m_fromCurrent, m_interpolator);
        // The result can be ignored: if the heir finishes at once, its drop action says so and its
        // own next apply returns true.
        heir->runAnimation(now);
        return true;
    }
    return runAnimation(now);
}

bool NGLStateTransactionEntry::runAnimation(double now)
{
    // Recorded before the delay is looked at, so a delayed animation already makes other changes
    // of the property wait.
    m_acceptor->setPropAnimating(this);
    if (!m_started) {
        m_startTime = now;
        m_started = true;
    }
    double elapsed = now - m_startTime;

    // Example: delay 0.5, duration 2, first step at 10.0. The step at 10.5 ends the delay, the
    // next one at 10.52 becomes the new start, and at 11.52 the progress is 0.5.
    if (m_delay > 0.0f) {
        if (double(m_delay) > elapsed)
            return false;
        // The duration is measured from the next frame.
        m_delay = 0.0f;
        m_started = false;
        m_startTime = 0.0;
        // With a delay only, the next apply() takes the immediate path. If the entry were still on
        // record there, it would find itself running and, unless monopolistic, wait for itself
        // forever.
        if (m_duration <= 0.0f)
            unmark();
        return false;
    }

    // Read once, after the delay, so that changes made meanwhile count. If the curve shows the
    // current value 0.8 s into a 2 s animation, the first progress is (0 + 0.8) / 2 = 0.4.
    if (m_fromCurrent) {
        NSmartPtr<NObject> current = m_acceptor->getValueForProp(m_key);
        m_elapsedOffset = getElapsed(m_from, current, m_to, m_duration);
        m_fromCurrent = false;
    }

    if (m_duration > 0.0f) {
        m_progress = (float(elapsed) + m_elapsedOffset) / m_duration;
        if (m_progress < 1.0f) {
            NSmartPtr<NObject> between = interpolate(m_from, m_to, m_progress);
            setProperty(between);
            return false;
        }
    } else {
        m_progress = 1.0f;
    }
    // The end value itself is set, not an interpolated one, so the property ends with the exact
    // object that was posted.
    setProperty(m_to);
    m_dropAction = NGLDroppingAnimationFinished;
    unmark();
    return true;
}

bool NGLStateTransactionEntry::drop(NGLDroppingAnimationAction action)
{
    switch (action) {
    case NGLDroppingAnimationDrop:
        setProperty(m_to);
        break;
    case NGLDroppingAnimationCancel:
        setProperty(m_from);
        break;
    case NGLDroppingAnimationStop:
        break;
    case NGLDroppingAnimationFinished:
        m_dropAction = NGLDroppingAnimationFinished;
        return true;
    default:
        return false;
    }
    // Shared by drop, cancel and stop: the finished mark keeps a later apply() from setting the
    // property a second time.
    m_dropAction = NGLDroppingAnimationFinished;
    unmark();
    return true;
}

void NGLStateTransactionEntry::reset(NObject* from, NObject* to, float duration, float delay, bool fromCurrent,
                                     const NInterpolator& interpolator)
{
    m_interpolator = interpolator;
    // The shorter overload leaves the curve alone, so an entry reset through it keeps the one it
    // had.
    reset(from, to, duration, delay, fromCurrent);
}

void NGLStateTransactionEntry::reset(NObject* from, NObject* to, float duration, float delay, bool fromCurrent)
{
    m_from = from;
    m_to = to;
    if (!m_to)
        m_to = NNull::null();
    forgetListIndex();
    m_duration = duration;
    m_delay = delay;
    m_fromCurrent = fromCurrent;
    // The clock must be cleared with the values. An entry started at 10 and reset at 13 with a
    // duration of 2 would otherwise stand at progress 1.5 and end at once.
    m_startTime = 0.0;
    m_started = false;
    m_progress = 0.0f;
    m_elapsedOffset = 0.0f;
    m_dropAction = NGLDroppingAnimationNone;
}

namespace {

// One colour channel: the curve may overshoot (the cubic ease reaches 256
// on 0..255), so the value is clamped before it is truncated to 8 bits.
unsigned char channel(const NInterpolator& curve, uint32_t from, uint32_t to, float t)
{
    float value = curve.interpolateFloat(float(from & 0xFF), float(to & 0xFF), t);
    if (!(value > 0.0f)) // also a NaN
        return 0;
    // Converting a float outside the range of unsigned char is undefined, so both ends are cut off
    // first. 127.5 becomes 127.
    return value >= 255.0f ? 255 : static_cast<unsigned char>(value);
}

} // namespace

NSmartPtr<NObject> NGLStateTransactionEntry::interpolate(NObject* from, NObject* to, float t) const
{
    if (!from)
        return NSmartPtr<NObject>(to);
    if (NNumber* a = NQueryClass<NNumber>(from)) {
        NNumber* b = NQueryClass<NNumber>(to);
        // A number whose end value is not a number shows the end value from the first step; the
        // colours below do the same.
        if (!b)
            return NSmartPtr<NObject>(to);
        // Steps in between are float numbers, whatever kind of number the two ends hold.
        return NSmartPtr<NObject>(
            NNumber::numberWithFloat(m_interpolator.interpolateFloat(a->floatValue(), b->floatValue(), t)));
    }
    if (NColor* a = NQueryClass<NColor>(from)) {
        NColor* b = NQueryClass<NColor>(to);
        if (!b)
            return NSmartPtr<NObject>(to);
        uint32_t x = a->rgba(), y = b->rgba();
        // channel() reads only the low 8 bits, so each shift brings the next byte down; the lowest
        // byte is passed first.
        return NSmartPtr<NObject>(NColor::colorWithRGBA(
            channel(m_interpolator, x, y, t), channel(m_interpolator, x >> 8, y >> 8, t),
            channel(m_interpolator, x >> 16, y >> 16, t), channel(m_interpolator, x >> 24, y >> 24, t)));
    }
    if (MGLInterpolatable* a = NQueryClass<MGLInterpolatable>(from))
        return a->interpolateTo(to, t, m_interpolator);
    // Nothing lies between two such values; runAnimation() switches to the end value when the
    // progress reaches 1.
    return NSmartPtr<NObject>(from);
}

float NGLStateTransactionEntry::getElapsed(NObject* from, NObject* current, NObject* to, float duration) const
{
    // An offset of 0 makes the animation start from its beginning.
    if (!from || !current || !to)
        return 0.0f;
    if (NNumber* a = NQueryClass<NNumber>(from)) {
        NNumber* c = NQueryClass<NNumber>(current);
        NNumber* b = NQueryClass<NNumber>(to);
        if (!c || !b)
            return 0.0f;
        return m_interpolator.getElapsedFloat(a->floatValue(), c->floatValue(), b->floatValue(), duration);
    }
    if (NColor* a = NQueryClass<NColor>(from)) {
        NColor* c = NQueryClass<NColor>(current);
        NColor* b = NQueryClass<NColor>(to);
        if (!c || !b)
            return 0.0f;
        float elapsed = 0.0f;
        for (int shift = 0; shift < 32; shift += 8) {
            float e =
                m_interpolator.getElapsedFloat(float((a->rgba() >> shift) & 0xFF), float((c->rgba() >> shift) & 0xFF),
                                               float((b->rgba() >> shift) & 0xFF), duration);
            // Channels may sit at different points of the curve and the furthest one counts: 0.2,
            // 0.5, 0.1 and 0 give 0.5. The first channel seeds the maximum, so the initial 0 never
            // takes part.
            elapsed = shift == 0 ? e : std::max(elapsed, e);
        }
        return elapsed;
    }
    // The current value is asked here, whereas interpolate() asks the start value.
    if (MGLInterpolatable* c = NQueryClass<MGLInterpolatable>(current))
        return c->getElapsed(from, to, duration, m_interpolator);
    return 0.0f;
}
