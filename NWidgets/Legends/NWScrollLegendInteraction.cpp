// The scroll legend's frame, handle and labels, and the pointer: the drag
// that pulls a docked legend open and the click on an entry.
#include "NWScrollLegend.h"

#include <algorithm>
#include <cmath>

#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"

namespace {

// How long a released legend takes to settle, in seconds.
constexpr float kSettleDuration = 0.25f;
// The pull past the need shows at 1 - 1 / this of the pointer's movement.
constexpr double kOvershootDamping = 1.7;
// The farthest a legend is pulled past its need, in points.
constexpr double kOvershootLimit = 50;

// The comparison is exact, with no tolerance. It serves to tell whether m_targetFrame is still the
// collapsed frame, which setFrame and dragFrame assign as a plain copy, so the fields match bit
// for bit.
bool sameRect(const NRect& a, const NRect& b)
{
    return a.origin.x == b.origin.x && a.origin.y == b.origin.y && a.size.width == b.size.width
        && a.size.height == b.size.height;
}

// Rounds each field towards zero, so 12.9 becomes 12 and -0.5 becomes 0. Origin and size are cut
// separately, so the far edge can move by more than the near one.
NRect truncated(const NRect& r)
{
    return NRect{{std::trunc(r.origin.x), std::trunc(r.origin.y)},
                 {std::trunc(r.size.width), std::trunc(r.size.height)}};
}

} // namespace

NRect NWScrollLegend::screenRect() const
{
    NGLRenderManager* manager = renderManager();
    NGLNotifierRenderer* overlay = manager ? manager->notifierRenderer() : nullptr;
    return overlay ? overlay->deviceScreenRect() : NRect{{0, 0}, {0, 0}};
}

// Sets the resting state that every drag starts from and may return to. Drags must not come
// through here: handleTouch posts their frames under the frame key instead, since this method
// would make the pulled frame the new collapsed one.
void NWScrollLegend::setFrame(const NRect& frame)
{
    // A legend not yet given to a chart has no viewport to place.
    if (!m_scrollRenderTree || !m_tiledSprite)
        return;
    NWPlaced::setFrame(frame);
    NRect p = paddedRect(frame, 1);
    double contentHeight = m_scrollRenderTree->contentRect().size.height;
    m_scrollRenderTree->setFrame(p);
    // The pivot is the content point shown at the middle of the viewport, with y upwards. For
    // content 300 high and a viewport of 100 x 120 it is (50, 240), so heights 180 to 300 show,
    // which is the top of the entries.
    m_scrollRenderTree->setPivot(NPoint{p.size.width / 2, contentHeight - p.size.height / 2});
    m_scrollRenderTree->setPanBouncingEnabled(false);
    m_scrollRenderTree->setStartPivotValid(false);
    positionHandler(frame, 0);
    positionHeaderAndFooter(frame, 0);
    m_collapsedFrame = frame;
    m_dragStartFrame = frame;
    m_targetFrame = frame;
}

void NWScrollLegend::setFrameNonatomic(const NRect& frame) { NGLSprite::setFrameNonatomic(frame); }

// Does nothing for a null sprite or without a render manager. The animated form starts from the
// frame the sprite has now, so a placement can follow an earlier one without a jump back.
void NWScrollLegend::placeSprite(NGLSprite* sprite, const NRect& frame, float duration)
{
    NGLRenderManager* manager = renderManager();
    if (!sprite || !manager)
        return;
    if (duration == 0)
        manager->addToTransaction(sprite, NGLRectValue::rectValue(frame), NGLSpriteFramePropKey);
    else
        manager->addToTransaction(sprite, NGLRectValue::rectValue(sprite->frame()), NGLRectValue::rectValue(frame),
                                  NGLSpriteFramePropKey, duration, 0, false, false);
}

