// Geometry of the drawing layer: points, sizes and rectangles in doubles,
// and 2D affine transforms. Coordinates of a bitmap context have their
// origin at the bottom-left corner, x to the right and y upwards.
#pragma once

namespace vcg {

struct Point {
    double x = 0;
    double y = 0;
};

struct Size {
    double width = 0;
    double height = 0;
};

struct Rect {
    Point origin;
    Size size;

    double minX() const;
    double minY() const;
    double maxX() const;
    double maxY() const;
    bool isEmpty() const { return !(size.width != 0 && size.height != 0); }
};

inline Rect makeRect(double x, double y, double width, double height) { return Rect{{x, y}, {width, height}}; }

// The same rectangle with a non-negative width and height.
Rect rectStandardize(Rect rect);
// The smallest rectangle with integer edges that contains the rectangle.
Rect rectIntegral(Rect rect);
// The smallest rectangle that contains both; an empty rectangle (zero
// area) does not count.
Rect rectUnion(Rect a, Rect b);

// x' = a·x + c·y + tx, y' = b·x + d·y + ty.
struct AffineTransform {
    double a = 1;
    double b = 0;
    double c = 0;
    double d = 1;
    double tx = 0;
    double ty = 0;

    static AffineTransform identity() { return AffineTransform{}; }
    static AffineTransform translation(double x, double y) { return AffineTransform{1, 0, 0, 1, x, y}; }

    Point apply(Point point) const { return Point{a * point.x + c * point.y + tx, b * point.x + d * point.y + ty}; }
    // This transform applied after `first`.
    AffineTransform after(const AffineTransform& first) const;
    bool isIdentity() const { return a == 1 && b == 0 && c == 0 && d == 1 && tx == 0 && ty == 0; }
    // False for a singular transform or one with a value that is not finite.
    bool isInvertible() const;
};

} // namespace vcg
