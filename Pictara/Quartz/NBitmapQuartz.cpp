/*
 * Draws shapes, paths, gradients and text into a bitmap in memory, and measures text. setFormat
 * fixes the pixel size, and setSize then creates the context, the colour space and the empty
 * stored path that drawing relies on. Callers' y coordinates are flipped before they reach the
 * context, whose y axis runs the other way. Shapes go through paint and transformed, which wrap
 * one fill or stroke in the current transform, while text is laid out by vct objects and drawn
 * straight into the context. Raw pixels are reached between lock and unlock.
 */
#include "NBitmapQuartz.h"

#include <cmath>
#include <cstring>

#include "NArray.h"
#include "NAttributedString.h"
#include "NAttributedStringEnumerator.h"
#include "NClassFactoryTable.h"
#include "NColor.h"
#include "NDebug.h"
#include "NFontCoreText.h"
#include "VctFramesetter.h"
#include "VctLine.h"

namespace {

NObject* createBitmap() { return new NBitmapQuartz(); }

// Constructed during static initialisation, which ties createBitmap to the class name before any
// bitmap is asked for by that name.
const NClassFactoryRegistration s_NBitmapQuartzRegistration(NBitmapQuartz_className, createBitmap);

constexpr uint32_t kInfoBGRA32 = vcg::BitmapAlphaPremultipliedFirst | vcg::BitmapByteOrder32Little;
// Three components of 5 bits take 15 of the 16 bits; the first one is skipped, so this format
// stores no alpha.
constexpr uint32_t kInfoRGB555 = vcg::BitmapAlphaNoneSkipFirst | vcg::BitmapByteOrder16Little;

// The colour must not be null: callers test it first. The float components are widened because the
// platform colour takes doubles.
vcg::ColorRef colorIn(const vcg::ColorSpaceRef& space, NColor* color)
{
    float components[4];
    color->floatComponentsRGBA(components);
    const double values[4] = {components[0], components[1], components[2], components[3]};
    return vcg::Color::create(space, values);
}

// Built on the first call and shared from then on, so that text without a colour of its own does
// not create a new black each time.
const vcg::ColorRef& opaqueBlack()
{
    static const vcg::ColorRef s_black = vcg::Color::createRGB(0, 0, 0, 1);
    return s_black;
}

// The text's UTF-16 units (nothing for a null text).
vct::AttributedStringRef attributed(NString* text)
{
    // An empty string rather than a null one, so that callers can set attributes over wholeRange
    // without testing for a null text.
    if (!text)
        return vct::AttributedString::create(nullptr, 0);
    return vct::AttributedString::create(text->cfStringRef(), size_t(text->length()));
}

// The platform font of a font of this build.
const vct::FontRef& platformFont(NFont* font)
{
    NFontCoreText* coreText = NQueryClass<NFontCoreText>(font);
    NAssert(coreText && coreText->ctFont(), "Bad font");
    return coreText->ctFont();
}

vct::ParagraphStyle paragraphStyle(_NTextAlignment alignment, _NLineBreakMode lineBreak)
{
    vct::ParagraphStyle style;
    switch (alignment) {
    case NTextAlignmentRight:
        style.alignment = vct::TextAlignment::Right;
        break;
    case NTextAlignmentCenter:
        style.alignment = vct::TextAlignment::Center;
        break;
    case NTextAlignmentJustified:
        style.alignment = vct::TextAlignment::Justified;
        break;
    default:
        style.alignment = vct::TextAlignment::Left;
        break;
    }
    // Switching on the integer lets the plain values 6 and 7 stand beside the named modes; they
    // truncate the tail. A value not listed wraps by words.
    switch (int32_t(lineBreak)) {
    case NLineBreakModeClip:
        style.lineBreakMode = vct::LineBreakMode::Clipping;
        break;
    case NLineBreakModeCharacterWrap:
        style.lineBreakMode = vct::LineBreakMode::CharWrapping;
        break;
    case NLineBreakModeTruncateHead:
        style.lineBreakMode = vct::LineBreakMode::TruncatingHead;
        break;
    case NLineBreakModeTruncateTail:
    case 6:
    case 7:
        style.lineBreakMode = vct::LineBreakMode::TruncatingTail;
        break;
    case NLineBreakModeTruncateMiddle:
        style.lineBreakMode = vct::LineBreakMode::TruncatingMiddle;
        break;
    default:
        style.lineBreakMode = vct::LineBreakMode::WordWrapping;
        break;
    }
    return style;
}

NRect nrect(const vcg::Rect& rect)
{
    return NRect{NPoint{rect.origin.x, rect.origin.y}, NSize{rect.size.width, rect.size.height}};
}

} // namespace

