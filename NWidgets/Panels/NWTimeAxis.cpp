/*
 * Runs a chart's time axis: begin, play and end buttons, a ticked slider, titles drawn along it
 * and a tooltip following the handle. Buttons, touches and public calls become commands that pass
 * through command() and, given a render manager, come back as a prop in setValueForProp, which
 * calls controlAxis. Slider callbacks turn a position into an index between m_startIndex and
 * m_endIndex for the time axis delegate. The Nonatomic tooltip methods use titles and reading
 * direction delivered as props, while their twins ask the delegates. Buttons and slider exist once
 * setDelegates has both delegates and a render manager.
 */
#include "NWTimeAxis.h"

#include <algorithm>
#include <cmath>

#include "MBitmapDrawing.h"
#include "NBitmapCanvas.h"
#include "NDictionary.h"
#include "NGLRenderManager.h"
#include "NModuleLog.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NSelector.h"
#include "NWHelper.h"

N_DEFINE_CLASSNAME(NWTimeAxis);
N_DEFINE_CLASSNAME(NWTimeAxisIndexHolder);

namespace {

// Highest value of m_stopCount before it starts again at 0. The counter is tested for equality
// alone, so wrapping does no harm unless 10001 stops pass while one index update is still waiting.
constexpr int32_t kStopCountLimit = 10000;

// Settings hold a colour as one number; deserializeFromDict turns it back with
// NWBrush::colorWithNumber. Callers test for a null color first.
NSmartPtr<NNumber> packedColor(NColor* color) { return NWBrush::numberWithColor(color); }

// A bitmap's size in points: its pixels hold content scale pixels per point
// (images made for a high-density screen), rounded as the sprites that show
// them round their size.
NIntSize pointSize(NIntSize pixels, float contentScale)
{
    // Written as a negated comparison so that NaN is caught along with zero and negative scales;
    // the pixel size then passes through unchanged instead of being divided.
    if (!(contentScale > 0))
        return pixels;
    // Halves round away from zero: 45 pixels at scale 2 are 22.5 points and become 23.
    return NIntSize{NTruncateToInt64(std::round(double(pixels.width) / contentScale)),
                    NTruncateToInt64(std::round(double(pixels.height) / contentScale))};
}

} // namespace

NWTimeAxis::NWTimeAxis()
    : m_font(NFont::systemBoldFontOfSize(16)), m_tickColor(NColor::whiteColor()), m_labelsColor(NColor::whiteColor())
{
}

NWTimeAxis::~NWTimeAxis() { releaseParts(); }

// Undoes the connections made in setDelegates before dropping the parts, so a button or slider
// still held elsewhere cannot call back into an axis that has let go of it or is being destroyed.
// Null parts are skipped, so it can run before setDelegates and more than once.
void NWTimeAxis::releaseParts()
{
    if (m_beginButton)
        m_beginButton->pushedCallback.disconnect(this);
    if (m_endButton)
        m_endButton->pushedCallback.disconnect(this);
    if (m_playButton)
        m_playButton->pushedCallback.disconnect(this);
    if (m_slider) {
        m_slider->positionSetCallback.disconnect(this);
        m_slider->positionChangedCallback.disconnect(this);
        m_slider->propAnimationEndedCallback.disconnect(this);
        m_slider->touchDownCallback.disconnect(this);
    }
    m_beginButton = nullptr;
    m_endButton = nullptr;
    m_playButton = nullptr;
    m_slider = nullptr;
}

// ------------------------------------------------------------- properties

bool NWTimeAxis::keepsEveryChangeOfProp(int key) const
{
    // These three keys carry events rather than state: a command, an index update and the end of a
    // step. Merging two of them into the latest value would lose one, for instance a stop followed
    // by a play.
    return key == NWTimeAxisControlPropKey || key == NWTimeAxisIndexHolderPropKey || key == NWTimeAxisStepEndedPropKey
        || NWPlaced::keepsEveryChangeOfProp(key);
}

// Receiving end of the props this class sends to itself. Some keys store a value, the others start
// work, and the tooltip and step-ended keys ignore the value, which is sent as null.
bool NWTimeAxis::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NWTimeAxisRightToLeftPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        m_usingRightToLeftNonatomic = number && number->boolValue();
        return true;
    }
    case NWTimeAxisTitlesPropKey:
        m_timestampTitlesNonatomic = NQueryClass<NArray>(value);
        return true;
    // The position is worked out from the slider when the key arrives, not when it was queued in
    // setFrame, so the tooltip follows the slider's state at that moment.
    case NWTimeAxisTooltipPositionPropKey:
        if (m_slider)
            updateTooltipPositionNonatomic(float(m_startIndex)
                                           + float(m_endIndex - m_startIndex) * m_slider->positionNonatomic());
        return true;
    case NWTimeAxisControlPropKey:
        if (NNumber* number = NQueryClass<NNumber>(value))
            controlAxis(NWTimeAxisControl(number->intValue()));
        return true;
    case NWTimeAxisIndexHolderPropKey: {
        NWTimeAxisIndexHolder* holder = NQueryClass<NWTimeAxisIndexHolder>(value);
        // An update made before a stop carries the older count and is dropped. If it left with
        // count 7 and a stop has since raised m_stopCount to 8, the delegate is not sent back to
        // an index the axis has already left.
        if (holder && holder->stopCount == m_stopCount && m_timeAxisDrivenDelegate)
            m_timeAxisDrivenDelegate->timeAxisDrivenUpdateDataInMainThreadByDoubleIndex(holder->index,
                                                                                        holder->endIndex);
        return true;
    }
    // A step may end just as playback is stopped. Testing m_playing here keeps that late message
    // from starting another step or reporting the stop a second time.
    case NWTimeAxisStepEndedPropKey:
        if (m_playing)
            reportDidEndAnimateTimeline();
        return true;
    default:
        return NWPlaced::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NWTimeAxis::getValueForProp(int key) const
{
    switch (key) {
    case NWTimeAxisRightToLeftPropKey:
        return NNumber::numberWithBool(m_usingRightToLeftNonatomic);
    case NWTimeAxisTitlesPropKey:
        return m_timestampTitlesNonatomic;
    default:
        return NWPlaced::getValueForProp(key);
    }
}

