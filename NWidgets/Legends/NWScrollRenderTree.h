// The legend's scrolling viewport: a scroll render tree that remembers
// the pivot a handle drag started from and gives pan bouncing back after
// a frame change.
//
// A frame set on the render side (setFrameNonatomic) saves the pan
// bouncing flag; the legend then switches bouncing off so that the new
// frame snaps the pivot into range at once, and the next render gives the
// saved flag back. startPivot answers the pivot of the first call since
// the last pan ended (or since the legend cleared it), so that drags
// started while the content glides settle on the same pivot.
//
// The tree is drawn straight onto the screen, over the chart, yet its
// pivot is the content point at the centre of its own frame: it scrolls
// within the legend's padded area, so that area (not the whole screen) is
// the view it centres the pivot in. Each entry sprite already adds the
// screen offset the tree's preparation hands it (the tree's frame origin)
// when it draws, so the content is not moved by the frame's origin a
// second time: it would sit that far up and to the right, and the clip
// would cut the tops of the names.
//
// startPivot, its validity and the event handling are main-thread state;
// the saved flag and its restore are render-side state.
#pragma once

#include "NGLScrollRenderTree.h"

N_DECLARE_CLASSNAME(NWScrollRenderTree);

class NWScrollRenderTree : public NInherits<NWScrollRenderTree, NGLScrollRenderTree, NWScrollRenderTree_className> {
public:
    // The scroll tree's preparation with the tree's own frame as the view.
    NTransform prepare(NGLPrepareInfo* info) override;
    // The scroll tree's render, then the saved pan bouncing comes back.
    void render(NGLRenderInfo* info) override;
    // Saves the pan bouncing flag for the next render, then the frame.
    void setFrameNonatomic(const NRect& frame) override;
    // The scroll tree's handling; a pan that ends forgets the start pivot.
    void handleHiLevelEvent(NGLHiLevelEvent* event) override;

protected:
    using NGLScrollRenderTree::contentTransform;
    // The scroll tree's content transform without the move to the frame's
    // origin, which the entry sprites add themselves.
    NTransform contentTransform(const NTransform& parent, const NRect& view) const override;

public:
    // The stored start pivot when valid; otherwise the current pivot,
    // which is stored and marked valid.
    NPoint startPivot();
    bool startPivotValid() const { return m_startPivotValid; }
    void setStartPivotValid(bool valid) { m_startPivotValid = valid; }
    // One bounce step (time step 1, zoom 1, bouncing on) on each axis over
    // the content rectangle and the frame: a pivot outside the content is
    // pulled back to the nearest position the view may show.
    void artificiallyBouncePivot(NPoint& pivot) const;

private:
    NPoint m_startPivot{0, 0};
    bool m_startPivotValid = false;
    bool m_restorePending = false;
    bool m_savedPanBouncing = false;
};