// The position is relative to the legend, so only the frame's size counts. The handle sits at the
// edge facing the chart and is centred along it.
void NWScrollLegend::positionHandler(const NRect& frame, float duration)
{
    if (!m_handlerSprite)
        return;
    const NIntSize size = m_handlerSprite->bitmapSize();
    // Without a picture the handle keeps its last place.
    if (size.width == 0 || size.height == 0)
        return;
    const double w = double(size.width), h = double(size.height);
    const double W = frame.size.width, H = frame.size.height;
    const double bt = m_borderThickness;
    double x, y;
    switch (m_blockAlignment) {
    case NWLegendBlockAlignmentDockedLeft:
        // For a legend 200 wide, a handle 7 wide, a right margin of 1 and a border of 1, x is 200
        // - 7 - 1 - 1 = 191.
        x = W - w - m_handlerMargin.right - bt;
        y = (H - h) / 2;
        break;
    case NWLegendBlockAlignmentDockedRight:
        // The left margin comes off the height here as well.
        x = bt + m_handlerMargin.left;
        y = (H - h - m_handlerMargin.left) / 2;
        break;
    case NWLegendBlockAlignmentDockedBottom:
        x = (W - w) / 2;
        // With y upwards, the edge facing the chart is the upper one here, so the handle hangs
        // down from H. For a legend docked to the top it is the lower one, counted up from 0.
        y = H - h - m_handlerMargin.top - bt;
        break;
    case NWLegendBlockAlignmentDockedTop:
        x = (W - w) / 2;
        y = bt + m_handlerMargin.bottom;
        break;
    default:
        return;
    }
    placeSprite(m_handlerSprite.get(), NRect{{std::trunc(x), std::trunc(y)}, {w, h}}, duration);
}

// Both labels get the width between the paddings, while their heights are measured under
// m_labelConstraint. The result is cut to whole points.
void NWScrollLegend::positionHeaderAndFooter(const NRect& frame, float duration)
{
    const double W = frame.size.width, H = frame.size.height;
    const double width = W - m_padding.left - m_padding.right;
    // A hidden handle takes no room. The extent is a height, so it matters only for the bottom and
    // top edges, where the handle lies above the header or below the footer.
    const bool handleShown = m_handlerSprite && m_handlerSprite->visible();
    const double handleExtent =
        handleShown ? double(m_handlerSprite->bitmapSize().height) + m_handlerMargin.bottom + m_handlerMargin.top : 0;
    if (m_header) {
        const double hh = m_header->contentSizeConstraintToSize(m_labelConstraint).height;
        double y = H - hh - m_padding.top;
        if (m_blockAlignment == NWLegendBlockAlignmentDockedBottom)
            y -= handleExtent;
        placeSprite(m_header.get(), truncated(NRect{{m_padding.left, y}, {width, hh}}), duration);
    }
    if (m_footer) {
        const double fh = m_footer->contentSizeConstraintToSize(m_labelConstraint).height;
        double y = m_padding.bottom;
        if (m_blockAlignment == NWLegendBlockAlignmentDockedTop)
            y += handleExtent;
        placeSprite(m_footer.get(), truncated(NRect{{m_padding.left, y}, {width, fh}}), duration);
    }
}

void NWScrollLegend::positionStuff(const NRect& frame, float duration)
{
    positionHandler(frame, duration);
    positionHeaderAndFooter(frame, duration);
}

void NWScrollLegend::bringToFront()
{
    NGLRenderManager* manager = renderManager();
    if (!manager || !m_scrollRenderTree)
        return;
    manager->removeRenderer(m_scrollRenderTree.get());
    manager->addRenderer(m_scrollRenderTree.get());
}

void NWScrollLegend::handleMultiTouchEvent(NGLMultiTouchEvent* event)
{
    // One touch on a docked legend is consumed here. Everything else, including a null event, goes
    // to the base class.
    if (event && isDocked() && event->count() == 1) {
        NGLTouch* touch = event->touchAtIndex(0);
        handleTouch(touch->location(), touch->phase());
        return;
    }
    NWPlaced::handleMultiTouchEvent(event);
}

// m_mouseHeld pairs each press with its release: moves and releases without a press on the legend
// are ignored, as is a second press while the button is held. The pointer is tracked for this
// object during that time only.
void NWScrollLegend::handleMouseEvent(NGLMouseEvent* event)
{
    if (!event || !isDocked())
        return;
    NGLRenderManager* manager = renderManager();
    const bool leftButton = event->type() == NGLMouseEventTypeButton && event->button() == NGLMouseButtonLeft;
    if (leftButton && event->pressed() && !m_mouseHeld) {
        m_mouseHeld = true;
        if (manager)
            manager->trackPointerForObject(this);
        handleTouch(event->location(), NGLEventPhaseBegan);
    } else if (event->type() == NGLMouseEventTypeCursorMoved && m_mouseHeld) {
        handleTouch(event->location(), NGLEventPhaseChanged);
    } else if (leftButton && !event->pressed() && m_mouseHeld) {
        if (manager)
            manager->trackPointerForObject(nullptr);
        handleTouch(event->location(), NGLEventPhaseEnded);
        m_mouseHeld = false;
    }
}

