#include "VcgContext.h"

#include <cairo.h>
#include <cmath>
#include <cstdlib>

namespace vcg {

namespace {

// The largest width and height of a Cairo image surface.
constexpr size_t kMaxExtent = 32767;

bool finite(std::initializer_list<double> values)
{
    for (double value : values)
        if (!std::isfinite(value))
            return false;
    return true;
}

void setColor(double* target, double red, double green, double blue, double alpha)
{
    const double values[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        target[i] = std::isnan(values[i]) ? 0 : values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
}

cairo_matrix_t cairoMatrix(const AffineTransform& t) { return cairo_matrix_t{t.a, t.b, t.c, t.d, t.tx, t.ty}; }

// Adds one path element to the Cairo path, in the Cairo context's user space.
void appendElement(cairo_t* cairo, const Path::Element& element)
{
    const double* v = element.values;
    switch (element.type) {
    case Path::ElementType::MoveTo:
        cairo_move_to(cairo, v[0], v[1]);
        break;
    case Path::ElementType::LineTo:
        cairo_line_to(cairo, v[0], v[1]);
        break;
    case Path::ElementType::Arc: {
        double radius = std::fabs(v[2]);
        double end = Path::arcEnd(v[3], v[4], element.clockwise);
        if (element.clockwise)
            cairo_arc_negative(cairo, v[0], v[1], radius, v[3], end);
        else
            cairo_arc(cairo, v[0], v[1], radius, v[3], end);
        break;
    }
    case Path::ElementType::Rect:
        cairo_rectangle(cairo, v[0], v[1], v[2], v[3]);
        break;
    case Path::ElementType::Ellipse: {
        if (v[2] == 0 || v[3] == 0)
            break;
        cairo_matrix_t saved;
        cairo_get_matrix(cairo, &saved);
        cairo_new_sub_path(cairo);
        cairo_translate(cairo, v[0] + v[2] / 2, v[1] + v[3] / 2);
        cairo_scale(cairo, v[2] / 2, v[3] / 2);
        cairo_arc(cairo, 0, 0, 1, 0, 2 * M_PI);
        cairo_set_matrix(cairo, &saved);
        cairo_close_path(cairo);
        break;
    }
    case Path::ElementType::Close:
        cairo_close_path(cairo);
        break;
    }
}

} // namespace

ContextRef Context::createBitmap(void* data, size_t width, size_t height, size_t bitsPerComponent,
                                 size_t bytesPerRow, const ColorSpaceRef& space, uint32_t bitmapInfo)
{
    if (!space || width > kMaxExtent || height > kMaxExtent)
        return nullptr;
    uint32_t alpha = bitmapInfo & BitmapAlphaInfoMask;
    uint32_t order = bitmapInfo & BitmapByteOrderMask;
    size_t bytesPerPixel;
    if (bitsPerComponent == 8 && alpha == BitmapAlphaPremultipliedFirst && order == BitmapByteOrder32Little)
        bytesPerPixel = 4;
    else if (bitsPerComponent == 5 && alpha == BitmapAlphaNoneSkipFirst && order == BitmapByteOrder16Little)
        bytesPerPixel = 2;
    else
        return nullptr;
    if (bytesPerRow == 0)
        bytesPerRow = width * bytesPerPixel;
    if (bytesPerRow < width * bytesPerPixel || bytesPerRow % bytesPerPixel != 0)
        return nullptr;
    bool owns = data == nullptr;
    if (owns) {
        data = calloc(height * bytesPerRow + 1, 1);
        if (!data)
            return nullptr;
    }
    ContextRef context = std::make_shared<Context>(data, owns, width, height, bitsPerComponent, bytesPerRow, space,
                                                   bitmapInfo);
    if (bytesPerPixel == 4 && !context->m_cairo)
        return nullptr;
    return context;
}

Context::Context(void* data, bool ownsData, size_t width, size_t height, size_t bitsPerComponent,
                 size_t bytesPerRow, ColorSpaceRef space, uint32_t bitmapInfo)
    : m_data(data), m_ownsData(ownsData), m_width(width), m_height(height), m_bitsPerComponent(bitsPerComponent),
      m_bytesPerRow(bytesPerRow), m_bitmapInfo(bitmapInfo), m_space(std::move(space))
{
    m_state.push_back(State{AffineTransform::identity(), {0, 0, 0, 1}, {0, 0, 0, 1}, false});
    if (bitsPerComponent != 8)
        return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, int(width), int(height), int(bytesPerRow));
    if (cairo_surface_status(surface) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(surface);
        return;
    }
    cairo_t* cairo = cairo_create(surface);
    if (cairo_status(cairo) != CAIRO_STATUS_SUCCESS) {
        cairo_destroy(cairo);
        cairo_surface_destroy(surface);
        return;
    }
    // User space is y-up with the origin at the bottom-left corner.
    cairo_matrix_t flip{1, 0, 0, -1, 0, double(height)};
    cairo_set_matrix(cairo, &flip);
    cairo_set_line_width(cairo, 1);
    m_surface = surface;
    m_cairo = cairo;
}

Context::~Context()
{
    if (m_cairo)
        cairo_destroy(m_cairo);
    if (m_surface) {
        cairo_surface_finish(m_surface);
        cairo_surface_destroy(m_surface);
    }
    if (m_ownsData)
        free(m_data);
}

void Context::flush()
{
    if (m_surface)
        cairo_surface_flush(m_surface);
}

void Context::markDirty()
{
    if (m_surface)
        cairo_surface_mark_dirty(m_surface);
}

void Context::saveGState()
{
    m_state.push_back(m_state.back());
    if (m_cairo)
        cairo_save(m_cairo);
}

void Context::restoreGState()
{
    if (m_state.size() < 2)
        return;
    m_state.pop_back();
    if (m_cairo)
        cairo_restore(m_cairo);
}

void Context::concatCTM(const AffineTransform& transform)
{
    State& state = m_state.back();
    state.ctm = state.ctm.after(transform);
    if (!transform.isInvertible() || !state.ctm.isInvertible()) {
        // Cairo refuses such a matrix for good; the context draws nothing
        // until this state is restored.
        state.singular = true;
        return;
    }
    if (m_cairo && !state.singular) {
        cairo_matrix_t matrix = cairoMatrix(transform);
        cairo_transform(m_cairo, &matrix);
    }
}

void Context::setRGBFillColor(double red, double green, double blue, double alpha)
{
    setColor(m_state.back().fill, red, green, blue, alpha);
}

void Context::setRGBStrokeColor(double red, double green, double blue, double alpha)
{
    setColor(m_state.back().stroke, red, green, blue, alpha);
}

void Context::setFillColorWithColor(const ColorRef& color)
{
    if (color) {
        const double* c = color->components();
        setRGBFillColor(c[0], c[1], c[2], c[3]);
    }
}

void Context::setStrokeColorWithColor(const ColorRef& color)
{
    if (color) {
        const double* c = color->components();
        setRGBStrokeColor(c[0], c[1], c[2], c[3]);
    }
}

void Context::setLineWidth(double width)
{
    if (!(width >= 0))
        width = 0;
    if (m_cairo)
        cairo_set_line_width(m_cairo, width);
}

void Context::setLineDash(double phase, const double* lengths, size_t count)
{
    if (!m_cairo)
        return;
    bool usable = count > 0 && lengths && std::isfinite(phase);
    double total = 0;
    for (size_t i = 0; usable && i < count; ++i) {
        usable = std::isfinite(lengths[i]) && lengths[i] >= 0;
        total += lengths[i];
    }
    // Cairo stops drawing for good on a pattern it cannot use.
    if (usable && total > 0)
        cairo_set_dash(m_cairo, lengths, int(count), phase);
    else
        cairo_set_dash(m_cairo, nullptr, 0, 0);
}

void Context::beginPath()
{
    if (m_cairo)
        cairo_new_path(m_cairo);
}

void Context::moveToPoint(double x, double y)
{
    if (!paintsNothing() && finite({x, y}))
        cairo_move_to(m_cairo, x, y);
}

void Context::addLineToPoint(double x, double y)
{
    if (!paintsNothing() && finite({x, y}))
        cairo_line_to(m_cairo, x, y);
}

void Context::addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (!paintsNothing() && finite({x, y, radius, startAngle, endAngle}))
        appendElement(m_cairo, Path::Element{Path::ElementType::Arc, {x, y, radius, startAngle, endAngle}, clockwise});
}

