// The highlight state of one point: where the point's geometry lies in its
// drawer's models, and a highlight colour and shift that fade in and out as
// animated properties. It is not drawn itself; the drawers read its current
// values every frame and feed them to their effects.
//
// highlight(mask, duration, delay, point) posts, in this order: the point
// (key 6, from null, not from the current value; its end marks the end of
// the highlight), then unless the mask (bit 2 cleared) is above 3 the
// colour part (bit 0: colour from the previous to the highlight colour and
// the transition 0 -> 1; clear: the previous colour is dropped, a colour
// reset is pending and the transition goes 1 -> 0) and the shift part (bit
// 1: previous -> target shift; clear: target -> 0, a shift reset pending).
//
// Once the colour transition and the shift are both 0 and nothing of the
// highlighter animates, it fires removalCallback with itself: its
// listeners drop it and disconnect.
//
// Properties (null giving the value in brackets):
//   1 model address (GrafonModelAddressValue) [both parts unset]
//   2 tooltip, 3 label (GrafonTooltip) [none]
//   4 colour transition, 5 current shift (NNumber float) [0]
//   6 highlighted point (GrafonPoint) [none]
//   7 current highlight colour (NColor, premultiplied) [none: alpha -1]
//
// Setters and highlight post through the render manager once one is set
// (and write the fields before); setValueForProp and the callbacks run on
// the render side.
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NGLObject.h"
#include "NMutableArray.h"
#include "NVector.h"

class GrafonPoint;
class GrafonTooltip;
class NColor;

N_DECLARE_CLASSNAME(GrafonModelAddressValue);
N_DECLARE_CLASSNAME(GrafonPointHighlighter);

// Where a point's vertices lie: a range of a model (indices) and of a
// border model (triangles), each unset while its model index is -1, and
// the shift the point moves by from the start to the end of a transition.
struct GrafonModelAddress {
    int64_t modelIndex = -1;
    int64_t firstIndex = 0;
    int64_t count = 0;
    int64_t borderModelIndex = -1;
    int64_t borderFirstIndex = 0;
    int64_t borderCount = 0;
    NVector startShift{0, 0, 0, 1};
    NVector endShift{0, 0, 0, 1};
};

class GrafonModelAddressValue : public NInherits<GrafonModelAddressValue, NObject, GrafonModelAddressValue_className> {
public:
    static NSmartPtr<GrafonModelAddressValue> modelAddressValue(const GrafonModelAddress& address);
    GrafonModelAddress address;
};

enum : int32_t {
    GrafonPointHighlighterAddressPropKey = 1,
    GrafonPointHighlighterTooltipPropKey = 2,
    GrafonPointHighlighterLabelPropKey = 3,
    GrafonPointHighlighterColorTransitionPropKey = 4,
    GrafonPointHighlighterShiftPropKey = 5,
    GrafonPointHighlighterPointPropKey = 6,
    GrafonPointHighlighterColorPropKey = 7,
};

class GrafonPointHighlighter : public NInherits<GrafonPointHighlighter, NGLObject, GrafonPointHighlighter_className> {
public:
    static NSmartPtr<GrafonPointHighlighter> pointHighlighter();
    // The highlighter at the cursor of a drawer's list; null past its ends
    // or where the entry is something else.
    static GrafonPointHighlighter* atCursor(NMutableArray* list, int64_t cursor)
    {
        if (!list || cursor < 0 || uint64_t(cursor) >= list->count())
            return nullptr;
        return NQueryClass<GrafonPointHighlighter>(list->objectAtIndexNR(uint64_t(cursor)));
    }
    GrafonPointHighlighter();
    ~GrafonPointHighlighter() override;

    // Taken only while none is set.
    void setRenderManager(NGLRenderManager* renderManager) override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;

    GrafonModelAddress address() const;
    void setAddress(const GrafonModelAddress& address);
    NSmartPtr<GrafonTooltip> tooltip() const;
    void setTooltip(GrafonTooltip* tooltip);
    NSmartPtr<GrafonTooltip> label() const;
    void setLabel(GrafonTooltip* label);

    void setHighlightColor(NColor* color);
    void setHighlightShift(float shift);
    // The shift last set (the target of the shift animation).
    float highlightShift() const { return m_shift; }
    void highlight(uint32_t mask, float duration, float delay, GrafonPoint* point);

    // Same model range; while the model index is unset only the same
    // highlighter, so fresh highlighters are never taken for one another.
    bool isEqual(NObject* other) override;

    void postShouldRemoveHighlightIfNeeded();

    // Render side: the animated values.
    const GrafonModelAddress& addressNonatomic() const { return m_address; }
    GrafonTooltip* tooltipNonatomic() const { return m_tooltip; }
    const float* currentHighlightColorNonatomic() const { return m_currentColor; }
    float colorTransitionNonatomic() const { return m_colorTransition; }
    // Blends the current highlight colour into a displayer's premultiplied
    // colour by the colour transition; without a colour yet (alpha -1) it
    // tints nothing.
    void tintNonatomic(float* rgba) const;
    float currentShiftNonatomic() const { return m_currentShift; }

    // Where the point's drawer last anchored its tooltip and label, before
    // and after the transition; an old anchor with w 0 is unset.
    NVector oldTooltipAnchor{0, 0, 0, 0};
    NVector newTooltipAnchor{0, 0, 0, 1};
    NVector oldLabelAnchor{0, 0, 0, 0};
    NVector newLabelAnchor{0, 0, 0, 1};

    // Cleared when the point that owns the highlighter goes away.
    bool pointAlive() const { return m_pointAlive; }
    void setPointAlive(bool alive) { m_pointAlive = alive; }

    NCallback<NSmartPtr<GrafonPointHighlighter>> removalCallback;

private:
    void didEndAnimatingProp(NSmartPtr<NGLObject> object, int key);

    // The point of the running highlight. Not held: the point holds its
    // highlighter, and the running animation's entry holds the point, so
    // it is answered only while that animation runs.
    GrafonPoint* m_point = nullptr;
    GrafonModelAddress m_address;
    NSmartPtr<NColor> m_previousColor;
    NSmartPtr<NColor> m_color;
    float m_currentColor[4] = {0, 0, 0, -1};
    float m_colorTransition = 0;
    bool m_colorResetPending = false;
    float m_previousShift = 0;
    float m_shift = 0;
    float m_currentShift = 0;
    bool m_shiftResetPending = false;
    bool m_pointAlive = true;
    bool m_watchingAnimationEnds = false; // main thread, set by the first highlight
    NSmartPtr<GrafonTooltip> m_tooltip;
    NSmartPtr<GrafonTooltip> m_label;
};
