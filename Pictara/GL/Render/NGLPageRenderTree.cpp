/*
 * Turns a scrolling tree into a pager and runs its navigation bar. Slides, jumps, button pushes
 * and pan releases end in goToPage or crossFadeToPage, which highlight the page, move the pivot or
 * start the cover, and report the change. Values posted as transactions arrive in setValueForProp
 * on the render side, where a change the bar depends on sets m_needsRealign. The next drawing
 * prepare then posts a layout under key 51, which places the bar, centres the pivot on its page
 * and reports a new page count. Methods ending in Nonatomic work directly on render-side state.
 * setDefaultsFromRenderManager has to run before navigation or layout, since it creates the pieces
 * they dereference.
 */
#include "NGLPageRenderTree.h"

#include <algorithm>
#include <cmath>

#include "NFont.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NMutableArray.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NGLPageRenderTree);

namespace {

// The navigation buttons and a pan's release slide over this long.
constexpr float kSlideDuration = 0.25f;
// A pan shorter than this share of the frame width turns no page.
constexpr double kPanThreshold = 1.0 / 20;
// Added to a page button's size in points to make its hit radius.
constexpr double kHitRadiusExtra = 5;
constexpr float kCounterFontSize = 12;

} // namespace

NGLPageRenderTree::NGLPageRenderTree() = default;

// Each callback connected with this as receiver is disconnected here, so a piece that lives on
// cannot call into a destroyed tree. The pieces are null when the defaults were never set, hence
// the tests.
NGLPageRenderTree::~NGLPageRenderTree()
{
    // The pieces may outlive the tree in pending transactions.
    if (m_crossFade)
        m_crossFade->pageCallback.disconnect(this);
    for (NGLButton* button : {m_firstButton.get(), m_previousButton.get(), m_nextButton.get(), m_lastButton.get()})
        if (button)
            button->pushedCallback.disconnect(this);
    // The page buttons have no members of their own and are reached through their holder.
    if (m_buttonsHolder) {
        NArray* buttons = m_buttonsHolder->subObjectsNonatomic();
        for (uint64_t i = 0; i < buttons->count(); ++i)
            static_cast<NGLButton*>(buttons->objectAtIndexNR(i))->pushedCallback.disconnect(this);
    }
}

// ------------------------------------------------------------- properties