// The axis does nothing with these events itself; input reaches it through the callbacks connected
// in setDelegates.
void NWTimeAxis::handleHiLevelEvent(NGLHiLevelEvent*) {}

bool NWTimeAxis::pointInObject(const NPoint& point) const { return displayed() && NWPlaced::pointInObject(point); }

// The first call marks the axis as displayed and then asks for a new layout, because height() and
// getStrSize() return zero until that mark is set and an earlier layout was made with those zeros.
NTransform NWTimeAxis::prepare(NGLPrepareInfo* info)
{
    NTransform world = NWPlaced::prepare(info);
    if (!displayed()) {
        // The render tree would mark it after this call; marked first, the
        // layout asked for here cannot run before the mark.
        setDisplayed(true);
        NSmartPtr<NSelector> relayout(new NSelector0<NWTimeAxis>(this, &NWTimeAxis::relayoutOnceDisplayed));
        NObject::performSelectorOnMainThread(relayout, false);
    }
    return world;
}

// Runs later than the prepare() that asked for it, so the delegate and the wish to be displayed
// are tested again here.
void NWTimeAxis::relayoutOnceDisplayed()
{
    if (m_chartSettingsDelegate && shouldBeDisplayed())
        m_chartSettingsDelegate->chartSettingsSetNeedsLayout();
}

// ------------------------------------------------------------- delegates

void NWTimeAxis::setDelegates(MWChartSettingsDelegate* chartSettings, MWTimeAxisDrivenDelegate* timeAxisDriven)
{
    // Both delegates are stored and the old parts released before the early return below. With a
    // delegate or the manager missing, the axis is left without buttons and slider, which is why
    // the other methods test these pointers.
    setChartSettingsDelegate(chartSettings);
    m_timeAxisDrivenDelegate = timeAxisDriven;
    releaseParts();
    NGLRenderManager* manager = renderManager();
    if (!m_chartSettingsDelegate || !timeAxisDriven || !manager)
        return;
    m_beginButton = manager->createDefaultGLObject<NGLButton>();
    m_endButton = manager->createDefaultGLObject<NGLButton>();
    m_playButton = manager->createDefaultGLObject<NGLButton>();
    // Buttons start hidden and are shown by setButtonBitmaps once they have both of their bitmaps.
    for (NGLButton* button : {m_beginButton.get(), m_endButton.get(), m_playButton.get()}) {
        button->setVisible(false);
        addSubObject(button);
    }
    m_beginButton->pushedCallback.connect(this, &NWTimeAxis::goToBeginning);
    m_endButton->pushedCallback.connect(this, &NWTimeAxis::goToEnd);
    m_playButton->pushedCallback.connect(this, &NWTimeAxis::play);

    m_slider = manager->createDefaultGLObject<NGLTickedSlider>();
    // Hands over the tick look kept in the members, so values set or deserialized before the
    // slider existed still reach it.
    m_slider->setTickColor(m_tickColor);
    m_slider->setTickOffset(m_tickOffset);
    m_slider->setTickWidth(float(m_tickSize.width));
    m_slider->setTickLength(float(m_tickSize.height));
    addSubObject(m_slider);
    // Four separate signals: a position being set, a change being finished, an animation ending
    // and a touch beginning. A callback connected here needs its matching disconnect in
    // releaseParts.
    m_slider->positionSetCallback.connect(this, &NWTimeAxis::timeIndexDidChange);
    m_slider->positionChangedCallback.connect(this, &NWTimeAxis::timeIndexDidEndChanging);
    m_slider->propAnimationEndedCallback.connect(this, &NWTimeAxis::didEndAnimateTimeline);
    m_slider->touchDownCallback.connect(this, &NWTimeAxis::sliderTouched);
}

// ---------------------------------------------------------------- bitmaps

namespace {

void setButtonBitmaps(NGLButton* button, NBitmap* normal, NBitmap* pushed)
{
    if (!button)
        return;
    button->setNormalBitmap(normal, false);
    button->setPushedBitmap(pushed, false);
    // A button lacking either bitmap is hidden, and setFrame then gives it no place in the row.
    button->setVisible(normal && pushed);
}

} // namespace

void NWTimeAxis::setBeginButtonBitmaps(NBitmap* normal, NBitmap* pushed)
{
    setButtonBitmaps(m_beginButton, normal, pushed);
}

void NWTimeAxis::setEndButtonBitmaps(NBitmap* normal, NBitmap* pushed)
{
    setButtonBitmaps(m_endButton, normal, pushed);
}

void NWTimeAxis::setPlayButtonBitmaps(NBitmap* normal, NBitmap* pushed)
{
    setButtonBitmaps(m_playButton, normal, pushed);
    // Kept besides being set on the button, because showPlayLook swaps the same button between
    // these and the pause bitmaps.
    m_playBitmap = normal;
    m_playPushedBitmap = pushed;
}

// Stores the bitmaps without touching the button; they appear when showPlayLook(true) runs at the
// start of playback.
void NWTimeAxis::setPauseButtonBitmaps(NBitmap* normal, NBitmap* pushed)
{
    m_pauseBitmap = normal;
    m_pausePushedBitmap = pushed;
}

// This bitmap matters for more than looks: its size gives the slider's height in setFrame and the
// inset of titles and tooltip, and drawRect draws no titles while its width is 0.
void NWTimeAxis::setHandlerBitmap(NBitmap* bitmap)
{
    if (m_slider && m_slider->handler())
        m_slider->handler()->setNormalBitmap(bitmap, false);
}

