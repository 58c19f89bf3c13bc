/*
 * Lays out a list of texts with optional marker images, wraps them into lines or columns, and
 * paints them into a bitmap that a tiled sprite shows inside a clipped scroll viewport. Layout
 * comes first: sizeOfLegendInRect stores entry sizes, positions and line ends and sizes the
 * sprite, and drawRect and drawLegendInRect then rely on those results. The positions the images
 * were drawn at go back through the render manager's transaction, so that later image changes can
 * be painted into the bitmap on display without a new layout. The viewport exists while a settings
 * delegate and a render manager are present.
 */
#include "NWScrollLegend.h"

#include <algorithm>
#include <cmath>

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NDictionary.h"
#include "NGLNotifierRenderer.h"
#include "NGLRenderManager.h"
#include "NGLStateManager.h"
#include "NGLValueBoxes.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"
#include "NWBrush.h"
#include "NWScrollLegendLine.h"

N_DEFINE_CLASSNAME(NWScrollLegend);
N_DEFINE_CLASSNAME(NWIntPointRawArrayValue);

// Wraps the points in an object, since a transaction carries an NObject as its value;
// postImagePositions sends it and setValueForProp unwraps it.
NSmartPtr<NWIntPointRawArrayValue> NWIntPointRawArrayValue::intPointRawArrayValue(const NTRawArray<NIntPoint>& points)
{
    NSmartPtr<NWIntPointRawArrayValue> value = NNew<NWIntPointRawArrayValue>();
    value->m_points = points;
    return value;
}

namespace {

// Stands for "no limit" on height: texts and labels wrap to as many lines as they need, and the
// width alone decides where they break.
constexpr double kTextHeightLimit = 9999;

// Rounds to the nearest whole number, halves away from zero.
double roundAway(double value) { return std::round(value); }

template <class T> void resizeKeeping(NTRawArray<T>& array, uint64_t count)
{
    uint64_t old = array.count();
    array.resize(count);
    // Gives the elements added by growth a defined zero value. Elements below the old count are
    // left alone until the layout overwrites them.
    for (uint64_t i = old; i < count; ++i)
        array[i] = T{};
}

// Draws the part of the image that falls inside the bounds: an image larger
// than the bitmap starts before its origin.
void drawClipped(NBitmapCanvas* canvas, NBitmap* image, NIntPoint at, NIntSize bounds)
{
    NIntSize size = image->size();
    // The left and top parts cut off are measured inside the image. An image 100 wide at x = -20
    // in bounds 50 wide gives left = 20 and width = min(100, 50 + 20) - 20 = 50, so its columns 20
    // to 69 land at x = 0. An image wholly outside gets a width or height of zero or less and is
    // skipped.
    int64_t left = std::max<int64_t>(0, -at.x);
    int64_t top = std::max<int64_t>(0, -at.y);
    int64_t width = std::min(size.width, bounds.width - at.x) - left;
    int64_t height = std::min(size.height, bounds.height - at.y) - top;
    if (width <= 0 || height <= 0)
        return;
    if (left == 0 && top == 0 && width == size.width && height == size.height) {
        canvas->drawBitmap(image, at);
        return;
    }
    canvas->drawBitmap(image, NIntRect{{left, top}, {width, height}},
                       NIntRect{{at.x + left, at.y + top}, {width, height}});
}

} // namespace

NWScrollLegend::NWScrollLegend() : m_font(NFont::systemFontOfSize(16)), m_defaultTextColor(NColor::blackColor())
{
    // These margins are unscaled; the layout multiplies them by the content scale.
    m_padding = NGLMargin{10, 10, 10, 10};
}

NWScrollLegend::~NWScrollLegend() { releaseViewport(); }

// Takes the render tree out of the manager and empties it before the references are dropped.
// Without a render manager just the references go. Calling it again does nothing, so both the
// destructor and a change of delegate can use it.
void NWScrollLegend::releaseViewport()
{
    if (m_scrollRenderTree && renderManager()) {
        renderManager()->removeRenderer(m_scrollRenderTree.get());
        m_scrollRenderTree->removeAllSubObjects();
    }
    m_scrollRenderTree = nullptr;
    m_tiledSprite = nullptr;
}

// Receives what addToTransaction queued. Positions describe the bitmap last drawn; a null or
// foreign value clears them, which stops redrawImagesNonatomic from painting at places that no
// longer apply.
bool NWScrollLegend::setValueForProp(NObject* value, int key)
{
    switch (key) {
    case NWScrollLegendImagePositionsPropKey:
        if (NWIntPointRawArrayValue* positions = NQueryClass<NWIntPointRawArrayValue>(value))
            m_drawnImagePositions = positions->points();
        else
            m_drawnImagePositions.resize(0);
        // New positions close the gate for image refreshes. The next images to arrive find it
        // closed, are not painted, and open it for those that follow.
        m_imagesReady = false;
        return true;
    case NWScrollLegendImagesPropKey:
        redrawImagesNonatomic(NQueryClass<NArray>(value));
        m_imagesReady = true;
        return true;
    default:
        return NWPlaced::setValueForProp(value, key);
    }
}

