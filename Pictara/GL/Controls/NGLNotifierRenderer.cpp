/*
 * Draws the overlay's tooltip, notifier panel and corner labels, and keeps their settings. Setters
 * called from any thread post a value under a property key as a transaction entry; when the entry
 * takes effect, setValueForProp stores it and, for the tooltip control, starts or ends the tooltip
 * on the spot. The getters go through the render manager's atomic lookup, so a pending entry
 * counts before it is stored. Tooltip state is changed on the render side by the Nonatomic
 * methods, while the notifier parts and corner labels are made on first use under the render
 * manager's mutex. setFrameNonatomic ties the two together: it drops the tooltip and places the
 * other parts again when the overlay changes size.
 */
#include "NGLNotifierRenderer.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <string>

#include "NBitmapCanvas.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderManager.h"
#include "NGLValueBoxes.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(MGLTooltipSource);
N_DEFINE_CLASSNAME(NGLNotifierRenderer);

namespace {

float floatOf(NObject* value)
{
    // A value of another class reads as 0, so posting the wrong type under a time or offset key
    // resets that setting instead of keeping the old one.
    NNumber* number = NQueryClass<NNumber>(value);
    return number ? number->floatValue() : 0.0f;
}

NRect rectOf(NObject* value)
{
    NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
    return rect ? rect->value() : NRect{{0, 0}, {0, 0}};
}

using std::trunc;

bool sameRect(const NRect& a, const NRect& b) { return NRectEqualsNRect(a, b); }

// A bitmap for the overlay's parts: the platform's, in the state manager's context.
NSmartPtr<NBitmap> partBitmap(NGLRenderManager* manager, int64_t width, int64_t height)
{
    // Without a manager or state manager the bitmap is made with a null context.
    NGLStateManager* stateManager = manager ? manager->stateManager() : nullptr;
    NSmartPtr<NBitmap> bitmap =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    // Sizes are in pixels. A negative width or height, which a layout can produce from a negative
    // offset, becomes 0 here.
    bitmap->setSize(NIntSize{std::max<int64_t>(width, 0), std::max<int64_t>(height, 0)});
    return bitmap;
}

} // namespace

NGLNotifierRenderer::NGLNotifierRenderer() : m_tooltipBackgroundColor(NColor::colorWithRGBA(255, 255, 199, 255)) {}

// ------------------------------------------------------------- properties

bool NGLNotifierRenderer::setValueForProp(NObject* value, int key)
{
    // Runs on the render side as entries take effect. The members written here are the committed
    // state that the Nonatomic methods read directly, without asking the render manager.
    switch (key) {
    case NGLNotifierRendererTooltipPropKey:
        m_tooltipLabel = NQueryClass<NGLTextLabel>(value);
        return true;
    case NGLNotifierRendererTooltipFadeInTimePropKey:
        m_tooltipFadeInTime = floatOf(value);
        return true;
    case NGLNotifierRendererTooltipShowTimePropKey:
        m_tooltipShowTime = floatOf(value);
        return true;
    case NGLNotifierRendererTooltipFadeOutTimePropKey:
        m_tooltipFadeOutTime = floatOf(value);
        return true;
    case NGLNotifierRendererTooltipControlPropKey:
        // The class of the value selects the action: a sprite shows its tooltip, anything else
        // hides it. Posting the same sprite again also comes through here, so it reads the text
        // anew and restarts the whole fade curve, not just the layout.
        if (NGLSprite* control = NQueryClass<NGLSprite>(value)) {
            m_tooltipControl = control;
            showTooltipNonatomic();
        } else {
            m_tooltipControl = nullptr;
            NNumber* number = NQueryClass<NNumber>(value);
            // Only a number that reads true keeps the sequence going; a value of another class
            // hides the tooltip and opens no window for the next control.
            hideTooltipNonatomic(number && number->boolValue());
        }
        return true;
    case NGLNotifierRendererContinueTooltipSeqPropKey:
    case NGLNotifierRendererNotifierBusyPropKey:
        return true; // markers: only their pending entries count
    case NGLNotifierRendererDeviceScreenRectPropKey:
        m_deviceScreenRect = rectOf(value);
        return true;
    case NGLNotifierRendererViewPortPropKey: {
        NGLRectValue* rect = NQueryClass<NGLRectValue>(value);
        // Unlike the other rectangle key, a value of the wrong class leaves the old view port
        // standing, so the state manager is never handed an empty one by mistake.
        if (!rect)
            return true;
        m_viewPort = rect->value();
        // The state manager takes whole numbers, so fractions are cut off there, while m_viewPort
        // keeps the exact rectangle for getValueForProp.
        if (NGLStateManager* stateManager = m_renderManager ? m_renderManager->stateManager() : nullptr)
            stateManager->setViewPort(int32_t(m_viewPort.origin.x), int32_t(m_viewPort.origin.y),
                                      int32_t(m_viewPort.size.width), int32_t(m_viewPort.size.height), false);
        return true;
    }
    case NGLNotifierRendererNotifierTextOffsetPropKey:
        m_notifierTextOffset = floatOf(value);
        return true;
    case NGLNotifierRendererNotifierMarginPropKey: {
        NGLMarginValue* margin = NQueryClass<NGLMarginValue>(value);
        m_notifierMargin = margin ? margin->value() : NGLMargin{0, 0, 0, 0};
        return true;
    }
    case NGLNotifierRendererCursorPositionPropKey: {
        NGLNPointValue* point = NQueryClass<NGLNPointValue>(value);
        m_cursorPosition = point ? point->value() : NPoint{0, 0};
        return true;
    }
    default:
        return NGLRenderTree::setValueForProp(value, key);
    }
}

