// A mutable path: subpaths of lines, circular arcs, rectangles and
// ellipses, kept as the list of calls that built it, so that it can be
// added to a context any number of times.
//
// Arcs follow the context's y-up convention: angles are in radians from
// the positive x axis towards the positive y axis, and a clockwise arc runs
// towards decreasing angles. An arc that starts while a subpath is open is
// joined to it by a straight line; without an open subpath it starts one.
#pragma once

#include <memory>
#include <vector>

#include "VcgGeometry.h"

namespace vcg {

class Path;
typedef std::shared_ptr<Path> PathRef;

class Path {
public:
    enum class ElementType {
        MoveTo,
        LineTo,
        Arc,
        Rect,
        Ellipse,
        Close
    };

    struct Element {
        ElementType type;
        // MoveTo, LineTo: the point. Arc: centre, radius, start and end
        // angle, clockwise. Rect, Ellipse: the rectangle (x, y, w, h).
        double values[5];
        bool clockwise;
    };

    static PathRef create() { return std::make_shared<Path>(); }
    PathRef copy() const { return std::make_shared<Path>(*this); }

    void moveToPoint(double x, double y);
    void addLineToPoint(double x, double y);
    void addArc(double x, double y, double radius, double startAngle, double endAngle, bool clockwise);
    // A closed subpath of its own: the four corners, anticlockwise in the
    // y-up space starting at the origin corner.
    void addRect(Rect rect);
    // A closed subpath of its own.
    void addEllipseInRect(Rect rect);
    // Closes the open subpath; its start becomes the current point.
    // Nothing before the first element.
    void closeSubpath();

    bool isEmpty() const { return m_elements.empty(); }
    const std::vector<Element>& elements() const { return m_elements; }
    // The end angle that an arc from `startAngle` reaches in its direction
    // (see above): `endAngle` moved by whole turns when it lies behind.
    static double arcEnd(double startAngle, double endAngle, bool clockwise);
    // The smallest rectangle that holds every point the path passes through
    // (arcs and ellipses by their true extremes); the zero rectangle for an
    // empty path.
    Rect boundingBox() const;

private:
    void add(ElementType type, double v0, double v1, double v2 = 0, double v3 = 0, double v4 = 0,
             bool clockwise = false);

    std::vector<Element> m_elements;
    bool m_hasCurrentPoint = false;
};

} // namespace vcg