void NWTimeAxis::setBitmaps(NBitmap* beginNormal, NBitmap* beginPushed, NBitmap* endNormal, NBitmap* endPushed,
                            NBitmap* playNormal, NBitmap* playPushed, NBitmap* pauseNormal, NBitmap* pausePushed,
                            NBitmap* track, NBitmap* handler)
{
    setBeginButtonBitmaps(beginNormal, beginPushed);
    setEndButtonBitmaps(endNormal, endPushed);
    setPlayButtonBitmaps(playNormal, playPushed);
    setPauseButtonBitmaps(pauseNormal, pausePushed);
    if (m_slider) {
        m_slider->setBitmap(track);
        m_slider->setTexCoords(0.42f, 0.42f, 0.58f, 0.58f);
    }
    setHandlerBitmap(handler);
    // Tick length and offset are derived from the track, so without one the present values stay.
    if (!track)
        return;
    double s = currentContentScale();
    double th = double(track->size().height);
    // Bitmap sizes are in pixels and tick sizes in points, hence the division by the scale. A
    // track 4 pixels high at scale 2 gives ticks 4 * 5 / 2 = 10 points long.
    setTickSize(NSize{1, th * 5 / s});
    if (handler) {
        double hh = double(handler->size().height);
        // Centres the ticks on the handle's height. With the 4 pixel track, a handle of 40 pixels
        // and scale 2 this is (40 - 20) / 2 / 2 = 5 points.
        m_tickOffset = float(std::round((hh - 5 * th) / 2 / s));
        if (m_slider)
            m_slider->setTickOffset(m_tickOffset);
    }
}

// ------------------------------------------------------------------- look

void NWTimeAxis::setTickColor(NColor* color)
{
    m_tickColor = color;
    if (m_slider)
        m_slider->setTickColor(color);
}

void NWTimeAxis::setTickOffset(float offset)
{
    m_tickOffset = offset;
    if (m_slider)
        m_slider->setTickOffset(offset);
}

void NWTimeAxis::setTickSize(NSize size)
{
    m_tickSize = size;
    if (m_slider) {
        m_slider->setTickWidth(float(size.width));
        m_slider->setTickLength(float(size.height));
    }
}

void NWTimeAxis::setTickShape(NWTimeAxisTickShape shape)
{
    // Callers pass settings through here: an unknown shape is refused, not fatal.
    if (shape != 0) {
        NModuleLog("WTimeAxis", this, NLogLevelWarning, "Tick shape not supported");
        return;
    }
    m_tickShape = shape;
}

void NWTimeAxis::setLabelsColor(NColor* color)
{
    m_labelsColor = color;
    setNeedsDisplayIfAttached();
}

// Clears the cached label size, which testSize would otherwise go on returning for the old font.
// An axis that is not attached has no manager to ask, so its scaled font is left for testSize to
// fetch.
void NWTimeAxis::setFont(NFont* font)
{
    m_font = font;
    m_labelSizeMeasured = false;
    if (isAttached())
        m_scaledFont = renderManager()->scaledFontForFont(font, currentContentScale(), currentFontScale());
}

// ---------------------------------------------------------------- tooltip

void NWTimeAxis::setTooltip(NWTooltip* tooltip)
{
    if (m_tooltip)
        removeSubObject(m_tooltip);
    NSmartPtr<NWTooltip> keep(tooltip);
    m_tooltip = keep;
    if (!tooltip)
        return;
    tooltip->setChartSettingsDelegate(m_chartSettingsDelegate);
    float position = m_slider ? m_slider->position() : 0;
    updateTooltipPosition(float(m_startIndex) + position * float(m_endIndex - m_startIndex));
    tooltip->setVisible(!m_autohideTooltip);
    addSubObject(tooltip);
}

// Moves the tooltip to a title, asking the delegate for the list. A fractional index is cut down,
// so 2.7 shows title 2, and a negative index or one past the last title leaves the tooltip as it
// was.
void NWTimeAxis::updateTooltipPosition(float index)
{
    if (!m_tooltip || !m_timeAxisDrivenDelegate)
        return;
    NSmartPtr<NArray> titles = m_timeAxisDrivenDelegate->timeAxisDrivenTimestampTitles();
    if (!titles || index < 0 || uint64_t(index) >= titles->count())
        return;
    // The text goes first because rectForLabel sizes the frame from the tooltip's content.
    m_tooltip->setText(NQueryClass<NString>(titles->objectAtIndex(uint64_t(index))));
    m_tooltip->setFrame(rectForLabel());
}

// Frame that centres the tooltip on the slider's handle. It is empty while there is no tooltip, no
// slider or no slider size yet. rectForLabelNonatomic does the same sum from other sources, so
// change both together.
NRect NWTimeAxis::rectForLabel()
{
    if (!m_tooltip || !m_slider)
        return NRect{{0, 0}, {0, 0}};
    NSize size = m_tooltip->contentSize();
    float p = m_slider->position();
    NRect slider = m_slider->frame();
    if (slider.size.width == 0 || slider.size.height == 0)
        return NRect{{0, 0}, {0, 0}};
    // The slider's position counts from the first tick; mirroring it gives the distance from the
    // left edge, so 0.25 becomes 0.75.
    if (rightToLeft())
        p = 1 - p;
    double hw = double(handlerBitmapSize().width);
    // The handle stays inside the slider, so its centre travels from half a handle after the left
    // edge to half a handle before the right one. With origin 50, width 200 and a 20 point handle
    // it is 60 at p = 0, 150 at 0.5 and 240 at 1.
    double cx = slider.origin.x + slider.size.width * p + (1 - 2 * p) * hw / 2;
    return NRect{{std::trunc(cx - size.width / 2),
                  std::trunc(slider.origin.y + slider.size.height + m_tooltip->margin().bottom)},
                 {std::trunc(size.width), std::trunc(size.height)}};
}