NSmartPtr<NObject> NGLNotifierRenderer::getValueForProp(int key) const
{
    // Boxes the committed members. Key 34 has no member behind it and reads false, which is what
    // makes shouldContinueTooltipSeq true only while an entry of that key is waiting. Key 35 is
    // not handled here and goes to the base class, since only isAnimatingProp asks about it.
    switch (key) {
    case NGLNotifierRendererTooltipPropKey:
        return m_tooltipLabel;
    case NGLNotifierRendererTooltipFadeInTimePropKey:
        return NNumber::numberWithFloat(m_tooltipFadeInTime);
    case NGLNotifierRendererTooltipShowTimePropKey:
        return NNumber::numberWithFloat(m_tooltipShowTime);
    case NGLNotifierRendererTooltipFadeOutTimePropKey:
        return NNumber::numberWithFloat(m_tooltipFadeOutTime);
    case NGLNotifierRendererTooltipControlPropKey:
        return m_tooltipControl;
    case NGLNotifierRendererContinueTooltipSeqPropKey:
        return NNumber::numberWithBool(false);
    case NGLNotifierRendererDeviceScreenRectPropKey:
        return NGLRectValue::rectValue(m_deviceScreenRect);
    case NGLNotifierRendererViewPortPropKey:
        return NGLRectValue::rectValue(m_viewPort);
    case NGLNotifierRendererNotifierTextOffsetPropKey:
        return NNumber::numberWithFloat(m_notifierTextOffset);
    case NGLNotifierRendererNotifierMarginPropKey:
        return NGLMarginValue::marginValue(m_notifierMargin);
    case NGLNotifierRendererCursorPositionPropKey:
        return NNew<NGLNPointValue>(m_cursorPosition);
    default:
        return NGLRenderTree::getValueForProp(key);
    }
}

void NGLNotifierRenderer::setRenderManager(NGLRenderManager* renderManager)
{
    NGLRenderTree::setRenderManager(renderManager);
    // Drawn over the render trees: nothing below is cleared.
    NGLRenderTree::setValueForProp(NNumber::numberWithInt(0), NGLRenderTreeClearMaskPropKey);
}

void NGLNotifierRenderer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
}

// ----------------------------------------------------------- any thread

float NGLNotifierRenderer::floatValue(int key) const
{
    // The thread-safe getters and setters use m_renderManager unchecked, so setRenderManager must
    // have run before any of them is called.
    return floatOf(m_renderManager->getAtomicValueFromObject<NObject>(this, key));
}

NRect NGLNotifierRenderer::rectValue(int key) const
{
    return rectOf(m_renderManager->getAtomicValueFromObject<NObject>(this, key));
}

