// A platform bitmap that draws nothing and writes every drawing call into
// its log, for the tests of what reaches the drawing interface.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

#include "NBitmapPlatform.h"
#include "NColor.h"
#include "NFont.h"
#include "NString.h"
#include "TestSupport.h"

namespace drawingtest {

// Declared in the header and defined once in DrawingTestSupport.cpp, so that several test files
// can include this without duplicate definitions.
N_DECLARE_CLASSNAME(LoggingDrawingBitmap);

// Stands in for a platform bitmap. Each drawing override appends one entry to `log`: the method's
// name, then its arguments separated by spaces. The tests compare these strings literally, so a
// change of name, argument order or number format here changes what they must expect.
class LoggingDrawingBitmap : public NInherits<LoggingDrawingBitmap, NBitmapPlatform, LoggingDrawingBitmap_className> {
public:
    // NBitmap: a size without pixels.
    void setSize(NIntSize size) override { m_size = size; }
    // Four bytes per pixel keep the row size consistent with the stored size, though no memory
    // stands behind it.
    int64_t bytesPerPixel() override { return 4; }
    int64_t bytesPerRow() override { return m_size.width * 4; }
    // Null, as there are no pixels: code that writes to them directly can't be tested with this
    // class.
    void* row(int64_t) override { return nullptr; }
    void* pixels() override { return nullptr; }
    NIntSize size() override { return m_size; }
    int64_t allocatedSize() override { return 0; }

    void setFillColor(NColor* color) override { add("setFillColor " + hex(color)); }
    void setStrokeColor(NColor* color) override { add("setStrokeColor " + hex(color)); }
    void setTextColor(NColor* color) override { add("setTextColor " + hex(color)); }
    // The cast is needed because a braced list doesn't allow the narrowing from bool to double.
    // The same holds for the other integer arguments logged below.
    void setTextAntialiasing(bool on) override { add("setTextAntialiasing", {double(on)}); }
    void setLineWidth(float width) override { add("setLineWidth", {width}); }
    void setLineDash(const float* lengths, unsigned count) override
    {
        // Copies `count` lengths, so the pointer must be valid for that many floats. The count
        // itself isn't logged but shows as the number of values.
        add("setLineDash", std::vector<double>(lengths, lengths + count));
    }
    // Logs just two of the matrix elements; a difference in any other element would go unseen.
    void setTransform(NTransform transform) override { add("setTransform", {transform.m[12], transform.m[13]}); }
    void drawCircle(float x, float y, float r) override { add("drawCircle", {x, y, r}); }
    void fillCircle(float x, float y, float r) override { add("fillCircle", {x, y, r}); }
    void strokeCircle(float x, float y, float r) override { add("strokeCircle", {x, y, r}); }
    void drawLine(float x1, float y1, float x2, float y2) override { add("drawLine", {x1, y1, x2, y2}); }
    void drawArc(float x, float y, float r, float start, float end, bool clockwise) override
    {
        add("drawArc", {x, y, r, start, end, double(clockwise)});
    }
    void drawRect(const NRect& rect) override { add("drawRect", values(rect)); }
    void fillRect(const NRect& rect) override { add("fillRect", values(rect)); }
    void strokeRect(const NRect& rect) override { add("strokeRect", values(rect)); }
    void fillRoundedRect(const NRect& rect, float r) override { add("fillRoundedRect", values(rect, r)); }
    void strokeRoundedRect(const NRect& rect, float r) override { add("strokeRoundedRect", values(rect, r)); }
    void pathMoveToPoint(float x, float y) override { add("pathMoveToPoint", {x, y}); }
    void pathAddLineToPoint(float x, float y) override { add("pathAddLineToPoint", {x, y}); }
    void pathAddCircle(float x, float y, float r) override { add("pathAddCircle", {x, y, r}); }
    void pathAddRect(const NRect& rect) override { add("pathAddRect", values(rect)); }
    void pathAddRoundedRect(const NRect& rect, float r) override { add("pathAddRoundedRect", values(rect, r)); }
    void pathAddArc(float x, float y, float r, float start, float end, bool clockwise) override
    {
        add("pathAddArc", {x, y, r, start, end, double(clockwise)});
    }
    void pathClose() override { add("pathClose"); }
    void fillPath() override { add("fillPath"); }
    // The colours are left out of the entry, and the offsets appear as their count alone.
    void fillPathWithGradient(const NPoint& start, const NPoint& end, NArray*, NTArray<float>& offsets) override
    {
        add("fillPathWithGradient", {start.x, start.y, end.x, end.y, double(offsets.count())});
    }
    void strokePath() override { add("strokePath"); }
    void resetPath() override { add("resetPath"); }
    // The font isn't logged in the text calls, so a wrong font would not show in the log.
    // Alignment and line break mode follow the rectangle as numbers.
    void drawStringInRect(NString* text, NFont*, _NTextAlignment alignment, _NLineBreakMode lineBreak,
                          const NRect& rect) override
    {
        add("drawStringInRect " + testsupport::utf8(text), values(rect, alignment, lineBreak));
    }
    void drawStringAtPoint(NString* text, NFont*, float x, float y) override
    {
        add("drawStringAtPoint " + testsupport::utf8(text), {x, y});
    }
    // Logs the position without the text. The canvas tests expect attributed strings to arrive run
    // by run through drawStringAtPoint, so this entry in their logs would be a mismatch.
    void drawAttributedStringAtPoint(NAttributedString*, float x, float y) override
    {
        add("drawAttributedStringAtPoint", {x, y});
    }
    NSize sizeOfStringConstrainedToSize(NString* text, NFont*, _NLineBreakMode lineBreak, NSize limit) override
    {
        add("sizeOfStringConstrainedToSize " + testsupport::utf8(text), {double(lineBreak), limit.width, limit.height});
        // A fixed answer that does not depend on the text or the limit, so a caller can check that
        // it was passed on.
        return NSize{11, 12};
    }
    NRect boundsOfString(NString* text, NFont*) override
    {
        add("boundsOfString " + testsupport::utf8(text));
        // Four different numbers, so that mixed-up fields are noticed.
        return NRect{NPoint{1, 2}, NSize{3, 4}};
    }
    // `glyphWidth` for each UTF-16 unit of the text.
    void glyphWidthsForString(NString* text, NFont*, NTArray<double>& widths) override
    {
        add("glyphWidthsForString " + testsupport::utf8(text));
        // Replaces whatever size the caller's array had.
        widths.resize(text->length());
        for (uint64_t i = 0; i < widths.count(); ++i)
            widths[i] = glyphWidth;
    }
    void glyphABC(unsigned short character, NFont*, float& a, float& b, float& c) override
    {
        add("glyphABC", {double(character)});
        // Distinct values show whether the three outputs keep their order.
        a = 1;
        b = 2;
        c = 3;
    }