// The viewport is registered with the render manager as a renderer of its own, so visibility does
// not reach it through the legend. This setter and the two below pass each change on by hand.
void NWScrollLegend::setVisibleNonatomic(bool visible)
{
    NWPlaced::setVisibleNonatomic(visible);
    if (m_scrollRenderTree)
        m_scrollRenderTree->setVisibleNonatomic(visible);
}

void NWScrollLegend::setVisibleInternalNonatomic(bool visible)
{
    NWPlaced::setVisibleInternalNonatomic(visible);
    if (m_scrollRenderTree)
        m_scrollRenderTree->setVisibleInternalNonatomic(visible);
}

void NWScrollLegend::setUserInteractionsEnabled(bool enabled)
{
    NWPlaced::setUserInteractionsEnabled(enabled);
    if (m_scrollRenderTree)
        m_scrollRenderTree->setUserInteractionsEnabled(enabled);
}

// ----------------------------------------------------------------- settings

void NWScrollLegend::setFont(NFont* font)
{
    m_font = font;
    // Without a render manager the old scaled font stays for now; scaledFont compares it with
    // m_font at the next layout and replaces it then.
    if (NGLRenderManager* manager = renderManager())
        m_scaledFont = manager->scaledFontForFont(font, contentScale(), fontScale());
    if (m_chartSettingsDelegate)
        m_chartSettingsDelegate->chartSettingsSetNeedsLayout();
}

// Returns the cached scaled font, renewed when it no longer matches the font and both scales. The
// delegate's manager serves as a fallback, so a legend can be measured before it has a render
// manager itself. With neither, the result is whatever was cached last, possibly null.
NSmartPtr<NFont> NWScrollLegend::scaledFont(float contentScale, float fontScale)
{
    NSmartPtr<NGLRenderManager> manager = renderManager();
    if (!manager && m_chartSettingsDelegate)
        manager = m_chartSettingsDelegate->chartSettingsRenderManager();
    if (manager && !manager->isScaledFontForFont(m_scaledFont.get(), m_font.get(), contentScale, fontScale))
        m_scaledFont = manager->scaledFontForFont(m_font.get(), contentScale, fontScale);
    return m_scaledFont;
}

// Posts a null value to clear the drawn image positions, because they belong to the entries of the
// old strings. No layout is requested here; until one has run, drawLegendInRect draws no more
// entries than have positions.
void NWScrollLegend::setStrings(NArray* strings)
{
    m_strings = strings;
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, nullptr, NWScrollLegendImagePositionsPropKey);
}

// Swaps the header or footer; a null label just empties the slot. The old label is removed while
// the slot still holds it. With a render manager the ordinary add and remove calls are used,
// without one the nonatomic ones, which change the tree directly.
void NWScrollLegend::replaceLabel(NSmartPtr<NWLabel>& slot, NWLabel* label)
{
    if (slot) {
        if (renderManager())
            removeSubObject(slot.get());
        else
            removeSubObjectNonatomic(slot.get());
    }
    slot = label;
    if (!label)
        return;
    label->setChartSettingsDelegate(m_chartSettingsDelegate);
    if (renderManager())
        addSubObject(label);
    else
        addSubObjectNonatomic(label);
}

void NWScrollLegend::setHeader(NWLabel* header) { replaceLabel(m_header, header); }

void NWScrollLegend::setFooter(NWLabel* footer) { replaceLabel(m_footer, footer); }

void NWScrollLegend::setBlockAlignment(NWLegendBlockAlignment alignment)
{
    m_blockAlignment = alignment;
    if (m_chartSettingsDelegate)
        m_chartSettingsDelegate->chartSettingsSetNeedsLayout();
}

void NWScrollLegend::setColumnCount(int64_t count)
{
    // A count of zero or less means no columns: entries then flow into lines as they fit.
    m_columnCount = count;
    if (m_chartSettingsDelegate)
        m_chartSettingsDelegate->chartSettingsSetNeedsLayout();
}

