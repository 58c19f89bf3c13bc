// The platform bitmap of this build: its pixels live in a bitmap context
// of the drawing layer (Cairo underneath), which draws shapes, paths,
// gradients and text straight into them. Created by the class factory for
// "NBitmapPlatform".
//
// Formats: BGRA32 (memory B, G, R, A, colour premultiplied by alpha), the
// one that draws; RGB555 keeps pixels but cannot draw (the drawing
// operations fail the assertion "Unsupported bitmap format"); any other
// format is refused by setFormat.
//
// Callers use top-left coordinates; the context's are bottom-left, y up,
// so every y becomes height − y (a rectangle x, y, w, h becomes x,
// height − y − h, w, h). The transform applies to shapes and to painting
// the stored path; gradients, text in a rectangle and attributed text
// ignore it.
//
// Fill and stroke colours, line width and dash live in the context: set
// them after setSize, which makes a new context (and loses the pixels).
// The text colour, the transform and the stored path live in the object.
// Text without a text colour is drawn opaque black.
#pragma once

#include "NBitmapPlatform.h"
#include "VcgContext.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NBitmapQuartz);

class NBitmapQuartz : public NInherits<NBitmapQuartz, NBitmapPlatform, NBitmapQuartz_className> {
public:
    NBitmapQuartz();

    // NBitmap
    void setFormat(NBitmapFormat format) override;
    // Locks nest; the pixel memory may be read and written while locked.
    void lock() override;
    void unlock() override;
    // Always a new, transparent context, also for the current size.
    void setSize(NIntSize size) override;
    int64_t bytesPerPixel() override { return m_bytesPerPixel; }
    int64_t bytesPerRow() override { return m_bytesPerRow; }
    void* row(int64_t index) override;
    void* pixels() override;
    NIntSize size() override { return NIntSize{m_width, m_height}; }
    int64_t allocatedSize() override { return m_height * m_width * m_bytesPerPixel; }
    // A new Quartz bitmap of the same format and size with a copy of the
    // pixels.
    NSmartPtr<NObject> copy() override;

    // MBitmapDrawing
    void setFillColor(NColor* color) override;
    void setStrokeColor(NColor* color) override;
    // Needs no context, but before the first setSize it has no effect.
    void setTextColor(NColor* color) override;
    void setTextAntialiasing(bool antialiasing) override;
    void setLineWidth(float width) override;
    void setLineDash(const float* lengths, unsigned count) override;
    void setTransform(NTransform transform) override;
    void drawCircle(float x, float y, float radius) override;
    void fillCircle(float x, float y, float radius) override;
    void strokeCircle(float x, float y, float radius) override;
    void drawLine(float x1, float y1, float x2, float y2) override;
    void drawArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise) override;
    void drawRect(const NRect& rect) override;
    void fillRect(const NRect& rect) override;
    void strokeRect(const NRect& rect) override;
    // Rounded rectangles put their straight edges on pixel centres for odd
    // line widths and on pixel edges for even ones.
    void fillRoundedRect(const NRect& rect, float radius) override;
    void strokeRoundedRect(const NRect& rect, float radius) override;
    void pathMoveToPoint(float x, float y) override;
    void pathAddLineToPoint(float x, float y) override;
    void pathAddCircle(float x, float y, float radius) override;
    void pathAddRect(const NRect& rect) override;
    void pathAddRoundedRect(const NRect& rect, float radius) override;
    void pathAddArc(float x, float y, float radius, float startAngle, float endAngle, bool clockwise) override;
    void pathClose() override;
    void fillPath() override;
    // The gradient is not extended beyond its ends; y fraction 0 is the
    // bottom of the path's bounding box in the image.
    void fillPathWithGradient(const NPoint& start, const NPoint& end, NArray* colors, NTArray<float>& offsets) override;
    void strokePath() override;
    void resetPath() override;
    // The lines that fit into the rectangle widened downwards by the font
    // size, starting one pixel right of it.
    void drawStringInRect(NString* text, NFont* font, _NTextAlignment alignment, _NLineBreakMode lineBreak,
                          const NRect& rect) override;
    void drawStringAtPoint(NString* text, NFont* font, float x, float y) override;
    // Runs take "NSFont" (an NFont), "CTForegroundColor" and
    // "CTBackgroundColor" (NColor) from their dictionaries; other keys have
    // no meaning on this platform.
    void drawAttributedStringAtPoint(NAttributedString* text, float x, float y) override;
    // The measuring operations give a never-sized bitmap a 128 × 128
    // context first.
    NSize sizeOfStringConstrainedToSize(NString* text, NFont* font, _NLineBreakMode lineBreak, NSize limit) override;
    NRect boundsOfString(NString* text, NFont* font) override;
    void glyphWidthsForString(NString* text, NFont* font, NTArray<double>& widths) override;
    void glyphABC(unsigned short character, NFont* font, float& a, float& b, float& c) override;

    // The transform as given, and whether it differs from the identity.
    const NTransform& transform() const { return m_transform; }
    bool hasTransform() const { return m_hasTransform; }

private:
    // Asserts a context that can paint.
    void checkContext();
    void checkPath();
    // Runs the painting inside the transform, when there is one.
    template <class Paint> void transformed(Paint paint);
    // Checks the context, adds the figure to its path inside the transform
    // and fills or strokes it.
    template <class Figure> void paint(bool stroke, Figure figure);
    // Appends the rounded rectangle (context coordinates) to the path.
    void addRoundedRect(vcg::Path& path, const NRect& rect, float radius);
    double flipY(double y) const { return double(m_height) - y; }
    vcg::Rect flip(const NRect& rect) const;
    void prepareForMeasuring();
    vcg::ColorRef textColorOrBlack() const;

    vcg::ContextRef m_context;
    vcg::ColorSpaceRef m_colorSpace;
    vcg::ColorRef m_textColor;
    vcg::PathRef m_path;
    NTransform m_transform;
    int64_t m_width;
    int64_t m_height;
    int64_t m_bytesPerPixel;
    int64_t m_bytesPerRow;
    bool m_hasTransform;
    float m_lineWidth;
    int32_t m_lockCount;
};
