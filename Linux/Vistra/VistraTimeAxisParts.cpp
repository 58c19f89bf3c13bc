// The time axis' settings, commands and images, its tooltip, and the size
// axis' ranges.
#include <algorithm>
#include <limits>

#include "NDebug.h"
#include "NGLDiscreteSlider.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NWTooltip.h"
#include "VistraAccess.h"
#include "VistraAxisConversions.h"
#include "VistraBrushAccess.h"
#include "VistraCore.h"
#include "VistraLabelAccess.h"
#include "VistraSettingCheck.h"
#include "VistraTypesConverter.h"

namespace vistra {

namespace {

// The %d takes the refused shape, so the argument passed along with this text must be an int.
constexpr const char* kBadTickShapeWarning =
    "Vistrane warning: time axis tick shape %d is not supported, only 0. Changing is prevented.";
constexpr const char* kBadSliderImageWarning =
    "Vistrane warning: time axis slider image has no width. Changing is prevented.";

} // namespace

// ---------------------------------------------------------------- time axis tooltip

namespace {

// Views the label's core object as the bubble it is. This holds because the constructor below
// gives the label an NWTooltip; the tooltip's getters and setters reach the widget through here.
NWTooltip* bubble(const VistraTimeAxisTooltip* tooltip) { return LabelAccess::as<NWTooltip>(tooltip); }

} // namespace

std::shared_ptr<VistraTimeAxisTooltip> VistraTimeAxisTooltip::create()
{
    return std::make_shared<VistraTimeAxisTooltip>();
}

// NoCoreObject keeps the base label from making a core object of its own. The body must then
// supply one before any property is used, since bubble() is dereferenced without a test.
VistraTimeAxisTooltip::VistraTimeAxisTooltip() : VistraLabel(NoCoreObject{})
{
    // The temporary owner lives until the call has returned, so the new bubble exists while the
    // label takes it over.
    createInternalsForObject3D(NNew<NWTooltip>().get());
}

VistraTimeAxisTooltip::~VistraTimeAxisTooltip() = default;

bool VistraTimeAxisTooltip::visible() const { return bubble(this)->visible(); }
void VistraTimeAxisTooltip::setVisible(bool visible) { bubble(this)->setVisible(visible); }

void VistraTimeAxisTooltip::setBackground(std::shared_ptr<VistraBrush> background)
{
    // The argument is moved from here and is empty afterwards. That is why the next line reads the
    // brush back through this->background() instead of using the parameter.
    assignBackground(std::move(background));
    bubble(this)->setBackground(BrushAccess::brush3D(this->background().get()));
}

void VistraTimeAxisTooltip::setBorderColor(const std::optional<Color>& color)
{
    // The label keeps the public colour for its getter, and the bubble gets the converted one. The
    // text colour and the text are handled in the same two steps.
    assignBorderColor(color);
    bubble(this)->setBorderColor(VistraTypesConverter::convertColor(color));
}

float VistraTimeAxisTooltip::borderRadius() const { return bubble(this)->borderRadius(); }
void VistraTimeAxisTooltip::setBorderRadius(float radius)
{
    // A refused value is dropped silently and the bubble keeps its present radius. The other
    // numeric setters of the tooltip do likewise.
    if (internal::acceptedSetting(radius))
        bubble(this)->setBorderRadius(radius);
}
float VistraTimeAxisTooltip::borderThickness() const { return bubble(this)->borderThickness(); }
void VistraTimeAxisTooltip::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        bubble(this)->setBorderThickness(thickness);
}
VistraMargin VistraTimeAxisTooltip::margin() const { return marginFromCore(bubble(this)->margin()); }
void VistraTimeAxisTooltip::setMargin(const VistraMargin& margin)
{
    // The bubble's present margin supplies the fallback for refused parts, so one bad side does
    // not lose the other three.
    bubble(this)->setMargin(marginToCore(internal::acceptedParts(margin, this->margin())));
}
VistraMargin VistraTimeAxisTooltip::padding() const { return marginFromCore(bubble(this)->padding()); }
void VistraTimeAxisTooltip::setPadding(const VistraMargin& padding)
{
    bubble(this)->setPadding(marginToCore(internal::acceptedParts(padding, this->padding())));
}
float VistraTimeAxisTooltip::opacity() const { return bubble(this)->opacity(); }
void VistraTimeAxisTooltip::setOpacity(float opacity)
{
    if (internal::acceptedSetting(opacity))
        bubble(this)->setOpacity(opacity);
}