NBitmapQuartz::NBitmapQuartz()
    : m_width(0), m_height(0), m_bytesPerPixel(4), m_bytesPerRow(0), m_hasTransform(false), m_lineWidth(0),
      m_lockCount(0)
{
}

// ------------------------------------------------------------ the bitmap

void NBitmapQuartz::setFormat(NBitmapFormat format)
{
    // Call this before setSize: the row length is worked out there from m_bytesPerPixel, and an
    // existing context keeps the layout it was created with.
    NAssert(format == NBitmapFormatBGRA32 || format == NBitmapFormatRGB555, "Unsupported bitmap format");
    m_bytesPerPixel = format == NBitmapFormatRGB555 ? 2 : 4;
    NBitmap::setFormat(format);
}

// Locks nest. Only the outermost one flushes the context, so that drawing issued so far is in
// memory before the pixels are read.
void NBitmapQuartz::lock()
{
    if (m_lockCount++ == 0 && m_context)
        m_context->flush();
}

// Each call must pair with a lock. The last one marks the context dirty, because the pixels may
// have been written behind its back while locked.
void NBitmapQuartz::unlock()
{
    if (--m_lockCount == 0 && m_context)
        m_context->markDirty();
}

// Starts afresh: the old context, its pixels and the stored path are dropped, even when the size
// is unchanged. A negative width or height leaves no context and ends in the assertion below,
// while zero is passed on to the context. The line width, transform and text colour members are
// not touched.
void NBitmapQuartz::setSize(NIntSize size)
{
    NBitmapFormat pixelFormat = format();
    if (pixelFormat != NBitmapFormatBGRA32 && pixelFormat != NBitmapFormatRGB555) {
        NLogImpl("unsupported format");
        NAssert(false, "Unsupported bitmap format");
    }
    m_context = nullptr;
    m_colorSpace = vcg::ColorSpace::createDeviceRGB();
    m_path = vcg::Path::create();
    bool valid = size.width >= 0 && size.height >= 0;
    if (valid) {
        m_width = size.width;
        m_height = size.height;
        // Rows are packed without padding: a width of 128 gives 512 bytes in BGRA32 and 256 in
        // RGB555.
        m_bytesPerRow = size.width * m_bytesPerPixel;
        bool bgra = pixelFormat == NBitmapFormatBGRA32;
        // No buffer is handed in; pixels() later asks the context for its memory.
        m_context = vcg::Context::createBitmap(nullptr, size_t(m_width), size_t(m_height), bgra ? 8 : 5,
                                               size_t(m_bytesPerRow), m_colorSpace, bgra ? kInfoBGRA32 : kInfoRGB555);
    }
    NAssert(m_context, "NBitmapQuartz: Failed to creating context");
}

void* NBitmapQuartz::pixels()
{
    NAssert(m_lockCount > 0, "NBitmapQuartz: get pixels with bitmap unlocked");
    return m_context ? m_context->data() : nullptr;
}

// The index is not checked and must lie in 0 … m_height − 1. The bitmap must be locked, since
// pixels() asserts it.
void* NBitmapQuartz::row(int64_t index) { return static_cast<uint8_t*>(pixels()) + index * m_bytesPerRow; }