// Rebuilds the viewport for a new delegate. The old one is released before the base class takes
// the new delegate, because its removal goes through the render manager. With a null delegate, or
// no manager yet, the legend is left without a viewport, so other methods must check
// m_scrollRenderTree and m_tiledSprite for null.
void NWScrollLegend::setChartSettingsDelegate(MWChartSettingsDelegate* delegate)
{
    if (m_chartSettingsDelegate)
        releaseViewport();
    NWPlaced::setChartSettingsDelegate(delegate);
    if (m_header)
        m_header->setChartSettingsDelegate(delegate);
    if (m_footer)
        m_footer->setChartSettingsDelegate(delegate);
    NGLRenderManager* manager = renderManager();
    if (!delegate || !manager)
        return;
    m_scrollRenderTree = manager->createDefaultGLObject<NWScrollRenderTree>();
    m_tiledSprite = manager->createDefaultGLObject<NWTiledSprite>();
    m_scrollRenderTree->setUserInteractionsEnabled(userInteractionsEnabled());
    m_scrollRenderTree->setUseZBuffer(false);
    m_scrollRenderTree->setClearMask(0);
    m_scrollRenderTree->setClipsToBounds(true);
    m_scrollRenderTree->setOrthoFromFrame(false);
    m_scrollRenderTree->addSubObject(m_tiledSprite.get());
    manager->addRenderer(m_scrollRenderTree.get());
    // The handle bitmaps may have been given before there was a manager to build a sprite with;
    // the sprite is made now unless it already exists.
    if (m_handlerNormalBitmap && !m_handlerSprite)
        setHandlerBitmaps(m_handlerNormalBitmap.get(), m_handlerPushedBitmap.get(), true);
    // The new viewport shows the scroll bars the colour was given for.
    if (m_scrollBarColor)
        generateScrollBarBitmap(NSmartPtr<NColor>(m_scrollBarColor).get());
}

// ------------------------------------------------------------------- layout

NSize NWScrollLegend::imageSize(uint64_t index) const
{
    // An entry of m_images may be a bitmap or a boxed size. A boxed size reserves room in the
    // layout, while drawLegendInRect, which paints bitmaps alone, leaves that room empty. A
    // missing or other element counts as no image.
    if (!m_images || index >= m_images->count())
        return NSize{0, 0};
    NObject* element = m_images->objectAtIndexNR(index);
    if (NBitmap* bitmap = NQueryClass<NBitmap>(element)) {
        NIntSize size = bitmap->size();
        return NSize{double(size.width), double(size.height)};
    }
    if (NGLNIntSizeValue* box = NQueryClass<NGLNIntSizeValue>(element)) {
        NIntSize size = box->value();
        return NSize{double(size.width), double(size.height)};
    }
    return NSize{0, 0};
}

NSize NWScrollLegend::contentSizeConstrainedToRect(const NRect& rect)
{
    return sizeOfLegendInRect(rect, currentContentScale(), currentFontScale());
}

// A third of the extent, rounded, but at most m_maxSize: an extent of 1000 gives 333, or 250 when
// m_maxSize is 250.
float NWScrollLegend::clampedMaxSize(double extent) const { return std::min(m_maxSize, float(roundAway(extent / 3))); }

// Narrows the base class's rectangle by what surrounds the entries. The footer takes its height at
// the origin end of y, the header at the far end. Both are measured with m_labelConstraint, which
// sizeOfLegendInRect sets, so that method has to run first for the heights to agree.
NRect NWScrollLegend::paddedRect(const NRect& rect, float scale)
{
    NRect r = NWPlaced::paddedRect(rect, scale);
    if (m_header)
        r.size.height -= scale * m_header->contentSizeConstraintToSize(m_labelConstraint).height;
    if (m_footer) {
        double f = m_footer->contentSizeConstraintToSize(m_labelConstraint).height;
        r.origin.y += scale * f;
        r.size.height -= scale * f;
    }
    if (m_handlerSprite && m_handlerSprite->visible()) {
        NIntSize handle = m_handlerSprite->bitmapSize();
        // With margins 4 and 4, a handle 12 wide and scale 2 this is 2 * (4 + 4 + 1) + 24 = 42
        // pixels. The switch takes it from the side away from the docked edge, so the origin moves
        // just for right and top docking.
        double horizontal =
            scale * (m_handlerMargin.left + m_handlerMargin.right + 1) + std::trunc(double(handle.width) * scale);
        double vertical =
            scale * (m_handlerMargin.bottom + m_handlerMargin.top + 1) + std::trunc(double(handle.height) * scale);
        switch (m_blockAlignment) {
        case NWLegendBlockAlignmentDockedLeft:
            r.size.width -= horizontal;
            break;
        case NWLegendBlockAlignmentDockedRight:
            r.origin.x += horizontal;
            r.size.width -= horizontal;
            break;
        case NWLegendBlockAlignmentDockedBottom:
            r.size.height -= vertical;
            break;
        case NWLegendBlockAlignmentDockedTop:
            r.origin.y += vertical;
            r.size.height -= vertical;
            break;
        default:
            break;
        }
    }
    return r;
}