void VistraTimeAxisTooltip::setFont(const std::optional<Font>& font)
{
    // Tested before either write, so a refused font leaves both the label's copy and the bubble as
    // they were.
    if (!internal::acceptedFont(font))
        return;
    assignFont(font);
    bubble(this)->setFont(VistraTypesConverter::convertFont(font));
}

void VistraTimeAxisTooltip::setTextColor(const std::optional<Color>& color)
{
    assignTextColor(color);
    bubble(this)->setTextColor(VistraTypesConverter::convertColor(color));
}

void VistraTimeAxisTooltip::setText(const std::optional<std::string>& text)
{
    assignText(text);
    bubble(this)->setText(VistraTypesConverter::convertString(text));
}

// The public wrapping modes and the core's are separate sets of values. Reading converts one way
// and setTextWrapping the other, so a change to one conversion needs its counterpart.
uint64_t VistraTimeAxisTooltip::textWrapping() const { return publicLineBreakMode(bubble(this)->textWrapping()); }

void VistraTimeAxisTooltip::setTextWrapping(uint64_t wrapping)
{
    bubble(this)->setTextWrapping(coreLineBreakMode(wrapping));
}

int64_t VistraTimeAxisTooltip::textAlignment() const { return publicTextAlignment(bubble(this)->textAlignment()); }

// Alignment is translated in the same manner as wrapping, with publicTextAlignment as the way
// back.
void VistraTimeAxisTooltip::setTextAlignment(int64_t alignment)
{
    bubble(this)->setTextAlignment(coreTextAlignment(alignment));
}

float VistraTimeAxisTooltip::maxWidth() const { return bubble(this)->maxWidth(); }
void VistraTimeAxisTooltip::setMaxWidth(float width)
{
    if (internal::acceptedSetting(width))
        bubble(this)->setMaxWidth(width);
}

// ---------------------------------------------------------------- time axis

int64_t VistraTimeAxis::currentIndex() const { return m_axis3D.get()->currentIndex(); }
void VistraTimeAxis::setCurrentIndex(int64_t index)
{
    // The widget counts in 32 bits: an index beyond them is first brought
    // to their ends, so that it lands on the nearer end of the axis rather
    // than wrapping around.
    const int64_t within =
        std::clamp<int64_t>(index, std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max());
    // An index of 5000000000 arrives here as 2147483647; a bare cast would have turned it into
    // 705032704. The cast is exact because the value has already been clamped.
    m_axis3D.get()->setCurrentIndex(int32_t(within));
}
bool VistraTimeAxis::playing() const { return m_axis3D.get()->playing(); }

void VistraTimeAxis::setTooltip(const std::shared_ptr<VistraTimeAxisTooltip>& tooltip)
{
    // The old tooltip is detached before the new one is attached. This order also covers setting
    // the same tooltip again: its chart is cleared and then set back, whereas the reverse order
    // would leave it without one.
    if (m_tooltip)
        m_tooltip->setChart(nullptr);
    m_tooltip = tooltip;
    if (tooltip)
        tooltip->setChart(chart());
    // A null tooltip is passed on as null, so the widget does not go on using the former bubble.
    m_axis3D.get()->setTooltip(tooltip ? LabelAccess::as<NWTooltip>(tooltip.get()) : nullptr);
}

void VistraTimeAxis::setTickTitlesFont(const std::optional<Font>& font)
{
    // A refused font returns before the stored copy changes, so tickTitlesFont() keeps matching
    // what the widget was given.
    if (!internal::acceptedFont(font))
        return;
    m_tickTitlesFont = font;
    m_axis3D.get()->setFont(VistraTypesConverter::convertFont(font));
}

void VistraTimeAxis::setTickTitlesColor(const std::optional<Color>& color)
{
    m_tickTitlesColor = color;
    m_axis3D.get()->setLabelsColor(VistraTypesConverter::convertColor(color));
}

void VistraTimeAxis::setTickColor(const std::optional<Color>& color)
{
    m_tickColor = color;
    m_axis3D.get()->setTickColor(VistraTypesConverter::convertColor(color));
}

