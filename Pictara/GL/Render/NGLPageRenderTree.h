// A scrolling tree whose content is cut into pages one frame wide, with
// page navigation: pans that turn pages, an animated slide to a page, a
// cross-fade that covers the view while the tree jumps to a page (the wrap
// from the last page to the first and back), and a navigation bar at the
// bottom. The bar shows one round button per page, or, when they do not
// fit across the view, a counter "current / count" between first,
// previous, next and last buttons.
//
// Pages: page p shows when the pivot's x is p x w + w / 2 (w the frame
// width), so the pivot moves only by pages here: the glide and the bounce
// of the scrolling tree stay off (the last page may be partly empty, and
// the bounce would pull it back into the content). Pinches do nothing.
//
// Paging by pan (x the pan's horizontal translation): below w / 20 nothing
// changes; beyond, the pan counts |x| / w pages (rounded half away from
// zero, at least 1 until half a page was passed), back for a pan to the
// right; the page it leads to is highlighted only once the pan has passed
// half a page. Releasing the pan slides to that page, or to the end page
// for a pan that led past either end, so the view always rests on a page.
//
// The navigation buttons slide over 0.25 s: first and last to their pages,
// previous and next to the neighbour, crossing over from the first page to
// the last (and back) by a cross-fade; a page button slides to its page.
// Highlighting a page switches on its button (only that one) and writes
// the counter. The page buttons take the tree's eight bitmaps; the first,
// previous, next and last buttons are the caller's to dress (their
// bitmaps size them in the counter group).
//
// Layout of the bar (key 51, posted by prepare once something it depends
// on changed: frame, content, scale, margins, bitmaps) for a rectangle,
// (0, 0, frame size) for a tree nested in another, else the viewport:
// - more than one page: the bar shows. The page buttons are chosen when
//   the rectangle has a size, the off-state normal bitmap exists and the
//   rectangle is wider than 2 sideMargin + (count - 1) spacing + count x
//   the bitmap's width in points; the counter group otherwise;
// - page buttons (as many as pages; hit radius bitmap width / content
//   scale + 5), the off-state normal bitmap's size each, spacing apart,
//   centred, vertically centred on the bar background's height and raised
//   by bottomMargin; the bar 2 sideMargin + their span wide, centred, at
//   the bottom of the rectangle;
// - counter: "%d / %d" (current page + 1, count); first, previous, the
//   label (its width rounded up), next and last spacing apart, each centred
//   on the tallest, raised by bottomMargin, the group centred; the bar
//   spans the group and the side margins;
// - one page or none: the bar hides and the page buttons go;
// - then, unless the pivot is animated, the pivot moves to the current
//   page at half the rectangle's height; the cover and the bar go to the
//   end of the sub-objects (drawn last); a new page count is reported.
// The bar stays in place while the content scrolls, and the cover and the
// bar stay the last sub-objects (drawn over the content, and the first to
// take events) whenever the sub-object list changes.
//
// Callbacks: pageChangedCallback, on the thread that asks for a slide, a
// jump or a cross-fade, with the page it goes to when that differs from
// the current page (a cross-fade reports at once, before the jump under
// the cover); pageCountChangedCallback, on the render side, with a page
// count that differs from the one the last layout reported.
//
// Properties (keys 41 to 51; others go to NGLScrollRenderTree):
//   41, 43, 45, 47 normal, pushed, disabled, hover bitmap of the on state
//   42, 44, 46, 48 the same of the off state (NBitmap)
//   49 margins (NGLPageButtonsMarginValue; null: zeros)
//   50 current page (NNumber int; null: -10, the pivot decides)
//   51 lay out the bar for a rectangle (NGLRectValue; set only, reads null)
#pragma once

#include <cstdint>

#include "NCallback.h"
#include "NColor.h"
#include "NGLBar.h"
#include "NGLButton.h"
#include "NGLPageCrossFade.h"
#include "NGLPageNavigation.h"
#include "NGLScrollRenderTree.h"
#include "NGLTextLabel.h"