NRect NGLNotifierRenderer::deviceScreenRect() const { return rectValue(NGLNotifierRendererDeviceScreenRectPropKey); }
void NGLNotifierRenderer::setDeviceScreenRect(const NRect& rect)
{
    // The setters do not touch the member. It changes when the entry takes effect in
    // setValueForProp, so render-side code that reads the member directly may still see the old
    // value after this returns.
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), NGLNotifierRendererDeviceScreenRectPropKey);
}
NRect NGLNotifierRenderer::viewPort() const { return rectValue(NGLNotifierRendererViewPortPropKey); }
void NGLNotifierRenderer::setViewPort(const NRect& rect)
{
    m_renderManager->addToTransaction(this, NGLRectValue::rectValue(rect), NGLNotifierRendererViewPortPropKey);
}
NPoint NGLNotifierRenderer::cursorPosition() const
{
    NSmartPtr<NGLNPointValue> point =
        m_renderManager->getAtomicValueFromObject<NGLNPointValue>(this, NGLNotifierRendererCursorPositionPropKey);
    return point ? point->value() : NPoint{0, 0};
}
void NGLNotifierRenderer::setCursorPosition(const NPoint& point)
{
    m_renderManager->addToTransaction(this, NNew<NGLNPointValue>(point), NGLNotifierRendererCursorPositionPropKey);
}
float NGLNotifierRenderer::tooltipFadeInTime() const { return floatValue(NGLNotifierRendererTooltipFadeInTimePropKey); }
void NGLNotifierRenderer::setTooltipFadeInTime(float seconds)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(seconds),
                                      NGLNotifierRendererTooltipFadeInTimePropKey);
}
float NGLNotifierRenderer::tooltipShowTime() const { return floatValue(NGLNotifierRendererTooltipShowTimePropKey); }
void NGLNotifierRenderer::setTooltipShowTime(float seconds)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(seconds),
                                      NGLNotifierRendererTooltipShowTimePropKey);
}
float NGLNotifierRenderer::tooltipFadeOutTime() const
{
    return floatValue(NGLNotifierRendererTooltipFadeOutTimePropKey);
}
void NGLNotifierRenderer::setTooltipFadeOutTime(float seconds)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(seconds),
                                      NGLNotifierRendererTooltipFadeOutTimePropKey);
}
float NGLNotifierRenderer::notifierTextOffset() const
{
    return floatValue(NGLNotifierRendererNotifierTextOffsetPropKey);
}
void NGLNotifierRenderer::setNotifierTextOffset(float offset)
{
    m_renderManager->addToTransaction(this, NNumber::numberWithFloat(offset),
                                      NGLNotifierRendererNotifierTextOffsetPropKey);
}
NGLMargin NGLNotifierRenderer::notifierMargin() const
{
    NSmartPtr<NGLMarginValue> margin =
        m_renderManager->getAtomicValueFromObject<NGLMarginValue>(this, NGLNotifierRendererNotifierMarginPropKey);
    return margin ? margin->value() : NGLMargin{0, 0, 0, 0};
}
void NGLNotifierRenderer::setNotifierMargin(const NGLMargin& margin)
{
    m_renderManager->addToTransaction(this, NGLMarginValue::marginValue(margin),
                                      NGLNotifierRendererNotifierMarginPropKey);
}

void NGLNotifierRenderer::setNotifierFont(NFont* font)
{
    NMutexLocker lock(m_renderManager->mutex());
    // The stored font is read only when showNotifier makes the label. Once the label exists the
    // font has to go to the label itself, and the mutex keeps the label from being made between
    // the test and the store.
    if (m_notifierLabel)
        m_notifierLabel->setFont(font);
    else
        m_notifierFont = font;
}

// -------------------------------------------------------------- tooltips

NSmartPtr<NGLTextLabel> NGLNotifierRenderer::tooltip() const
{
    return m_renderManager->getAtomicValueFromObject<NGLTextLabel>(this, NGLNotifierRendererTooltipPropKey);
}

NSmartPtr<NGLSprite> NGLNotifierRenderer::tooltipControl() const
{
    // The lookup asks for a sprite, so a pending hide, which is a number, yields null, and a
    // pending show yields the sprite it is waiting for.
    return m_renderManager->getAtomicValueFromObject<NGLSprite>(this, NGLNotifierRendererTooltipControlPropKey);
}

bool NGLNotifierRenderer::isTooltipControl(NGLSprite* control) const
{
    // The null test matters: with no tooltip control the lookup gives null too, and a null
    // argument would otherwise match it.
    return control && tooltipControl().get() == control;
}

bool NGLNotifierRenderer::shouldContinueTooltipSeq() const
{
    NSmartPtr<NNumber> flag =
        m_renderManager->getAtomicValueFromObject<NNumber>(this, NGLNotifierRendererContinueTooltipSeqPropKey);
    // True during the window that hideTooltipNonatomic opens by leaving a delayed entry under key
    // 34. When that entry takes effect, setValueForProp stores nothing and the key reads false
    // again.
    return flag && flag->boolValue();
}

void NGLNotifierRenderer::postTooltipControl(NObject* value, float delay)
{
    // Monopolistic: a newer request takes over a waiting or running one.
    m_renderManager->addToTransaction(this, nullptr, value, NGLNotifierRendererTooltipControlPropKey, 0, delay, false,
                                      true);
}

void NGLNotifierRenderer::showTooltipForControl(NGLSprite* control)
{
    // The label is made by the first tooltip that is shown, so before that there is nothing on
    // screen and the request takes the full delay.
    NSmartPtr<NGLTextLabel> label = tooltip();
    bool shown = false;
    if (label) {
        // The pending alpha of a running fade is its end value: what is on
        // screen now counts as well.
        NSmartPtr<NNumber> onScreen =
            m_renderManager->getAtomicValueFromObjectInRenderThread<NNumber>(label, NGLSpriteAlphaPropKey);
        shown = label->alpha() > 0 || (onScreen && onScreen->floatValue() > 0) || shouldContinueTooltipSeq();
    }
    // With a tooltip up, or within the window after a continued hide, the delay is 0 and the new
    // control's tooltip replaces the old one directly. Otherwise the request waits kTooltipDelay,
    // and a hide or a newer show posted meanwhile takes its place.
    postTooltipControl(control, shown ? 0.0f : kTooltipDelay);
}

