// Draws the demo's chart-type icons: one small pictogram per icon name of
// the demo-type table, at 32 x 32 pixels ("<name>.png") and at 64 x 64
// ("<name>@2x.png"), on a transparent ground, written as PNG files into the
// folder given as the only argument. Run by the build.
//
// Every pictogram is drawn in a 32-unit square (origin top left, y down)
// that each size scales to its pixels.
#include <cmath>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "DemoTypes.h"
#include "MBitmapDrawing.h"
#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NColor.h"
#include "NImageEncoder.h"
#include "NMutableData.h"

namespace {

constexpr float kPi = 3.14159265f;

struct Point {
    float x, y;
};

// The drawing of one icon at one scale: coordinates in the 32-unit square.
class Pen {
public:
    // The pen keeps the bare pointer, so the drawing must outlive it.
    Pen(MBitmapDrawing* drawing, float scale) : m_drawing(drawing), m_scale(scale) {}

    // Sets the stroke colour too, so a line or frame drawn after a fill call takes the fill's
    // colour until stroke() is called again. The line width is left as it was.
    void fill(unsigned rgb)
    {
        m_drawing->setFillColor(color(rgb).get());
        m_drawing->setStrokeColor(color(rgb).get());
    }
    // Leaves the fill colour alone. The width is in units of the square, so 1.5 becomes 3 pixels
    // at scale 2.
    void stroke(unsigned rgb, float width)
    {
        m_drawing->setStrokeColor(color(rgb).get());
        m_drawing->setLineWidth(width * m_scale);
    }
    void rect(float x, float y, float width, float height)
    {
        m_drawing->fillRect(NRect{NPoint{x * m_scale, y * m_scale}, NSize{width * m_scale, height * m_scale}});
    }
    void frame(float x, float y, float width, float height)
    {
        m_drawing->strokeRect(NRect{NPoint{x * m_scale, y * m_scale}, NSize{width * m_scale, height * m_scale}});
    }
    void circle(float x, float y, float radius) { m_drawing->fillCircle(x * m_scale, y * m_scale, radius * m_scale); }
    void ring(float x, float y, float radius) { m_drawing->strokeCircle(x * m_scale, y * m_scale, radius * m_scale); }
    void line(float x1, float y1, float x2, float y2)
    {
        m_drawing->drawLine(x1 * m_scale, y1 * m_scale, x2 * m_scale, y2 * m_scale);
    }
    // Leaves the line open; a caller wanting a closed outline repeats the first point at the end,
    // as radar does.
    void polyline(const std::vector<Point>& points)
    {
        trace(points, false);
        m_drawing->strokePath();
        m_drawing->resetPath();
    }
    // The points must run round the outline in order. The strip shapes below therefore list one
    // edge forwards and the other backwards.
    void polygon(const std::vector<Point>& points)
    {
        trace(points, true);
        m_drawing->fillPath();
        m_drawing->resetPath();
    }
    // A pie slice from `start` over `sweep` radians, counter-clockwise as
    // the image shows it, angle 0 pointing right.
    void wedge(float x, float y, float radius, float start, float sweep)
    {
        // Starting at the centre and closing back to it makes a slice rather than a segment cut
        // off by a chord. The path is not reset first, so this relies on each path method here
        // leaving it empty when it ends.
        m_drawing->pathMoveToPoint(x * m_scale, y * m_scale);
        m_drawing->pathAddArc(x * m_scale, y * m_scale, radius * m_scale, start, start + sweep, false);
        m_drawing->pathClose();
        m_drawing->fillPath();
        m_drawing->resetPath();
    }
    // An arc stroked with the stroke colour and width.
    void arc(float x, float y, float radius, float start, float sweep)
    {
        float a = start;
        // Moves to the arc's own first point, so no line from the centre is stroked. The sine is
        // subtracted because y grows downward while angles run counter-clockwise: centre (16, 16),
        // radius 10 and start 0 give (26, 16), and a quarter turn gives (16, 6).
        m_drawing->pathMoveToPoint((x + radius * std::cos(a)) * m_scale, (y - radius * std::sin(a)) * m_scale);
        m_drawing->pathAddArc(x * m_scale, y * m_scale, radius * m_scale, start, start + sweep, false);
        m_drawing->strokePath();
        m_drawing->resetPath();
    }

private:
    // Splits 0xRRGGBB into bytes, always opaque: 0x2F7FD8 becomes 47, 127, 216. Callers pass
    // .get() of the returned temporary, which lives until the end of that statement and so through
    // the call.
    static NSmartPtr<NColor> color(unsigned rgb)
    {
        return NColor::colorWithRGBA((rgb >> 16) & 0xFF, (rgb >> 8) & 0xFF, rgb & 0xFF, 255);
    }
    // Only builds the path, dropping any earlier one; the caller strokes or fills it and then
    // resets it.
    void trace(const std::vector<Point>& points, bool close)
    {
        m_drawing->resetPath();
        for (size_t i = 0; i < points.size(); ++i) {
            if (i == 0)
                m_drawing->pathMoveToPoint(points[i].x * m_scale, points[i].y * m_scale);
            else
                m_drawing->pathAddLineToPoint(points[i].x * m_scale, points[i].y * m_scale);
        }
        if (close)
            m_drawing->pathClose();
    }

