/*
 * Implements the legend wrapper over the core's scrolling legend, and the scale legend's extra
 * properties. set3DLegend comes first, since the other legend methods use the core object without
 * a null test. Brush, colours, font, header and footer are kept here as well as passed on; most
 * other properties live in the core alone. Scroll bar and handler bitmaps are drawn from stored
 * colours, and a request that comes too early is remembered in a flag and repeated by setChart.
 */
#include "VistraLegend.h"

#include "MWChartSettingsDelegate.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NWScaleLegend.h"
#include "NWScrollLegend.h"
#include "VistraScaleLegend.h"
#include "VistraSettingCheck.h"
#include "internal/VistraAccess.h"
#include "internal/VistraAxisConversions.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"
#include "internal/VistraLabelAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

using Convert = VistraTypesConverter;

// Attaches the core legend, which must not be null, and brings the wrapper into step with it:
// brush, border colour, font and text colour are read from the core, while the scroll bar colours
// and the block alignment are set to defaults from here.
void VistraLegend::set3DLegend(NWScrollLegend* legend3D)
{
    assignCore(m_legend3D, legend3D);
    // Calls the base class version on purpose: the override would send the value just read back to
    // the core.
    VistraPlaced::setBackground(BrushAccess::createBrushForBrush3D(legend3D->background()));
    VistraPlaced::setBorderColor(Convert::convertColor(legend3D->borderColor()));
    m_font = Convert::convertFont(legend3D->font());
    m_textColor = Convert::convertColor(legend3D->defaultTextColor());
    setScrollBarColor(Color::rgb(0.65f, 0.65f, 0.65f, 0.784f));
    // The handler colours are assigned directly, without generating bitmaps, because
    // setBlockAlignment below generates them. They must therefore be in place before that call.
    m_handlerNormalColor = Color::rgb(0.329f, 0.329f, 0.329f, 1.0f);
    m_handlerPushedColor = Color::rgb(0.51f, 0.51f, 0.51f, 1.0f);
    setBlockAlignment(NWLegendBlockAlignmentDockedBottom);
}

bool VistraLegend::visible() const { return m_legend3D.get()->visible(); }

void VistraLegend::setVisible(bool visible) { m_legend3D.get()->setVisible(visible); }

void VistraLegend::setBackground(std::shared_ptr<VistraBrush> background)
{
    VistraPlaced::setBackground(std::move(background));
    // The parameter has been moved from, so the brush is taken from the stored property.
    m_legend3D.get()->setBackground(BrushAccess::brush3D(this->background().get()));
}

void VistraLegend::setBorderColor(const std::optional<Color>& color)
{
    VistraPlaced::setBorderColor(color);
    m_legend3D.get()->setBorderColor(Convert::convertColor(color));
}

float VistraLegend::borderRadius() const { return m_legend3D.get()->borderRadius(); }

void VistraLegend::setBorderRadius(float radius)
{
    // A refused value is dropped without touching the core, so borderRadius() goes on answering
    // the old one. The other float setters of the legend follow the same pattern.
    if (internal::acceptedSetting(radius))
        m_legend3D.get()->setBorderRadius(radius);
}

float VistraLegend::borderThickness() const { return m_legend3D.get()->borderThickness(); }

void VistraLegend::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_legend3D.get()->setBorderThickness(thickness);
}

VistraMargin VistraLegend::margin() const { return marginFromCore(m_legend3D.get()->margin()); }

void VistraLegend::setMargin(const VistraMargin& margin)
{
    // The core's present margin goes in beside the new one, so the value written is settled from
    // both. Padding, scroller padding and origin are handled alike.
    m_legend3D.get()->setMargin(marginToCore(internal::acceptedParts(margin, this->margin())));
}

VistraMargin VistraLegend::padding() const { return marginFromCore(m_legend3D.get()->padding()); }

void VistraLegend::setPadding(const VistraMargin& padding)
{
    m_legend3D.get()->setPadding(marginToCore(internal::acceptedParts(padding, this->padding())));
}