void NGLNotifierRenderer::hideTooltipForControl(NGLSprite* control)
{
    // The test also matches a control whose show request is still waiting, so leaving a control
    // before the delay is over cancels its tooltip. A control that is no longer the current one
    // cannot hide the tooltip of its successor.
    if (isTooltipControl(control))
        postTooltipControl(NNumber::numberWithBool(true), 0);
}

void NGLNotifierRenderer::hideTooltip(bool continueSequence)
{
    postTooltipControl(NNumber::numberWithBool(continueSequence), 0);
}

void NGLNotifierRenderer::updateTooltipForControl(NGLSprite* control)
{
    if (isTooltipControl(control))
        postTooltipControl(control, 0);
}

void NGLNotifierRenderer::showTooltipNonatomic()
{
    if (!m_tooltipControl)
        return;
    // The label is built directly with Nonatomic setters and gets alpha 0 before it joins the
    // tree, so it cannot appear before the fade curve below drives it.
    if (!m_tooltipLabel) {
        NSmartPtr<NGLTextLabel> label = m_renderManager->createDefaultGLObject<NGLTextLabel>();
        label->setFontNonatomic(NFont::systemFontOfSize(kTooltipFontSize));
        label->setAlphaNonatomic(0);
        label->setLineBreakModeNonatomic(NLineBreakModeWordWrap);
        label->setAlignmentNonatomic(NTextAlignmentLeft);
        addSubObjectNonatomic(label);
        // Stored through property 29, not by plain assignment, so that tooltip() on other threads
        // finds it. The code below uses m_tooltipLabel, so the member must be set by the time this
        // call returns.
        m_renderManager->setAtomicToObjectInRenderThread(this, label, NGLNotifierRendererTooltipPropKey);
    }
    // Text, size and position are brought up to date before the alpha animation starts, so the
    // tooltip does not come up with the previous control's content.
    updateTooltipNonatomic();
    float total = m_tooltipFadeInTime + m_tooltipShowTime + m_tooltipFadeOutTime;
    // Written as a negation so that a NaN total is caught along with zero and negative ones. It
    // also protects the division in fraction; with no time to be visible, the label just goes to
    // alpha 0.
    if (!(total > 0)) {
        m_renderManager->animatePropMonopolistic(m_tooltipLabel, nullptr, NNumber::numberWithFloat(0),
                                                 NGLSpriteAlphaPropKey, 0, 0, false, NInterpolator());
        return;
    }
    // One curve: up over the fade-in, 1 over the show time, down over the fade-out.
    auto fraction = [total](float seconds) { return uint16_t(std::clamp(seconds / total * 65535.0f, 0.0f, 65535.0f)); };
    // The two phase borders are fractions of the total on a 0 to 65535 scale. With the default
    // times 0, 10 and 1 the total is 11 seconds: the first border is 0, so there is no fade-in,
    // and the second is 10 / 11 * 65535, cut to 59577, where the fade-out begins.
    NInterpolator curve(NInterpolatorKindThreePhase, fraction(m_tooltipFadeInTime),
                        fraction(m_tooltipFadeInTime + m_tooltipShowTime));
    // The animation's end value is 0, so the label rests invisible afterwards without a separate
    // hide. It is also why showTooltipForControl cannot rely on the pending alpha and looks at the
    // render side's value too.
    m_renderManager->animatePropMonopolistic(m_tooltipLabel, NNumber::numberWithFloat(1), NNumber::numberWithFloat(0),
                                             NGLSpriteAlphaPropKey, total, 0, false, curve);
}

void NGLNotifierRenderer::hideTooltipNonatomic(bool continueSequence)
{
    if (!m_tooltipLabel)
        return;
    // The entry under key 34 does nothing when it takes effect; its waiting time is the message.
    // For kTooltipContinueWindow seconds shouldContinueTooltipSeq finds a pending true, and a show
    // request in that time skips its delay.
    if (continueSequence)
        m_renderManager->animatePropMonopolistic(this, nullptr, NNumber::numberWithBool(true),
                                                 NGLNotifierRendererContinueTooltipSeqPropKey, 0,
                                                 kTooltipContinueWindow, false, NInterpolator());
    // With no duration and no delay this takes over the running fade curve, so the tooltip
    // vanishes at once and its fade-out time is not used.
    m_renderManager->animatePropMonopolistic(m_tooltipLabel, nullptr, NNumber::numberWithFloat(0),
                                             NGLSpriteAlphaPropKey, 0, 0, false, NInterpolator());
}