// Twin of rectForLabel for updateTooltipPositionNonatomic. It reads the Nonatomic values of
// tooltip and slider and takes the reading direction from the last prop instead of calling the
// chart delegate.
NRect NWTimeAxis::rectForLabelNonatomic()
{
    if (!m_tooltip || !m_slider)
        return NRect{{0, 0}, {0, 0}};
    NSize size = m_tooltip->contentSizeNonatomic();
    float p = m_slider->positionNonatomic();
    NRect slider = m_slider->frameNonatomic();
    if (slider.size.width == 0 || slider.size.height == 0)
        return NRect{{0, 0}, {0, 0}};
    if (m_usingRightToLeftNonatomic)
        p = 1 - p;
    NGLButton* handler = m_slider->handler();
    NSmartPtr<NBitmap> bitmap =
        handler ? NQueryClass<NBitmap>(handler->getValueForProp(NGLButtonNormalOffBitmapPropKey).get()) : nullptr;
    double hw = bitmap ? double(pointSize(bitmap->size(), contentScaleNonatomic()).width) : 0.0;
    double cx = slider.origin.x + slider.size.width * p + (1 - 2 * p) * hw / 2;
    return NRect{{std::trunc(cx - size.width / 2),
                  std::trunc(slider.origin.y + slider.size.height + m_tooltip->marginNonatomic().bottom)},
                 {std::trunc(size.width), std::trunc(size.height)}};
}

// ----------------------------------------------------------------- layout

bool NWTimeAxis::rightToLeft() const
{
    return m_chartSettingsDelegate && m_chartSettingsDelegate->chartSettingsUsingRightToLeft();
}

// Size in points; a missing button or bitmap counts as 0 by 0, so callers can add up or compare
// sizes without testing first.
NIntSize NWTimeAxis::normalBitmapSize(NGLButton* button) const
{
    if (!button)
        return NIntSize{0, 0};
    NSmartPtr<NBitmap> bitmap = button->normalBitmap(false);
    return bitmap ? pointSize(bitmap->size(), currentContentScale()) : NIntSize{0, 0};
}

NIntSize NWTimeAxis::handlerBitmapSize() const
{
    return m_slider ? normalBitmapSize(m_slider->handler()) : NIntSize{0, 0};
}

// Height the axis asks for: the tallest button, one row of titles, the padding and the labels'
// offset. It is 0 while the axis is hidden or not yet displayed; prepare() asks for another layout
// when that changes.
float NWTimeAxis::height()
{
    if (!displayed() || !currentVisible())
        return 0;
    int64_t row = std::max({normalBitmapSize(m_beginButton).height, normalBitmapSize(m_playButton).height,
                            normalBitmapSize(m_endButton).height});
    NSize label = testSize(currentContentScale(), currentFontScale());
    return float(label.height + m_padding.bottom + m_padding.top) + float(row) + m_labelsOffset;
}

// The three buttons side by side plus 200 points for the rest.
float NWTimeAxis::minimalWidth()
{
    return float(normalBitmapSize(m_beginButton).width + normalBitmapSize(m_playButton).width
                 + normalBitmapSize(m_endButton).width)
        + 200;
}

// Gives zero until the axis is displayed and attached. The attached test comes before
// renderManager() is used without a check of its own.
NSize NWTimeAxis::getStrSize(NString* text, NFont* font)
{
    if (!displayed() || !isAttached())
        return NSize{0, 0};
    return renderManager()->sizeOfStringConstrainedToSize(text, font, NLineBreakModeWordWrap, NSize{296, 9999});
}

// Size in points of a sample title, used as the height of the titles' row and as the least width
// of one title. Once measured while displayed, it is returned from the cache whatever scales are
// passed, until setFont clears it.
NSize NWTimeAxis::testSize(float contentScale, float fontScale)
{
    if (m_labelSizeMeasured)
        return m_labelSize;
    if (NGLRenderManager* manager = renderManager()) {
        if (!manager->isScaledFontForFont(m_scaledFont, m_font, contentScale, fontScale))
            m_scaledFont = manager->scaledFontForFont(m_font, contentScale, fontScale);
    }
    NSize size = getStrSize(NSTR("8888"), m_scaledFont);
    // The scaled font measures in pixels, so 72 pixels at scale 2 are kept as 36 points.
    m_labelSize = NSize{size.width / contentScale, size.height / contentScale};
    // An axis not shown yet measures nothing: it measures again once shown,
    // or the titles' row would stay out of its height for good.
    m_labelSizeMeasured = displayed() && isAttached();
    return m_labelSize;
}

// Places buttons and slider in one row above the padding and the titles' row. y grows upwards
// here, whereas drawRect counts from the top of its canvas. Left to right the order is begin,
// play, end, slider; right to left it is the mirror image.
void NWTimeAxis::setFrame(const NRect& frame)
{
    NWPlaced::setFrame(frame);
    NSize label = testSize(currentContentScale(), currentFontScale());
    double x = m_padding.left;
    double y = label.height + m_padding.bottom + (m_labelsPosition == 1 ? m_labelsOffset : 0);
    double row = double(std::max({normalBitmapSize(m_beginButton).height, normalBitmapSize(m_playButton).height,
                                  normalBitmapSize(m_endButton).height}));
    NIntSize handler = handlerBitmapSize();
    // Places a button at x and moves x past it, so the order of the calls is the order on screen.
    // A hidden button takes no width.
    auto placeButton = [&](NGLButton* button) {
        if (!button || !button->visible())
            return;
        double width = double(normalBitmapSize(button).width);
        button->setFrame(NRect{{x, y}, {width, row}});
        x += width;
    };
    if (!rightToLeft()) {
        placeButton(m_beginButton);
        placeButton(m_playButton);
        placeButton(m_endButton);
        if (m_slider) {
            m_slider->setFrame(
                NRect{{std::trunc(x), std::trunc(y + (row - double(handler.width)) / 2)},
                      {std::trunc(frame.size.width - x - m_padding.right), std::trunc(double(handler.height))}});
            m_slider->setUsingRightToLeft(false);
        }
    } else if (m_slider) {
        // The slider comes first here, so the width of the buttons has to be known before they are
        // placed. drawRect takes the same amounts off the titles' width, and the two must agree
        // for titles to stand on their ticks.
        double buttons = double(normalBitmapSize(m_beginButton).width + normalBitmapSize(m_playButton).width
                                + normalBitmapSize(m_endButton).width);
        NRect slider{{std::trunc(x), std::trunc(y + (row - double(handler.width)) / 2)},
                     {std::trunc(frame.size.width - x - m_padding.left - m_padding.right - buttons),
                      std::trunc(double(handler.height))}};
        m_slider->setFrame(slider);
        m_slider->setUsingRightToLeft(true);
        // The buttons start right where the slider ends.
        x = slider.origin.x + slider.size.width;
        placeButton(m_endButton);
        placeButton(m_playButton);
        placeButton(m_beginButton);
    }
    // Queued rather than done now, with a null value because the key alone matters;
    // setValueForProp then computes the place from the slider.
    if (m_tooltip)
        renderManager()->addToTransaction(this, nullptr, NWTimeAxisTooltipPositionPropKey);
}

