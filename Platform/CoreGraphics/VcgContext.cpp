/*
 * Draws paths, rectangles and gradients into a bitmap through Cairo while keeping huge coordinates
 * out of Cairo's fixed-point range. Path calls go through appendElement, which maps points to
 * device space and either hands Cairo the user coordinates or lays down a version moved onto a box
 * around the bitmap. Beside Cairo's path the context tracks the unmoved current point and subpath
 * start, so code that consumes or resets Cairo's path must also call forgetPath. The state stack
 * and Cairo's save stack are pushed and popped together; colours live only in the former and reach
 * Cairo when painting.
 */
#include "VcgContext.h"
#include "VcgMath.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstdlib>

namespace vcg {

namespace {

// The largest width and height of a Cairo image surface.
constexpr size_t kMaxExtent = 32767;

void setColor(double* target, double red, double green, double blue, double alpha)
{
    const double values[4] = {red, green, blue, alpha};
    for (int i = 0; i < 4; ++i)
        target[i] = std::isnan(values[i]) ? 0 : values[i] < 0 ? 0 : values[i] > 1 ? 1 : values[i];
}

// The field order is Cairo's xx, yx, xy, yy, x0, y0, so b lands in yx and c in xy.
cairo_matrix_t cairoMatrix(const AffineTransform& t) { return cairo_matrix_t{t.a, t.b, t.c, t.d, t.tx, t.ty}; }

// How far beyond the bitmap's edges device-space geometry is kept as it
// is: well inside Cairo's 24.8 fixed-point range, and far enough out that
// nothing drawn along the edges of the box shows.
constexpr double kMargin = 1 << 20;
// Device coordinates are capped here, so that differences between them
// stay finite.
constexpr double kFar = 1e300;
// An arc whose chord lies closer to it than this (pixels) is its chord.
constexpr double kFlatness = 1.0 / 64;
// Arcs are cut into pieces no deeper than this, and no more pieces than
// the budget.
constexpr int kMaxDepth = 64;
constexpr int kPieceBudget = 4096;

// Edges count as inside. A NaN coordinate is never contained, since its comparisons fail.
struct Box {
    double x0, y0, x1, y1;

    bool contains(Point p) const { return p.x >= x0 && p.x <= x1 && p.y >= y0 && p.y <= y1; }
    // Clamping each axis by itself gives the nearest point of the box.
    Point clamp(Point p) const { return Point{std::clamp(p.x, x0, x1), std::clamp(p.y, y0, y1)}; }
};

// For a 100 by 50 bitmap the box runs from -1048576 to 1048676 in x and to 1048626 in y.
Box deviceBox(size_t width, size_t height)
{
    return Box{-kMargin, -kMargin, double(width) + kMargin, double(height) + kMargin};
}

// Two capped points differ by at most 2e300 on an axis; uncapped, 1.5e308 minus -1.5e308 would be
// infinite.
Point capped(Point p) { return Point{std::clamp(p.x, -kFar, kFar), std::clamp(p.y, -kFar, kFar)}; }

bool finitePoint(Point p) { return std::isfinite(p.x) && std::isfinite(p.y); }

// Runs `body` with Cairo's matrix set to the identity, so that it takes
// device coordinates.
template <class Body> void inDeviceSpace(cairo_t* cairo, Body body)
{
    // Cairo transforms path points as they are added, so changing the matrix here leaves the
    // earlier points where they are.
    cairo_matrix_t saved;
    cairo_get_matrix(cairo, &saved);
    cairo_identity_matrix(cairo);
    body();
    cairo_set_matrix(cairo, &saved);
}

} // namespace

// An ellipse in device space: centre + u·cos t + v·sin t. The image of a
// circle (or an axis-aligned ellipse) of user space under the transform.
struct Context::Ellipse {
    Point centre;
    // u and v are the images of two perpendicular radii; after a shear they need not be
    // perpendicular themselves.
    Point u;
    Point v;