bool NGLPageRenderTree::setValueForProp(NObject* value, int key)
{
    // Keys 41 to 48 are contiguous, so one range test covers the eight bitmaps and the key less 41
    // is the index. A null value clears the slot; without the off-state normal bitmap the next
    // layout falls back to the counter.
    if (key >= NGLPageRenderTreeNormalOnBitmapPropKey && key <= NGLPageRenderTreeHoverOffBitmapPropKey) {
        m_bitmaps[key - NGLPageRenderTreeNormalOnBitmapPropKey] = NQueryClass<NBitmap>(value);
        m_needsRealign = true;
        return true;
    }
    switch (key) {
    case NGLSubObjectsPropKey:
    case NGLSceneObjectReplaceSubObjectsPropKey: {
        // Objects added later go under the cover and the bar, which stay in
        // the list whatever it is replaced by.
        bool handled = NGLScrollRenderTree::setValueForProp(value, key);
        bringNavigationToFrontNonatomic();
        return handled;
    }
    case NGLPageRenderTreeMarginPropKey: {
        NGLPageButtonsMarginValue* margin = NQueryClass<NGLPageButtonsMarginValue>(value);
        m_margin = margin ? margin->value() : NGLPageButtonsMargin{};
        m_needsRealign = true;
        return true;
    }
    case NGLPageRenderTreeCurrentPagePropKey: {
        // Null gives -10, which hands the choice of the current page back to the pivot.
        NNumber* page = NQueryClass<NNumber>(value);
        m_currentPage = page ? page->intValue() : NGLPageRenderTreeNoPage;
        return true;
    }
    case NGLPageRenderTreeLayoutPropKey:
        // Arrives from prepare by transaction. A value that is no rectangle lays out nothing but
        // still counts as handled, so the key never reaches the scrolling tree.
        if (NGLRectValue* rect = NQueryClass<NGLRectValue>(value))
            layoutNavigationNonatomic(rect->value());
        return true;
    default:
        return NGLScrollRenderTree::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLPageRenderTree::getValueForProp(int key) const
{
    if (key >= NGLPageRenderTreeNormalOnBitmapPropKey && key <= NGLPageRenderTreeHoverOffBitmapPropKey)
        return m_bitmaps[key - NGLPageRenderTreeNormalOnBitmapPropKey];
    switch (key) {
    case NGLPageRenderTreeMarginPropKey:
        return NGLPageButtonsMarginValue::marginValue(m_margin);
    case NGLPageRenderTreeCurrentPagePropKey:
        return NNumber::numberWithInt(m_currentPage);
    // The layout key is a command and stores nothing to read back.
    case NGLPageRenderTreeLayoutPropKey:
        return nullptr;
    default:
        return NGLScrollRenderTree::getValueForProp(key);
    }
}

// ------------------------------------------------------------ structure

void NGLPageRenderTree::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    NGLScrollRenderTree::setDefaultsFromRenderManager(renderManager);

    m_crossFade = renderManager->createDefaultGLObject<NGLPageCrossFade>();
    m_crossFade->setVisibleNonatomic(false);
    // Transparent until a fade begins, which starts from the alpha it finds.
    m_crossFade->setAlphaNonatomic(0);
    m_crossFade->setModelKey(2);
    m_crossFade->setEffectKey(4);
    // The cover decides when the view is hidden and calls back then; the jump to the new page
    // happens in that call.
    m_crossFade->pageCallback.connect(this, &NGLPageRenderTree::changePageNonatomic);
    addSubObjectNonatomic(m_crossFade);

    m_navHolder = renderManager->createDefaultGLObject<NGLPageNavHolder>();
    addSubObjectNonatomic(m_navHolder);

    m_bar = renderManager->createDefaultGLObject<NGLBar>();
    m_bar->setTexCoords(0.5f, 0.5f, 0.5f, 0.5f);
    m_buttonsHolder = renderManager->createDefaultGLObject<NGLPageControlHolder>();
    m_buttonsHolder->setVisibleNonatomic(false);
    m_counterHolder = renderManager->createDefaultGLObject<NGLPageControlHolder>();
    m_counterHolder->setVisibleNonatomic(false);
    m_navHolder->addSubObjectNonatomic(m_bar);
    m_navHolder->addSubObjectNonatomic(m_buttonsHolder);
    m_navHolder->addSubObjectNonatomic(m_counterHolder);

    // Creates a counter button, connects its push and appends it to the counter group. The calls
    // below run in display order, with the label made between previous and next.
    auto button = [&](NSmartPtr<NGLButton>& made, void (NGLPageRenderTree::*pushed)(NSmartPtr<NGLControl>)) {
        made = renderManager->createDefaultGLObject<NGLButton>();
        made->pushedCallback.connect(this, pushed);
        m_counterHolder->addSubObjectNonatomic(made);
    };
    button(m_firstButton, &NGLPageRenderTree::firstPushed);
    button(m_previousButton, &NGLPageRenderTree::previousPushed);
    m_counterLabel = renderManager->createDefaultGLObject<NGLTextLabel>();
    m_counterLabel->setFont(NFont::systemFontOfSize(kCounterFontSize));
    m_counterHolder->addSubObjectNonatomic(m_counterLabel);
    button(m_nextButton, &NGLPageRenderTree::nextPushed);
    button(m_lastButton, &NGLPageRenderTree::lastPushed);

    for (NGLSceneObject* object :
         {static_cast<NGLSceneObject*>(m_crossFade.get()), static_cast<NGLSceneObject*>(m_navHolder.get()),
          static_cast<NGLSceneObject*>(m_bar.get()), static_cast<NGLSceneObject*>(m_buttonsHolder.get()),
          static_cast<NGLSceneObject*>(m_counterHolder.get()), static_cast<NGLSceneObject*>(m_firstButton.get()),
          static_cast<NGLSceneObject*>(m_previousButton.get()), static_cast<NGLSceneObject*>(m_counterLabel.get()),
          static_cast<NGLSceneObject*>(m_nextButton.get()), static_cast<NGLSceneObject*>(m_lastButton.get())})
        object->setFrustumCullingEnabled(false);
}

NTransform NGLPageRenderTree::prepare(NGLPrepareInfo* info)
{
    // A picking pass leaves the flag set, so the layout waits for a drawing pass. The flag is
    // cleared before posting: a change that comes in between the post and the layout sets it again
    // and gets a layout of its own.
    NRect frame = frameNonatomic();
    bool nested = parentNonatomic() != nullptr;
    if (m_needsRealign && !info->picking) {
        m_needsRealign = false;
        NRect rect = nested ? NRect{{0, 0}, frame.size} : info->viewport;
        m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), NGLPageRenderTreeLayoutPropKey);
    }
    // The bar sees the content as it stands on the first page at zoom 1.
    NRect view = drawnAsSprite() ? NRect{{0, 0}, frame.size} : info->viewport;
    // Half the view is the pivot of page 0 (0 x w + w / 2), so the bar's transform ignores the
    // tree's real pivot and zoom. It has to be set before the base class prepares, because the
    // holder uses it when its own turn comes.
    NPoint still{view.size.width / 2, view.size.height / 2};
    m_navHolder->setFixedTransformNonatomic(contentTransform(info->parentTransform, view, still, 1));
    return NGLScrollRenderTree::prepare(info);
}