    // Not owned: it is obtained from the bitmap that writeIcon holds while the pen draws.
    MBitmapDrawing* m_drawing;
    // Pixels per unit of the square: 1 for the plain icon, 2 for the @2x one.
    float m_scale;
};

constexpr unsigned kBlue = 0x2F7FD8, kOrange = 0xF0932B, kGreen = 0x3AAA5C, kRed = 0xD9453D, kPurple = 0x8E5CC4,
                   kAxis = 0x5A5F66;

// One stroke down the left side and along the bottom. It leaves the axis colour and width set, so
// a pictogram calling it chooses its own colours afterwards and paints over the axes.
void axes(Pen& pen)
{
    pen.stroke(kAxis, 1.5f);
    pen.polyline({{4, 3}, {4, 28}, {29, 28}});
}

void column(Pen& pen)
{
    axes(pen);
    const float heights[] = {12, 20, 9, 16};
    const unsigned colors[] = {kBlue, kOrange, kBlue, kOrange};
    for (int i = 0; i < 4; ++i) {
        pen.fill(colors[i]);
        // Columns stand on y = 27, just above the axis at 28. As y grows downward, the top is 27
        // minus the height: the first column, 12 high, runs from 15 to 27.
        pen.rect(7 + 5.5f * float(i), 27 - heights[i], 4, heights[i]);
    }
}

void bar(Pen& pen)
{
    axes(pen);
    const float widths[] = {14, 22, 10, 18};
    const unsigned colors[] = {kBlue, kOrange, kBlue, kOrange};
    for (int i = 0; i < 4; ++i) {
        pen.fill(colors[i]);
        // Bars start just right of the axis at x = 4 and step down by 5.5, which leaves 1.5
        // between them.
        pen.rect(5, 5 + 5.5f * float(i), widths[i], 4);
    }
}

// Ordered left to right, which area relies on when it closes the shape; line strokes the same
// points.
const std::vector<Point> kCurve = {{5, 20}, {10, 12}, {15, 16}, {20, 8}, {25, 13}, {29, 6}};

void area(Pen& pen)
{
    axes(pen);
    std::vector<Point> shape = kCurve;
    // Bottom right first, then bottom left, continuing from the curve's right end. The other order
    // would make the outline cross itself.
    shape.push_back({29, 27});
    shape.push_back({5, 27});
    pen.fill(kBlue);
    pen.polygon(shape);
}

void line(Pen& pen)
{
    axes(pen);
    pen.stroke(kBlue, 2.5f);
    pen.polyline(kCurve);
    pen.stroke(kOrange, 2.5f);
    pen.polyline({{5, 25}, {10, 20}, {15, 22}, {20, 17}, {25, 19}, {29, 15}});
}

// Neighbouring points differ in one coordinate only, so each segment is level or upright.
void step(Pen& pen)
{
    axes(pen);
    pen.stroke(kBlue, 2.5f);
    pen.polyline({{5, 22}, {11, 22}, {11, 14}, {17, 14}, {17, 18}, {23, 18}, {23, 8}, {29, 8}});
}

void ribbon(Pen& pen)
{
    const unsigned colors[] = {kBlue, kOrange, kGreen};
    // Back to front: ribbon 2, shifted by (8, -8), is painted first so that the nearer ones cover
    // it.
    for (int i = 2; i >= 0; --i) {
        float dx = 4.0f * float(i), dy = -4.0f * float(i);
        std::vector<Point> top = {{3 + dx, 22 + dy}, {9 + dx, 15 + dy}, {15 + dx, 19 + dy}, {21 + dx, 12 + dy}};
        std::vector<Point> band = top;
        // Walks the top edge backwards, 6 units lower, to finish the outline without crossing it.
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            band.push_back({it->x, it->y + 6});
        pen.fill(colors[i]);
        pen.polygon(band);
    }
}

// The sweeps 1.2, 0.5 and 0.3 pi add up to a full turn, and each slice starts where the previous
// one ended. Changing one sweep means changing the later starts as well.
void pie(Pen& pen)
{
    pen.fill(kBlue);
    pen.wedge(16, 16, 13, 0, 1.2f * kPi);
    pen.fill(kOrange);
    pen.wedge(16, 16, 13, 1.2f * kPi, 0.5f * kPi);
    pen.fill(kGreen);
    pen.wedge(16, 16, 13, 1.7f * kPi, 0.3f * kPi);
}

void doughnut(Pen& pen)
{
    // In multiples of pi, adding up to 2 for a closed ring; start accumulates them as 0, 1.2, 1.7.
    const float sweeps[] = {1.2f, 0.5f, 0.3f};
    const unsigned colors[] = {kBlue, kOrange, kGreen};
    float start = 0;
    for (int i = 0; i < 3; ++i) {
        // The ring is a thick stroke rather than a filled shape: 7 units wide around radius 10, it
        // covers radii 6.5 to 13.5.
        pen.stroke(colors[i], 7);
        pen.arc(16, 16, 10, start * kPi, sweeps[i] * kPi);
        start += sweeps[i];
    }
}

void bubble(Pen& pen)
{
    axes(pen);
    pen.fill(kBlue);
    pen.circle(11, 19, 5);
    pen.fill(kOrange);
    pen.circle(21, 11, 6.5f);
    pen.fill(kGreen);
    pen.circle(24, 23, 3);
}

void scatter(Pen& pen)
{
    axes(pen);
    const Point blue[] = {{8, 22}, {12, 17}, {17, 19}, {22, 10}, {26, 14}};
    const Point orange[] = {{9, 12}, {14, 24}, {19, 13}, {24, 21}, {27, 7}};
    pen.fill(kBlue);
    for (Point p : blue)
        pen.circle(p.x, p.y, 2);
    pen.fill(kOrange);
    for (Point p : orange)
        pen.circle(p.x, p.y, 2);
}

void surface(Pen& pen)
{
    // A wavy sheet seen from above at an angle: rows of a grid, each
    // shifted by the wave, filled back to front.
    const unsigned colors[] = {kPurple, kBlue, kGreen, kOrange, kRed};
    for (int row = 0; row < 5; ++row) {
        std::vector<Point> top, shape;
        for (int column = 0; column <= 6; ++column) {
            float x = 3 + 3.2f * float(column) + 1.5f * float(row);
            // Rows lie 4 units apart and the sine shifts its phase by 0.6 per row, so the crests
            // drift sideways. Row 1, column 2 gives x = 3 + 6.4 + 1.5 = 10.9 and y = 12 - 3
            // sin(2.4), about 9.97.
            float y = 8 + 4.0f * float(row) - 3 * std::sin(float(column) * 0.9f + float(row) * 0.6f);
            top.push_back({x, y});
        }
        shape = top;
        // The lower edge, 4 units down and right to left, turns the wavy line into a strip.
        for (auto it = top.rbegin(); it != top.rend(); ++it)
            shape.push_back({it->x, it->y + 4});
        pen.fill(colors[row]);
        pen.polygon(shape);
    }
}

void candlestick(Pen& pen)
{
    struct Candle {
        float high, open, close, low;
    };
    const Candle candles[] = {{6, 10, 18, 24}, {9, 20, 13, 27}, {4, 8, 16, 20}, {11, 22, 15, 26}};
    for (int i = 0; i < 4; ++i) {
        const Candle& c = candles[i];
        float x = 6 + 6.5f * float(i);
        unsigned color = c.open < c.close ? kGreen : kRed;
        pen.stroke(color, 1.5f);
        // The wick runs through the middle of the 4-unit body and is drawn first, so the body
        // covers its centre part.
        pen.line(x + 2, c.high, x + 2, c.low);
        pen.fill(color);
        // Open may lie above or below close, so the smaller y is the top edge and the height is
        // the absolute difference: 20 and 13 give a body from 13, 7 high.
        pen.rect(x, std::fmin(c.open, c.close), 4, std::fabs(c.close - c.open));
    }
}

void ohlc(Pen& pen)
{
    // The same four candles as in candlestick, each row being high, open, close, low as y
    // positions. The open tick goes to the left of the stem and the close tick to the right.
    const float bars[][4] = {{6, 10, 18, 24}, {9, 20, 13, 27}, {4, 8, 16, 20}, {11, 22, 15, 26}};
    for (int i = 0; i < 4; ++i) {
        float x = 7 + 6.5f * float(i);
        pen.stroke(bars[i][1] < bars[i][2] ? kGreen : kRed, 2);
        pen.line(x, bars[i][0], x, bars[i][3]);
        pen.line(x - 3, bars[i][1], x, bars[i][1]);
        pen.line(x, bars[i][2], x + 3, bars[i][2]);
    }
}

void band(Pen& pen)
{
    axes(pen);
    std::vector<Point> upper = {{5, 12}, {10, 7}, {15, 10}, {20, 5}, {25, 9}, {29, 6}};
    // Listed right to left, so that appending it to the upper edge gives one outline that does not
    // cross itself.
    std::vector<Point> lower = {{29, 17}, {25, 21}, {20, 16}, {15, 22}, {10, 18}, {5, 23}};
    std::vector<Point> shape = upper;
    shape.insert(shape.end(), lower.begin(), lower.end());
    pen.fill(kBlue);
    pen.polygon(shape);
    pen.stroke(kOrange, 2);
    pen.polyline({{5, 17}, {10, 13}, {15, 16}, {20, 11}, {25, 15}, {29, 12}});
}

void sequence(Pen& pen)
{
    // Start and end x of each block; the width passed to rect is their difference, so the first is
    // 10 wide. Rows are 6 apart and 4 high.
    const float spans[][2] = {{4, 14}, {10, 22}, {16, 28}, {7, 19}};
    const unsigned colors[] = {kBlue, kOrange, kGreen, kPurple};
    for (int i = 0; i < 4; ++i) {
        pen.fill(colors[i]);
        pen.rect(spans[i][0], 5 + 6.0f * float(i), spans[i][1] - spans[i][0], 4);
    }
}

void radar(Pen& pen)
{
    // End of the k-th of six spokes, 60 degrees apart. With y downward, -pi/2 points straight up
    // and growing angles turn clockwise: spoke(0, 13) is (16, 3) and spoke(1, 13) about (27.3,
    // 9.5).
    auto spoke = [](int k, float radius) {
        float angle = -kPi / 2 + 2 * kPi * float(k) / 6;
        return Point{16 + radius * std::cos(angle), 16 + radius * std::sin(angle)};
    };
    pen.stroke(kAxis, 1);
    std::vector<Point> web;
    for (int k = 0; k < 6; ++k) {
        web.push_back(spoke(k, 13));
        pen.line(16, 16, spoke(k, 13).x, spoke(k, 13).y);
    }
    // polyline does not close its path, so the first corner is repeated to draw the web's last
    // side.
    web.push_back(web.front());
    pen.polyline(web);
    // Distances from the centre, one per spoke; all stay below the web's radius of 13.
    const float values[] = {11, 7, 12, 6, 9, 5};
    std::vector<Point> shape;
    for (int k = 0; k < 6; ++k)
        shape.push_back(spoke(k, values[k]));
    pen.fill(kBlue);
    pen.polygon(shape);
}

void funnel(Pen& pen)
{
    const unsigned colors[] = {kBlue, kOrange, kGreen, kPurple};
    for (int i = 0; i < 4; ++i) {
        float top = 4 + 6.5f * float(i), bottom = top + 5.5f;
        // The half width falls 2.2 over a piece 5.5 high and 2.6 over the 6.5 to the next piece,
        // the same slope of 0.4, so the sides line up across the 1-unit gaps. The first piece
        // narrows from 13 to 10.8 and the second starts at 10.4.
        float halfTop = 13 - 2.6f * float(i), halfBottom = halfTop - 2.2f;
        pen.fill(colors[i]);
        pen.polygon({{16 - halfTop, top}, {16 + halfTop, top}, {16 + halfBottom, bottom}, {16 - halfBottom, bottom}});
    }
}

void heatmap(Pen& pen)
{
    const unsigned shades[] = {0xFDE7C8, 0xF7B267, 0xF0932B, 0xD9453D};
    // Indices into shades, so each must stay within 0-3.
    const int levels[4][4] = {{0, 1, 2, 3}, {1, 2, 3, 2}, {2, 3, 1, 0}, {3, 1, 0, 1}};
    for (int row = 0; row < 4; ++row)
        for (int column = 0; column < 4; ++column) {
            pen.fill(shades[levels[row][column]]);
            // Cells of 6.2 at a step of 6.7 leave gaps of 0.5; the last one ends at 29.3.
            pen.rect(3 + 6.7f * float(column), 3 + 6.7f * float(row), 6.2f, 6.2f);
        }
}

void tree(Pen& pen)
{
    // Branches come before the nodes so that the circles cover the line ends.
    pen.stroke(kAxis, 1.5f);
    pen.line(16, 6, 8, 16);
    pen.line(16, 6, 24, 16);
    pen.line(8, 16, 4, 26);
    pen.line(8, 16, 12, 26);
    pen.line(24, 16, 24, 26);
    pen.fill(kBlue);
    pen.circle(16, 6, 3.5f);
    pen.fill(kOrange);
    pen.circle(8, 16, 3);
    pen.circle(24, 16, 3);
    pen.fill(kGreen);
    for (float x : {4.0f, 12.0f, 24.0f})
        pen.circle(x, 26, 2.5f);
}

// The tiles fill the square from 3 to 29 both ways with 1-unit gaps, so resizing one means
// adjusting its neighbours.
void treemap(Pen& pen)
{
    pen.fill(kBlue);
    pen.rect(3, 3, 15, 26);
    pen.fill(kOrange);
    pen.rect(19, 3, 10, 14);
    pen.fill(kGreen);
    pen.rect(19, 18, 10, 5);
    pen.fill(kPurple);
    pen.rect(19, 24, 4.5f, 5);
    pen.fill(kRed);
    pen.rect(24.5f, 24, 4.5f, 5);
}

void map(Pen& pen)
{
    pen.stroke(kAxis, 1);
    // Drawn before the first fill call, which would replace the frame's stroke colour.
    pen.frame(2.5f, 4.5f, 27, 23);
    pen.fill(kGreen);
    pen.polygon({{5, 9}, {10, 7}, {14, 10}, {13, 15}, {10, 17}, {11, 23}, {8, 25}, {6, 19}, {4, 14}});
    pen.fill(kOrange);
    pen.polygon({{17, 8}, {24, 7}, {28, 11}, {25, 14}, {21, 13}, {19, 17}, {16, 13}});
    pen.fill(kBlue);
    pen.polygon({{20, 19}, {26, 18}, {27, 24}, {22, 25}});
}

void sankey(Pen& pen)
{
    pen.fill(0xA9C9EE);
    // Each pale flow meets its end blocks exactly: this one spans y 4 to 12 at x = 6 and 6 to 14
    // at x = 26, like the blue and green blocks below. Moving a block means moving the flow's
    // corners too.
    pen.polygon({{6, 4}, {12, 4}, {20, 6}, {26, 6}, {26, 14}, {20, 14}, {12, 12}, {6, 12}});
    pen.fill(0xF6C995);
    pen.polygon({{6, 14}, {12, 14}, {20, 16}, {26, 16}, {26, 28}, {20, 28}, {12, 28}, {6, 28}});
    pen.fill(kBlue);
    pen.rect(3, 4, 3, 8);
    pen.fill(kOrange);
    pen.rect(3, 14, 3, 14);
    pen.fill(kGreen);
    pen.rect(26, 6, 3, 8);
    pen.fill(kPurple);
    pen.rect(26, 16, 3, 12);
}

void multichart(Pen& pen)
{
    axes(pen);
    const float heights[] = {10, 16, 8, 13};
    pen.fill(kBlue);
    for (int i = 0; i < 4; ++i)
        pen.rect(7 + 5.5f * float(i), 27 - heights[i], 4, heights[i]);
    pen.stroke(kOrange, 2.5f);
    pen.polyline({{6, 8}, {12, 14}, {18, 6}, {24, 11}, {29, 5}});
    // stroke() left the fill colour blue, so the end dot needs its own fill call to match the
    // line.
    pen.fill(kOrange);
    pen.circle(29, 5, 2);
}

// Keys are the icon names of the demo-type table. A type with a new icon name needs an entry here,
// or main stops with an error.
const std::map<std::string, void (*)(Pen&)> kPictograms = {
    {"column", column},
    {"bar", bar},
    {"area", area},
    {"line", line},
    {"step", step},
    {"ribbon", ribbon},
    {"pie", pie},
    {"doughnut", doughnut},
    {"bubble", bubble},
    {"scatter", scatter},
    {"surface", surface},
    {"candlestick", candlestick},
    {"ohlc", ohlc},
    {"band", band},
    {"sequence", sequence},
    {"radar", radar},
    {"funnel", funnel},
    {"heatmap", heatmap},
    {"tree", tree},
    {"treemap", treemap},
    {"map", map},
    {"sankey", sankey},
    {"multichart", multichart},
};

// Draws and writes one icon at scale 1 or 2, reporting a failure on stderr and returning false.
// The name must have a pictogram, since at() throws for an unknown key; main checks that first.
bool writeIcon(const std::string& folder, const std::string& name, int scale)
{
    int pixels = 32 * scale;
    NSmartPtr<NBitmap> bitmap = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
    bitmap->setSize(NIntSize{pixels, pixels});
    bitmap->lock();
    // Cleared first because the pictograms paint only part of the square; the rest has to be
    // transparent.
    NBitmapCanvas::canvasWithBitmap(bitmap.get())->clearWithColor(NColor::clearColor().get());
    bitmap->unlock();
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(bitmap.get());
    if (!drawing) {
        fprintf(stderr, "demo icons: this build's bitmaps cannot draw\n");
        return false;
    }
    Pen pen(drawing, float(scale));
    kPictograms.at(name)(pen);

    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    if (NImageEncoder::encodeImage(bitmap.get(), data.get(), NImageEncoderFormatPNG) != NResultOK) {
        fprintf(stderr, "demo icons: could not encode %s\n", name.c_str());
        return false;
    }
    std::string path = folder + "/" + name + (scale == 2 ? "@2x" : "") + ".png";
    FILE* file = fopen(path.c_str(), "wb");
    // A file that did not open skips the write, and a short write counts as failure.
    bool written = file && fwrite(data->bytes(), 1, data->length(), file) == data->length();
    // Output is buffered, so an error such as a full disk may surface only on closing. The file is
    // closed even after a short write.
    if (file && fclose(file) != 0)
        written = false;
    if (!written)
        fprintf(stderr, "demo icons: could not write %s\n", path.c_str());
    return written;
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: %s <output folder>\n", argv[0]);
        return 2;
    }
    // Types can share an icon, as 0 and 24 share "column"; the set keeps each name once, so its
    // two files are written once.
    std::set<std::string> names;
    // The loop stays below kTypeCount, so demoType does not return null here.
    for (int64_t type = 0; type < demo::kTypeCount; ++type)
        names.insert(demo::demoType(type)->icon);
    for (const std::string& name : names) {
        if (!kPictograms.count(name)) {
            fprintf(stderr, "demo icons: no pictogram for \"%s\"\n", name.c_str());
            return 1;
        }
        // Stops at the first failure with a nonzero exit code; icons written before it stay in the
        // folder.
        if (!writeIcon(argv[1], name, 1) || !writeIcon(argv[1], name, 2))
            return 1;
    }
    return 0;
}