// Does the whole layout, not merely a measurement: it fills the entry sizes, positions and lines
// that drawing uses, resizes the viewport and shows or hides the handle. The rectangle and the
// result are unscaled, everything between is in pixels: a width of 200 at scale 2 is laid out as
// 400. The early returns for no strings or no manager leave the stored layout untouched.
NSize NWScrollLegend::sizeOfLegendInRect(const NRect& rect, float s, float fs)
{
    uint64_t n = m_strings ? m_strings->count() : 0;
    if (!n)
        return NSize{0, 0};
    // A legend not yet given to a chart has nothing to measure with.
    NSmartPtr<NGLRenderManager> manager =
        m_chartSettingsDelegate ? m_chartSettingsDelegate->chartSettingsRenderManager() : nullptr;
    if (!manager)
        return NSize{0, 0};
    NSmartPtr<NFont> font = scaledFont(s, fs);

    NRect scaled{{rect.origin.x * s, rect.origin.y * s}, {rect.size.width * s, rect.size.height * s}};
    NRect box = NWPlaced::paddedRect(scaled, s);
    box.origin.x += m_scrollerPadding.left * s;
    box.origin.y += m_scrollerPadding.top * s;
    box.size.width -= (m_scrollerPadding.left + m_scrollerPadding.right) * s;
    box.size.height -= (m_scrollerPadding.bottom + m_scrollerPadding.top) * s;

    const double minPad = double(m_minimalEntriesPadding) * s;
    const double spacing = double(10.0f * s);
    resizeKeeping(m_entrySizes, n);
    resizeKeeping(m_imagePositions, n);
    resizeKeeping(m_textPositions, n);
    resizeKeeping(m_textSizes, n);

    const bool columns = m_columnCount > 0;
    // For wrapping, the columns share the width evenly: 300 pixels in 3 columns give 100 each. The
    // width a column finally takes is that of its widest entry, collected in colMax.
    const double colWidth = columns ? box.size.width / double(m_columnCount) : box.size.width;
    const uint64_t k = columns ? uint64_t(m_columnCount) : 1;
    NTRawArray<double> colMax;
    colMax.resize(k);
    for (uint64_t c = 0; c < k; ++c)
        colMax[c] = 0;
    // Narrow columns still get 50 scaled units for image, spacing and text together. At scale 1 a
    // column of 100 with an image 30 wide leaves 100 - 30 - 10 = 60 for the text; a column of 20
    // counts as 50 and leaves 10.
    const double textMax = std::max(50.0 * s, colWidth);

    for (uint64_t i = 0; i < n; ++i) {
        NSize image = imageSize(i);
        // A wide image leaves no room rather than a negative one.
        double tw = std::max(0.0, double(float(textMax - image.width - spacing)));
        NString* text = NQueryClass<NString>(m_strings->objectAtIndexNR(i));
        NSize measured = text
            ? manager->sizeOfStringConstrainedToSize(text, font.get(), m_lineBreakMode, NSize{tw, kTextHeightLimit})
            : NSize{0, 0};
        measured.width = std::min(measured.width, tw);
        m_textSizes[i] = measured;
        // Position 1 puts the text under the image, position 0 beside it, and the spacing counts
        // only when there is an image. With an image of 30 by 15, a text of 60 by 20 and spacing
        // 10, the entry is 60 by 45 stacked or 100 by 20 side by side.
        if (m_labelPosition == 1)
            m_entrySizes[i] = NSize{std::max(measured.width, image.width),
                                    (image.height > 0 ? image.height + spacing : 0) + measured.height};
        else if (m_labelPosition == 0)
            m_entrySizes[i] = NSize{(image.width > 0 ? image.width + spacing : 0) + measured.width,
                                    std::max(measured.height, image.height)};
        colMax[i % k] = std::max(colMax[i % k], m_entrySizes[i].width);
    }

    double total = box.size.width;
    if (columns) {
        total = 0;
        for (uint64_t c = 0; c < k; ++c)
            total += colMax[c];
    }
    const double gap = m_contentAlignment == 2 ? std::max((box.size.width - total) / double(k + 1), minPad) : minPad;
    const double rowSpacing = minPad;
    const double fullLineWidth = double(k - 1) * gap + total;

    m_lines.resize(0);
    m_lineEnds.resize(0);
    double x = 0;
    double y = m_scrollerPadding.top * s;
    double lineWidth = 0;
    double lineHeight = 0;
    // Starts at the available width, so the content is never laid out narrower than the box; a
    // line holding one oversized entry can widen it.
    double widest = box.size.width;
    double totalHeight = 0;
    for (uint64_t i = 0; i < n; ++i) {
        NSize image = imageSize(i);
        NSize text = m_textSizes[i];
        // An image under one pixel in either direction counts as absent, so the text takes the
        // entry's start without spacing.
        if (image.width < 1 || image.height < 1) {
            m_imagePositions[i] = NIntPoint{0, 0};
            m_textPositions[i] = NIntPoint{NTruncateToInt64(x), NTruncateToInt64(y)};
        } else if (m_labelPosition == 1) {
            double cw = colMax[i % k];
            m_imagePositions[i] = NIntPoint{NTruncateToInt64(x + (cw - image.width) / 2), NTruncateToInt64(y)};
            m_textPositions[i] =
                NIntPoint{NTruncateToInt64(x + (cw - text.width) / 2), NTruncateToInt64(y + image.height + spacing)};
        } else if (m_labelPosition == 0) {
            // The lower of the two is centred against the taller one: at y = 10, an image 15 high
            // beside a text 20 high lands at 12.5, truncated to 12.
            if (image.height <= text.height) {
                m_imagePositions[i] =
                    NIntPoint{NTruncateToInt64(x), NTruncateToInt64(y + (text.height - image.height) / 2)};
                m_textPositions[i] = NIntPoint{NTruncateToInt64(x + image.width + spacing), NTruncateToInt64(y)};
            } else {
                m_imagePositions[i] = NIntPoint{NTruncateToInt64(x), NTruncateToInt64(y)};
                m_textPositions[i] = NIntPoint{NTruncateToInt64(x + image.width + spacing),
                                               NTruncateToInt64(y + (image.height - text.height) / 2)};
            }
        }
        const bool last = i + 1 == n;
        if (!columns) {
            double advance = m_entrySizes[i].width + gap;
            lineHeight = std::max(lineHeight, m_entrySizes[i].height);
            lineWidth += advance;
            if (!last) {
                x += advance;
                // Looks ahead to decide whether the next entry still fits. In a box of 200 with
                // gap 10, entries of 90 and 80 share a line, but a third of 60 would end at 190 +
                // 60 = 250 and starts a new one. The first line's width is then 190 less the
                // trailing gap, 180.
                if (x + m_entrySizes[i + 1].width <= box.size.width)
                    continue;
            }
            y += lineHeight + rowSpacing;
            totalHeight += lineHeight + rowSpacing;
            lineWidth -= gap;
            widest = std::max(widest, lineWidth);
            m_lines.addObject(NSize{lineWidth, lineHeight});
            m_lineEnds.addObject(uint32_t(i));
            x = 0;
            lineWidth = 0;
            lineHeight = 0;
        } else {
            lineHeight = std::max(lineHeight, m_entrySizes[i].height);
            if (last || (i + 1) % uint64_t(m_columnCount) == 0) {
                y += lineHeight + rowSpacing;
                totalHeight += lineHeight + rowSpacing;
                // Each row is recorded with the full width, a short last row too, so that centring
                // shifts all rows alike and the columns stay in line.
                m_lines.addObject(NSize{fullLineWidth, lineHeight});
                m_lineEnds.addObject(uint32_t(i));
                x = 0;
                lineHeight = 0;
            } else {
                x += colMax[i % k] + gap;
            }
        }
    }

    // The entries scroll inside one bitmap, which no bitmap side can
    // exceed: entries beyond it are not shown.
    widest = double(boundedBitmapSide(widest));
    // totalHeight carries a row spacing after the last line as well, which is taken off here. With
    // paddings 5 and 5 and two lines of 20 spaced by 8 at scale 1, that is 10 + 56 - 8 = 58.
    const double H =
        double(boundedBitmapSide((m_scrollerPadding.bottom + m_scrollerPadding.top) * s + totalHeight - rowSpacing));
    // Back to whole unscaled units for the sprite and its viewport; drawRect later derives the
    // size of the entries bitmap from this frame.
    const double W = std::trunc(widest / s);
    const double Hp = std::trunc(H / s);
    m_entriesPixelSize = NIntSize{NTruncateToInt64(widest), NTruncateToInt64(H)};
    NGLNotifierRenderer* overlay = manager->notifierRenderer();
    const NRect screen = overlay ? overlay->deviceScreenRect() : NRect{{0, 0}, {0, 0}};
    if (m_scrollRenderTree && m_tiledSprite) {
        m_scrollRenderTree->setContentRect(NRect{{0, 0}, {W, Hp}});
        m_scrollRenderTree->setPivot(NPoint{W / 2, Hp / 2});
        m_scrollRenderTree->setOrtho(screen);
        m_tiledSprite->setFrame(NRect{{0, 0}, {W, Hp}});
        m_tiledSprite->setGridSize(m_entriesPixelSize);
    }

    double width = (m_padding.left + m_padding.right) * s + autoPadding(s) + widest;
    double height = (m_padding.bottom + m_padding.top) * s + autoPadding(s) + H;
    double extraWidth = 0;
    double extraHeight = 0;
    // The handle appears on a docked legend whose content outgrows its limit, the smaller of
    // m_maxSize and a third of the screen. With a screen 900 wide, m_maxSize 250 and paddings of
    // 10, it shows once W exceeds 230. Other alignments hide it.
    if (m_handlerSprite && m_handlerNormalBitmap) {
        NIntSize picture = m_handlerNormalBitmap->size();
        bool show = false;
        if (m_blockAlignment == NWLegendBlockAlignmentDockedBottom
            || m_blockAlignment == NWLegendBlockAlignmentDockedTop) {
            double limit = std::min(double(m_maxSize), roundAway(screen.size.height / 3));
            if (Hp > limit - m_padding.bottom - m_padding.top) {
                show = true;
                extraHeight = (m_handlerMargin.bottom + m_handlerMargin.top) * s + double(picture.height);
                height += extraHeight;
            }
        } else if (m_blockAlignment == NWLegendBlockAlignmentDockedLeft
                   || m_blockAlignment == NWLegendBlockAlignmentDockedRight) {
            double limit = std::min(double(m_maxSize), roundAway(screen.size.width / 3));
            if (W > limit - m_padding.left - m_padding.right) {
                show = true;
                extraWidth =
                    (m_handlerMargin.left + m_handlerMargin.right) * currentContentScale() + double(picture.width);
                width += extraWidth;
            }
        }
        m_handlerSprite->setVisible(show);
    }
    // The legend itself stays within the given rectangle, plus the room for the handle; content
    // beyond that is reached by scrolling. Header and footer are added after this cap, so they can
    // make the result taller than the rectangle.
    width = std::min(width, rect.size.width * s + extraWidth);
    height = std::min(height, rect.size.height * s + extraHeight);

    m_labelConstraint = NSize{rect.size.width, kTextHeightLimit};
    for (NWLabel* label : {m_header.get(), m_footer.get()}) {
        if (!label)
            continue;
        NSize size = label->contentSizeConstraintToSize(m_labelConstraint);
        width = std::max(width, size.width * s);
        height += size.height * s;
    }
    return NSize{roundAway(width / s), std::max(2.0 * m_borderRadius, roundAway(height / s))};
}