// Copies the format, size and pixels only; the colours, transform, line width and stored path of
// the copy stay at their initial values. A bitmap that has no context yet gives a copy without
// one.
NSmartPtr<NObject> NBitmapQuartz::copy()
{
    NSmartPtr<NBitmapQuartz> copied = NNew<NBitmapQuartz>();
    copied->setFormat(format());
    if (!m_context)
        return copied;
    copied->setSize(size());
    // Both bitmaps are locked because row() goes through pixels(). Locking the source also flushes
    // its drawing before the rows are read, and unlocking the copy marks its new contents dirty.
    lock();
    copied->lock();
    for (int64_t y = 0; y < m_height; ++y)
        memcpy(copied->row(y), row(y), size_t(m_width * m_bytesPerPixel));
    copied->unlock();
    unlock();
    return copied;
}

// ------------------------------------------------------------ drawing state

void NBitmapQuartz::checkContext()
{
    NAssert(m_context, "NBitmapQuartz: drawing on invalid context");
    NAssert(m_context->canPaint(), "Unsupported bitmap format");
}

void NBitmapQuartz::checkPath() { NAssert(m_path, "NBitmapQuartz: operating incorrect path"); }

// Runs the painting with the current transform in force. The saved state confines the matrix to
// this one call; without the restore, the transforms of successive shapes would pile up.
template <class Paint> void NBitmapQuartz::transformed(Paint paint)
{
    if (!m_hasTransform) {
        paint();
        return;
    }
    const float* m = m_transform.m;
    m_context->saveGState();
    // The 2D part of the column-major matrix: the x column (m[0], m[1]), the y column (m[4], m[5])
    // and the translation (m[12], m[13]). Elements that involve z or w are ignored.
    m_context->concatCTM(vcg::AffineTransform{m[0], m[1], m[4], m[5], m[12], m[13]});
    paint();
    m_context->restoreGState();
}

// A caller's rectangle starts at its top edge, a context rectangle at its bottom edge, hence the
// height taken off after the flip. In a bitmap 100 high, a rectangle at y = 10 with height 20
// spans 70 to 90, so its origin becomes 70.
vcg::Rect NBitmapQuartz::flip(const NRect& rect) const
{
    return vcg::makeRect(rect.origin.x, flipY(rect.origin.y) - rect.size.height, rect.size.width, rect.size.height);
}

void NBitmapQuartz::setFillColor(NColor* color)
{
    checkContext();
    // A null colour leaves the previous fill colour in place.
    if (color)
        m_context->setFillColorWithColor(colorIn(m_colorSpace, color));
}

void NBitmapQuartz::setStrokeColor(NColor* color)
{
    checkContext();
    if (color)
        m_context->setStrokeColorWithColor(colorIn(m_colorSpace, color));
}

void NBitmapQuartz::setTextColor(NColor* color)
{
    // Kept here and not in the context, because each drawn string carries its colour as an
    // attribute. Without a colour space, that is before setSize, the colour is dropped; a null
    // colour makes text fall back to opaque black.
    m_textColor = color && m_colorSpace ? colorIn(m_colorSpace, color) : nullptr;
}

void NBitmapQuartz::setTextAntialiasing(bool) {}

void NBitmapQuartz::setLineWidth(float width)
{
    checkContext();
    // Remembered because addRoundedRect picks its pixel alignment from the width.
    m_lineWidth = width;
    m_context->setLineWidth(width);
}

void NBitmapQuartz::setLineDash(const float* lengths, unsigned count)
{
    checkContext();
    NAssert(count > 0 && lengths, "NBitmapQuartz: incorrect line dash pattern");
    // The context takes doubles, so the lengths are converted into a temporary array; the pattern
    // starts at phase 0.
    std::vector<double> dashes(lengths, lengths + count);
    m_context->setLineDash(0, dashes.data(), dashes.size());
}