Size2D VistraTimeAxis::tickSize() const { return VistraTypesConverter::convertSize(m_axis3D.get()->tickSize()); }
void VistraTimeAxis::setTickSize(const Size2D& size)
{
    // Width and length are checked separately against the present size, so a refused one can keep
    // its value while the other changes.
    m_axis3D.get()->setTickSize(VistraTypesConverter::convertSize(internal::acceptedParts(size, tickSize())));
}
float VistraTimeAxis::tickOffset() const { return m_axis3D.get()->tickOffset(); }
void VistraTimeAxis::setTickOffset(float offset)
{
    if (internal::acceptedSetting(offset))
        m_axis3D.get()->setTickOffset(offset);
}
// The tick titles are called labels in the core: their offset, layout, position and colour map to
// the labels' properties there.
float VistraTimeAxis::tickTitlesOffset() const { return m_axis3D.get()->labelsOffset(); }
void VistraTimeAxis::setTickTitlesOffset(float offset)
{
    if (internal::acceptedSetting(offset))
        m_axis3D.get()->setLabelsOffset(offset);
}
int32_t VistraTimeAxis::tickShape() const { return m_axis3D.get()->tickShape(); }

void VistraTimeAxis::setTickShape(int32_t shape)
{
    // The widget knows shape 0 alone and treats any other as a broken
    // invariant: refused here, where the caller can be told.
    if (shape != 0) {
        // The present shape stays in force after the log line, and the widget is not called at
        // all.
        NLogImpl(kBadTickShapeWarning, shape);
        return;
    }
    m_axis3D.get()->setTickShape(shape);
}

int32_t VistraTimeAxis::tickTitlesLayout() const { return m_axis3D.get()->labelsLayout(); }
// Layout and position are passed through unchecked, unlike the shape above.
void VistraTimeAxis::setTickTitlesLayout(int32_t layout) { m_axis3D.get()->setLabelsLayout(layout); }
int32_t VistraTimeAxis::tickTitlesPosition() const { return m_axis3D.get()->labelsPosition(); }
void VistraTimeAxis::setTickTitlesPosition(int32_t position) { m_axis3D.get()->setLabelsPosition(position); }
float VistraTimeAxis::minTickSpacing() const { return m_axis3D.get()->minTickSpacing(); }
void VistraTimeAxis::setMinTickSpacing(float spacing)
{
    if (internal::acceptedSetting(spacing))
        m_axis3D.get()->setMinTickSpacing(spacing);
}
VistraMargin VistraTimeAxis::margin() const { return marginFromCore(m_axis3D.get()->margin()); }
void VistraTimeAxis::setMargin(const VistraMargin& margin)
{
    // Works like the tooltip's margin, with the fallback read from the axis widget.
    m_axis3D.get()->setMargin(marginToCore(internal::acceptedParts(margin, this->margin())));
}
VistraMargin VistraTimeAxis::padding() const { return marginFromCore(m_axis3D.get()->padding()); }
void VistraTimeAxis::setPadding(const VistraMargin& padding)
{
    m_axis3D.get()->setPadding(marginToCore(internal::acceptedParts(padding, this->padding())));
}
bool VistraTimeAxis::autohideTooltip() const { return m_axis3D.get()->autohideTooltip(); }
void VistraTimeAxis::setAutohideTooltip(bool autohide) { m_axis3D.get()->setAutohideTooltip(autohide); }
float VistraTimeAxis::animationTime() const { return m_axis3D.get()->animationTime(); }
void VistraTimeAxis::setAnimationTime(float seconds)
{
    // A refused duration leaves the present one, so playback keeps its pace.
    if (internal::acceptedSetting(seconds))
        m_axis3D.get()->setAnimationTime(seconds);
}

// Turns the widget's frame upside down, from y measured at the bottom of the screen to y measured
// at the top. Only the origin changes; x and the size stay.
Rect2D VistraTimeAxis::frame() const
{
    GrafonTimeAxis* axis = m_axis3D.get();
    NRect frame = axis->frame();
    // The screen height comes from the overlay renderer, which is reached through the render
    // manager. If either is missing the height counts as 0, and a frame at y 20 with height 60
    // then gets y = -80.
    NGLRenderManager* manager = axis->renderManager();
    NGLNotifierRenderer* overlay = manager ? manager->notifierRenderer() : nullptr;
    double screenHeight = overlay ? overlay->deviceScreenRect().size.height : 0;
    // The frame's upper edge is its origin plus its height. On a screen 800 high, a frame at y 20
    // with height 60 gives 800 - (20 + 60) = 720.
    frame.origin.y = screenHeight - (frame.origin.y + frame.size.height);
    return VistraTypesConverter::convertRect(frame);
}

bool VistraTimeAxis::visible() const { return m_axis3D.get()->visible(); }
void VistraTimeAxis::setVisible(bool visible) { m_axis3D.get()->setVisible(visible); }