void NGLNotifierRenderer::updateTooltipNonatomic()
{
    if (!m_tooltipLabel || !m_tooltipControl)
        return;
    NGLTextLabel* label = m_tooltipLabel;
    NRect overlay = frameNonatomic();
    MGLTooltipSource* source = NQueryClass<MGLTooltipSource>(m_tooltipControl.get());
    // A control that does not implement MGLTooltipSource gives the label a null text.
    label->setTextNonatomic(source ? source->tooltipTextNonatomic().get() : nullptr);
    // The text wraps at half the overlay's width, 400 points in an overlay 800 wide. The height of
    // 9999 stands for no practical limit, so the number of lines decides it.
    NSize text = label->sizeOfTextConstrainedToSizeNonatomic(NSize{overlay.size.width * 0.5, 9999});
    double w = trunc(text.width + kTooltipInset);
    double h = trunc(text.height + kTooltipInset);

    float scale = m_contentScale;
    // Layout is in points, the bitmap in pixels. A tooltip 105 points wide at scale 1.5 gets
    // trunc(157.5) = 157 pixels.
    NSmartPtr<NBitmap> background = partBitmap(m_renderManager, int64_t(float(w) * scale), int64_t(float(h) * scale));
    NBitmapCanvas::canvasWithBitmap(background)->clearWithColor(m_tooltipBackgroundColor);

    NPoint pointer = m_cursorPosition;
    NRect bounds = m_tooltipControl->boundsNonatomic();
    // Example for a text of 100 x 15: w = 105 and h = 20. With the pointer at (300, 200) and
    // control bounds (250, 150, 100, 40), x stays 300 and y = 200 - 20 - 20 = 160, inside the
    // range 110 to 210. In an overlay 320 wide, 300 + 105 passes the right edge, so x becomes 215.
    double x = std::min(std::max(pointer.x, bounds.origin.x), bounds.origin.x + bounds.size.width);
    double y =
        std::min(std::max(pointer.y - h - 20, bounds.origin.y - 2 * h), bounds.origin.y + bounds.size.height + h);
    if (x + w > overlay.size.width)
        x = overlay.size.width - w;
    if (y + h > overlay.size.height)
        y = overlay.size.height - h;

    label->setBackgroundBitmapNonatomic(background);
    // The origin is cut to whole points, as w and h already were. The text rectangle below is
    // relative to this frame and splits the inset: for the 100 x 15 text it starts at (2, 2).
    label->setFrameNonatomic(NRect{{trunc(x), trunc(y)}, {w, h}});
    label->setTextRectNonatomic(
        NRect{{trunc((w - text.width) * 0.5), trunc((h - text.height) * 0.5)}, {trunc(text.width), 9999}});
}

// ----------------------------------------------------------------- labels

NSmartPtr<NGLTextLabel> NGLNotifierRenderer::makeCornerLabel(bool shown)
{
    NSmartPtr<NGLTextLabel> label = m_renderManager->createDefaultGLObject<NGLTextLabel>();
    // The hidden label is set up with direct writes, which is possible because it has not joined
    // the tree yet. Both callers hold the render manager's mutex and store the result, so this
    // runs once for each of the two labels.
    if (shown) {
        label->setBackgroundColor(NColor::whiteColor());
    } else {
        label->setBackgroundColorNonatomic(NColor::whiteColor());
        label->setVisibleNonatomic(false);
    }
    addSubObject(label);
    return label;
}

NSmartPtr<NGLTextLabel> NGLNotifierRenderer::fpsLabel()
{
    // The lock spans both the test and the creation; otherwise two threads asking at the same time
    // could each add a label to the tree.
    NMutexLocker lock(m_renderManager->mutex());
    if (!m_fpsLabel)
        m_fpsLabel = makeCornerLabel(false);
    return m_fpsLabel;
}

NSmartPtr<NGLTextLabel> NGLNotifierRenderer::existingFPSLabel() const
{
    NMutexLocker lock(m_renderManager->mutex());
    return m_fpsLabel;
}

NSmartPtr<NGLTextLabel> NGLNotifierRenderer::debugLabel()
{
    NMutexLocker lock(m_renderManager->mutex());
    if (!m_debugLabel)
        m_debugLabel = makeCornerLabel(true);
    return m_debugLabel;
}