void NBitmapQuartz::setTransform(NTransform transform)
{
    m_transform = transform;
    // Lets transformed and drawStringAtPoint skip the matrix work for the identity. A matrix
    // holding a NaN never compares equal, so it counts as a transform.
    m_hasTransform = transform != NTransform();
}

vcg::ColorRef NBitmapQuartz::textColorOrBlack() const { return m_textColor ? m_textColor : opaqueBlack(); }

// ------------------------------------------------------------ shapes

template <class Figure> void NBitmapQuartz::paint(bool stroke, Figure figure)
{
    checkContext();
    transformed([&] {
        m_context->beginPath();
        figure();
        if (stroke)
            m_context->strokePath();
        else
            m_context->fillPath();
    });
}

void NBitmapQuartz::fillCircle(float x, float y, float radius)
{
    paint(false, [&] { m_context->addArc(x, flipY(y), radius, 0, 2 * M_PI, false); });
}

void NBitmapQuartz::strokeCircle(float x, float y, float radius)
{
    paint(true, [&] { m_context->addArc(x, flipY(y), radius, 0, 2 * M_PI, false); });
}

void NBitmapQuartz::drawCircle(float x, float y, float radius)
{
    // Filled first, so that the fill does not cover the inner half of the outline.
    fillCircle(x, y, radius);
    strokeCircle(x, y, radius);
}

void NBitmapQuartz::drawLine(float x1, float y1, float x2, float y2)
{
    paint(true, [&] {
        m_context->moveToPoint(x1, flipY(y1));
        m_context->addLineToPoint(x2, flipY(y2));
    });
}

void NBitmapQuartz::drawArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise)
{
    // Only the centre is flipped. The angles and the direction flag go in unchanged and are
    // therefore read in the context's coordinates, where y grows upwards.
    paint(true, [&] { m_context->addArc(x, flipY(y), radius, startAngle, endAngle, clockwise); });
}

void NBitmapQuartz::fillRect(const NRect& rect)
{
    paint(false, [&] { m_context->addRect(flip(rect)); });
}

void NBitmapQuartz::strokeRect(const NRect& rect)
{
    paint(true, [&] { m_context->addRect(flip(rect)); });
}

void NBitmapQuartz::drawRect(const NRect& rect)
{
    fillRect(rect);
    strokeRect(rect);
}

// Adds the outline in context coordinates, so y + h is the upper edge. It runs up the left side,
// then clockwise round the corners. A radius of 0 gives the plain rectangle, without rounding to
// pixels.
void NBitmapQuartz::addRoundedRect(vcg::Path& path, const NRect& rect, float radius)
{
    vcg::Rect box = flip(rect);
    double x = box.origin.x, y = box.origin.y, w = box.size.width, h = box.size.height;
    if (radius == 0) {
        path.addRect(box);
        return;
    }
    // Straight edges on pixel centres for odd line widths, on pixel edges
    // for even ones, so that they come out sharp.
    double offset = std::isfinite(m_lineWidth) && std::fmod(std::trunc(m_lineWidth), 2.0) != 0 ? 0.5 : 0;
    // With an offset of 0.5, an edge at 10.3 lands on 10.5. Edges and arc centres all pass through
    // here so that they share one grid.
    auto R = [offset](double value) { return std::round(value) + offset; };
    double r = radius;
    double arc = std::round(radius);
    path.moveToPoint(R(x), R(y + r));
    path.addLineToPoint(R(x), R(y + h - r));
    path.addArc(R(x + r), R(y + h - r), arc, -M_PI, M_PI / 2, true);
    path.addLineToPoint(R(x + w - r), R(y + h));
    path.addArc(R(x + w - r), R(y + h - r), arc, M_PI / 2, 0, true);
    path.addLineToPoint(R(x + w), R(y + r));
    path.addArc(R(x + w - r), R(y + r), arc, 0, -M_PI / 2, true);
    path.addLineToPoint(R(x + r), R(y));
    path.addArc(R(x + r), R(y + r), arc, -M_PI / 2, M_PI, true);
    path.closeSubpath();
}