float VistraLegend::opacity() const { return m_legend3D.get()->opacity(); }

void VistraLegend::setOpacity(float opacity)
{
    if (internal::acceptedSetting(opacity))
        m_legend3D.get()->setOpacity(opacity);
}

void VistraLegend::setFont(const std::optional<Font>& font)
{
    // Leaves before anything is stored, so that the kept font and the core's font cannot part over
    // a refused value.
    if (!internal::acceptedFont(font))
        return;
    m_font = font;
    m_legend3D.get()->setFont(Convert::convertFont(m_font));
}

void VistraLegend::setTextColor(const std::optional<Color>& color)
{
    m_textColor = color;
    m_legend3D.get()->setDefaultTextColor(Convert::convertColor(m_textColor));
}

uint64_t VistraLegend::lineBreakMode() const { return publicLineBreakMode(m_legend3D.get()->lineBreakMode()); }

// Uses the label's numbering, so a mode above 5 is set as clip and would be read back as 2.
void VistraLegend::setLineBreakMode(uint64_t mode) { m_legend3D.get()->setLineBreakMode(coreLineBreakMode(mode)); }

void VistraLegend::setFooter(std::shared_ptr<VistraLabel> footer)
{
    // The old footer is detached while m_footer still points to it; after the move below this
    // wrapper has no way to reach it. Setting the same footer again also works: it is detached
    // here and attached again below, and the by-value parameter keeps it alive in between.
    if (m_footer)
        m_footer->setChart(nullptr);
    m_footer = std::move(footer);
    if (m_footer)
        m_footer->setChart(chart());
    // Called for a null footer too, so that the core hears of the removal and does not go on with
    // the previous label.
    m_legend3D.get()->setFooter(LabelAccess::label3D(m_footer.get()));
}

void VistraLegend::setHeader(std::shared_ptr<VistraLabel> header)
{
    // Same order as in setFooter: detach the old label, replace it, attach the new one, then tell
    // the core.
    if (m_header)
        m_header->setChart(nullptr);
    m_header = std::move(header);
    if (m_header)
        m_header->setChart(chart());
    m_legend3D.get()->setHeader(LabelAccess::label3D(m_header.get()));
}

int64_t VistraLegend::blockAlignment() const { return m_legend3D.get()->blockAlignment(); }

void VistraLegend::setBlockAlignment(int64_t alignment)
{
    // The number is cut to 32 bits and cast without a range test, so the caller has to pass a
    // valid alignment.
    m_legend3D.get()->setBlockAlignment(NWLegendBlockAlignment(int32_t(alignment)));
    // Runs after the alignment is written, so the bitmaps are made with the new alignment in
    // place.
    generateHandlerBitmaps();
}

int64_t VistraLegend::contentAlignment() const { return m_legend3D.get()->contentAlignment(); }

void VistraLegend::setContentAlignment(int64_t alignment) { m_legend3D.get()->setContentAlignment(int32_t(alignment)); }

int64_t VistraLegend::columnCount() const { return m_legend3D.get()->columnCount(); }

void VistraLegend::setColumnCount(int64_t count) { m_legend3D.get()->setColumnCount(count); }

bool VistraLegend::shouldAutodetectColumnCount() const { return m_legend3D.get()->shouldAutodetectColumnCount(); }

void VistraLegend::setShouldAutodetectColumnCount(bool detect)
{
    m_legend3D.get()->setShouldAutodetectColumnCount(detect);
}

float VistraLegend::maxSize() const { return m_legend3D.get()->maxSize(); }

void VistraLegend::setMaxSize(float size)
{
    if (internal::acceptedSetting(size))
        m_legend3D.get()->setMaxSize(size);
}

float VistraLegend::minimalEntriesPadding() const { return m_legend3D.get()->minimalEntriesPadding(); }

void VistraLegend::setMinimalEntriesPadding(float padding)
{
    if (internal::acceptedSetting(padding))
        m_legend3D.get()->setMinimalEntriesPadding(padding);
}