    Point at(double t) const
    {
        double c = std::cos(t), s = std::sin(t);
        return Point{centre.x + u.x * c + v.x * s, centre.y + u.y * c + v.y * s};
    }
    // The largest distance from the centre.
    double reach() const { return std::sqrt(u.x * u.x + u.y * u.y + v.x * v.x + v.y * v.y); }
    // reach() is tested as well because its squares can overflow: with u.x at 1e200 the vectors
    // are finite but the sum is not.
    bool isFinite() const { return finitePoint(centre) && finitePoint(u) && finitePoint(v) && std::isfinite(reach()); }
};

// Needs a non-null m_cairo, which the public path methods ensure by testing paintsNothing() first.
Point Context::toDevice(double x, double y) const
{
    cairo_user_to_device(m_cairo, &x, &y);
    return Point{x, y};
}

void Context::pathMoveTo(Point device, const Point* user)
{
    // A point that overflowed in the transform is dropped, and the previous current point stays in
    // force.
    if (!finitePoint(device))
        return;
    device = capped(device);
    // The unmoved point is kept, not the clamped one, so that the next segment is traced along its
    // true direction.
    m_pathPoint = m_pathStart = device;
    m_hasPathPoint = true;
    Box box = deviceBox(m_width, m_height);
    if (user && box.contains(device)) {
        cairo_move_to(m_cairo, user->x, user->y);
        return;
    }
    Point moved = box.clamp(device);
    inDeviceSpace(m_cairo, [&] { cairo_move_to(m_cairo, moved.x, moved.y); });
}

void Context::pathLineTo(Point device, const Point* user)
{
    // Without a current point a line only starts a subpath, as cairo_line_to does.
    if (!m_hasPathPoint) {
        pathMoveTo(device, user);
        return;
    }
    if (!finitePoint(device))
        return;
    device = capped(device);
    Box box = deviceBox(m_width, m_height);
    // The box is convex, so a segment with both ends inside lies inside as a whole. Otherwise its
    // turns at the edges have to be found.
    if (user && box.contains(device) && box.contains(m_pathPoint))
        cairo_line_to(m_cairo, user->x, user->y);
    else
        traceClamped(m_pathPoint, device);
    m_pathPoint = device;
}

void Context::pathClose()
{
    if (!m_hasPathPoint || !cairo_has_current_point(m_cairo))
        return;
    Box box = deviceBox(m_width, m_height);
    // Cairo would close with a straight line between the moved points, which can cut across the
    // box. The moved image of the true closing segment is laid down first.
    if (!box.contains(m_pathPoint) || !box.contains(m_pathStart))
        traceClamped(m_pathPoint, m_pathStart);
    cairo_close_path(m_cairo);
    // Cairo's current point is back at the subpath's start after a close, and the tracked one
    // follows it.
    m_pathPoint = m_pathStart;
}

void Context::traceClamped(Point from, Point to)
{
    // The nearest point of the box moves along the segment in straight
    // pieces, turning where the segment crosses a line of the box's edges.
    Box box = deviceBox(m_width, m_height);
    // Where the segment crosses a line of the box's edges: the fraction of
    // the way, and the crossing point with the coordinate on that line
    // exact (the other one may be far less precise than the inputs when
    // they are huge, but the point stays on its edge).
    struct Turn {
        double t;
        bool vertical;
        double edge;
    } turns[4];
    int count = 0;
    auto crossing = [&](double a, double b, double edge, bool vertical) {
        // Passes only when the ends lie on different sides, so b - a is not zero below. Each edge
        // yields at most one turn, hence four slots.
        if ((a < edge) != (b < edge)) {
            double t = (edge - a) / (b - a);
            // Turns exactly at an end are left out: Cairo already stands at the start, and the end
            // is added last.
            if (t > 0 && t < 1)
                turns[count++] = Turn{t, vertical, edge};
        }
    };
    crossing(from.x, to.x, box.x0, true);
    crossing(from.x, to.x, box.x1, true);
    crossing(from.y, to.y, box.y0, false);
    crossing(from.y, to.y, box.y1, false);
    // Sorted by t so that the turns are visited in path order. With a box of 0..10 on both axes, a
    // line from (-10, 5) to (10, 25) meets y = 10 at t 0.25 and x = 0 at 0.5; both turns clamp to
    // (0, 10), so the result runs (0, 5), (0, 10), (10, 10).
    for (int i = 1; i < count; ++i)
        for (int j = i; j > 0 && turns[j].t < turns[j - 1].t; --j)
            std::swap(turns[j], turns[j - 1]);
    inDeviceSpace(m_cairo, [&] {
        // Expected to be where Cairo's current point already stands, so it is compared against but
        // not added.
        Point last = box.clamp(from);
        auto lineTo = [&](Point p) {
            p = box.clamp(p);
            if (p.x != last.x || p.y != last.y)
                cairo_line_to(m_cairo, p.x, p.y);
            last = p;
        };
        double dx = to.x - from.x, dy = to.y - from.y;
        for (int i = 0; i < count; ++i) {
            // From the nearer end, for precision.
            double t = turns[i].t;
            Point p =
                t < 0.5 ? Point{from.x + t * dx, from.y + t * dy} : Point{to.x - (1 - t) * dx, to.y - (1 - t) * dy};
            if (turns[i].vertical)
                p.x = turns[i].edge;
            else
                p.y = turns[i].edge;
            lineTo(p);
        }
        lineTo(to);
        // A segment that stays on one point of the box still leaves one.
        if (!cairo_has_current_point(m_cairo))
            cairo_move_to(m_cairo, last.x, last.y);
    });
}

// Hands an arc that surely fits the box to Cairo in one go. Otherwise it draws a line to the arc's
// start and lets addArcPiece refine pieces of a quarter turn or less.
template <class UserArc>
void Context::addEllipticArc(const Ellipse& ellipse, double start, double sweep, UserArc inUserSpace)
{
    // Ends that lie beyond the range of doubles apart give no arc.
    if (!ellipse.isFinite() || !std::isfinite(start) || !std::isfinite(sweep))
        return;
    // More than a full turn: once round, then on to the end.
    if (std::fabs(sweep) > kTwoPi)
        sweep = std::copysign(kTwoPi + std::fmod(std::fabs(sweep), kTwoPi), sweep);
    // The sweep is now below two full turns: 20 radians has become 6.283 + 1.150 = 7.433, which
    // ends at the same angle.
    Box box = deviceBox(m_width, m_height);
    // For a circle of radius 10 this is the square root of 200, about 14.1, so the test below errs
    // towards cutting up an arc that would just fit.
    double reach = ellipse.reach();
    Point first = capped(ellipse.at(start)), last = capped(ellipse.at(start + sweep));
    if (box.contains(Point{ellipse.centre.x - reach, ellipse.centre.y - reach})
        && box.contains(Point{ellipse.centre.x + reach, ellipse.centre.y + reach})) {
        inUserSpace(start, start + sweep);
        // cairo_arc draws the joining line from a current point itself. Without one the arc opens
        // the subpath, and a later close must return to its first point.
        if (!m_hasPathPoint)
            m_pathStart = first;
        m_pathPoint = last;
        m_hasPathPoint = true;
        return;
    }
    pathLineTo(first, nullptr);
    // Quarter turns keep half of a piece's angle at or below π/4, so its end tangents meet at a
    // finite point. A sweep of 7.433 gives 5 pieces; a sweep of 0 gives none and leaves just the
    // start point.
    int pieces = int(std::ceil(std::fabs(sweep) / (M_PI / 2)));
    // One budget serves the whole arc and is passed by reference; once it is spent, what remains
    // is laid down as chords.
    int budget = kPieceBudget;
    // The last piece ends at start + sweep itself, free of the rounding in the fraction.
    for (int i = 0; i < pieces; ++i)
        addArcPiece(ellipse, start + sweep * i / pieces,
                    i + 1 == pieces ? start + sweep : start + sweep * (i + 1) / pieces, 0, budget, inUserSpace);
}

// Adds a piece as a chord when it is out of sight or flat, as a true arc when it lies inside the
// box, and otherwise halves it. The current point must already be at `from`.
template <class UserArc>
void Context::addArcPiece(const Ellipse& ellipse, double from, double to, int depth, int& budget, UserArc& inUserSpace)
{
    // The piece lies in the triangle of its ends and the point where the
    // tangents at its ends meet.
    double middle = (from + to) / 2, half = std::fabs(to - from) / 2;
    Point a = ellipse.at(from), b = ellipse.at(to), m = ellipse.at(middle);
    // The end tangents meet on the ray through the middle of the arc, 1 / cos(half) times as far
    // out: about 1.414 times for a quarter turn.
    double stretch = 1 / std::cos(half);
    Point apex{ellipse.centre.x + (m.x - ellipse.centre.x) * stretch,
               ellipse.centre.y + (m.y - ellipse.centre.y) * stretch};
    double x0 = std::min({a.x, b.x, apex.x}), x1 = std::max({a.x, b.x, apex.x});
    double y0 = std::min({a.y, b.y, apex.y}), y1 = std::max({a.y, b.y, apex.y});
    Box box = deviceBox(m_width, m_height);
    // Wholly beyond one edge, the triangle and the curve in it cannot enter the box. One that
    // merely passes a corner fails this test and is halved further.
    bool outside = x1 < box.x0 || x0 > box.x1 || y1 < box.y0 || y0 > box.y1;
    // Bounds the gap between arc and chord: a reach of 1000 with a half angle of 0.005 gives
    // 0.0125, under 1/64, so the chord will do.
    bool flat = ellipse.reach() * (1 - std::cos(half)) < kFlatness;
    --budget;
    if (outside || flat || depth == kMaxDepth || budget <= 0) {
        // Its chord: outside the box it changes the winding of no point
        // inside.
        pathLineTo(b, nullptr);
        return;
    }
    if (box.contains(Point{x0, y0}) && box.contains(Point{x1, y1})) {
        inUserSpace(from, to);
        // Cairo added this piece itself, so the tracked point is moved here; for a chord
        // pathLineTo does it.
        m_pathPoint = b;
        return;
    }
    // The first half goes first, so that points reach Cairo in path order.
    addArcPiece(ellipse, from, middle, depth + 1, budget, inUserSpace);
    addArcPiece(ellipse, middle, to, depth + 1, budget, inUserSpace);
}

// Adds one path element to the Cairo path, in the Cairo context's user space.
void Context::appendElement(const Path::Element& element)
{
    // The meaning depends on the type: x, y for points; x, y, radius, start and end angle for
    // arcs; x, y, width, height for rectangles and ellipses.
    const double* v = element.values;
    switch (element.type) {
    case Path::ElementType::MoveTo: {
        Point user{v[0], v[1]};
        pathMoveTo(toDevice(v[0], v[1]), &user);
        break;
    }
    case Path::ElementType::LineTo: {
        Point user{v[0], v[1]};
        pathLineTo(toDevice(v[0], v[1]), &user);
        break;
    }
    case Path::ElementType::Arc: {
        double x = v[0], y = v[1], radius = std::fabs(v[2]);
        double end = Path::arcEnd(v[3], v[4], element.clockwise);
        cairo_matrix_t m;
        cairo_get_matrix(m_cairo, &m);
        // The matrix columns times the radius are the images of the horizontal and vertical
        // radius. The translation enters through the centre alone.
        Ellipse ellipse{toDevice(x, y), Point{m.xx * radius, m.yx * radius}, Point{m.xy * radius, m.yy * radius}};
        bool clockwise = element.clockwise;
        addEllipticArc(ellipse, v[3], end - v[3], [&](double from, double to) {
            // cairo_arc raises an end angle below the start by full turns, and cairo_arc_negative
            // lowers one above it, so the call must match the direction of the sweep.
            if (clockwise)
                cairo_arc_negative(m_cairo, x, y, radius, from, to);
            else
                cairo_arc(m_cairo, x, y, radius, from, to);
        });
        break;
    }
    case Path::ElementType::Rect: {
        // The corners follow cairo_rectangle's order, so both branches wind the same way, for
        // negative sizes too.
        const Point corners[4] = {{v[0], v[1]}, {v[0] + v[2], v[1]}, {v[0] + v[2], v[1] + v[3]}, {v[0], v[1] + v[3]}};
        Point device[4];
        Box box = deviceBox(m_width, m_height);
        bool inside = true;
        for (int i = 0; i < 4; ++i) {
            device[i] = toDevice(corners[i].x, corners[i].y);
            inside = inside && box.contains(device[i]);
        }
        if (inside) {
            cairo_rectangle(m_cairo, v[0], v[1], v[2], v[3]);
            // cairo_rectangle closes its subpath, which leaves the current point at the first
            // corner.
            m_pathPoint = m_pathStart = device[0];
            m_hasPathPoint = true;
            break;
        }
        pathMoveTo(device[0], nullptr);
        for (int i = 1; i < 4; ++i)
            pathLineTo(device[i], nullptr);
        pathClose();
        break;
    }
    case Path::ElementType::Ellipse: {
        // A zero radius would make the scale below singular, and Cairo's context would then stay
        // in an error state.
        if (v[2] == 0 || v[3] == 0)
            break;
        cairo_matrix_t m;
        cairo_get_matrix(m_cairo, &m);
        // A negative size gives a negative radius but still the right centre: x 10 with width -4
        // gives rx -2 and centre 8.
        double rx = v[2] / 2, ry = v[3] / 2;
        Ellipse ellipse{toDevice(v[0] + rx, v[1] + ry), Point{m.xx * rx, m.yx * rx}, Point{m.xy * ry, m.yy * ry}};
        cairo_new_sub_path(m_cairo);
        // Forgotten along with Cairo's current point; otherwise a line would join the ellipse to
        // earlier geometry.
        m_hasPathPoint = false;
        addEllipticArc(ellipse, 0, kTwoPi, [&](double from, double to) {
            // The unit circle is stretched by a temporary matrix. Restoring it keeps Cairo's
            // matrix in step with the CTM and a later stroke's pen unstretched.
            cairo_matrix_t saved;
            cairo_get_matrix(m_cairo, &saved);
            cairo_translate(m_cairo, v[0] + rx, v[1] + ry);
            cairo_scale(m_cairo, rx, ry);
            cairo_arc(m_cairo, 0, 0, 1, from, to);
            cairo_set_matrix(m_cairo, &saved);
        });
        // Does nothing if the ellipse was rejected as not finite, because no current point was
        // set.
        pathClose();
        break;
    }
    case Path::ElementType::Close:
        pathClose();
        break;
    }
}

ContextRef Context::createBitmap(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                 const ColorSpaceRef& space, uint32_t bitmapInfo)
{
    // The limit also keeps width × 4 at or below 131068 and lets the constructor cast both sizes
    // to int.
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
    // At 4 bytes a pixel a width of 10 needs 40: a row length of 36 is too short, and 42 is no
    // multiple of 4.
    if (bytesPerRow < width * bytesPerPixel || bytesPerRow % bytesPerPixel != 0)
        return nullptr;
    bool owns = data == nullptr;
    if (owns) {
        // The extra byte avoids a request for zero bytes, which may return null and would make an
        // empty bitmap look like a failed allocation.
        data = calloc(height * bytesPerRow + 1, 1);
        if (!data)
            return nullptr;
    }
    ContextRef context =
        std::make_shared<Context>(data, owns, width, height, bitsPerComponent, bytesPerRow, space, bitmapInfo);
    // The 16-bit layout has no Cairo context by design. On this return the destructor frees the
    // memory if it is owned.
    if (bytesPerPixel == 4 && !context->m_cairo)
        return nullptr;
    return context;
}

Context::Context(void* data, bool ownsData, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                 ColorSpaceRef space, uint32_t bitmapInfo)
    : m_data(data), m_ownsData(ownsData), m_width(width), m_height(height), m_bitsPerComponent(bitsPerComponent),
      m_bytesPerRow(bytesPerRow), m_bitmapInfo(bitmapInfo), m_space(std::move(space))
{
    // This bottom state is never popped, so m_state.back() is valid throughout.
    m_state.push_back(State{AffineTransform::identity(), {0, 0, 0, 1}, {0, 0, 0, 1}, false});
    if (bitsPerComponent != 8)
        return;
    cairo_surface_t* surface = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(data), CAIRO_FORMAT_ARGB32, int(width), int(height), int(bytesPerRow));
    // Cairo signals failure through an object in an error state, not null, so the status is asked
    // and the object still destroyed.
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
    // At height 100, user y 0 maps to device y 100 and y 100 to 0. The flip lives only in Cairo's
    // matrix; the CTM in State starts as the identity.
    cairo_set_matrix(cairo, &flip);
    // Cairo's own default is 2.
    cairo_set_line_width(cairo, 1);
    // Stored only after both succeeded, so a non-null m_cairo implies a surface.
    m_surface = surface;
    m_cairo = cairo;
}

