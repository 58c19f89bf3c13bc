// A bitmap context: pixel memory in one of two layouts with a drawing
// state, painted through Cairo.
//
// Layouts (bits per component, bitmap info):
// - 8, alpha premultiplied first, 32-bit little-endian: memory bytes B, G,
//   R, A with the colour multiplied by alpha; this is Cairo's ARGB32, so
//   painting goes straight into the memory.
// - 5, no alpha with the unused bit first, 16-bit little-endian: x1r5g5b5
//   words. Cairo has no such format: the context holds the memory and its
//   painting operations do nothing (canPaint() is false).
//
// Coordinates: the origin is the bottom-left corner of the bitmap, x to the
// right, y upwards, one unit a pixel, and the current transform (CTM) maps
// user space to that space. Row 0 of the memory is the top row.
//
// The drawing state (saved and restored as a whole): the CTM, the clip, the
// fill and stroke colours (opaque black at first), the line width (1) and
// the dash (none). The current path is not part of it: painting it (fill,
// stroke, clip) consumes it, and so do fillRect and strokeRect. The text
// matrix and position are kept apart from the state, as the text layer
// expects.
//
// A transform that is singular (or not finite) makes the context draw
// nothing until the state that concatenated it is restored.
//
// Far-out geometry: the path is handed to Cairo in device space as it is
// within a box reaching 2^20 pixels beyond every edge of the bitmap; what
// lies beyond the box is moved onto its edges (each point to the nearest
// point of the box), which keeps the winding of every point inside it and
// so fills and clips the same pixels. Arcs sweeping more than a full turn
// are drawn once round and then on to their end, and the parts of arcs
// far outside are laid down as chords, so that hostile numbers (a radius
// of 1e30, a sweep of 1e9, a transform scaled by 1e30) cost no more than
// ordinary ones. Strokes of lines that reach the box's edges draw along
// them, out of sight, and the dashes of such a line are counted along
// the moved path, not its true length.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "VcgColor.h"
#include "VcgGeometry.h"
#include "VcgGradient.h"
#include "VcgPath.h"

typedef struct _cairo cairo_t;
typedef struct _cairo_surface cairo_surface_t;

namespace vcg {

enum BitmapInfo : uint32_t {
    BitmapAlphaNoneSkipFirst = 0x01,
    BitmapAlphaPremultipliedFirst = 0x02,
    BitmapAlphaInfoMask = 0xFF,
    BitmapByteOrder16Little = 0x100,
    BitmapByteOrder32Little = 0x200,
    BitmapByteOrderMask = 0xF00,
};

class Context;
typedef std::shared_ptr<Context> ContextRef;

class Context {
public:
    // A context over `data` (which must outlive it) or, when `data` is
    // null, over zero-filled memory of its own. A row length of 0 means the
    // packed length (width × bytes per pixel); a given one must be at least
    // that and, for the 32-bit layout, a multiple of 4. Null for another
    // layout, without a colour space, or for a size beyond 32767.
    static ContextRef createBitmap(void* data, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
                                   const ColorSpaceRef& space, uint32_t bitmapInfo);
    ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    void* data() const { return m_data; }
    size_t width() const { return m_width; }
    size_t height() const { return m_height; }
    size_t bytesPerRow() const { return m_bytesPerRow; }
    size_t bitsPerComponent() const { return m_bitsPerComponent; }
    size_t bitsPerPixel() const { return m_bitsPerComponent == 8 ? 32 : 16; }
    uint32_t bitmapInfo() const { return m_bitmapInfo; }
    const ColorSpaceRef& colorSpace() const { return m_space; }
    bool canPaint() const { return m_cairo != nullptr; }

    // Finishes pending painting before the memory is read directly, and
    // tells the painter that the memory was written directly.
    void flush();
    void markDirty();

    void saveGState();
    // Does nothing without a saved state.
    void restoreGState();
    void concatCTM(const AffineTransform& transform);
    AffineTransform getCTM() const { return m_state.back().ctm; }