// Centres each line across the rectangle and each entry within its line's height: a line of 180 in
// a width of 300 moves by 60, an entry 14 high in a line of 20 by 3. The shift is added to the
// stored positions in place, so it counts from the ones the layout wrote. m_lineEnds holds the
// index of each line's last entry and tells when to move on.
void NWScrollLegend::alignLines(const NRect& rect)
{
    uint64_t n = m_entrySizes.count();
    if (m_contentAlignment == 0 || !n || !m_lines.count())
        return;
    uint64_t line = 0;
    for (uint64_t i = 0; i < n && line < m_lines.count(); ++i) {
        int64_t dx = NTruncateToInt64((rect.size.width - m_lines[line].width) / 2 + rect.origin.x);
        int64_t dy = NTruncateToInt64((m_lines[line].height - m_entrySizes[i].height) / 2 + rect.origin.y);
        m_imagePositions[i].x += dx;
        m_imagePositions[i].y += dy;
        m_textPositions[i].x += dx;
        m_textPositions[i].y += dy;
        if (i == m_lineEnds[line])
            ++line;
    }
}

// ------------------------------------------------------------------ drawing

void NWScrollLegend::drawRect(const NRect& rect, NBitmapCanvas* canvas)
{
    // The frame is set by the layout and is empty without a viewport, so nothing is drawn before
    // both exist. In that case a null value clears the drawn positions, and image refreshes stay
    // off.
    const NRect spriteFrame = m_tiledSprite ? m_tiledSprite->frame() : NRect{{0, 0}, {0, 0}};
    if (!currentVisible() || !m_strings || !m_strings->count() || spriteFrame.size.width <= 0
        || spriteFrame.size.height <= 0) {
        if (NGLRenderManager* manager = renderManager())
            manager->addToTransaction(this, nullptr, NWScrollLegendImagePositionsPropKey);
        return;
    }
    const float s = currentContentScale();
    canvas->clearWithColor(NColor::clearColor().get());
    if (m_blockAlignment < 9)
        NWPlaced::drawRect(rect, canvas);
    else if (isDocked())
        drawDocked(rect, canvas);
    NGLStateManager* stateManager = renderManager() ? renderManager()->stateManager() : nullptr;
    // The canvas passed in receives the background; the entries go into a separate bitmap for the
    // sprite, so they can scroll and be clipped apart from it.
    NSmartPtr<NBitmap> entries =
        NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, stateManager ? stateManager->context() : nullptr);
    const NIntSize size{boundedBitmapSide(spriteFrame.size.width * s), boundedBitmapSide(spriteFrame.size.height * s)};
    if (size.width <= 0 || size.height <= 0)
        return;
    entries->setSize(size);
    entries->lock();
    {
        // The inner block ends the canvas's life before the bitmap is handed to the sprite and
        // unlocked.
        NSmartPtr<NBitmapCanvas> entriesCanvas = NBitmapCanvas::canvasWithBitmap(entries.get());
        entriesCanvas->clearWithColor(NColor::clearColor().get());
        drawLegendInRect(NRect{{0, 0}, {double(size.width), double(size.height)}}, entriesCanvas.get(), s);
    }
    m_tiledSprite->setBitmap(entries.get());
    entries->unlock();
}