Context::~Context()
{
    if (m_cairo)
        cairo_destroy(m_cairo);
    if (m_surface) {
        // Finishing makes Cairo let go of the pixels even if another reference keeps the surface
        // alive; it must come before the free below.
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
    // Cairo's save covers what State lacks: the clip, line width and dash.
    if (m_cairo)
        cairo_save(m_cairo);
}

void Context::restoreGState()
{
    // With one state left there is no matching cairo_save, and an unmatched cairo_restore would
    // put Cairo in an error state.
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
    // The product is tested too, since two invertible matrices can multiply into one that
    // overflows or underflows.
    if (!transform.isInvertible() || !state.ctm.isInvertible()) {
        // Cairo refuses such a matrix for good; the context draws nothing
        // until this state is restored.
        state.singular = true;
        return;
    }
    // Once the state is singular, Cairo's matrix lags behind the CTM until a restore brings both
    // back.
    if (m_cairo && !state.singular) {
        cairo_matrix_t matrix = cairoMatrix(transform);
        cairo_transform(m_cairo, &matrix);
    }
}

void Context::setRGBFillColor(double red, double green, double blue, double alpha)
{
    // Kept in State until paint, because Cairo has one source for filling and stroking alike.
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
    // The negated comparison also catches NaN, which is neither above nor below 0.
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
    // Stops at the first bad length. For {0, 0} the total stays 0, a pattern Cairo would reject.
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
    forgetPath();
}

void Context::moveToPoint(double x, double y)
{
    // Bad input leaves the path as it was. Nothing is gathered while nothing can be painted, so
    // elements added under a singular transform are still absent after the restore.
    if (!paintsNothing() && finite({x, y}))
        appendElement(Path::Element{Path::ElementType::MoveTo, {x, y, 0, 0, 0}, false});
}

void Context::addLineToPoint(double x, double y)
{
    if (!paintsNothing() && finite({x, y}))
        appendElement(Path::Element{Path::ElementType::LineTo, {x, y, 0, 0, 0}, false});
}

void Context::addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise)
{
    if (!paintsNothing() && finite({x, y, radius, startAngle, endAngle}))
        appendElement(Path::Element{Path::ElementType::Arc, {x, y, radius, startAngle, endAngle}, clockwise});
}