// The frame width sets both the page count and the pivot of each page, so a new frame calls for a
// new layout. The flag only marks it as due; the work waits for prepare.
void NGLPageRenderTree::setFrameNonatomic(const NRect& frame)
{
    NGLScrollRenderTree::setFrameNonatomic(frame);
    m_needsRealign = true;
}

// The content's width decides the page count, and with it the number of buttons or the counter's
// text.
void NGLPageRenderTree::setContentRectNonatomic(const NRect& rect)
{
    NGLScrollRenderTree::setContentRectNonatomic(rect);
    m_needsRealign = true;
}

// Bitmap sizes are divided by the content scale to get points, so the bar's measures change with
// it.
void NGLPageRenderTree::setContentScaleNonatomic(float scale)
{
    NGLScrollRenderTree::setContentScaleNonatomic(scale);
    m_needsRealign = true;
}

// Replaces the scrolling tree's motion step, whose glide and bounce would leave the pivot between
// pages. Both arguments are ignored.
bool NGLPageRenderTree::updateTransformations(const NSize&, float) { return inPanningNonatomic(); }

// ------------------------------------------------------------- pages

int32_t NGLPageRenderTree::calcPageCount(const NRect& frame, const NRect& contentRect)
{
    if (frame.size.width <= 0 || contentRect.size.width <= 0)
        return 0;
    // Rounding up gives a partly filled last page its own number: content 2500 wide in a frame of
    // 1000 makes 3 pages.
    return int32_t(std::ceil(contentRect.size.width / frame.size.width));
}

int32_t NGLPageRenderTree::calcCurrentPage(const NRect& frame, const NRect& contentRect, const NPoint& pivot)
{
    if (frame.size.width <= 0 || contentRect.size.width <= 0)
        return NGLPageRenderTreeNoPage;
    // The pivot lies in the middle of a resting page, so truncation finds the page: 1500 / 1000 is
    // 1.5, page 1. The result is not limited to the page count; callers that need a valid page
    // clamp it.
    return int32_t(pivot.x / frame.size.width);
}

int32_t NGLPageRenderTree::pageCount() const { return calcPageCount(frame(), contentRect()); }

int32_t NGLPageRenderTree::pageCountNonatomic() const
{
    return calcPageCount(frameNonatomic(), contentRectNonatomic());
}

// Once key 50 holds a page the pivot no longer matters, so during a slide this answers with the
// page the slide goes to, not the one passing under the pivot.
int32_t NGLPageRenderTree::currentPage() const
{
    int32_t page = requiredValue<NNumber>(NGLPageRenderTreeCurrentPagePropKey)->intValue();
    return page >= 0 ? page : calcCurrentPage(frame(), contentRect(), pivot());
}

int32_t NGLPageRenderTree::currentPageNonatomic() const
{
    return m_currentPage >= 0 ? m_currentPage
                              : calcCurrentPage(frameNonatomic(), contentRectNonatomic(), pivotNonatomic());
}

// The middle of the page: for a width of 800, page 2 lies at 2 x 800 + 400 = 2000.
double NGLPageRenderTree::pagePosition(int32_t page) const
{
    double width = frame().size.width;
    return page * width + width / 2;
}

// ------------------------------------------------------------ navigation

void NGLPageRenderTree::slideToPage(int32_t page, float duration, float delay) { goToPage(page, duration, delay); }