// A docked legend fills its rectangle with square corners, and its border is a separate line
// object placed according to the alignment. The line is created on first need and then reused.
void NWScrollLegend::drawDocked(const NRect& rect, NBitmapCanvas* canvas)
{
    if (m_background) {
        m_background->fillRoundedRect(rect, 0, canvas);
        canvas->resetPath();
    }
    NGLRenderManager* manager = renderManager();
    if (m_borderThickness <= 0 || !manager)
        return;
    if (!m_legendLine) {
        m_legendLine = manager->createDefaultGLObject<NWScrollLegendLine>();
        addSubObject(m_legendLine.get());
    }
    m_legendLine->setLineWidth(m_borderThickness);
    m_legendLine->setColor(m_borderColor.get());
    m_legendLine->setBlockAlignment(m_blockAlignment);
}

// Moves an image back inside the bitmap: at x = 80, 30 wide in bounds of 100, it goes to 70. An
// image larger than the bounds gets a negative position here, which is why drawClipped accepts
// one.
void NWScrollLegend::restrictImagePosition(uint64_t index, const NIntSize& size, const NIntSize& bounds)
{
    NIntPoint& at = m_imagePositions[index];
    if (at.x < 0)
        at.x = 0;
    else if (at.x + size.width > bounds.width)
        at.x = bounds.width - size.width;
    if (at.y < 0)
        at.y = 0;
    else if (at.y + size.height > bounds.height)
        at.y = bounds.height - size.height;
}