void VistraTimeAxis::goToNextTick() { m_axis3D.get()->goToNextTick(); }
void VistraTimeAxis::goToPreviousTick() { m_axis3D.get()->goToPreviousTick(); }
void VistraTimeAxis::goToFirstTick() { m_axis3D.get()->goToFirstTick(); }
void VistraTimeAxis::goToLastTick() { m_axis3D.get()->goToLastTick(); }
void VistraTimeAxis::play() { m_axis3D.get()->startPlaying(); }
void VistraTimeAxis::stop() { m_axis3D.get()->stopPlaying(); }

void VistraTimeAxis::setBeginButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed)
{
    // Normal comes before pushed here and in the three setters that follow. Both have the same
    // type, so a swap would go unnoticed by the compiler.
    m_axis3D.get()->setBeginButtonBitmaps(VistraTypesConverter::convertImage(normal),
                                          VistraTypesConverter::convertImage(pushed));
}

void VistraTimeAxis::setEndButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed)
{
    m_axis3D.get()->setEndButtonBitmaps(VistraTypesConverter::convertImage(normal),
                                        VistraTypesConverter::convertImage(pushed));
}

void VistraTimeAxis::setPlayButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed)
{
    m_axis3D.get()->setPlayButtonBitmaps(VistraTypesConverter::convertImage(normal),
                                         VistraTypesConverter::convertImage(pushed));
}

void VistraTimeAxis::setPauseButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed)
{
    m_axis3D.get()->setPauseButtonBitmaps(VistraTypesConverter::convertImage(normal),
                                          VistraTypesConverter::convertImage(pushed));
}

void VistraTimeAxis::setHandlerImage(const std::optional<Image>& image)
{
    m_axis3D.get()->setHandlerBitmap(VistraTypesConverter::convertImage(image));
}

void VistraTimeAxis::setSliderImage(const std::optional<Image>& image, const EdgeInsets& capInsets)
{
    // The caps are fractions of the image's width.
    float width = image ? image->pointWidth() : 0;
    // Written as a negated comparison so that a NaN width is refused too. A missing image counts
    // as width 0 and ends here as well, so this setter cannot be used to clear the track. The
    // divisions below rely on the width being positive.
    if (!(width > 0)) {
        NLogImpl("%s", kBadSliderImageWarning);
        return;
    }
    // Without a slider the call does nothing, and this time without a log line.
    NGLTickedSlider* slider = m_axis3D.get()->slider();
    if (!slider)
        return;
    slider->setBitmap(VistraTypesConverter::convertImage(image));
    // With an image 100 wide and caps of 10 and 20, left becomes 0.1 and right 1 - 0.2 = 0.8, so
    // the stretched part runs from 0.1 to 0.8.
    float left = float(capInsets.left / width);
    float right = float(1 - capInsets.right / width);
    slider->setTexCoords(left, left, right, right);
}

void VistraTimeAxis::setImages(const Images& images, double contentScale)
{
    GrafonTimeAxis* axis = m_axis3D.get();
    // The core takes the scale as a float, so the double is narrowed here.
    axis->setContentScale(float(contentScale));
    auto bitmap = [](const std::optional<Image>& image) { return VistraTypesConverter::convertImage(image); };
    // The ten bitmaps are matched by position alone: begin, end, play and pause, each normal
    // before pushed, then slider and handler. Since they share one type, a wrong order would
    // compile. The slider's caps are not touched here; they are set by setSliderImage.
    axis->setBitmaps(bitmap(images.beginNormal), bitmap(images.beginPushed), bitmap(images.endNormal),
                     bitmap(images.endPushed), bitmap(images.playNormal), bitmap(images.playPushed),
                     bitmap(images.pauseNormal), bitmap(images.pausePushed), bitmap(images.slider),
                     bitmap(images.handler));
}

// ---------------------------------------------------------------- size axis

double VistraSizeAxis::minValue() const { return m_axis3D.get()->m_minValue; }
// The size axis keeps no copies of its range in these getters: values and sizes are read from the
// core axis on each call, so they follow whatever the core last stored.
double VistraSizeAxis::maxValue() const { return m_axis3D.get()->m_maxValue; }
float VistraSizeAxis::minSize() const { return m_axis3D.get()->m_minSize; }
float VistraSizeAxis::maxSize() const { return m_axis3D.get()->m_maxSize; }
bool VistraSizeAxis::shouldIgnoreZoom() const { return m_axis3D.get()->m_shouldIgnoreZoom; }
// Written straight into the core's field, where the getter above reads it.
void VistraSizeAxis::setShouldIgnoreZoom(bool ignore) { m_axis3D.get()->m_shouldIgnoreZoom = ignore; }

} // namespace vistra