void NGLPageRenderTree::setCurrentPage(int32_t page) { goToPage(page, 0, 0); }

// Common path of slides and direct jumps. The page is used as given, without a clamp to the page
// count, so callers have to pass one that exists.
void NGLPageRenderTree::goToPage(int32_t page, float duration, float delay)
{
    // Read before key 50 is set below; afterwards the current page would already be the new one
    // and no change would be reported.
    int32_t before = currentPage();
    highlightPage(page);
    // Ends a slide still under way, which would otherwise go on moving the pivot towards its old
    // target.
    stopAnimatingProp(NGLScrollRenderTreePivotPropKey);
    // Paging is horizontal only, so the pivot keeps its y.
    NPoint target{pagePosition(page), pivot().y};
    if (duration > 0 || delay > 0)
        setPivotAnimated(target, duration, delay);
    else
        setPivot(target);
    m_renderManager->addToTransaction(this, NNumber::numberWithInt(page), NGLPageRenderTreeCurrentPagePropKey);
    reportPage(page, before);
}

// Moves neither the pivot nor key 50 itself: the cover does that later through
// changePageNonatomic. Until then currentPage still gives the old page, while the highlight and
// the callback already name the new one.
void NGLPageRenderTree::crossFadeToPage(int32_t page, float duration, float delay)
{
    int32_t before = currentPage();
    highlightPage(page);
    m_crossFade->setVisible(true);
    m_crossFade->crossFadeToPage(page, duration, delay);
    reportPage(page, before);
}

void NGLPageRenderTree::reportPage(int32_t page, int32_t before)
{
    if (page == before)
        return;
    // Holds a reference for the length of the callback, so the tree survives a receiver that drops
    // its own.
    NSmartPtr<NGLPageRenderTree> self(this);
    pageChangedCallback.perform(self, page);
}

// Updates both the page buttons and the counter, whichever is showing, so the hidden one is not
// left on an old page. Pages count from 0 and the text from 1: page 2 of 7 reads "3 / 7".
void NGLPageRenderTree::highlightPage(int32_t page)
{
    setPageButtonPushed(page);
    m_counterLabel->setText(NString::stringWithFormat("%d / %d", page + 1, pageCount()));
}

// A button's position in the holder is its page number, which setPageButtonCountNonatomic
// maintains by adding and removing at the end. A page without a button, such as a negative one,
// switches them all off.
void NGLPageRenderTree::setPageButtonPushed(int32_t page)
{
    NSmartPtr<NArray> buttons = m_buttonsHolder->subObjects();
    for (uint64_t i = 0; i < buttons->count(); ++i)
        if (NGLButton* button = NQueryClass<NGLButton>(buttons->objectAtIndexNR(i)))
            button->setIsOn(int64_t(i) == page);
}

void NGLPageRenderTree::firstPushed(NSmartPtr<NGLControl>)
{
    if (currentPage() != 0)
        slideToPage(0, kSlideDuration, 0);
}

// From page 0 the way back wraps: with 5 pages it fades to page 4, where a slide would run across
// the whole content.
void NGLPageRenderTree::previousPushed(NSmartPtr<NGLControl>)
{
    int32_t current = currentPage();
    if (current > 0)
        slideToPage(current - 1, kSlideDuration, 0);
    else
        crossFadeToPage(pageCount() - 1, kSlideDuration, 0);
}

// Mirror of previousPushed: from the last page it fades to page 0.
void NGLPageRenderTree::nextPushed(NSmartPtr<NGLControl>)
{
    int32_t current = currentPage();
    if (current < pageCount() - 1)
        slideToPage(current + 1, kSlideDuration, 0);
    else
        crossFadeToPage(0, kSlideDuration, 0);
}

void NGLPageRenderTree::lastPushed(NSmartPtr<NGLControl>)
{
    int32_t last = pageCount() - 1;
    if (currentPage() != last)
        slideToPage(last, kSlideDuration, 0);
}

void NGLPageRenderTree::pageButtonPushed(NSmartPtr<NGLControl> control)
{
    // The tag was set to the page index when the button was made.
    int32_t page = control->tag();
    if (page != currentPage())
        slideToPage(page, kSlideDuration, 0);
    else
        highlightPage(page);
}