void NBitmapQuartz::fillRoundedRect(const NRect& rect, float radius)
{
    vcg::Path path;
    addRoundedRect(path, rect, radius);
    paint(false, [&] { m_context->addPath(path); });
}

void NBitmapQuartz::strokeRoundedRect(const NRect& rect, float radius)
{
    vcg::Path path;
    addRoundedRect(path, rect, radius);
    paint(true, [&] { m_context->addPath(path); });
}

// ------------------------------------------------------------ the stored path

void NBitmapQuartz::pathMoveToPoint(float x, float y)
{
    checkPath();
    // Points are flipped as they are added, so the stored path is already in context coordinates
    // and must not be flipped again when it is painted.
    m_path->moveToPoint(x, flipY(y));
}

void NBitmapQuartz::pathAddLineToPoint(float x, float y)
{
    checkPath();
    m_path->addLineToPoint(x, flipY(y));
}

void NBitmapQuartz::pathAddCircle(float x, float y, float radius)
{
    checkPath();
    // The flipped lower edge of the circle's box. With a height of 100, y = 30 and radius 10 it is
    // 60, so the box spans 60 to 80 around the flipped centre 70.
    float top = float(m_height) - y - radius;
    m_path->addEllipseInRect(vcg::makeRect(x - radius, top, 2 * radius, 2 * radius));
}

void NBitmapQuartz::pathAddRect(const NRect& rect)
{
    checkPath();
    m_path->addRect(flip(rect));
}

void NBitmapQuartz::pathAddRoundedRect(const NRect& rect, float radius)
{
    checkPath();
    addRoundedRect(*m_path, rect, radius);
}

void NBitmapQuartz::pathAddArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise)
{
    checkPath();
    m_path->addArc(x, flipY(y), radius, startAngle, endAngle, clockwise);
}

void NBitmapQuartz::pathClose()
{
    checkPath();
    m_path->closeSubpath();
}

void NBitmapQuartz::fillPath()
{
    checkContext();
    checkPath();
    // The stored path is only added to the context's path, not used up: it can be filled, then
    // stroked, and it keeps growing until resetPath or setSize replaces it.
    paint(false, [&] { m_context->addPath(*m_path); });
}

void NBitmapQuartz::strokePath()
{
    checkContext();
    checkPath();
    paint(true, [&] { m_context->addPath(*m_path); });
}

void NBitmapQuartz::resetPath() { m_path = vcg::Path::create(); }

// Start and end are fractions of the stored path's bounding box, not pixels. Colours and offsets
// pair up by index, so their counts must match; a null colour array counts as empty.
void NBitmapQuartz::fillPathWithGradient(const NPoint& start, const NPoint& end, NArray* colors,
                                         NTArray<float>& offsets)
{
    uint64_t count = colors ? colors->count() : 0;
    NAssert(count == offsets.count(), "NBitmapQuartz: number of colors and offsets differs, cannot create gradient");
    checkContext();
    checkPath();
    // Zero-filled, so an entry that is not an NColor becomes transparent black and the later
    // colours keep their places.
    std::vector<double> components(4 * count, 0.0);
    std::vector<double> locations(count);
    for (uint64_t i = 0; i < count; ++i) {
        if (NColor* color = NQueryClass<NColor>(colors->objectAtIndexNR(i))) {
            float rgba[4];
            color->floatComponentsRGBA(rgba);
            for (int c = 0; c < 4; ++c)
                components[4 * i + c] = rgba[c];
        }
        locations[i] = offsets[i];
    }
    vcg::GradientRef gradient = vcg::Gradient::create(m_colorSpace, components.data(), locations.data(), count);
    if (!gradient)
        return;
    vcg::Rect box = m_path->boundingBox();
    // The path serves as a clip for the gradient. Without the save and restore, that clip would
    // also cut off all later drawing.
    m_context->saveGState();
    m_context->beginPath();
    m_context->addPath(*m_path);
    m_context->clip();
    // Measured from the box's origin in context coordinates, which is its lower edge: for a box
    // from 20 to 60, a y of 0 gives 20, 0.5 gives 40 and 1 gives 60.
    m_context->drawLinearGradient(
        *gradient, vcg::Point{box.origin.x + box.size.width * start.x, box.origin.y + box.size.height * start.y},
        vcg::Point{box.origin.x + box.size.width * end.x, box.origin.y + box.size.height * end.y});
    m_context->restoreGState();
}