// Setting the present state again does nothing. A real change goes through setCurrentIndex, which
// also stops playback, brings the index into range and tells the delegate.
void NWTimeAxis::setVisible(bool visible)
{
    if (visible == currentVisible())
        return;
    NWPlaced::setVisible(visible);
    setCurrentIndex(m_currentIndex);
}

// ------------------------------------------------------- data and drawing

void NWTimeAxis::updateData()
{
    NWPlaced::updateData();
    if (!currentVisible() || !m_timeAxisDrivenDelegate)
        return;
    NSmartPtr<NArray> titles = m_timeAxisDrivenDelegate->timeAxisDrivenTimestampTitles();
    uint64_t n = titles ? titles->count() : 0;
    // With fewer than two titles there is nothing to move between, so axis and tooltip are hidden.
    if (n < 2) {
        setVisibleInternal(false);
        if (m_tooltip)
            m_tooltip->setVisible(false);
        // A null list leaves the old range in place; a list of none or one resets it to 0, which
        // makes ControlPlay do nothing.
        if (titles)
            m_startIndex = m_endIndex = 0;
        return;
    }
    setVisibleInternal(true);
    if (m_tooltip && !m_autohideTooltip)
        m_tooltip->setVisible(true);
    m_startIndex = 0;
    // Index of the last title: five titles give the range 0 to 4 and five ticks.
    m_endIndex = int32_t(n - 1);
    if (m_slider)
        m_slider->setTickCount(int32_t(n));
    // Sends copies of direction and titles as props, for the Nonatomic tooltip methods to use
    // while the slider moves.
    renderManager()->addToTransaction(this, NNumber::numberWithBool(rightToLeft()), NWTimeAxisRightToLeftPropKey);
    renderManager()->addToTransaction(this, titles, NWTimeAxisTitlesPropKey);
}

// Works out the row for the titles in pixels and lets drawAxisLabels fill it. Sizes kept in points
// are multiplied by the scale on the way.
void NWTimeAxis::drawRect(const NRect& rect, NBitmapCanvas* canvas)
{
    if (!displayed() || !m_chartSettingsDelegate || !m_slider || handlerBitmapSize().width == 0)
        return;
    NWPlaced::drawRect(rect, canvas);
    float s = currentContentScale();
    NSize label = testSize(s, currentFontScale());
    double bw = double(normalBitmapSize(m_beginButton).width + normalBitmapSize(m_playButton).width
                       + normalBitmapSize(m_endButton).width)
        * s;
    NRect labels;
    // Over the slider the row reaches from the bitmap's edge past the
    // ticks' length. Under it the titles stand in the row the layout keeps
    // below the buttons and the track (setFrame), clear of the track and
    // of the ticks that cross it.
    labels.size.height =
        m_labelsPosition == 0 ? (m_labelsOffset + m_tickSize.height) * s + label.height * s : label.height * s;
    // Same split as in setFrame: left to right the titles start after the buttons, right to left
    // they start at the padding and leave the buttons' width free at the far end.
    if (!rightToLeft()) {
        labels.origin.x = m_padding.left * s + bw;
        labels.size.width = rect.size.width - labels.origin.x - m_padding.right * s;
    } else {
        labels.origin.x = m_padding.left * s;
        labels.size.width = rect.size.width - 2 * m_padding.left * s - m_padding.right * s - bw;
    }
    labels.origin.y = m_labelsPosition == 0 ? 0 : rect.size.height - m_padding.bottom * s - labels.size.height;
    drawAxisLabels(labels, canvas, s, currentFontScale());
}

// Draws the titles so that their centres match the handle's centre at the same index. With layout
// 0 it draws as many as fit; with other layouts just the first and the last.
void NWTimeAxis::drawAxisLabels(const NRect& rect, NBitmapCanvas* canvas, float contentScale, float fontScale)
{
    NSmartPtr<NArray> titles =
        m_timeAxisDrivenDelegate ? m_timeAxisDrivenDelegate->timeAxisDrivenTimestampTitles() : nullptr;
    long long n = titles ? (long long)titles->count() : 0;
    // Room one title needs: the set minimum or the width of the sample title, whichever is larger.
    double spacing = std::max(double(m_minTickSpacing), testSize(contentScale, fontScale).width);
    double hw = double(handlerBitmapSize().width) * contentScale;
    long long step = 1;
    long long count = n;
    if (m_labelsLayout != 1) {
        // Number of titles that fit: a row of 620 with a handle of 20 and a spacing of 60 takes
        // 10. clampTickCount turns this into the count to draw and the step between drawn indexes.
        // Layout 1 skips it and walks through the whole list by ones.
        long long limit = spacing > 0 ? NTruncateToInt64((rect.size.width - hw) / spacing) : 0;
        count = NWHelper::clampTickCount(limit, n, step, false);
    }
    canvas->setTextColor(m_labelsColor);
    bool rtl = rightToLeft();
    // Also keeps out the single title, for which n - 1 would be a zero divisor below.
    if (count <= 0 || n < 2 || step <= 0)
        return;
    double pos = rtl ? rect.origin.x + rect.size.width : rect.origin.x;
    // Floating division: every drawn title stands on its own tick even when
    // the step does not divide n - 1.
    double d = (rect.size.width - hw) / (double(n - 1) / double(step));
    if (rtl)
        d = -d;
    // The sign follows the direction: the first centre lies half a handle inside the row, at pos +
    // hw / 2 from the left edge or pos - hw / 2 from the right one. This is the inset rectForLabel
    // uses.
    double h = rtl ? -hw : hw;
    long long i = 0;
    for (long long k = 0; k < count; ++k) {
        NString* title = NQueryClass<NString>(titles->objectAtIndex(uint64_t(i)));
        if (title && (k == 0 || k == count - 1 || m_labelsLayout == 0)) {
            NSize size = canvas->sizeOfString(title, m_scaledFont);
            double x = std::round(pos - (size.width - h) / 2);
            double y = std::round(rect.origin.y + (rect.size.height - size.height) / 2);
            canvas->drawStringInRect(title, m_scaledFont, NTextAlignmentCenter, NLineBreakModeClip,
                                     NRect{{x, y}, size});
        }
        if (k != count - 1) {
            // The cap keeps a last, shorter step from running past the index of the last title.
            i = std::min(i + step, (long long)m_endIndex);
            pos += d;
        }
    }
}

