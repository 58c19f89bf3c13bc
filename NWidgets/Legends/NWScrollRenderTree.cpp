/*
 * Confines the base scroll tree to its own frame: prepare and contentTransform each adjust what
 * the base class is given and leave the scrolling to it. A frame change and the next render work
 * as a pair through the saved bouncing flag, while startPivot and the end of a pan share the
 * stored pivot.
 */
#include "NWScrollRenderTree.h"

#include "NGLEvent.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NWScrollRenderTree);

NTransform NWScrollRenderTree::prepare(NGLPrepareInfo* info)
{
    // Drawn on screen, the scroll tree would centre the pivot in the whole
    // screen and the clip to the frame would cut the entries away.
    const NRect screen = info->viewport;
    info->viewport = NRect{{0, 0}, frameNonatomic().size};
    NTransform world = NGLScrollRenderTree::prepare(info);
    // The info object is the caller's, so its viewport must be put back before anyone else reads
    // it.
    info->viewport = screen;
    return world;
}

NTransform NWScrollRenderTree::contentTransform(const NTransform& parent, const NRect& view) const
{
    const NRect frame = frameNonatomic();
    NTransform unmoved = parent;
    unmoved.translate(float(-frame.origin.x), float(-frame.origin.y), 0);
    return NGLScrollRenderTree::contentTransform(unmoved, view);
}

void NWScrollRenderTree::render(NGLRenderInfo* info)
{
    NGLScrollRenderTree::render(info);
    if (!m_restorePending)
        return;
    // Restored only after the base class has rendered, so that this one render still runs with
    // bouncing as it was switched in between.
    setValueForProp(NNumber::numberWithBool(m_savedPanBouncing), NGLScrollRenderTreePanBouncingPropKey);
    m_restorePending = false;
}

void NWScrollRenderTree::setFrameNonatomic(const NRect& frame)
{
    NSmartPtr<NObject> bouncing = getValueForProp(NGLScrollRenderTreePanBouncingPropKey);
    NNumber* flag = NQueryClass<NNumber>(bouncing.get());
    // A missing or non-numeric value is saved as false.
    m_savedPanBouncing = flag && flag->boolValue();
    m_restorePending = true;
    NGLScrollRenderTree::setFrameNonatomic(frame);
}

void NWScrollRenderTree::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    NGLScrollRenderTree::handleHiLevelEvent(event);
    NGLPanEvent* pan = NQueryClass<NGLPanEvent>(event);
    if (pan && pan->phase() == NGLEventPhaseEnded)
        m_startPivotValid = false;
}

NPoint NWScrollRenderTree::startPivot()
{
    if (!m_startPivotValid) {
        m_startPivot = pivot();
        m_startPivotValid = true;
    }
    return m_startPivot;
}

void NWScrollRenderTree::artificiallyBouncePivot(NPoint& pivot) const
{
    const NRect content = contentRect();
    const NRect view = frame();
    // The velocities start at zero and are thrown away; only the pivot is passed back.
    double velocityX = 0, velocityY = 0;
    bounce(content.origin.x, content.size.width, view.size.width, 1, pivot.x, velocityX, 1, true);
    bounce(content.origin.y, content.size.height, view.size.height, 1, pivot.y, velocityY, 1, true);
}