N_DECLARE_CLASSNAME(NGLPageRenderTree);

enum : int32_t {
    NGLPageRenderTreeNormalOnBitmapPropKey = 41,
    NGLPageRenderTreeNormalOffBitmapPropKey = 42,
    NGLPageRenderTreePushedOnBitmapPropKey = 43,
    NGLPageRenderTreePushedOffBitmapPropKey = 44,
    NGLPageRenderTreeDisabledOnBitmapPropKey = 45,
    NGLPageRenderTreeDisabledOffBitmapPropKey = 46,
    NGLPageRenderTreeHoverOnBitmapPropKey = 47,
    NGLPageRenderTreeHoverOffBitmapPropKey = 48,
    NGLPageRenderTreeMarginPropKey = 49,
    NGLPageRenderTreeCurrentPagePropKey = 50,
    NGLPageRenderTreeLayoutPropKey = 51,
    NGLPageRenderTreeLastPropKey = 51,
};

// The current page when the scroll position decides, or there is none.
constexpr int32_t NGLPageRenderTreeNoPage = -10;

class NGLPageRenderTree : public NInherits<NGLPageRenderTree, NGLScrollRenderTree, NGLPageRenderTree_className> {
public:
    NGLPageRenderTree();
    ~NGLPageRenderTree() override;

    bool setValueForProp(NObject* value, int key) override;
    NSmartPtr<NObject> getValueForProp(int key) const override;
    // The render tree's defaults, then the cover, the bar and its pieces.
    void setDefaultsFromRenderManager(NGLRenderManager* renderManager) override;
    // Posts the bar's layout when it is due, then prepares as a scrolling
    // tree with the bar held in place.
    NTransform prepare(NGLPrepareInfo* info) override;
    void setFrameNonatomic(const NRect& frame) override;
    void setContentRectNonatomic(const NRect& rect) override;
    void setContentScaleNonatomic(float scale) override;
    // True while panning; no glide and no bounce otherwise.
    bool updateTransformations(const NSize& viewSize, float timeStep) override;
    void panBegan() override;
    void panChanged(const NPoint& translation, const NPoint& velocity) override;
    void panEnded() override;
    void pinchBegan() override {}
    void pinchChanged(float, float) override {}
    void pinchEnded() override {}

    // ------------------------------------------------------------- pages
    // ceil(content width / frame width); 0 when either is not positive.
    static int32_t calcPageCount(const NRect& frame, const NRect& contentRect);
    // pivot x / frame width, truncated; NGLPageRenderTreeNoPage when the
    // content or the frame has no width.
    static int32_t calcCurrentPage(const NRect& frame, const NRect& contentRect, const NPoint& pivot);
    int32_t pageCount() const;
    int32_t pageCountNonatomic() const;
    // Key 50 when it is a page, else the page under the pivot.
    int32_t currentPage() const;
    int32_t currentPageNonatomic() const;
    // The pivot's x that shows the page.
    double pagePosition(int32_t page) const;

    // ------------------------------------------------------- any thread
    void slideToPage(int32_t page, float duration, float delay);
    void setCurrentPage(int32_t page);
    void crossFadeToPage(int32_t page, float duration, float delay);
    // Button states and counter text for the page.
    void highlightPage(int32_t page);
    void setPageButtonPushed(int32_t page);

    NSmartPtr<NBitmap> pageButtonsNormalBitmap(bool on) const;
    void setPageButtonsNormalBitmap(NBitmap* bitmap, bool on);
    NSmartPtr<NBitmap> pageButtonsPushedBitmap(bool on) const;
    void setPageButtonsPushedBitmap(NBitmap* bitmap, bool on);
    NSmartPtr<NBitmap> pageButtonsDisabledBitmap(bool on) const;
    void setPageButtonsDisabledBitmap(NBitmap* bitmap, bool on);
    NSmartPtr<NBitmap> pageButtonsHoverBitmap(bool on) const;
    void setPageButtonsHoverBitmap(NBitmap* bitmap, bool on);
    NGLPageButtonsMargin pageButtonsMargin() const;
    void setPageButtonsMargin(const NGLPageButtonsMargin& margin);
    // The bar's bitmap; a new one lays the bar out again.
    NSmartPtr<NBitmap> pageButtonsBackground() const;
    void setPageButtonsBackground(NBitmap* bitmap);
    void setCrossFadeColor(NColor* color);
    // The counter's text colour.
    void setTextColor(NColor* color);
    // Where the bar was laid out.
    NRect pageButtonsFrame() const;