// --------------------------------------------------------------- settings

void NWTimeAxis::serializeToDict(NMutableDictionary* dict)
{
    NWPlaced::serializeToDict(dict);
    if (m_tooltip) {
        NSmartPtr<NMutableDictionary> nested = NMutableDictionary::mutableDictionary();
        m_tooltip->serializeToDict(nested);
        dict->setObjectForKey(nested, NSTR("tooltip"));
    }
    if (m_font) {
        if (NSmartPtr<NString> name = m_font->name())
            dict->setObjectForKey(name, NSTR("font.name"));
        dict->setObjectForKey(NNumber::numberWithFloat(m_font->size()), NSTR("font.size"));
    }
    if (m_tickColor)
        dict->setObjectForKey(packedColor(m_tickColor), NSTR("tickColor"));
    if (m_labelsColor)
        dict->setObjectForKey(packedColor(m_labelsColor), NSTR("labelsColor"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_tickSize.width), NSTR("tickSize.width"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_tickSize.height), NSTR("tickSize.height"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_tickOffset), NSTR("tickOffset"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_labelsOffset), NSTR("labelsOffset"));
    dict->setObjectForKey(NNumber::numberWithInt(m_tickShape), NSTR("tickShape"));
    dict->setObjectForKey(NNumber::numberWithInt(m_labelsLayout), NSTR("labelsLayout"));
    dict->setObjectForKey(NNumber::numberWithInt(m_labelsPosition), NSTR("labelsPosition"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_minTickSpacing), NSTR("minTickSpacing"));
    dict->setObjectForKey(NNumber::numberWithInt(m_delayTime), NSTR("delayTime"));
    dict->setObjectForKey(NNumber::numberWithInt(m_jumpTime), NSTR("jumpTime"));
    dict->setObjectForKey(NNumber::numberWithBool(m_autohideTooltip), NSTR("autohideTooltip"));
    dict->setObjectForKey(NNumber::numberWithBool(m_playTimelineStepByStep), NSTR("playTimelineStepByStep"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_animationTime), NSTR("animationTime"));
}

// Missing keys leave the present values alone. Font name and size count only as a pair, and so do
// tick width and height. Tooltip settings are applied to a tooltip already set; none is created.
// Tick values land in the members, from which setDelegates passes them to the slider it builds.
void NWTimeAxis::deserializeFromDict(NDictionary* dict)
{
    NWPlaced::deserializeFromDict(dict);
    if (m_tooltip)
        if (NSmartPtr<NDictionary> nested = dict->objectForKey<NDictionary>(NSTR("tooltip")))
            m_tooltip->deserializeFromDict(nested);
    NSmartPtr<NString> fontName = dict->objectForKey<NString>(NSTR("font.name"));
    NSmartPtr<NNumber> fontSize = dict->objectForKey<NNumber>(NSTR("font.size"));
    if (fontName && fontSize)
        m_font = NFont::fontWithName(fontName, fontSize->floatValue());
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("tickColor")))
        m_tickColor = NWBrush::colorWithNumber(color);
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("labelsColor")))
        m_labelsColor = NWBrush::colorWithNumber(color);
    NSmartPtr<NNumber> tickWidth = dict->objectForKey<NNumber>(NSTR("tickSize.width"));
    NSmartPtr<NNumber> tickHeight = dict->objectForKey<NNumber>(NSTR("tickSize.height"));
    if (tickWidth && tickHeight)
        m_tickSize = NSize{tickWidth->floatValue(), tickHeight->floatValue()};
    auto number = [&](const char* key) { return dict->objectForKey<NNumber>(NString::stringWithUTF8String(key)); };
    if (auto v = number("tickOffset"))
        m_tickOffset = v->floatValue();
    if (auto v = number("labelsOffset"))
        m_labelsOffset = v->floatValue();
    // Goes through the setter so that an unsupported shape in the settings is refused there too.
    if (auto v = number("tickShape"))
        setTickShape(v->intValue());
    if (auto v = number("labelsLayout"))
        m_labelsLayout = v->intValue();
    if (auto v = number("labelsPosition"))
        m_labelsPosition = v->intValue();
    if (auto v = number("minTickSpacing"))
        m_minTickSpacing = v->floatValue();
    if (auto v = number("delayTime"))
        m_delayTime = v->intValue();
    if (auto v = number("jumpTime"))
        m_jumpTime = v->intValue();
    if (auto v = number("autohideTooltip"))
        m_autohideTooltip = v->boolValue();
    if (auto v = number("playTimelineStepByStep"))
        m_playTimelineStepByStep = v->boolValue();
    if (auto v = number("animationTime"))
        m_animationTime = v->floatValue();
}

// --------------------------------------------------------------- commands

void NWTimeAxis::command(NWTimeAxisControl command)
{
    if (NGLRenderManager* manager = renderManager())
        manager->setAtomicToObjectInRenderThread(this, NNumber::numberWithInt(command), NWTimeAxisControlPropKey);
    else
        controlAxis(command);
}