// Tests only the distance from the edge facing the chart, so the handle can be grabbed anywhere
// along that edge. The zone is at least 10 points deep, however thin the handle is.
bool NWScrollLegend::shouldStartDragging(const NPoint& point, const NRect& frame) const
{
    if (!m_handlerSprite || !m_handlerSprite->visible())
        return false;
    const NIntSize size = m_handlerSprite->bitmapSize();
    const double across = m_handlerMargin.left + m_handlerMargin.right + double(size.width);
    const double along = m_handlerMargin.bottom + m_handlerMargin.top + double(size.height);
    switch (m_blockAlignment) {
    case NWLegendBlockAlignmentDockedLeft:
        // With a right padding of 5, margins of 1 and 6 and a handle 7 wide, the zone is 19 points
        // deep. For a legend spanning 0 to 200, a press must have x above 181.
        return point.x > frame.origin.x + frame.size.width - std::max(m_padding.right + across, 10.0);
    case NWLegendBlockAlignmentDockedRight:
        return point.x < frame.origin.x + std::max(m_padding.left + across, 10.0);
    case NWLegendBlockAlignmentDockedBottom:
        return point.y > frame.origin.y + frame.size.height - std::max(m_padding.top + along, 10.0);
    case NWLegendBlockAlignmentDockedTop:
        return point.y < frame.origin.y + std::max(m_padding.bottom + along, 10.0);
    default:
        return false;
    }
}

// Besides returning the frame to show, this updates m_settle, m_targetFrame and m_lastDragPoint,
// so it must run once per move and in order. The pull is measured from the press point and the
// frame at the press, not added up move by move.
NRect NWScrollLegend::dragFrame(const NPoint& point)
{
    if (!isDocked())
        return m_collapsedFrame;
    const NRect S = screenRect();
    const NRect F = m_dragStartFrame;
    const NSize content = m_tiledSprite ? m_tiledSprite->frame().size : NSize{0, 0};
    const NIntSize handle = m_handlerSprite ? m_handlerSprite->bitmapSize() : NIntSize{0, 0};
    const bool sideways =
        m_blockAlignment == NWLegendBlockAlignmentDockedLeft || m_blockAlignment == NWLegendBlockAlignmentDockedRight;
    // d is positive when the pointer moves away from the docked edge, whichever edge that is.
    double d = 0;
    double need = 0;
    switch (m_blockAlignment) {
    case NWLegendBlockAlignmentDockedLeft:
        d = point.x - m_dragStartPoint.x;
        // Must be worked out before m_lastDragPoint is replaced at the end. A pointer that has not
        // moved along this axis counts as closing: with the last x at 120, both 120 and 115
        // settle, 121 does not.
        m_settle = m_lastDragPoint.x >= point.x;
        break;
    case NWLegendBlockAlignmentDockedRight:
        d = m_dragStartPoint.x - point.x;
        m_settle = point.x >= m_lastDragPoint.x;
        break;
    case NWLegendBlockAlignmentDockedBottom:
        d = point.y - m_dragStartPoint.y;
        m_settle = m_lastDragPoint.y >= point.y;
        break;
    // Only the top edge is left here, as isDocked was checked above. With y upwards, pulling it
    // open lowers the pointer's y.
    default:
        d = m_dragStartPoint.y - point.y;
        m_settle = point.y >= m_lastDragPoint.y;
        break;
    }
    if (sideways) {
        need = content.width + m_padding.left + m_padding.right + double(handle.width) + m_handlerMargin.left
            + m_handlerMargin.right;
    } else {
        need = content.height + m_padding.bottom + m_padding.top + double(handle.height) + m_handlerMargin.bottom
            + m_handlerMargin.top;
        if (m_blockAlignment == NWLegendBlockAlignmentDockedBottom)
            for (NWLabel* label : {m_header.get(), m_footer.get()})
                if (label)
                    need += label->contentSizeConstraintToSize(m_labelConstraint).height;
    }
    // Half the screen caps the extent, so longer content has to be scrolled even in an open
    // legend.
    const double limit = std::min(need, (sideways ? S.size.width : S.size.height) / 2);
    double e = std::trunc((sideways ? F.size.width : F.size.height) + d);
    NRect target = F;
    if (e > limit) {
        // With a limit of 300 and a pull to 400, the legend shows at floor(400 - 100 / 1.7) = 341.
        // A pull to 450 gives 361, which the cap below brings down to 350.
        e = std::floor(e - (e - limit) / kOvershootDamping);
        if (sideways)
            target.size.width = limit;
        else
            target.size.height = limit;
        // These two edges have their fixed side at the far end, so the origin moves as the size
        // changes. A right-docked frame at 800 with width 200 and a limit of 300 gets its origin
        // at 700.
        if (m_blockAlignment == NWLegendBlockAlignmentDockedRight)
            target.origin.x = F.origin.x + F.size.width - limit;
        else if (m_blockAlignment == NWLegendBlockAlignmentDockedTop)
            target.origin.y = F.origin.y + F.size.height - limit;
        m_targetFrame = truncated(target);
        // Past the limit a release settles whatever the last direction was, since the overshoot is
        // only shown during the drag.
        m_settle = true;
    } else {
        m_targetFrame = m_collapsedFrame;
    }
    e = std::min(e, limit + kOvershootLimit);

    NRect r = truncated(F);
    const double collapsedExtent = sideways ? m_collapsedFrame.size.width : m_collapsedFrame.size.height;
    if (e < collapsedExtent) {
        r = m_collapsedFrame;
    } else if (sideways) {
        r.size.width = e;
    } else {
        r.size.height = e;
        // Pulled down, the legend keeps its top edge.
        if (m_blockAlignment == NWLegendBlockAlignmentDockedTop)
            r.origin.y = std::trunc(F.origin.y + F.size.height - e);
    }
    // Keeps the right edge at the screen's width for each extent, also when the collapsed frame
    // was chosen above. A width of 250 on a screen of 1000 gives an origin of 750.
    if (m_blockAlignment == NWLegendBlockAlignmentDockedRight)
        r.origin.x = std::trunc(S.size.width - r.size.width);
    m_lastDragPoint = point;
    return r;
}