    // ------------------------------------------------------ render side
    // The jump a cross-fade makes: pivot to the page, current page set.
    void changePageNonatomic(int32_t page);
    void layoutNavigationNonatomic(const NRect& rect);
    bool needsRealignNonatomic() const { return m_needsRealign; }

    // ------------------------------------------------------------ pieces
    NGLPageCrossFade* crossFade() const { return m_crossFade; }
    NGLPageNavHolder* navigationHolder() const { return m_navHolder; }
    NGLBar* buttonsBar() const { return m_bar; }
    NGLPageControlHolder* pageButtonsHolder() const { return m_buttonsHolder; }
    NGLPageControlHolder* counterHolder() const { return m_counterHolder; }
    NGLButton* firstButton() const { return m_firstButton; }
    NGLButton* previousButton() const { return m_previousButton; }
    NGLButton* nextButton() const { return m_nextButton; }
    NGLButton* lastButton() const { return m_lastButton; }
    NGLTextLabel* counterLabel() const { return m_counterLabel; }

    NCallback<NSmartPtr<NGLPageRenderTree>, int32_t> pageChangedCallback;
    NCallback<NSmartPtr<NGLPageRenderTree>, int32_t> pageCountChangedCallback;

private:
    // The page's normal, pushed, disabled or hover bitmap key (state as NGLButtonState...).
    static int bitmapKey(int32_t state, bool on) { return NGLPageRenderTreeNormalOffBitmapPropKey + 2 * state - on; }
    NSmartPtr<NBitmap> pageBitmap(int32_t state, bool on) const;
    void setPageBitmap(int32_t state, NBitmap* bitmap, bool on);
    // Moves the pivot to the page (animated when the duration or the delay
    // is above 0), sets key 50 and reports a change of page.
    void goToPage(int32_t page, float duration, float delay);
    void reportPage(int32_t page, int32_t before);
    void layoutPageButtonsNonatomic(const NRect& rect, int32_t count);
    void layoutCounterNonatomic(const NRect& rect, int32_t count);
    void setPageButtonCountNonatomic(int32_t count);
    void bringNavigationToFrontNonatomic();
    void firstPushed(NSmartPtr<NGLControl> control);
    void previousPushed(NSmartPtr<NGLControl> control);
    void nextPushed(NSmartPtr<NGLControl> control);
    void lastPushed(NSmartPtr<NGLControl> control);
    void pageButtonPushed(NSmartPtr<NGLControl> control);

    NSmartPtr<NGLPageCrossFade> m_crossFade;
    NSmartPtr<NGLPageNavHolder> m_navHolder;
    NSmartPtr<NGLBar> m_bar;
    NSmartPtr<NGLPageControlHolder> m_buttonsHolder;
    NSmartPtr<NGLPageControlHolder> m_counterHolder;
    NSmartPtr<NGLButton> m_firstButton;
    NSmartPtr<NGLButton> m_previousButton;
    NSmartPtr<NGLButton> m_nextButton;
    NSmartPtr<NGLButton> m_lastButton;
    NSmartPtr<NGLTextLabel> m_counterLabel;
    NSmartPtr<NBitmap> m_bitmaps[8]; // by key - 41
    NGLPageButtonsMargin m_margin;
    int32_t m_currentPage = NGLPageRenderTreeNoPage;
    // The gesture's state (main thread).
    int32_t m_panStartPage = NGLPageRenderTreeNoPage;
    int32_t m_panPageOffset = 0;
    bool m_panPassedHalf = false;
    bool m_needsRealign = true;
    int32_t m_reportedPageCount = 0;
};