VistraMargin VistraLegend::scrollerPadding() const { return marginFromCore(m_legend3D.get()->scrollerPadding()); }

void VistraLegend::setScrollerPadding(const VistraMargin& padding)
{
    m_legend3D.get()->setScrollerPadding(marginToCore(internal::acceptedParts(padding, scrollerPadding())));
}

int64_t VistraLegend::orientation() const { return m_legend3D.get()->orientation(); }

void VistraLegend::setOrientation(int64_t orientation) { m_legend3D.get()->setOrientation(int32_t(orientation)); }

Point2D VistraLegend::origin() const { return Convert::convertPoint(m_legend3D.get()->origin()); }

void VistraLegend::setOrigin(Point2D origin)
{
    m_legend3D.get()->setOrigin(Convert::convertPoint(internal::acceptedParts(origin, this->origin())));
}

bool VistraLegend::userInteractionsEnabled() const { return m_legend3D.get()->userInteractionsEnabled(); }

void VistraLegend::setUserInteractionsEnabled(bool enabled) { m_legend3D.get()->setUserInteractionsEnabled(enabled); }

int64_t VistraLegend::labelPosition() const { return m_legend3D.get()->labelPosition(); }

void VistraLegend::setLabelPosition(int64_t position) { m_legend3D.get()->setLabelPosition(int32_t(position)); }

void VistraLegend::setScrollBarColor(const std::optional<Color>& color)
{
    // The colour is stored before generating, because the generator reads the member, and so does
    // setChart if the work has to wait.
    m_scrollBarColor = color;
    generateScrollBarBitmap();
}

void VistraLegend::setHandlerColors(const std::optional<Color>& normal, const std::optional<Color>& pushed)
{
    // Both colours are stored before the single generation, so no bitmap pair is made from one new
    // and one old colour.
    m_handlerNormalColor = normal;
    m_handlerPushedColor = pushed;
    generateHandlerBitmaps();
}

void VistraLegend::setHandlerImages(const std::optional<Image>& normal, const std::optional<Image>& pushed)
{
    // The images go to the core only. The stored colours stay as they are, and a later
    // setBlockAlignment or setHandlerColors still generates from those colours.
    m_legend3D.get()->setHandlerBitmaps(Convert::convertImage(normal), Convert::convertImage(pushed), false);
}

void VistraLegend::generateScrollBarBitmap()
{
    // The core makes nothing without a render manager, and says nothing.
    NWScrollLegend* legend3D = m_legend3D.get();
    // Since the core's call gives no sign of failure, the render manager is tested here and the
    // request noted for setChart. The call below is made in either case; without a manager it has
    // no effect.
    if (!legend3D->renderManager())
        m_needsGenScrollBarBitmaps = true;
    legend3D->generateScrollBarBitmap(Convert::convertColor(m_scrollBarColor));
}

void VistraLegend::generateHandlerBitmaps()
{
    // Unlike the scroll bar call, this one reports whether it succeeded, so its result decides
    // whether setChart has to try again.
    if (!m_legend3D.get()->generateHandlerBitmaps(Convert::convertColor(m_handlerNormalColor),
                                                  Convert::convertColor(m_handlerPushedColor)))
        m_needsGenHandlerBitmaps = true;
}

// Repeats the bitmap work that could not be done earlier. The colours are read from the members
// now, so if they were changed several times while waiting, the last ones are used.
void VistraLegend::setChart(const std::shared_ptr<Vistra>& chart)
{
    // The base class takes the chart first, so the repeated generation below runs with the new
    // chart already set.
    VistraPlaced::setChart(chart);
    NWScrollLegend* legend3D = m_legend3D.get();
    if (m_needsGenScrollBarBitmaps)
        legend3D->generateScrollBarBitmap(Convert::convertColor(m_scrollBarColor));
    if (m_needsGenHandlerBitmaps)
        legend3D->generateHandlerBitmaps(Convert::convertColor(m_handlerNormalColor),
                                         Convert::convertColor(m_handlerPushedColor));
}