void Context::addRect(Rect rect)
{
    if (!paintsNothing() && finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        appendElement(Path::Element{
            Path::ElementType::Rect, {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, 0}, false});
}

void Context::addEllipseInRect(Rect rect)
{
    if (!paintsNothing() && finite({rect.origin.x, rect.origin.y, rect.size.width, rect.size.height}))
        appendElement(Path::Element{
            Path::ElementType::Ellipse, {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height, 0}, false});
}

void Context::addPath(const Path& path)
{
    if (paintsNothing())
        return;
    // Elements are mapped by the matrix in force now; a later concatCTM does not move them.
    for (const Path::Element& element : path.elements())
        appendElement(element);
}

void Context::closePath()
{
    // Tests m_cairo rather than paintsNothing(), so a path begun before a singular transform can
    // still be closed.
    if (m_cairo && cairo_has_current_point(m_cairo))
        pathClose();
}

bool Context::isPathEmpty() const { return !m_cairo || !cairo_has_current_point(m_cairo); }

void Context::paint(const double* color, bool stroke)
{
    if (paintsNothing()) {
        // The path is consumed even when nothing shows, so that it does not leak into the next
        // one.
        beginPath();
        return;
    }
    // cairo_stroke and cairo_fill clear Cairo's path, so the tracked point goes with it.
    forgetPath();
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
    // Without this an unfinished path would be filled along with the rectangle.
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
    forgetPath();
    // The clip stays as it was, which cannot show: this state paints nothing, and its restore
    // brings back the saved clip.
    if (m_state.back().singular) {
        cairo_new_path(m_cairo);
        return;
    }
    // An empty path leaves an empty clip, which hides all painting until a restore. The call also
    // clears Cairo's path.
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
    // Cairo pads gradients by default, which would spread the end colours beyond the axis.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_NONE);
    cairo_save(m_cairo);
    // Cairo ties the pattern to the matrix in force at this call, so start and end are read in
    // user space.
    cairo_set_source(m_cairo, pattern);
    // Covers the whole clip without using or clearing the current path.
    cairo_paint(m_cairo);
    // Puts the previous source back, so Cairo drops its reference to the pattern.
    cairo_restore(m_cairo);
    cairo_pattern_destroy(pattern);
}

} // namespace vcg