void Context::addRect(Rect rect)
{
    if (!paintsNothing() && finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        cairo_rectangle(m_cairo, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
}

void Context::addEllipseInRect(Rect rect)
{
    if (!paintsNothing() && finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        appendElement(m_cairo, Path::Element{Path::ElementType::Ellipse,
                                             {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, 0},
                                             false});
}

void Context::addPath(const Path& path)
{
    if (paintsNothing())
        return;
    for (const Path::Element& element : path.elements())
        appendElement(m_cairo, element);
}

void Context::closePath()
{
    if (m_cairo && cairo_has_current_point(m_cairo))
        cairo_close_path(m_cairo);
}

bool Context::isPathEmpty() const { return !m_cairo || !cairo_has_current_point(m_cairo); }

void Context::paint(const double* color, bool stroke)
{
    if (paintsNothing()) {
        beginPath();
        return;
    }
    cairo_set_source_rgba(m_cairo, color[0], color[1], color[2], color[3]);
    if (stroke)
        cairo_stroke(m_cairo);
    else
        cairo_fill(m_cairo);
}

void Context::fillPath() { paint(m_state.back().fill, false); }

void Context::strokePath() { paint(m_state.back().stroke, true); }

void Context::fillRect(Rect rect)
{
    beginPath();
    addRect(rect);
    fillPath();
}

void Context::strokeRect(Rect rect)
{
    beginPath();
    addRect(rect);
    strokePath();
}

void Context::clip()
{
    if (!m_cairo)
        return;
    if (m_state.back().singular) {
        cairo_new_path(m_cairo);
        return;
    }
    cairo_clip(m_cairo);
}

void Context::drawLinearGradient(const Gradient& gradient, Point start, Point end)
{
    if (paintsNothing() || !finite({start.x, start.y, end.x, end.y}))
        return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    for (const Gradient::Stop& stop : gradient.stops())
        cairo_pattern_add_color_stop_rgba(pattern, stop.location, stop.components[0], stop.components[1],
                                          stop.components[2], stop.components[3]);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_save(m_cairo);
    cairo_set_source(m_cairo, pattern);
    cairo_paint(m_cairo);
    cairo_restore(m_cairo);
    cairo_pattern_destroy(pattern);
}

} // namespace vcg