// Called by the cover during a cross-fade. Both values are set here, since a pivot moved without
// key 50 would leave currentPage on the old page. No callback is made: crossFadeToPage has already
// reported the change.
void NGLPageRenderTree::changePageNonatomic(int32_t page)
{
    double width = frameNonatomic().size.width;
    NPoint moved{page * width + width / 2, pivotNonatomic().y};
    m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(moved),
                                                     NGLScrollRenderTreePivotPropKey);
    m_renderManager->setAtomicToObjectInRenderThread(this, NNumber::numberWithInt(page),
                                                     NGLPageRenderTreeCurrentPagePropKey);
}

// ------------------------------------------------------------- gestures

void NGLPageRenderTree::panBegan()
{
    NGLScrollRenderTree::panBegan();
    // The page offsets of panChanged count from this page, not from wherever the drag has moved
    // the pivot.
    m_panStartPage = currentPage();
}

// Works out the page the pan leads to. With a width of 1000, x = -30 is under the threshold of 50
// and gives offset 0; x = -300 rounds to 0 pages but is raised to 1; x = -1600 gives 2.
void NGLPageRenderTree::panChanged(const NPoint& translation, const NPoint& velocity)
{
    NGLScrollRenderTree::panChanged(translation, velocity);
    double width = frame().size.width;
    double x = translation.x;
    if (std::fabs(x) > width * kPanThreshold) {
        int32_t pages = int32_t(std::round(std::fabs(x) / width));
        // The raise to one page lets a short flick turn a page. After half a page was passed it no
        // longer applies, so dragging from -600 back to -300 gives 0 and the release returns to
        // the start page.
        if (!m_panPassedHalf)
            pages = std::max(pages, 1);
        // A pan to the right pulls earlier pages into view, hence the negative offset.
        m_panPageOffset = x > 0 ? -pages : pages;
        if (std::fabs(x) > width / 2)
            m_panPassedHalf = true;
    } else {
        m_panPageOffset = 0;
    }
    // The flag stays set until the pan ends, so from here on the highlight follows the finger,
    // also back to the start page.
    if (!m_panPassedHalf)
        return;
    int32_t count = pageCount();
    if (count > 0)
        highlightPage(std::clamp(m_panStartPage + m_panPageOffset, 0, count - 1));
}

void NGLPageRenderTree::panEnded()
{
    NGLScrollRenderTree::panEnded();
    // A pan past either end goes to the end page: the pivot only rests on pages.
    int32_t count = pageCount();
    // Slides even when the offset is 0, because the drag has left the pivot off its page. A start
    // page below 0 means that no pan began or that there was no page to start from. The count test
    // also keeps the clamp's upper bound from falling below its lower one.
    if (m_panStartPage >= 0 && count > 0)
        slideToPage(std::clamp(m_panStartPage + m_panPageOffset, 0, count - 1), kSlideDuration, 0);
    // Reset only after the slide has used them, so that the next pan starts afresh.
    m_panPageOffset = 0;
    m_panStartPage = NGLPageRenderTreeNoPage;
    m_panPassedHalf = false;
}

// ------------------------------------------------------------- layout

void NGLPageRenderTree::layoutNavigationNonatomic(const NRect& rect)
{
    int32_t count = pageCountNonatomic();
    if (count > 1) {
        m_navHolder->setVisibleNonatomic(true);
        // The raw pointer stays valid after the temporary smart pointer goes, because m_bitmaps
        // still holds the bitmap.
        NBitmap* normalOff = pageBitmap(NGLButtonStateNormal, false).get();
        double width = normalOff ? normalOff->size().width / double(m_contentScale) : 0;
        // With 5 pages, a bitmap 20 points wide, spacing 10 and side margin 15, the buttons need
        // 30 + 40 + 100 = 170 points. A rectangle exactly 170 wide still gets the counter, as the
        // comparison is strict.
        bool buttonsFit = rect.size.width > 0 && rect.size.height > 0 && normalOff
            && rect.size.width > 2 * m_margin.sideMargin + (count - 1) * m_margin.spacing + count * width;
        if (buttonsFit)
            layoutPageButtonsNonatomic(rect, count);
        else
            layoutCounterNonatomic(rect, count);
    } else {
        m_navHolder->setVisibleNonatomic(false);
        setPageButtonCountNonatomic(0);
    }
    // Brings the view back onto a page after a resize: on page 2 a width going from 800 to 600
    // moves the pivot from 2000 to 1500. An animated pivot is left alone, or a layout during a
    // slide would cut it short. The clamp also turns "no page" (-10) into page 0.
    if (!isAnimatingPropNonatomic(NGLScrollRenderTreePivotPropKey) && count > 0) {
        int32_t page = std::clamp(currentPageNonatomic(), 0, count - 1);
        double w = frameNonatomic().size.width;
        NPoint moved{page * w + w / 2, rect.size.height / 2};
        m_renderManager->setAtomicToObjectInRenderThread(this, NNew<NGLNPointValue>(moved),
                                                         NGLScrollRenderTreePivotPropKey);
    }
    bringNavigationToFrontNonatomic();
    if (count != m_reportedPageCount) {
        // Stored before the call, so a layout set off by the receiver does not report the same
        // count again. The stored count starts at 0, so a first layout without pages reports
        // nothing.
        m_reportedPageCount = count;
        NSmartPtr<NGLPageRenderTree> self(this);
        pageCountChangedCallback.perform(self, count);
    }
}