    // Entries in call order. It is never cleared here, so a test that looks at one step at a time
    // must clear it first.
    std::vector<std::string> log;
    // The advance given to each character; tests change it before drawing to get sums they can
    // check.
    double glyphWidth = 5;

private:
    // A null colour is logged as "null" instead of being dereferenced.
    static std::string hex(NColor* color) { return color ? testsupport::utf8(color->hexValue()) : "null"; }
    // Flattens a rectangle to x, y, width, height and then the optional extras. A negative extra
    // means absent, so a radius of 0 is logged but a negative radius would vanish from the entry.
    static std::vector<double> values(const NRect& rect, double extra1 = -1, double extra2 = -1)
    {
        std::vector<double> result = {rect.origin.x, rect.origin.y, rect.size.width, rect.size.height};
        if (extra1 >= 0)
            result.push_back(extra1);
        if (extra2 >= 0)
            result.push_back(extra2);
        return result;
    }
    void add(const std::string& name, const std::vector<double>& arguments = {})
    {
        std::string entry = name;
        for (double value : arguments) {
            char text[32];
            // %g drops trailing zeros and keeps six significant digits: 20.0 is written 20, 23.5
            // stays 23.5 and 1000000 becomes 1e+06. Values that differ beyond the sixth digit look
            // the same in the log. 32 characters are ample for any double in this format.
            snprintf(text, sizeof text, " %g", value);
            entry += text;
        }
        log.push_back(entry);
    }

    // Empty until setSize is called, so bytesPerRow starts at 0.
    NIntSize m_size{0, 0};
};

} // namespace drawingtest