// The state runs from a press to its release, either as a drag or as a possible click, never both.
// m_settle and m_targetFrame, left by the last dragFrame call, decide what the release does.
void NWScrollLegend::handleTouch(const NPoint& point, NGLEventPhase phase)
{
    const uint64_t n = m_strings ? m_strings->count() : 0;
    // testClick reads these arrays with one shared index, so touches are ignored while the strings
    // and the last layout differ in count.
    if (n != m_imagePositions.count() || n != m_textPositions.count() || n != m_textSizes.count())
        return;
    NGLRenderManager* manager = renderManager();
    switch (phase) {
    case NGLEventPhaseBegan:
        if (m_scrollRenderTree && manager && shouldStartDragging(point, frame())) {
            m_dragging = true;
            m_dragStartFrame = frame();
            // A press released without a move has then nowhere to go: settling would end at the
            // frame it started from.
            m_targetFrame = m_dragStartFrame;
            m_dragStartPoint = point;
            m_lastDragPoint = point;
            // Kept so that closing the legend can bring back the scroll position from before the
            // drag.
            m_pivot = m_scrollRenderTree->startPivot();
            m_handlerSprite->setBitmap(m_handlerPushedBitmap ? m_handlerPushedBitmap.get()
                                                             : m_handlerNormalBitmap.get());
            dragWillStart.perform();
            // Stops the viewport from reacting to the pointer while the legend is being pulled.
            // The release turns it on again.
            m_scrollRenderTree->setUserInteractionsEnabled(false);
        } else {
            m_tapCandidate = true;
            m_tapPoint = point;
        }
        break;
    case NGLEventPhaseChanged:
        if (m_dragging) {
            const NRect r = dragFrame(point);
            manager->addToTransaction(this, NGLRectValue::rectValue(r), NGLSpriteFramePropKey);
            positionStuff(r, 0);
            m_scrollRenderTree->setFrame(paddedRect(r, 1));
            // The target equals the collapsed frame while the pull is within the limit. Moving
            // towards closing there puts the content back at the saved pivot, ready for the
            // collapsed frame.
            if (m_settle && sameRect(m_targetFrame, m_collapsedFrame)) {
                m_scrollRenderTree->setPanBouncingEnabled(false);
                m_scrollRenderTree->setPivot(m_pivot);
            }
        } else if (m_tapCandidate
                   && (std::trunc(point.x) != std::trunc(m_tapPoint.x)
                       || std::trunc(point.y) != std::trunc(m_tapPoint.y))) {
            m_tapCandidate = false;
        }
        break;
    case NGLEventPhaseEnded:
        if (m_dragging) {
            // Without settling, the legend stays at the frame posted by the last move.
            if (m_settle) {
                const NRect current = frame();
                manager->addToTransaction(this, NGLRectValue::rectValue(current),
                                          NGLRectValue::rectValue(m_targetFrame), NGLSpriteFramePropKey,
                                          kSettleDuration, 0, false, false);
                // The handle, labels, panel and viewport all use the same duration, so they arrive
                // together.
                positionStuff(m_targetFrame, kSettleDuration);
                if (sameRect(m_targetFrame, m_collapsedFrame)) {
                    // On the way back to the collapsed frame the pivot also animates, from the
                    // value in bounced after the call to the one saved at the press.
                    NPoint bounced = m_pivot;
                    m_scrollRenderTree->artificiallyBouncePivot(bounced);
                    manager->addToTransaction(m_scrollRenderTree.get(), NNew<NGLNPointValue>(bounced),
                                              NNew<NGLNPointValue>(m_pivot), NGLScrollRenderTreePivotPropKey,
                                              kSettleDuration, 0, false, false);
                }
                manager->addToTransaction(m_scrollRenderTree.get(), NGLRectValue::rectValue(paddedRect(current, 1)),
                                          NGLRectValue::rectValue(paddedRect(m_targetFrame, 1)), NGLSpriteFramePropKey,
                                          kSettleDuration, 0, false, false);
            }
            m_handlerSprite->setBitmap(m_handlerNormalBitmap.get());
            m_dragging = false;
            m_scrollRenderTree->setUserInteractionsEnabled(true);
            dragDidEnd.perform();
        } else if (m_tapCandidate) {
            testClick();
        }
        m_tapCandidate = false;
        break;
    default:
        break;
    }
}