// Makes the holder contain exactly this many page buttons, which must not be negative because the
// comparison is unsigned. Existing buttons are kept, and only the difference is removed or
// created.
void NGLPageRenderTree::setPageButtonCountNonatomic(int32_t count)
{
    NArray* buttons = m_buttonsHolder->subObjectsNonatomic();
    // Taking buttons from the end keeps index and tag equal for those that remain. The smart
    // pointer holds the button while it is removed, and the list is fetched again after each
    // change instead of relying on the old pointer.
    while (buttons->count() > uint64_t(count)) {
        NSmartPtr<NGLButton> button(static_cast<NGLButton*>(buttons->objectAtIndexNR(buttons->count() - 1)));
        button->pushedCallback.disconnect(this);
        m_buttonsHolder->removeSubObjectNonatomic(button);
        buttons = m_buttonsHolder->subObjectsNonatomic();
    }
    double extent = 0;
    if (NBitmap* normalOff = pageBitmap(NGLButtonStateNormal, false).get())
        extent = normalOff->size().width / double(m_contentScale);
    // Starts at the number already there, so new tags continue the sequence.
    for (int32_t i = int32_t(buttons->count()); i < count; ++i) {
        NSmartPtr<NGLPageButton> button = m_renderManager->createDefaultGLObject<NGLPageButton>();
        button->setTag(i);
        button->setFrustumCullingEnabled(false);
        button->pushedCallback.connect(this, &NGLPageRenderTree::pageButtonPushed);
        m_buttonsHolder->addSubObjectNonatomic(button);
        buttons = m_buttonsHolder->subObjectsNonatomic();
    }
    // Every button shows the bitmaps of now, and reaches as far as they are wide.
    for (uint64_t i = 0; i < buttons->count(); ++i) {
        NGLPageButton* button = static_cast<NGLPageButton*>(buttons->objectAtIndexNR(i));
        for (bool on : {true, false}) {
            button->setNormalBitmapNonatomic(pageBitmap(NGLButtonStateNormal, on), on);
            button->setPushedBitmapNonatomic(pageBitmap(NGLButtonStatePushed, on), on);
            button->setDisabledBitmapNonatomic(pageBitmap(NGLButtonStateDisabled, on), on);
            button->setHoverBitmapNonatomic(pageBitmap(NGLButtonStateHover, on), on);
        }
        // A bitmap 40 pixels wide at scale 2 is 20 points, which gives a radius of 25; the button
        // then takes hits within 12.5 points of its centre.
        button->setHitRadiusNonatomic(extent + kHitRadiusExtra);
    }
}

NSmartPtr<NBitmap> NGLPageRenderTree::pageBitmap(int32_t state, bool on) const
{
    // The slots alternate on and off as the keys do: normal on is 0, normal off is 1, and the
    // pushed pair follows.
    return m_bitmaps[bitmapKey(state, on) - NGLPageRenderTreeNormalOnBitmapPropKey];
}