// Answers the legend's rectangle with the vertical axis flipped against the height of the device
// screen. Without chart settings, a render manager or a notifier renderer that height is unknown,
// and the answer is an empty rectangle.
Rect2D VistraLegend::frame() const
{
    NWScrollLegend* legend3D = m_legend3D.get();
    MWChartSettingsDelegate* settings = legend3D->chartSettingsDelegate();
    if (!settings)
        return Rect2D{};
    // Held in a smart pointer for the rest of the method, because the raw notifier pointer below
    // is obtained from this manager.
    NSmartPtr<NGLRenderManager> manager = settings->chartSettingsRenderManager();
    NGLNotifierRenderer* notifier = manager ? manager->notifierRenderer() : nullptr;
    if (!notifier)
        return Rect2D{};
    NRect rect = legend3D->frame();
    // The far edge of the core rectangle becomes the new origin: with a screen height of 800, an
    // origin y of 100 and a height of 50, the result is 800 - (100 + 50) = 650. The x position and
    // the size stay unchanged.
    rect.origin.y = notifier->deviceScreenRect().size.height - (rect.origin.y + rect.size.height);
    return Convert::convertRect(rect);
}

// ---------------------------------------------------------------- scale legend

void VistraScaleLegend::setScale(std::shared_ptr<VistraBrushScale> scale)
{
    // The wrapper is kept here so that it lives as long as the legend uses it, and the core
    // receives the matching core scale. A null scale clears both.
    m_scale = std::move(scale);
    ScaleLegendAccess::scaleLegend3D(*this)->setBrushScale(m_scale ? BrushAccess::scale3D(*m_scale) : nullptr);
}

bool VistraScaleLegend::showLowerBoundary() const { return ScaleLegendAccess::scaleLegend3D(*this)->showLowerBoundary; }

void VistraScaleLegend::setShowLowerBoundary(bool show)
{
    // Written straight into a field of the core legend, as are the other switches below: no copy
    // is kept in the wrapper, and nothing is called afterwards to announce the change.
    ScaleLegendAccess::scaleLegend3D(*this)->showLowerBoundary = show;
}

bool VistraScaleLegend::showUpperBoundary() const { return ScaleLegendAccess::scaleLegend3D(*this)->showUpperBoundary; }

void VistraScaleLegend::setShowUpperBoundary(bool show)
{
    ScaleLegendAccess::scaleLegend3D(*this)->showUpperBoundary = show;
}

bool VistraScaleLegend::showMiddleValues() const { return ScaleLegendAccess::scaleLegend3D(*this)->showMiddleValues; }

void VistraScaleLegend::setShowMiddleValues(bool show)
{
    ScaleLegendAccess::scaleLegend3D(*this)->showMiddleValues = show;
}

bool VistraScaleLegend::isDescending() const { return ScaleLegendAccess::scaleLegend3D(*this)->isDescending; }

void VistraScaleLegend::setIsDescending(bool descending)
{
    ScaleLegendAccess::scaleLegend3D(*this)->isDescending = descending;
}

bool VistraScaleLegend::isContinuous() const { return ScaleLegendAccess::scaleLegend3D(*this)->isContinuous; }

void VistraScaleLegend::setIsContinuous(bool continuous)
{
    ScaleLegendAccess::scaleLegend3D(*this)->isContinuous = continuous;
}

Size2D VistraScaleLegend::markerSize() const
{
    return Convert::convertSize(ScaleLegendAccess::scaleLegend3D(*this)->markerSize);
}

void VistraScaleLegend::setMarkerSize(Size2D size)
{
    // The present size is read from the core first and settled together with the new one, so the
    // field is written once, with the finished value.
    ScaleLegendAccess::scaleLegend3D(*this)->markerSize =
        Convert::convertSize(internal::acceptedParts(size, markerSize()));
}

} // namespace vistra