// Falls back to the default colour when the entry has none of its own, be it past the end of the
// list or not a colour.
NColor* NWScrollLegend::textColorForEntry(uint64_t index) const
{
    if (m_textColors && index < m_textColors->count())
        if (NColor* color = NQueryClass<NColor>(m_textColors->objectAtIndexNR(index)))
            return color;
    return m_defaultTextColor.get();
}

// Sent after drawing, when centring and restriction have settled where the images really are.
// Without a render manager there is no transaction, so the value is applied at once.
void NWScrollLegend::postImagePositions()
{
    NSmartPtr<NWIntPointRawArrayValue> value = NWIntPointRawArrayValue::intPointRawArrayValue(m_imagePositions);
    if (NGLRenderManager* manager = renderManager())
        manager->addToTransaction(this, value.get(), NWScrollLegendImagePositionsPropKey);
    else
        setValueForProp(value.get(), NWScrollLegendImagePositionsPropKey);
}

// Draws the entries in a fixed order: align, restrict each image, paint it, then its text. The
// text keeps its place even if the image was moved. The font is the one cached by the layout, so
// the layout has to come first. NWScaleLegend overrides this method.
void NWScrollLegend::drawLegendInRect(const NRect& rect, NBitmapCanvas* canvas, float)
{
    uint64_t n = m_strings ? m_strings->count() : 0;
    // Entries of an earlier layout than the strings are not drawn.
    n = std::min({n, m_imagePositions.count(), m_textPositions.count(), m_textSizes.count()});
    NIntSize bounds = canvas->bitmap() ? canvas->bitmap()->size() : NIntSize{0, 0};
    alignLines(rect);
    for (uint64_t i = 0; i < n; ++i) {
        if (m_images && i < m_images->count()) {
            if (NBitmap* image = NQueryClass<NBitmap>(m_images->objectAtIndexNR(i))) {
                image->lock();
                restrictImagePosition(i, image->size(), bounds);
                drawClipped(canvas, image, m_imagePositions[i], bounds);
                image->unlock();
            }
        }
        NColor* color = textColorForEntry(i);
        NString* text = NQueryClass<NString>(m_strings->objectAtIndexNR(i));
        if (!color || !text)
            continue;
        canvas->setTextColor(color);
        // The height is left open rather than set to the measured one, so a small difference in
        // measuring cannot cut off the last line.
        canvas->drawStringInRect(text, m_scaledFont.get(), _NTextAlignment(0), m_lineBreakMode,
                                 NRect{{double(m_textPositions[i].x), double(m_textPositions[i].y)},
                                       {m_textSizes[i].width, kTextHeightLimit}});
    }
    postImagePositions();
}

// --------------------------------------------------------------- dictionary