// Needs the off-state normal bitmap, which is dereferenced without a test;
// layoutNavigationNonatomic comes here only when it exists.
void NGLPageRenderTree::layoutPageButtonsNonatomic(const NRect& rect, int32_t count)
{
    m_buttonsHolder->setVisibleNonatomic(true);
    m_counterHolder->setVisibleNonatomic(false);
    // The buttons have to exist before they are placed below.
    setPageButtonCountNonatomic(count);
    NBitmap* normalOff = pageBitmap(NGLButtonStateNormal, false).get();
    double scale = m_contentScale;
    double width = normalOff->size().width / scale;
    double height = normalOff->size().height / scale;
    double span = count * width + (count - 1) * m_margin.spacing;
    NBitmap* background = m_bar->bitmapNonatomic();
    // Without a background bitmap the bar is as tall as a button.
    double barHeight = background ? background->size().height / scale : height;
    double barWidth = 2 * m_margin.sideMargin + span;
    // For a rectangle 1000 wide at x = 0, 5 buttons of 20, spacing 10 and side margin 15, the span
    // is 140 and the bar 170: the bar starts at 415, the first button at 430 and the second at
    // 460.
    NRect barFrame{{rect.origin.x + (rect.size.width - barWidth) / 2, rect.origin.y}, {barWidth, barHeight}};
    m_bar->setFrameNonatomic(barFrame);
    m_navHolder->setFrameNonatomic(barFrame);
    double x = rect.origin.x + (rect.size.width - span) / 2;
    double y = rect.origin.y + (barHeight - height) / 2 + m_margin.bottomMargin;
    int32_t current = currentPageNonatomic();
    NArray* buttons = m_buttonsHolder->subObjectsNonatomic();
    for (uint64_t i = 0; i < buttons->count(); ++i) {
        NGLButton* button = static_cast<NGLButton*>(buttons->objectAtIndexNR(i));
        button->setFrameNonatomic(NRect{{x + double(i) * (width + m_margin.spacing), y}, {width, height}});
        // Set directly by key, as this is already the render side; setPageButtonPushed does the
        // same for callers elsewhere.
        button->setValueForProp(NNumber::numberWithBool(int64_t(i) == current), NGLButtonOnPropKey);
    }
}

// Lays out the five counter items in a row. Page buttons made earlier stay in their hidden holder
// until a later layout changes their number.
void NGLPageRenderTree::layoutCounterNonatomic(const NRect& rect, int32_t count)
{
    m_buttonsHolder->setVisibleNonatomic(false);
    m_counterHolder->setVisibleNonatomic(true);
    // The text has to be set before it is measured, since the label's width depends on it.
    m_counterLabel->setTextNonatomic(NString::stringWithFormat("%d / %d", currentPageNonatomic() + 1, count));
    NSize text = m_counterLabel->sizeOfTextNonatomic();
    NGLSprite* items[5] = {m_firstButton, m_previousButton, m_counterLabel, m_nextButton, m_lastButton};
    NSize sizes[5];
    // Five items leave four gaps; the item widths are added in the loop.
    double total = 4 * m_margin.spacing;
    double tallest = 0;
    for (int i = 0; i < 5; ++i) {
        if (items[i] == m_counterLabel.get()) {
            sizes[i] = NSize{std::ceil(text.width), text.height};
        } else {
            NIntSize bitmap = static_cast<NGLButton*>(items[i])->bitmapSizeNonatomic();
            sizes[i] = NSize{double(bitmap.width), double(bitmap.height)};
        }
        total += sizes[i].width;
        tallest = std::max(tallest, sizes[i].height);
    }
    // With widths 20, 20, 46, 20, 20 and spacing 10 the total is 166. In a rectangle 400 wide the
    // items start at 117, 147, 177, 233 and 263.
    double x = rect.origin.x + (rect.size.width - total) / 2;
    for (int i = 0; i < 5; ++i) {
        double y = rect.origin.y + (tallest - sizes[i].height) / 2 + m_margin.bottomMargin;
        items[i]->setFrameNonatomic(NRect{{x, y}, sizes[i]});
        // An item without width still takes its gap, in agreement with the total above.
        x += sizes[i].width + m_margin.spacing;
    }
    double barWidth = total + 2 * m_margin.sideMargin;
    NBitmap* background = m_bar->bitmapNonatomic();
    double barHeight = background ? background->size().height / double(m_contentScale) : tallest;
    NRect barFrame{{rect.origin.x + (rect.size.width - barWidth) / 2, rect.origin.y}, {barWidth, barHeight}};
    m_bar->setFrameNonatomic(barFrame);
    m_navHolder->setFrameNonatomic(barFrame);
}