void NGLNotifierRenderer::setFPSForFPSLabel(float framesPerSecond)
{
    // Called by the frame loop outside the commit: other threads read the
    // label's fields under this mutex.
    NMutexLocker lock(m_renderManager->mutex());
    NSmartPtr<NGLTextLabel> label = m_fpsLabel;
    // The frame-rate label is not made here. Until someone has asked for it through fpsLabel, the
    // frame loop's calls end at this point.
    if (!label)
        return;
    // One decimal and a point, whatever the locale.
    char digits[64];
    // The buffer holds the longest possible result: the largest float has 39 digits before the
    // point, and sign, point and decimal bring it to 42 characters. to_chars writes no terminator,
    // so the string is built from the end pointer it returns.
    std::to_chars_result written =
        std::to_chars(digits, digits + sizeof digits, double(framesPerSecond), std::chars_format::fixed, 1);
    std::string text = "FPS: " + std::string(digits, written.ptr);
    label->setTextNonatomic(NString::stringWithUTF8String(text.c_str()));
    // Laid out on every update because the text's width changes with its digits, and the label's
    // frame follows the text.
    layoutLabelNonatomic(label, frameNonatomic());
}

void NGLNotifierRenderer::setTextForDebugLabel(NString* text)
{
    NSmartPtr<NGLTextLabel> label = debugLabel();
    // The text has to be set before layoutLabel measures it, or the frame would fit the previous
    // text.
    label->setText(text);
    layoutLabel(label, frame());
}

void NGLNotifierRenderer::layoutLabel(NGLTextLabel* label, const NRect& rect)
{
    NSize text = label->sizeOfText();
    // Puts the label 10 points from the left and its top edge 5 points below the overlay's top.
    // For a text of 50 x 14 in an overlay 600 high the frame is (10, 571, 60, 24), which ends at
    // 595.
    NRect labelFrame{{10, trunc(rect.size.height - text.height - 15)},
                     {trunc(text.width + 10), trunc(text.height + 10)}};
    label->setFrame(labelFrame);
    NSmartPtr<NFont> font = label->font();
    double descent = font ? font->descent() : 0;
    label->setTextRect(NRect{{0, trunc(descent + 5)}, labelFrame.size});
}

void NGLNotifierRenderer::layoutLabelNonatomic(NGLTextLabel* label, const NRect& rect)
{
    NSize text = label->sizeOfTextNonatomic();
    // The same arithmetic as in layoutLabel, and the two must stay in step: the debug label is
    // placed by layoutLabel when its text changes and by this method when the overlay is resized,
    // so a difference would make it jump.
    NRect labelFrame{{10, trunc(rect.size.height - text.height - 15)},
                     {trunc(text.width + 10), trunc(text.height + 10)}};
    label->setFrameNonatomic(labelFrame);
    NFont* font = label->fontNonatomic();
    double descent = font ? font->descent() : 0;
    label->setTextRectNonatomic(NRect{{0, trunc(descent + 5)}, labelFrame.size});
}

// ---------------------------------------------------------- frame change

bool NGLNotifierRenderer::originForPosition(NGLNotifierPosition position, const NRect& frame, double w, double h,
                                            const NGLMargin& margin, NPoint& origin) const
{
    // Only the frame's size counts, not its origin. Since y grows upwards, the bottom position
    // uses the margin as it is and the top ones subtract from the height: a 200 x 50 panel in an
    // 800 x 600 frame with margins of 10 has its top-right origin at (590, 540). The centre
    // ignores margins. A position that places nothing leaves origin unset, so callers must test
    // the result before using it.
    switch (position) {
    case NGLNotifierPositionCenter:
        origin = NPoint{trunc((frame.size.width - w) * 0.5), trunc((frame.size.height - h) * 0.5)};
        return true;
    case NGLNotifierPositionBottomRight:
        origin = NPoint{trunc(frame.size.width - w - margin.right), trunc(margin.bottom)};
        return true;
    case NGLNotifierPositionTopRight:
        origin = NPoint{trunc(frame.size.width - w - margin.right), trunc(frame.size.height - h - margin.top)};
        return true;
    case NGLNotifierPositionTopLeft:
        origin = NPoint{trunc(margin.left), trunc(frame.size.height - h - margin.top)};
        return true;
    default:
        return false;
    }
}