// ------------------------------------------------------------ text

void NBitmapQuartz::drawStringAtPoint(NString* text, NFont* font, float x, float y)
{
    checkContext();
    const vct::FontRef& platform = platformFont(font);
    vct::AttributedStringRef string = attributed(text);
    string->setFont(string->wholeRange(), platform);
    string->setForegroundColor(string->wholeRange(), textColorOrBlack());
    vct::LineRef line = vct::Line::create(*string);
    if (!m_hasTransform) {
        m_context->setTextPosition(x, flipY(y));
        line->draw(*m_context);
        return;
    }
    const float* m = m_transform.m;
    // Here the transform goes into the text matrix instead of the context's matrix. The
    // translation is added to the position before the flip, so a positive m[13] moves the text
    // down: x = 10 with m[12] = 5 draws at 15.
    m_context->setTextMatrix(vcg::AffineTransform{m[0], m[1], m[4], m[5], x + m[12], flipY(m[13] + y)});
    line->draw(*m_context);
    // The matrix would otherwise stay in force for the next string, since no graphics state is
    // saved around this drawing.
    m_context->setTextMatrix(vcg::AffineTransform::identity());
}

void NBitmapQuartz::drawAttributedStringAtPoint(NAttributedString* text, float x, float y)
{
    checkContext();
    if (!text)
        return;
    vct::AttributedStringRef string = attributed(text->string());
    NSmartPtr<NAttributedStringEnumerator> runs = text->enumerateAttributes();
    NRange range;
    // The enumerator fills in the range of each run and ends the loop with null. Attributes absent
    // from a run are left unset on the platform string; neither m_textColor nor the current
    // transform is applied here.
    while (NSmartPtr<NDictionary> attributes = runs->nextObject(range)) {
        vct::Range platformRange{size_t(range.location), size_t(range.length)};
        NSmartPtr<NFontCoreText> font = attributes->objectForKey<NFontCoreText>(NSTR("NSFont"));
        if (font && font->ctFont())
            string->setFont(platformRange, font->ctFont());
        if (NSmartPtr<NColor> color = attributes->objectForKey<NColor>(NSTR("CTForegroundColor")))
            string->setForegroundColor(platformRange, colorIn(m_colorSpace, color));
        if (NSmartPtr<NColor> color = attributes->objectForKey<NColor>(NSTR("CTBackgroundColor")))
            string->setBackgroundColor(platformRange, colorIn(m_colorSpace, color));
    }
    m_context->setTextPosition(x, flipY(y));
    vct::Line::create(*string)->draw(*m_context);
}

void NBitmapQuartz::drawStringInRect(NString* text, NFont* font, _NTextAlignment alignment, _NLineBreakMode lineBreak,
                                     const NRect& rect)
{
    checkContext();
    NAssert(font, "NULL font");
    const vct::FontRef& platform = platformFont(font);
    vct::AttributedStringRef string = attributed(text);
    string->setFont(string->wholeRange(), platform);
    string->setForegroundColor(string->wholeRange(), textColorOrBlack());
    string->setParagraphStyle(string->wholeRange(), paragraphStyle(alignment, lineBreak));
    // Widened downwards by the font size, one pixel to the right.
    double height = rect.size.height + platform->size();
    vcg::Path frame;
    frame.addRect(
        vcg::rectIntegral(vcg::makeRect(rect.origin.x + 1, flipY(rect.origin.y) - height, rect.size.width, height)));
    if (vct::FrameRef laid = vct::Framesetter::create(string)->createFrame(frame))
        laid->draw(*m_context);
}