// The overloads that take a control match the callback signature and ignore the sender.
void NWTimeAxis::play(NSmartPtr<NGLControl>) { command(ControlPlay); }
void NWTimeAxis::startPlaying() { command(ControlPlay); }
void NWTimeAxis::stop() { command(ControlStop); }
void NWTimeAxis::stopPlaying() { command(ControlStop); }
// Taking hold of the slider ends playback, so the animation does not pull against the finger.
void NWTimeAxis::sliderTouched(NSmartPtr<NGLControl>) { stop(); }
void NWTimeAxis::goToBeginning(NSmartPtr<NGLControl>) { command(ControlFirst); }
void NWTimeAxis::goToFirstTick() { command(ControlFirst); }
void NWTimeAxis::goToEnd(NSmartPtr<NGLControl>) { command(ControlLast); }
void NWTimeAxis::goToLastTick() { command(ControlLast); }
void NWTimeAxis::goToNextTick() { command(ControlNext); }
void NWTimeAxis::goToPreviousTick() { command(ControlPrevious); }

// Stops playback, then moves slider, tooltip and delegate to the index. The delegate gets false as
// its second argument here, while controlAxis and timeIndexDidEndChanging pass true.
void NWTimeAxis::setCurrentIndex(int32_t index)
{
    stop();
    // In the range 0 to 4 an index of 9 becomes 4. The inner max keeps the upper bound from
    // falling below the lower one, which std::clamp does not allow.
    m_currentIndex = std::clamp(index, m_startIndex, std::max(m_startIndex, m_endIndex));
    if (m_slider)
        m_slider->goToIndex(m_currentIndex);
    updateTooltipPosition(float(m_currentIndex));
    if (m_timeAxisDrivenDelegate)
        m_timeAxisDrivenDelegate->timeAxisDrivenSetIndex(m_currentIndex, false);
}

// Durations do not rise with the values: 0 gives 0.2, 1 gives 0.1 and 2 gives none. The value 3
// and unknown ones get 0.3.
float NWTimeAxis::resolveDuration(NWTimeAxisAnimateTime time)
{
    switch (time) {
    case 0:
        return 0.2f;
    case 1:
        return 0.1f;
    case 2:
        return 0.0f;
    case 4:
        return 0.4f;
    case 5:
        return 0.5f;
    default:
        return 0.3f;
    }
}

// While playing, the play button carries the pause bitmaps, matching what a press then does in
// controlAxis.
void NWTimeAxis::showPlayLook(bool pause)
{
    if (!m_playButton)
        return;
    m_playButton->setNormalBitmap(pause ? m_pauseBitmap : m_playBitmap, false);
    m_playButton->setPushedBitmap(pause ? m_pausePushedBitmap : m_playPushedBitmap, false);
}

// State machine behind the commands. Branches that jump to an index call stop() themselves, which
// goes through command() again.
void NWTimeAxis::controlAxis(NWTimeAxisControl command)
{
    MWTimeAxisDrivenDelegate* chart = m_timeAxisDrivenDelegate;
    switch (command) {
    case ControlPlay:
        if (m_endIndex == m_startIndex)
            return;
        // Play works as a toggle: a second press during playback stops it.
        if (m_playing) {
            stop();
            return;
        }
        showPlayLook(true);
        // Playback passes through positions between ticks, which snapping would pull to the
        // nearest tick.
        if (m_slider)
            m_slider->setShouldSnapToTicks(false);
        m_playing = true;
        // Step by step, one step is animated and its end starts the next through
        // didEndAnimateTimeline and reportDidEndAnimateTimeline. Otherwise a single animation runs
        // to the end.
        if (m_playTimelineStepByStep) {
            animateToNextTick(resolveDuration(m_jumpTime), 0);
        } else if (m_slider) {
            // Playing from the end starts over, as there would be no distance left to animate.
            if (m_slider->position() == 1.0f)
                m_slider->setPosition(0);
            float position = m_slider->position();
            // The time shrinks with the distance left, so speed is the same from any start: from
            // 0.75 with m_animationTime 8 it takes 2.
            m_slider->setPositionAnimated(1, (1 - position) * m_animationTime, 0);
        }
        if (chart)
            chart->timeAxisDrivenPlaybackStarted();
        return;
    case ControlStop:
        // A new count makes index updates still under way stale; setValueForProp drops them.
        m_stopCount = m_stopCount >= kStopCountLimit ? 0 : m_stopCount + 1;
        // Has to be cleared before the report below, which would otherwise see playback going on
        // and animate the next step. The delegate hears of the stop even if nothing was playing.
        m_playing = false;
        if (m_slider)
            m_slider->stopAnimatingProp(NGLSliderPositionPropKey);
        reportDidEndAnimateTimeline();
        return;
    case ControlFirst:
    case ControlLast:
        stop();
        m_currentIndex = command == ControlFirst ? m_startIndex : m_endIndex;
        if (m_slider) {
            if (command == ControlFirst)
                m_slider->goToBeginning();
            else
                m_slider->goToEnd();
        }
        updateTooltipPosition(float(m_currentIndex));
        if (chart) {
            if (command == ControlFirst)
                chart->timeAxisDrivenGoToFirstTick();
            else
                chart->timeAxisDrivenGoToLastTick();
            chart->timeAxisDrivenSetIndex(m_currentIndex, true);
        }
        return;
    case ControlNext:
    case ControlPrevious:
        // At the end of the range the command is ignored altogether, so playback is not stopped
        // either.
        if (m_currentIndex == (command == ControlNext ? m_endIndex : m_startIndex))
            return;
        // During playback m_currentIndex is the fractional index cut down, so Next pressed at 2.7
        // goes to 3.
        m_currentIndex += command == ControlNext ? 1 : -1;
        stop();
        if (m_slider)
            m_slider->goToIndex(m_currentIndex);
        updateTooltipPosition(float(m_currentIndex));
        if (chart) {
            if (command == ControlNext)
                chart->timeAxisDrivenGoToNextTick();
            else
                chart->timeAxisDrivenGoToPreviousTick();
            chart->timeAxisDrivenSetIndex(m_currentIndex, true);
        }
        return;
    default:
        return;
    }
}