void NGLNotifierRenderer::setFrameNonatomic(const NRect& frame)
{
    // The labels' fields are read by other threads' getters under this mutex.
    NMutexLocker lock(m_renderManager->mutex());
    // Read before the base class stores the new frame; afterwards there would be nothing left to
    // compare with.
    NRect previous = frameNonatomic();
    NGLRenderTree::setFrameNonatomic(frame);
    // Setting an equal frame leaves a visible tooltip alone. On a real change the animations are
    // dropped first, because a running fade curve would overwrite the alpha of 0 set after it.
    if (m_tooltipLabel && !sameRect(previous, frame)) {
        m_tooltipControl = nullptr;
        m_tooltipLabel->dropAnimationsNonatomic();
        m_tooltipLabel->setAlphaNonatomic(0);
    }
    if (m_notifierLabel) {
        NRect panel = m_notifierLabel->frame();
        double w = trunc(panel.size.width), h = trunc(panel.size.height);
        NPoint origin;
        // The panel keeps its size and only its origin is worked out anew, from the position
        // stored by the last showNotifier. The text is not wrapped again for the new width.
        if (originForPosition(m_notifierPosition, frame, w, h, m_notifierMargin, origin))
            m_notifierLabel->setFrame(NRect{origin, {w, h}});
    }
    if (m_notifierImageSprite && m_notifierPosition == NGLNotifierPositionCenter) {
        NRect image = m_notifierImageSprite->frame();
        // The image sits above the middle by half of the text height plus the offset, leaving room
        // for the text below. With a frame 600 high, an image of 100, a text of 20 and an offset
        // of 10, y = trunc(530 * 0.5) = 265 instead of 250. showNotifier uses the same formula, so
        // change both together.
        double textHeight = m_notifierLabel ? m_notifierLabel->sizeOfTextNonatomic().height : 0;
        m_notifierImageSprite->setFrame(
            NRect{{trunc((frame.size.width - image.size.width) * 0.5),
                   trunc((frame.size.height - image.size.height + textHeight + m_notifierTextOffset) * 0.5)},
                  image.size});
    }
    if (m_debugLabel)
        layoutLabelNonatomic(m_debugLabel, frame);
    if (m_fpsLabel)
        layoutLabelNonatomic(m_fpsLabel, frame);
}

// --------------------------------------------------------------- notifier

NSmartPtr<NGLTextLabel> NGLNotifierRenderer::notifierLabel() const
{
    NMutexLocker lock(m_renderManager->mutex());
    return m_notifierLabel;
}

NSmartPtr<NGLSprite> NGLNotifierRenderer::notifierImageSprite() const
{
    NMutexLocker lock(m_renderManager->mutex());
    return m_notifierImageSprite;
}

