// The vector and text drawing of a bitmap: shapes, a stored path, linear
// gradients, text at a point and in a rectangle, and text measuring.
// Implemented by the platform's bitmap (NBitmapPlatform); the pixel canvas
// forwards to it.
//
// Coordinates are pixels with the origin at the bitmap's top-left corner
// and y downwards. Angles are radians given to the platform's drawing
// unchanged, in its y-up space: angle 0 points right, π/2 up in the image,
// and a clockwise arc turns clockwise as the image shows it. Text drawn at
// a point sits with the left end of its baseline there.
#pragma once

#include "NGeometry.h"
#include "NInherits.h"
#include "NTArray.h"
#include "NTransform.h"

class NArray;
class NAttributedString;
class NColor;
class NFont;
class NString;

enum _NTextAlignment : int32_t {
    NTextAlignmentLeft = 0,
    NTextAlignmentRight = 1,
    NTextAlignmentCenter = 2,
    NTextAlignmentJustified = 3,
};

enum _NLineBreakMode : int32_t {
    NLineBreakModeClip = 0,
    NLineBreakModeCharacterWrap = 1,
    NLineBreakModeWordWrap = 2,
    NLineBreakModeTruncateHead = 3,
    NLineBreakModeTruncateTail = 4,
    NLineBreakModeTruncateMiddle = 5,
};

N_DECLARE_CLASSNAME(MBitmapDrawing);

class MBitmapDrawing : public NMixin<MBitmapDrawing, MBitmapDrawing_className> {
public:
    virtual void setFillColor(NColor* color) = 0;
    virtual void setStrokeColor(NColor* color) = 0;
    virtual void setTextColor(NColor* color) = 0;
    virtual void setTextAntialiasing(bool antialiasing) = 0;
    virtual void setLineWidth(float width) = 0;
    // `count` dash lengths, starting with a painted one; the count must be
    // above 0.
    virtual void setLineDash(const float* lengths, unsigned count) = 0;
    // Applied to the shapes and to the painting of the stored path.
    virtual void setTransform(NTransform transform) = 0;

    // Shapes: "draw" fills and then strokes.
    virtual void drawCircle(float x, float y, float radius) = 0;
    virtual void fillCircle(float x, float y, float radius) = 0;
    virtual void strokeCircle(float x, float y, float radius) = 0;
    virtual void drawLine(float x1, float y1, float x2, float y2) = 0;
    virtual void drawArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise) = 0;
    virtual void drawRect(const NRect& rect) = 0;
    virtual void fillRect(const NRect& rect) = 0;
    virtual void strokeRect(const NRect& rect) = 0;
    virtual void fillRoundedRect(const NRect& rect, float radius) = 0;
    virtual void strokeRoundedRect(const NRect& rect, float radius) = 0;

    // The stored path: built call by call, painted any number of times,
    // emptied by resetPath.
    virtual void pathMoveToPoint(float x, float y) = 0;
    virtual void pathAddLineToPoint(float x, float y) = 0;
    virtual void pathAddCircle(float x, float y, float radius) = 0;
    virtual void pathAddRect(const NRect& rect) = 0;
    virtual void pathAddRoundedRect(const NRect& rect, float radius) = 0;
    virtual void pathAddArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise) = 0;
    virtual void pathClose() = 0;
    virtual void fillPath() = 0;
    // Fills the stored path with a linear gradient of the colours (NColor)
    // at the offsets (as many as colours); start and end are fractions of
    // the path's bounding box.
    virtual void fillPathWithGradient(const NPoint& start, const NPoint& end, NArray* colors,
                                      NTArray<float>& offsets) = 0;
    virtual void strokePath() = 0;
    virtual void resetPath() = 0;

    virtual void drawStringInRect(NString* text, NFont* font, _NTextAlignment alignment, _NLineBreakMode lineBreak,
                                  const NRect& rect) = 0;
    virtual void drawStringAtPoint(NString* text, NFont* font, float x, float y) = 0;
    virtual void drawAttributedStringAtPoint(NAttributedString* text, float x, float y) = 0;
    // The size the text needs, within the limit.
    virtual NSize sizeOfStringConstrainedToSize(NString* text, NFont* font, _NLineBreakMode lineBreak, NSize limit) = 0;
    // What the glyphs' ink covers, relative to the left end of the
    // baseline, y upwards.
    virtual NRect boundsOfString(NString* text, NFont* font) = 0;
    // The advance of each glyph, ligatures off; replaces the contents.
    virtual void glyphWidthsForString(NString* text, NFont* font, NTArray<double>& widths) = 0;
    virtual void glyphABC(unsigned short character, NFont* font, float& a, float& b, float& c) = 0;
};