// Animates the slider one tick further, starting over from the beginning if it is already at the
// end.
void NWTimeAxis::animateToNextTick(float duration, float delay)
{
    if (!m_slider)
        return;
    float p = m_slider->position();
    if (p == 1.0f) {
        m_slider->goToBeginning();
        p = 0;
    }
    int32_t ticks = m_slider->tickCount();
    // Ticks divide the range into ticks - 1 parts: with five ticks a step is 0.25 and 0.5 leads to
    // 0.75. A lone tick would give a zero divisor, so it goes straight to the end.
    double q = double(p) + (ticks > 1 ? 1.0 / double(ticks - 1) : 1.0);
    // Repeated float steps such as thirds may miss 1 slightly. The end is recognised by an exact
    // comparison with 1.0f, so a near miss is set to 1; without that, playback would add a tiny
    // extra step.
    double target = (q > 1 || std::fabs(q - 1) < 0.00001) ? 1.0 : q;
    m_slider->setPositionAnimated(float(target), duration, delay);
}

// Decides what follows the end of a step or a stop. At position 1 playback is over; if still
// playing, the next step starts after the delay; otherwise, and at the end, the play bitmaps
// return and the delegate is told.
void NWTimeAxis::reportDidEndAnimateTimeline()
{
    if (m_slider && m_slider->position() == 1.0f) {
        m_playing = false;
    } else if (m_playing) {
        animateToNextTick(resolveDuration(m_jumpTime), resolveDuration(m_delayTime));
        return;
    }
    showPlayLook(false);
    if (m_timeAxisDrivenDelegate)
        m_timeAxisDrivenDelegate->timeAxisDrivenPlaybackStopped();
}

// Follows the slider while it moves, by hand or by animation. In the range 0 to 4 a position of
// 0.6 gives 2.4: the delegate gets the fraction, while m_currentIndex becomes 2.
void NWTimeAxis::timeIndexDidChange(NSmartPtr<NGLSlider> slider)
{
    float v = float(m_startIndex) + float(m_endIndex - m_startIndex) * slider->positionNonatomic();
    m_currentIndex = int32_t(v);
    updateTooltipPositionNonatomic(v);
    // An autohide tooltip is shown for the length of the movement; timeIndexDidEndChanging hides
    // it again.
    if (m_tooltip && m_autohideTooltip)
        m_tooltip->setVisibleNonatomic(true);
    if (m_timeAxisDrivenDelegate)
        m_timeAxisDrivenDelegate->timeAxisDrivenSetDoubleIndex(v, m_endIndex);
    // The data update goes by way of the main thread and returns as a prop. The stop count is
    // copied now, so a stop in the meantime makes the update void.
    NSmartPtr<NSelector> refresh(new NSelectorT<NWTimeAxis, double, int32_t, int32_t>(
        this, &NWTimeAxis::performDelegateUpdateDataInMainThreadByDoubleIndex, double(v), m_endIndex, m_stopCount));
    NObject::performSelectorOnMainThread(refresh, false);
}

void NWTimeAxis::timeIndexDidEndChanging(NSmartPtr<NGLSlider> slider)
{
    // Rounds to the nearest index, where timeIndexDidChange cuts down: 0.7 in the range 0 to 4 is
    // 2.8 and ends on 3.
    m_currentIndex = m_startIndex + int32_t(std::round(float(m_endIndex - m_startIndex) * slider->position()));
    updateTooltipPosition(float(m_currentIndex));
    if (m_tooltip && m_autohideTooltip)
        m_tooltip->setVisible(false);
    if (m_timeAxisDrivenDelegate)
        m_timeAxisDrivenDelegate->timeAxisDrivenSetIndex(m_currentIndex, true);
}

// Packs the three values into one object because a prop carries a single value, and index and stop
// count must arrive together.
void NWTimeAxis::performDelegateUpdateDataInMainThreadByDoubleIndex(double index, int32_t endIndex, int32_t stopCount)
{
    NSmartPtr<NWTimeAxisIndexHolder> holder = NNew<NWTimeAxisIndexHolder>(index, endIndex, stopCount);
    if (NGLRenderManager* manager = renderManager())
        manager->setAtomicToObjectInRenderThread(this, holder, NWTimeAxisIndexHolderPropKey);
    else
        setValueForProp(holder, NWTimeAxisIndexHolderPropKey);
}

// Only the end of a position animation counts as a step. It passes over the main thread and comes
// back under NWTimeAxisStepEndedPropKey, where m_playing is tested before the next step.
void NWTimeAxis::didEndAnimateTimeline(NSmartPtr<NGLObject>, int key)
{
    if (key != NGLSliderPositionPropKey)
        return;
    NSmartPtr<NSelector> step(new NSelector0<NWTimeAxis>(this, &NWTimeAxis::performDidEndAnimateTimelineInMainThread));
    NObject::performSelectorOnMainThread(step, false);
}

void NWTimeAxis::performDidEndAnimateTimelineInMainThread()
{
    if (NGLRenderManager* manager = renderManager())
        manager->setAtomicToObjectInRenderThread(this, nullptr, NWTimeAxisStepEndedPropKey);
    else
        setValueForProp(nullptr, NWTimeAxisStepEndedPropKey);
}

// Twin of updateTooltipPosition that uses the titles last sent by updateData. It runs as the
// slider moves, so text and redraw are skipped while the title stays the same and just the frame
// follows.
void NWTimeAxis::updateTooltipPositionNonatomic(float index)
{
    if (!m_tooltip || !m_timestampTitlesNonatomic || index < 0
        || uint64_t(index) >= m_timestampTitlesNonatomic->count())
        return;
    NString* title = NQueryClass<NString>(m_timestampTitlesNonatomic->objectAtIndex(uint64_t(index)));
    NString* present = m_tooltip->textNonatomic();
    // Two null titles count as equal, and isEqual is reached only when both exist.
    bool same = title == present || (title && present && title->isEqual(present));
    if (!same) {
        // Text before frame, since the frame is sized from the new content.
        m_tooltip->setTextNonatomic(title);
        m_tooltip->setFrameNonatomic(rectForLabelNonatomic());
        m_tooltip->redrawNonatomic();
    } else {
        m_tooltip->setFrameNonatomic(rectForLabelNonatomic());
    }
}