// Works in two steps: under the mutex it makes or reuses the label and the image sprite, then it
// sizes, places and fades them through their thread-safe setters with the lock released. The parts
// stay in the tree between notifiers and are only faded or hidden.
void NGLNotifierRenderer::showNotifier(NBitmap* background, NBitmap* image, NString* text, NGLNotifierPosition position,
                                       float fadeInTime)
{
    if (isAnimatingProp(NGLNotifierRendererNotifierBusyPropKey))
        return; // still fading in
    // The busy marker lasts as long as the fade-in.
    m_renderManager->addToTransaction(this, nullptr, nullptr, NGLNotifierRendererNotifierBusyPropKey, fadeInTime, 0,
                                      false, false);

    NSmartPtr<NGLTextLabel> label;
    NSmartPtr<NGLSprite> sprite;
    {
        NMutexLocker lock(m_renderManager->mutex());
        // An image alone makes no label. A label left from an earlier notifier is reused, with its
        // alpha animation stopped so that a delayed fade-out from showNotifierAutohide does not
        // work against the new fade-in.
        if ((background || text) && !m_notifierLabel) {
            NSmartPtr<NGLTextLabel> made = m_renderManager->createDefaultGLObject<NGLTextLabel>();
            made->setLineBreakMode(NLineBreakModeWordWrap);
            made->setTextColor(NColor::colorWithRGBA(255, 255, 255, 255));
            made->setFont(m_notifierFont ? m_notifierFont : NFont::systemBoldFontOfSize(16));
            // Alpha 0 before joining the tree gives the fade-in its starting point and keeps a new
            // part from flashing up at full strength.
            made->setAlpha(0);
            addSubObject(made);
            m_notifierLabel = made;
        } else if (m_notifierLabel) {
            m_notifierLabel->stopAnimatingProp(NGLSpriteAlphaPropKey);
        }
        if (image && !m_notifierImageSprite) {
            NSmartPtr<NGLSprite> made = m_renderManager->createDefaultGLObject<NGLSprite>();
            made->setAlpha(0);
            addSubObject(made);
            m_notifierImageSprite = made;
        } else if (m_notifierImageSprite) {
            m_notifierImageSprite->stopAnimatingProp(NGLSpriteAlphaPropKey);
        }
        // Stored for setFrameNonatomic, which needs it to place the parts again after a resize.
        // The references copied next let the rest of the method run without the lock.
        m_notifierPosition = position;
        label = m_notifierLabel;
        sprite = m_notifierImageSprite;
    }
    NRect overlay = frame();
    float scale = contentScale();
    double offset = notifierTextOffset();
    NGLMargin margin = notifierMargin();

    NSize textSize{0, 0};
    if (label) {
        if (text) {
            label->setText(text);
            // Four offsets are taken off although the panel adds only two around the text, so a
            // gap remains beside it. In an overlay 800 wide with offset 10 and no margins the text
            // gets at most 760, the panel at most 780.
            textSize = label->sizeOfTextConstrainedToSize(
                NSize{overlay.size.width - 4 * offset - margin.left - margin.right, 9999});
        }
        double w = trunc(textSize.width + 2 * offset);
        double h = trunc(textSize.height + 2 * offset);
        if (background) {
            NIntSize pixels = background->size();
            double bw = trunc(double(pixels.width) / scale), bh = trunc(double(pixels.height) / scale);
            // Width and height are chosen separately. A 400 x 100 pixel background at scale 2 is
            // 200 x 50 points; with offset 10 it has room for a text of 180 x 30. A text of 150 x
            // 20 keeps 200 x 50, while one of 190 x 20 widens the panel to 210 and leaves the
            // height at 50.
            w = textSize.width > bw - 2 * offset ? trunc(textSize.width + 2 * offset) : bw;
            h = textSize.height > bh - 2 * offset ? trunc(textSize.height + 2 * offset) : bh;
            // The background is drawn into a new bitmap of the panel's size, so the caller's
            // bitmap keeps its own size. Both are locked while the canvas works on them and
            // unlocked before the label takes the panel.
            NSmartPtr<NBitmap> panel = partBitmap(m_renderManager, int64_t(w * scale), int64_t(h * scale));
            background->lock();
            panel->lock();
            NBitmapCanvas::canvasWithBitmap(panel)->drawBitmapStretched(background, NRect{{0.5, 0.5}, {0, 0}});
            panel->unlock();
            background->unlock();
            label->setBackgroundBitmap(panel);
        }
        NPoint origin;
        if (originForPosition(position, overlay, w, h, margin, origin))
            label->setFrame(NRect{origin, {w, h}});
        // Without an image the text is centred in the panel's height. With one it is moved until a
        // single offset remains at the far end: for h = 100, a text 20 high and offset 10, textY
        // is 70 instead of 40.
        double textY = image ? trunc(h - textSize.height - offset) : trunc((h - textSize.height) * 0.5);
        label->setTextRect(NRect{{trunc((w - textSize.width) * 0.5), textY}, {trunc(textSize.width), 9999}});
        label->setAlphaAnimated(1, fadeInTime, 0);
    }
    if (sprite) {
        if (image) {
            sprite->setBitmap(image);
            sprite->setVisible(true);
            if (position == NGLNotifierPositionCenter) {
                NIntSize pixels = image->size();
                double wi = trunc(double(pixels.width) / scale), hi = trunc(double(pixels.height) / scale);
                sprite->setFrame(NRect{{trunc((overlay.size.width - wi) * 0.5),
                                        trunc((overlay.size.height - hi + textSize.height + offset) * 0.5)},
                                       {wi, hi}});
            }
            sprite->setAlphaAnimated(1, fadeInTime, 0);
        } else {
            // The sprite from an earlier notifier is still in the tree with its old picture, so a
            // notifier without an image has to hide it. The branch above makes it visible again
            // when the next image comes.
            sprite->setVisible(false);
        }
    }
}

void NGLNotifierRenderer::showNotifierAutohide(NBitmap* background, NBitmap* image, NString* text,
                                               NGLNotifierPosition position, float fadeInTime, float showTime,
                                               float fadeOutTime)
{
    showNotifier(background, image, text, position, fadeInTime);
    // The fade-out is posted at once with a delay covering the fade-in and the show time; with 0.5
    // and 3 seconds it starts after 3.5. Label and image get the same delay and duration, so they
    // disappear together.
    if (NSmartPtr<NGLTextLabel> label = notifierLabel())
        label->setAlphaAnimated(0, fadeOutTime, fadeInTime + showTime);
    if (NSmartPtr<NGLSprite> sprite = notifierImageSprite())
        sprite->setAlphaAnimated(0, fadeOutTime, fadeInTime + showTime);
}

void NGLNotifierRenderer::hideNotifier(float fadeOutTime)
{
    // Ends the busy marker as well, so a showNotifier right after this is accepted even if the
    // fade-in had not finished.
    stopAnimatingProp(NGLNotifierRendererNotifierBusyPropKey);
    NSmartPtr<NGLTextLabel> label = notifierLabel();
    NSmartPtr<NGLSprite> sprite = notifierImageSprite();
    for (NGLSprite* part : {static_cast<NGLSprite*>(label.get()), sprite.get()}) {
        if (!part)
            continue;
        // Clears a running fade-in or an autohide fade-out still waiting, so that only the fade
        // posted next decides the alpha.
        part->stopAnimatingProp(NGLSpriteAlphaPropKey);
        part->setAlphaAnimated(0, fadeOutTime, 0);
    }
}
