// One change posted through the property transactions: an immediate new
// value for one property of one engine object; an animation of that
// property from a start value to an end value over a duration after a
// delay, shaped by an easing curve; or a holder that keeps an object alive
// until the render side releases it (key 0, no acceptor).
//
// The render side calls apply() on each entry of the working table once per
// frame, with the frame's time, until the entry reports that it is
// finished. Entries are made on any thread under the render manager's
// mutex and applied, dropped and reset on the render side under the same
// mutex; nothing here locks.
//
// Phases of an animation: waiting (behind a running animation of the same
// property), delay (counting from its first apply), running (the clock
// restarts at the first apply after the delay), finished (drop action 4).
// The acceptor records the running entry of each key (setPropAnimating);
// an immediate change of a property that is animating waits until the
// animation has ended, unless it is monopolistic.
#pragma once

#include <cstdint>
#include <vector>

#include "NInherits.h"
#include "NInterpolator.h"

class NGLObject;
class NGLTransactionTable;

N_DECLARE_CLASSNAME(NGLStateTransactionEntry);

// How a running or pending animation is ended.
typedef int32_t NGLDroppingAnimationAction;
enum : int32_t {
    NGLDroppingAnimationNone = 0,
    NGLDroppingAnimationDrop = 1,     // jump to the end value
    NGLDroppingAnimationCancel = 2,   // go back to the start value
    NGLDroppingAnimationStop = 3,     // keep the value reached
    NGLDroppingAnimationFinished = 4, // the entry is finished
};

class NGLStateTransactionEntry
    : public NInherits<NGLStateTransactionEntry, NObject, NGLStateTransactionEntry_className> {
public:
    // A holder of `object` under key 0.
    static NSmartPtr<NGLStateTransactionEntry> entry(NObject* object);
    // An immediate change; a null value is stored as the null object.
    static NSmartPtr<NGLStateTransactionEntry> entry(NGLObject* acceptor, NObject* value, int key);
    // An animation with the linear curve or with `interpolator`. With
    // `fromCurrent` the curve is entered where it shows the property's
    // value at the start; a monopolistic entry takes over a running
    // animation of its property instead of waiting behind it.
    static NSmartPtr<NGLStateTransactionEntry> entry(NGLObject* acceptor, NObject* from, NObject* to, int key,
                                                     float duration, float delay, bool fromCurrent, bool monopolistic);
    static NSmartPtr<NGLStateTransactionEntry> entry(NGLObject* acceptor, NObject* from, NObject* to, int key,
                                                     float duration, float delay, bool fromCurrent, bool monopolistic,
                                                     const NInterpolator& interpolator);

    NGLStateTransactionEntry(NGLObject* acceptor, NObject* from, NObject* to, int key, float duration, float delay,
                             bool fromCurrent, bool monopolistic, const NInterpolator& interpolator);

    NSmartPtr<NGLObject> acceptor() const;
    NGLObject* acceptorNR() const { return m_acceptor; }
    // The end value; null once the entry is dropped or finished, so that
    // getters never see such an entry's value.
    NSmartPtr<NObject> value() const;
    NObject* fromValue() const { return m_from; }
    int key() const { return m_key; }
    float duration() const { return m_duration; }
    float delay() const { return m_delay; }
    float progress() const { return m_progress; }
    // The progress clamped to 0..1.
    float transition() const;
    NGLDroppingAnimationAction dropAction() const { return m_dropAction; }
    bool isMonopolistic() const { return m_monopolistic; }
    const NInterpolator& interpolator() const { return m_interpolator; }
    // Not dropped or finished, and a duration or a delay above 0.
    bool isAnimationEntry() const;

    // An immediate change still waiting to be applied: no start value, no
    // duration or delay, not monopolistic, not dropped, finished or retired.
    bool isPendingPlainChange() const;
    // Gives a pending plain change a newer value (null is stored as the
    // null object); answers the value it held, for the caller to release.
    NSmartPtr<NObject> replaceValue(NObject* value);

    // Whether the value is a list holding `object`. A long list is indexed
    // on the first question (a sorted copy of its pointers), so that asking
    // again costs a binary search rather than a walk; the index follows
    // replaceValue and reset.
    bool valueListContains(const NObject* object) const;

    // Marks the entry for ending at its next apply.
    void setDropAction(NGLDroppingAnimationAction action) { m_dropAction = action; }

    // One frame's step at `now` (seconds of the render manager's clock):
    // sets the acceptor's property through setValueForProp. True when the
    // entry is finished and may be removed.
    bool apply(double now);
    // Ends the entry: 1 sets the end value, 2 the start value, 3 nothing;
    // each clears the property's animating mark (when the acceptor records
    // no other entry for the key). 4 only marks. True for 1 to 4, when the
    // entry is finished; false (and nothing done) for any other action.
    bool drop(NGLDroppingAnimationAction action);
    // Restarts the entry as a new animation; acceptor, key and the
    // monopolistic flag stay.
    void reset(NObject* from, NObject* to, float duration, float delay, bool fromCurrent,
               const NInterpolator& interpolator);
    void reset(NObject* from, NObject* to, float duration, float delay, bool fromCurrent);

    // The value at progress t: numbers and colours by the entry's curve
    // (colour channels clamped to 0..255 and truncated), MGLInterpolatable
    // values by themselves; with no start value, the end value; any other
    // kind stays at the start value until the end.
    NSmartPtr<NObject> interpolate(NObject* from, NObject* to, float t) const;
    // The time into an animation of that duration at which the curve shows
    // `current`; 0 when a value is missing or of another kind.
    float getElapsed(NObject* from, NObject* current, NObject* to, float duration) const;

    // The commit removes a finished entry: an acceptor that still records
    // it as running forgets it, so that no record outlives its entry.
    void retire();
    bool isRetired() const { return m_retired; }

    // The place of the post among all posts of its render manager (1 for
    // the first), set when the entry is posted.
    uint64_t postIndex() const { return m_postIndex; }
    void setPostIndex(uint64_t index) { m_postIndex = index; }

private:
    void setProperty(NObject* value);
    // Clears the acceptor's animating mark of the key unless another entry holds it.
    void unmark();
    bool runAnimation(double now);
    void forgetListIndex();

    NSmartPtr<NGLObject> m_acceptor;
    NSmartPtr<NObject> m_from;
    NSmartPtr<NObject> m_to;
    int32_t m_key;
    float m_duration;
    float m_delay;
    float m_elapsedOffset;
    float m_progress;
    double m_startTime;
    NGLDroppingAnimationAction m_dropAction;
    bool m_started;
    bool m_fromCurrent;
    bool m_monopolistic;
    bool m_retired;
    uint64_t m_postIndex = 0;
    NInterpolator m_interpolator;
    mutable std::vector<const NObject*> m_listIndex; // sorted; empty until asked
    mutable bool m_listIndexed = false;
};
