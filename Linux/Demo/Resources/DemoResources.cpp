// Draws the demo's bundle images with the 2D drawing layer and writes them
// as PNG files (straight, not premultiplied, RGBA) into the folder given as
// the only argument. Run by the build.
//
// The time-axis images, each at 1x ("<name>.png") and at exactly twice the
// size ("<name>@2x.png"), on a transparent ground:
// - "slider-light", "slider-dark": the track, 24 x 6, a rounded bar whose
//   middle columns (the slider stretches the part between 0.42 and 0.58 of
//   its width) are all alike; the widget makes its ticks five track heights
//   long, 30 points;
// - "handler-light", "handler-dark": the handle, 32 x 32, a round knob; at
//   32 points it holds the 30-point ticks with a point to spare each side;
// - "play-<set>", "play-pushed-<set>": a triangle, 32 x 32;
// - "pause-<set>", "pause-pushed-<set>": two bars, 32 x 32;
//   for the sets "light", "dark" and "image" (the texture scheme), the
//   pushed forms darker than the normal ones.
// And "background.png": the texture of the image scheme, 1024 x 1024 and
// opaque, a soft gradient under a faint grid.
#include <png.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "VcgContext.h"

namespace {

constexpr double kPi = 3.14159265358979323846;

struct Rgb {
    double red, green, blue;
};

constexpr Rgb rgb(int red, int green, int blue) { return Rgb{red / 255.0, green / 255.0, blue / 255.0}; }

// A canvas of `width` x `height` points at `scale` pixels a point, its
// user space in points with the origin at the bottom left.
struct Canvas {
    vcg::ContextRef context;

    Canvas(int width, int height, int scale)
    {
        context = vcg::Context::createBitmap(nullptr, size_t(width * scale), size_t(height * scale), 8, 0,
                                             vcg::ColorSpace::createDeviceRGB(),
                                             vcg::BitmapAlphaPremultipliedFirst | vcg::BitmapByteOrder32Little);
        context->concatCTM(vcg::AffineTransform{double(scale), 0, 0, double(scale), 0, 0});
    }
    void fill(Rgb color, double alpha = 1) { context->setRGBFillColor(color.red, color.green, color.blue, alpha); }
    void stroke(Rgb color, double width, double alpha = 1)
    {
        context->setRGBStrokeColor(color.red, color.green, color.blue, alpha);
        context->setLineWidth(width);
    }
    void roundedRect(double x, double y, double width, double height, double radius)
    {
        context->beginPath();
        context->moveToPoint(x + radius, y);
        context->addLineToPoint(x + width - radius, y);
        context->addArc(x + width - radius, y + radius, radius, -kPi / 2, 0, false);
        context->addLineToPoint(x + width, y + height - radius);
        context->addArc(x + width - radius, y + height - radius, radius, 0, kPi / 2, false);
        context->addLineToPoint(x + radius, y + height);
        context->addArc(x + radius, y + height - radius, radius, kPi / 2, kPi, false);
        context->addLineToPoint(x, y + radius);
        context->addArc(x + radius, y + radius, radius, kPi, kPi * 3 / 2, false);
        context->closePath();
    }
    void circle(double x, double y, double radius)
    {
        context->beginPath();
        context->addEllipseInRect(vcg::makeRect(x - radius, y - radius, 2 * radius, 2 * radius));
    }