void NWScrollLegend::serializeToDict(NMutableDictionary* dict)
{
    NWPlaced::serializeToDict(dict);
    dict->setObjectForKey(m_font ? m_font->name().get() : NSTR(""), NSTR("font.name"));
    dict->setObjectForKey(NNumber::numberWithFloat(m_font ? m_font->size() : 0).get(), NSTR("font.size"));
    if (m_defaultTextColor)
        dict->setObjectForKey(NWBrush::numberWithColor(m_defaultTextColor.get()).get(), NSTR("defaultTextColor"));
    if (m_textColors)
        dict->setObjectForKey(m_textColors.get(), NSTR("textColors"));
    if (m_footer) {
        NSmartPtr<NMutableDictionary> footer = NMutableDictionary::mutableDictionary();
        m_footer->serializeToDict(footer.get());
        dict->setObjectForKey(footer.get(), NSTR("footer"));
    }
    if (m_header) {
        NSmartPtr<NMutableDictionary> header = NMutableDictionary::mutableDictionary();
        m_header->serializeToDict(header.get());
        dict->setObjectForKey(header.get(), NSTR("header"));
    }
    dict->setObjectForKey(NNumber::numberWithInt(m_blockAlignment).get(), NSTR("blockAlignment"));
    dict->setObjectForKey(NNumber::numberWithInt64(m_columnCount).get(), NSTR("columnCount"));
    dict->setObjectForKey(NNumber::numberWithInt(m_orientation).get(), NSTR("orientation"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_origin.x).get(), NSTR("origin.x"));
    dict->setObjectForKey(NNumber::numberWithDouble(m_origin.y).get(), NSTR("origin.y"));
    dict->setObjectForKey(NNumber::numberWithBool(m_isRotated).get(), NSTR("isRotated"));
}

// A missing key leaves the current value, except for textColors, which becomes null so that the
// default colour applies. The font needs both name and size. Header and footer are read into
// labels that already exist; none are created. Fields are set directly, so no layout is requested
// here.
void NWScrollLegend::deserializeFromDict(NDictionary* dict)
{
    NWPlaced::deserializeFromDict(dict);
    NSmartPtr<NString> name = dict->objectForKey<NString>(NSTR("font.name"));
    NSmartPtr<NNumber> size = dict->objectForKey<NNumber>(NSTR("font.size"));
    if (name && size)
        m_font = NFont::fontWithName(name.get(), size->floatValue());
    if (NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(NSTR("defaultTextColor")))
        m_defaultTextColor = NWBrush::colorWithNumber(color.get());
    m_textColors = dict->objectForKey<NArray>(NSTR("textColors"));
    if (NSmartPtr<NDictionary> footer = dict->objectForKey<NDictionary>(NSTR("footer")); footer && m_footer)
        m_footer->deserializeFromDict(footer.get());
    if (NSmartPtr<NDictionary> header = dict->objectForKey<NDictionary>(NSTR("header")); header && m_header)
        m_header->deserializeFromDict(header.get());
    if (NSmartPtr<NNumber> value = dict->objectForKey<NNumber>(NSTR("blockAlignment")))
        m_blockAlignment = NWLegendBlockAlignment(value->intValue());
    if (NSmartPtr<NNumber> value = dict->objectForKey<NNumber>(NSTR("columnCount")))
        m_columnCount = value->int64Value();
    if (NSmartPtr<NNumber> value = dict->objectForKey<NNumber>(NSTR("orientation")))
        m_orientation = value->intValue();
    NSmartPtr<NNumber> originX = dict->objectForKey<NNumber>(NSTR("origin.x"));
    NSmartPtr<NNumber> originY = dict->objectForKey<NNumber>(NSTR("origin.y"));
    if (originX && originY)
        m_origin = NPoint{double(originX->floatValue()), double(originY->floatValue())};
    if (NSmartPtr<NNumber> value = dict->objectForKey<NNumber>(NSTR("isRotated")))
        m_isRotated = value->boolValue();
}

// ------------------------------------------------------------ image refresh

void NWScrollLegend::redrawImages()
{
    // Repaints the images without a layout: they travel through the transaction to
    // redrawImagesNonatomic. The request is dropped when there is no render manager.
    NGLRenderManager* manager = renderManager();
    if (!manager)
        return;
    manager->rollbackFromTransaction(this, NWScrollLegendImagesPropKey);
    manager->addToTransaction(this, m_images.get(), NWScrollLegendImagesPropKey);
}

// Paints the images into the bitmap on display, at the positions it was drawn with rather than
// those of a newer layout. It needs an open gate, a bitmap and a position for each image, or it
// leaves everything as it is. Nothing else moves, so a picture whose size changes needs a full
// layout and draw.
void NWScrollLegend::redrawImagesNonatomic(NArray* images)
{
    NBitmap* shown = m_tiledSprite ? m_tiledSprite->bitmapNonatomic() : nullptr;
    if (!images || !m_imagesReady || m_drawnImagePositions.count() < images->count() || !shown)
        return;
    NTRawArray<NIntRect> touched;
    shown->lock();
    {
        const NIntSize bounds = shown->size();
        NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(shown);
        for (uint64_t i = 0; i < images->count(); ++i) {
            NBitmap* image = NQueryClass<NBitmap>(images->objectAtIndexNR(i));
            if (!image)
                continue;
            image->lock();
            drawClipped(canvas.get(), image, m_drawnImagePositions[i], bounds);
            touched.addObject(NIntRect{m_drawnImagePositions[i], image->size()});
            image->unlock();
        }
    }
    shown->unlock();
    // Only the tiles under the images go up again.
    m_tiledSprite->reloadRectsNonatomic(touched);
}