    void setRGBFillColor(double red, double green, double blue, double alpha);
    void setRGBStrokeColor(double red, double green, double blue, double alpha);
    void setFillColorWithColor(const ColorRef& color);
    void setStrokeColorWithColor(const ColorRef& color);
    // A negative width (or one that is not a number) is 0.
    void setLineWidth(double width);
    // Dashes of the given lengths, starting `phase` into the pattern; a
    // count of 0 removes the dash. A pattern with a negative or infinite
    // length, or with only zero lengths, draws solid lines.
    void setLineDash(double phase, const double* lengths, size_t count);

    // The current path, in user space.
    void beginPath();
    void moveToPoint(double x, double y);
    void addLineToPoint(double x, double y);
    void addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
    void addRect(Rect rect);
    void addEllipseInRect(Rect rect);
    void addPath(const Path& path);
    void closePath();
    bool isPathEmpty() const;

    // Nonzero winding fill, and stroke, of the current path with the fill
    // or stroke colour.
    void fillPath();
    void strokePath();
    void fillRect(Rect rect);
    void strokeRect(Rect rect);
    // Intersects the clip with the current path.
    void clip();
    // Paints the gradient through the clip along the axis from `start` to
    // `end` (user space): the first stop's colour at `start`, the last at
    // `end`, nothing before or after them.
    void drawLinearGradient(const Gradient& gradient, Point start, Point end);

    // Text is drawn in text space, mapped by the text matrix (whose
    // translation is the text position) into user space.
    void setTextMatrix(const AffineTransform& matrix) { m_textMatrix = matrix; }
    const AffineTransform& textMatrix() const { return m_textMatrix; }
    void setTextPosition(double x, double y)
    {
        m_textMatrix.tx = x;
        m_textMatrix.ty = y;
    }
    Point textPosition() const { return Point{m_textMatrix.tx, m_textMatrix.ty}; }

    // For the text layer: the Cairo context, null when the context cannot
    // paint; its user space is this context's user space. Paint through it
    // only while paintsNothing() is false.
    cairo_t* cairoContext() const { return m_cairo; }
    bool paintsNothing() const { return !m_cairo || m_state.back().singular; }

    Context(void* data, bool ownsData, size_t width, size_t height, size_t bitsPerComponent, size_t bytesPerRow,
            ColorSpaceRef space, uint32_t bitmapInfo);

private:
    struct State {
        AffineTransform ctm;
        double fill[4];
        double stroke[4];
        bool singular;
    };

    struct Ellipse;

    void paint(const double* color, bool stroke);

    // The path in device space (see "Far-out geometry" above). `user`,
    // when given, is the same point in user space: inside the box it goes
    // to Cairo as the caller gave it.
    void pathMoveTo(Point device, const Point* user);
    void pathLineTo(Point device, const Point* user);
    void pathClose();
    void forgetPath() { m_hasPathPoint = false; }
    // Adds the segment from the current point as it is when every point
    // of it is moved to the nearest point of the box.
    void traceClamped(Point from, Point to);
    Point toDevice(double x, double y) const;
    // An arc of the ellipse from angle `start` over `sweep` radians;
    // `inUserSpace` adds a piece of it that lies inside the box to Cairo
    // in user space.
    template <class UserArc>
    void addEllipticArc(const Ellipse& ellipse, double start, double sweep, UserArc inUserSpace);
    template <class UserArc>
    void addArcPiece(const Ellipse& ellipse, double from, double to, int depth, int& budget, UserArc& inUserSpace);
    void appendElement(const Path::Element& element);

    void* m_data;
    bool m_ownsData;
    size_t m_width;
    size_t m_height;
    size_t m_bitsPerComponent;
    size_t m_bytesPerRow;
    uint32_t m_bitmapInfo;
    ColorSpaceRef m_space;
    cairo_surface_t* m_surface = nullptr;
    cairo_t* m_cairo = nullptr;
    std::vector<State> m_state;
    AffineTransform m_textMatrix;
    // The current point and the start of the subpath in device space, as
    // given (before they are moved into the box).
    Point m_pathPoint;
    Point m_pathStart;
    bool m_hasPathPoint = false;
};

} // namespace vcg