    // The pixels as straight RGBA, top row first.
    bool writePNG(const std::string& path)
    {
        context->flush();
        size_t width = context->width(), height = context->height();
        std::vector<unsigned char> rgba(width * height * 4);
        for (size_t y = 0; y < height; ++y) {
            const auto* row = static_cast<const unsigned char*>(context->data()) + y * context->bytesPerRow();
            for (size_t x = 0; x < width; ++x) {
                const unsigned char* bgra = row + x * 4;
                unsigned char* out = &rgba[(y * width + x) * 4];
                unsigned alpha = bgra[3];
                for (int c = 0; c < 3; ++c) {
                    unsigned premultiplied = bgra[2 - c];
                    out[c] = alpha ? (unsigned char)std::min(255u, (premultiplied * 255 + alpha / 2) / alpha) : 0;
                }
                out[3] = (unsigned char)alpha;
            }
        }
        png_image image{};
        image.version = PNG_IMAGE_VERSION;
        image.width = png_uint_32(width);
        image.height = png_uint_32(height);
        image.format = PNG_FORMAT_RGBA;
        bool written = png_image_write_to_file(&image, path.c_str(), 0, rgba.data(), 0, nullptr);
        if (!written)
            std::fprintf(stderr, "Cannot write %s: %s\n", path.c_str(), image.message);
        png_image_free(&image);
        return written;
    }
};

// The colours of one set of time-axis images.
struct Look {
    const char* suffix;
    Rgb track, trackEdge;
    Rgb knob, knobEdge;
    Rgb glyph, glyphPushed;
};

const Look kLooks[] = {
    {"light", rgb(204, 204, 210), rgb(170, 170, 178), rgb(252, 252, 252), rgb(150, 150, 158), rgb(112, 112, 120),
     rgb(62, 62, 70)},
    {"dark", rgb(96, 96, 102), rgb(60, 60, 66), rgb(214, 214, 218), rgb(110, 110, 116), rgb(226, 226, 230),
     rgb(150, 150, 156)},
    {"image", rgb(96, 96, 102), rgb(60, 60, 66), rgb(214, 214, 218), rgb(110, 110, 116), rgb(248, 236, 200),
     rgb(178, 166, 132)},
};

void drawTrack(Canvas& canvas, const Look& look)
{
    canvas.fill(look.trackEdge);
    canvas.roundedRect(0, 0, 24, 6, 3);
    canvas.context->fillPath();
    canvas.fill(look.track);
    canvas.roundedRect(0.5, 0.5, 23, 5, 2.5);
    canvas.context->fillPath();
}

void drawHandle(Canvas& canvas, const Look& look)
{
    canvas.fill(look.knobEdge);
    canvas.circle(16, 16, 12);
    canvas.context->fillPath();
    canvas.fill(look.knob);
    canvas.circle(16, 16, 11);
    canvas.context->fillPath();
}

void drawPlay(Canvas& canvas, Rgb color)
{
    canvas.fill(color);
    canvas.context->beginPath();
    canvas.context->moveToPoint(11, 8);
    canvas.context->addLineToPoint(24, 16);
    canvas.context->addLineToPoint(11, 24);
    canvas.context->closePath();
    canvas.context->fillPath();
}

void drawPause(Canvas& canvas, Rgb color)
{
    canvas.fill(color);
    canvas.roundedRect(10, 8, 4.5, 16, 1);
    canvas.context->fillPath();
    canvas.roundedRect(17.5, 8, 4.5, 16, 1);
    canvas.context->fillPath();
}

// A deep blue-grey gradient from the top down with a faint grid every 64
// points and a fainter one every 16, from the first column and row on, so
// that the texture tiles without a seam.
void drawBackground(Canvas& canvas)
{
    const double components[] = {58 / 255.0, 66 / 255.0, 82 / 255.0, 1, 14 / 255.0, 16 / 255.0, 22 / 255.0, 1};
    const double locations[] = {0, 1};
    vcg::GradientRef gradient = vcg::Gradient::create(vcg::ColorSpace::createDeviceRGB(), components, locations, 2);
    canvas.context->drawLinearGradient(*gradient, vcg::Point{0, 1024}, vcg::Point{0, 0});
    for (int step : {16, 64}) {
        canvas.stroke(rgb(255, 255, 255), 1, step == 64 ? 0.07 : 0.025);
        canvas.context->beginPath();
        for (int at = 0; at < 1024; at += step) {
            canvas.context->moveToPoint(at + 0.5, 0);
            canvas.context->addLineToPoint(at + 0.5, 1024);
            canvas.context->moveToPoint(0, at + 0.5);
            canvas.context->addLineToPoint(1024, at + 0.5);
        }
        canvas.context->strokePath();
    }
}

} // namespace

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s OUTPUT-FOLDER\n", argv[0]);
        return 2;
    }
    std::string folder = argv[1];
    bool ok = true;
    for (int scale : {1, 2}) {
        std::string suffix = scale == 2 ? "@2x.png" : ".png";
        for (const Look& look : kLooks) {
            std::string set = look.suffix;
            if (set != "image") {
                Canvas track(24, 6, scale);
                drawTrack(track, look);
                ok = track.writePNG(folder + "/slider-" + set + suffix) && ok;
                Canvas handle(32, 32, scale);
                drawHandle(handle, look);
                ok = handle.writePNG(folder + "/handler-" + set + suffix) && ok;
            }
            for (bool pushed : {false, true}) {
                Rgb color = pushed ? look.glyphPushed : look.glyph;
                std::string state = pushed ? "-pushed-" : "-";
                Canvas play(32, 32, scale);
                drawPlay(play, color);
                ok = play.writePNG(folder + "/play" + state + set + suffix) && ok;
                Canvas pause(32, 32, scale);
                drawPause(pause, color);
                ok = pause.writePNG(folder + "/pause" + state + set + suffix) && ok;
            }
        }
    }
    Canvas background(1024, 1024, 1);
    drawBackground(background);
    ok = background.writePNG(folder + "/background.png") && ok;
    return ok ? 0 : 1;
}