// Lets text be measured before setSize was called, by creating a 128 by 128 bitmap as a side
// effect; the format must be one that setSize accepts. A text colour filled in here stays until
// setTextColor replaces it.
void NBitmapQuartz::prepareForMeasuring()
{
    if (!m_context) {
        setSize(NIntSize{128, 128});
        const double clear[4] = {0, 0, 0, 0};
        m_textColor = vcg::Color::create(m_colorSpace, clear);
    }
    if (!m_textColor)
        m_textColor = opaqueBlack();
}

NRect NBitmapQuartz::boundsOfString(NString* text, NFont* font)
{
    prepareForMeasuring();
    vct::AttributedStringRef string = attributed(text);
    string->setFont(string->wholeRange(), platformFont(font));
    string->setForegroundColor(string->wholeRange(), m_textColor);
    // The bounds are passed on as the line reports them, without a flip to the caller's y
    // direction.
    return nrect(vct::Line::create(*string)->imageBounds());
}

NSize NBitmapQuartz::sizeOfStringConstrainedToSize(NString* text, NFont* font, _NLineBreakMode lineBreak, NSize limit)
{
    // Returns before prepareForMeasuring, so an empty text does not create a bitmap.
    if (!text || text->length() == 0)
        return NSize{0, 0};
    prepareForMeasuring();
    vct::AttributedStringRef string = attributed(text);
    string->setFont(string->wholeRange(), platformFont(font));
    string->setForegroundColor(string->wholeRange(), m_textColor);
    string->setParagraphStyle(string->wholeRange(), paragraphStyle(NTextAlignmentLeft, lineBreak));
    vcg::Size suggested = vct::Framesetter::create(string)->suggestFrameSize(vcg::Size{limit.width, limit.height});
    // Rounded up so that the text fits the size returned, then held to the limit: a width of 40.2
    // gives 41 under a limit of 100, but 40.5 under a limit of 40.5.
    return NSize{std::fmin(limit.width, std::ceil(suggested.width)),
                 std::fmin(limit.height, std::ceil(suggested.height))};
}

// Gives one advance per glyph, in run order, which need not be one per character. Ligatures are
// turned off so that joined letters keep glyphs of their own. No context or colour is needed.
void NBitmapQuartz::glyphWidthsForString(NString* text, NFont* font, NTArray<double>& widths)
{
    widths.resize(0);
    vct::AttributedStringRef string = attributed(text);
    string->setFont(string->wholeRange(), platformFont(font));
    string->setLigatures(string->wholeRange(), false);
    std::vector<vct::GlyphRun> runs = vct::Line::create(*string)->glyphRuns();
    // Counted first so that the array is resized once and then filled by index.
    uint64_t count = 0;
    for (const vct::GlyphRun& run : runs)
        count += run.advances.size();
    widths.resize(count);
    uint64_t index = 0;
    for (const vct::GlyphRun& run : runs)
        for (double advance : run.advances)
            widths[index++] = advance;
}

// Reports the whole width as b, with a and c at 0. b is the width of the drawn image from
// boundsOfString, not the advance, and that call may create the measuring bitmap. One UTF-16 unit
// is taken, so a character that needs a surrogate pair cannot be passed.
void NBitmapQuartz::glyphABC(unsigned short character, NFont* font, float& a, float& b, float& c)
{
    a = 0;
    c = 0;
    const NUniChar unit = NUniChar(character);
    b = float(boundsOfString(NString::stringWithCharacters(&unit, 1), font).size.width);
}