// Restores the order content, cover, bar. The pieces are tested because sub-objects can be set
// before the defaults have created them. When both are already last in that order the list is left
// alone, which spares a replacement on every layout.
void NGLPageRenderTree::bringNavigationToFrontNonatomic()
{
    NArray* current = subObjectsNonatomic();
    uint64_t count = current->count();
    if (!m_crossFade || !m_navHolder
        || (count >= 2 && current->objectAtIndexNR(count - 2) == m_crossFade.get()
            && current->objectAtIndexNR(count - 1) == m_navHolder.get()))
        return;
    // The new order is built in a separate array, so the list is not changed while it is walked.
    // The other sub-objects keep their relative order.
    NSmartPtr<NMutableArray> order = NMutableArray::mutableArray();
    NArray* children = subObjectsNonatomic();
    for (uint64_t i = 0; i < children->count(); ++i) {
        NObject* child = children->objectAtIndexNR(i);
        if (child != m_crossFade.get() && child != m_navHolder.get())
            order->addObject(child);
    }
    order->addObject(m_crossFade);
    order->addObject(m_navHolder);
    replaceSubObjectsNonatomic(order);
}

// ------------------------------------------------------------ accessors

void NGLPageRenderTree::setPageBitmap(int32_t state, NBitmap* bitmap, bool on)
{
    m_renderManager->addToTransaction(this, bitmap, bitmapKey(state, on));
}

NSmartPtr<NBitmap> NGLPageRenderTree::pageButtonsNormalBitmap(bool on) const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, bitmapKey(NGLButtonStateNormal, on));
}

void NGLPageRenderTree::setPageButtonsNormalBitmap(NBitmap* bitmap, bool on)
{
    setPageBitmap(NGLButtonStateNormal, bitmap, on);
}

NSmartPtr<NBitmap> NGLPageRenderTree::pageButtonsPushedBitmap(bool on) const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, bitmapKey(NGLButtonStatePushed, on));
}

void NGLPageRenderTree::setPageButtonsPushedBitmap(NBitmap* bitmap, bool on)
{
    setPageBitmap(NGLButtonStatePushed, bitmap, on);
}

NSmartPtr<NBitmap> NGLPageRenderTree::pageButtonsDisabledBitmap(bool on) const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, bitmapKey(NGLButtonStateDisabled, on));
}

void NGLPageRenderTree::setPageButtonsDisabledBitmap(NBitmap* bitmap, bool on)
{
    setPageBitmap(NGLButtonStateDisabled, bitmap, on);
}

NSmartPtr<NBitmap> NGLPageRenderTree::pageButtonsHoverBitmap(bool on) const
{
    return m_renderManager->getAtomicValueFromObject<NBitmap>(this, bitmapKey(NGLButtonStateHover, on));
}

void NGLPageRenderTree::setPageButtonsHoverBitmap(NBitmap* bitmap, bool on)
{
    setPageBitmap(NGLButtonStateHover, bitmap, on);
}

NGLPageButtonsMargin NGLPageRenderTree::pageButtonsMargin() const
{
    // A required value fits here: getValueForProp boxes m_margin for this key and so never answers
    // null.
    return requiredValue<NGLPageButtonsMarginValue>(NGLPageRenderTreeMarginPropKey)->value();
}

void NGLPageRenderTree::setPageButtonsMargin(const NGLPageButtonsMargin& margin)
{
    m_renderManager->addToTransaction(this, NGLPageButtonsMarginValue::marginValue(margin),
                                      NGLPageRenderTreeMarginPropKey);
}

NSmartPtr<NBitmap> NGLPageRenderTree::pageButtonsBackground() const { return m_bar->bitmap(); }

void NGLPageRenderTree::setPageButtonsBackground(NBitmap* bitmap)
{
    // The bitmap belongs to the bar and has no key in this tree, so setting it alone would not
    // mark a layout, although the bar's height comes from it.
    m_bar->setBitmap(bitmap);
    // The margins once more: their setter marks the bar for a new layout.
    setPageButtonsMargin(pageButtonsMargin());
}

void NGLPageRenderTree::setCrossFadeColor(NColor* color) { m_crossFade->setColor(color); }

void NGLPageRenderTree::setTextColor(NColor* color) { m_counterLabel->setTextColor(color); }

// Both layouts store the bar's frame in the holder, so this holds for page buttons and counter
// alike. Hiding the bar leaves the last frame in place.
NRect NGLPageRenderTree::pageButtonsFrame() const { return m_navHolder->frame(); }