// Entry positions are bitmap pixels with y downwards, while the tap is in points with y upwards,
// so the tap is converted first, including the scroll offset.
void NWScrollLegend::testClick()
{
    if (!m_scrollRenderTree || !m_tiledSprite)
        return;
    const NPoint pivot = m_scrollRenderTree->pivot();
    const NRect tree = m_scrollRenderTree->frame();
    const double h = m_tiledSprite->frame().size.height;
    const double s = currentContentScale();
    const double x = (m_tapPoint.x - tree.origin.x - tree.size.width / 2 + pivot.x) * s;
    // With the viewport at (10, 10) sized 100 x 120, pivot (50, 240), content 300 high and scale
    // 2, a tap at (20, 120) lands on content height 290, so y is (300 - 290) * 2 = 20. Its x is 20
    // as well.
    const double y = (h - (m_tapPoint.y - tree.origin.y - tree.size.height / 2 + pivot.y)) * s;
    for (uint64_t i = 0; i < m_textPositions.count(); ++i) {
        NSize image = imageSize(i);
        const NIntPoint ip = m_imagePositions[i];
        const NIntPoint tp = m_textPositions[i];
        // The hit box encloses both image and text, so the gap between them counts too. An image
        // 16 x 16 at (0, 4) and a text 50.7 x 24 at (20, 0) give 0 to 70 across and 0 to 24 down.
        const double left = double(std::min(ip.x, tp.x));
        const double right = std::max(double(ip.x) + image.width, double(tp.x) + std::trunc(m_textSizes[i].width));
        const double top = double(std::min(ip.y, tp.y));
        const double bottom = std::max(double(ip.y) + image.height, double(tp.y) + std::trunc(m_textSizes[i].height));
        // The edges are inclusive, and where boxes touch or overlap the entry with the lowest
        // index wins.
        if (x >= left && x <= right && y >= top && y <= bottom) {
            entryClicked.perform(i);
            return;
        }
    }
}
