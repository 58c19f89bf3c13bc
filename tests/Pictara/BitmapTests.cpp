/*
 * Checks how bitmaps lay out, resize, wrap and copy their memory, how the class factory picks the
 * platform bitmap, and what cgImage lends or converts. Most tests compare against sizes and bytes
 * worked out by hand; the last one uses Cairo and a small Python PNG decoder as outside judges of
 * the channel order. The tests stand alone except for the class factory's creator table, which one
 * of them changes and puts back.
 */
#include <cairo.h>
#include <cstring>
#include <gtest/gtest.h>
#include <string>
#include <vector>

#include "DrawingTestSupport.h"
#include "NBitmapCanvas.h"
#include "NBitmapGeneric.h"
#include "NBitmapPlatform.h"
#include "NClassFactoryTable.h"
#include "NString.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::utf8;

namespace {

// Allocates through setSize without filling, so a test that reads pixels writes them first.
NSmartPtr<NBitmap> sized(NBitmapFormat format, int64_t width, int64_t height)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    bitmap->setSize(NIntSize{width, height});
    return bitmap;
}

// Copies the bytes because a byte pointer need not be aligned for a 32-bit read. The result is in
// the machine's byte order.
uint32_t word32(const void* p)
{
    uint32_t v;
    memcpy(&v, p, 4);
    return v;
}

} // namespace

TEST(Bitmap, GenericLayouts)
{
    struct Case {
        NBitmapFormat format;
        int64_t width, height;
        int64_t bytesPerRow, allocatedSize;
    };
    // Rows pad to a multiple of 8 pixels; the height pads to a multiple of
    // 8 plus 8 spare rows.
    const Case cases[] = {
        {NBitmapFormatRGBA32, 1, 1, 32, 32 * 16}, {NBitmapFormatRGBA32, 10, 9, 64, 64 * 24},
        {NBitmapFormatRGB565, 9, 8, 32, 32 * 16}, {NBitmapFormatRGB555, 16, 16, 32, 32 * 24},
        {NBitmapFormatBGRA32, 8, 0, 32, 32 * 8},  {NBitmapFormatBGRA32, 0, 5, 0, 0},
    };
    // For RGBA32 at 10x9 the width pads to 16 pixels, 64 bytes, and the height to 16 rows plus 8
    // spare, 24 in all. Height 0 still gets the 8 spare rows, while width 0 makes every row, and
    // so the block, 0 bytes.
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> bitmap = sized(c.format, c.width, c.height);
        EXPECT_EQ(bitmap->bytesPerRow(), c.bytesPerRow) << NBitmapFormatName(c.format) << " " << c.width;
        EXPECT_EQ(bitmap->allocatedSize(), c.allocatedSize) << NBitmapFormatName(c.format) << " " << c.width;
        EXPECT_EQ(bitmap->size().width, c.width);
        EXPECT_EQ(bitmap->size().height, c.height);
        // Only the address is compared, so this also holds for the cases that have no row 3.
        EXPECT_EQ(static_cast<uint8_t*>(bitmap->row(3)), static_cast<uint8_t*>(bitmap->pixels()) + 3 * c.bytesPerRow);
    }

    NSmartPtr<NBitmap> fresh = NBitmap::bitmapWithFormat(NBitmapFormatRGB565);
    EXPECT_EQ(fresh->format(), NBitmapFormatRGB565);
    EXPECT_EQ(fresh->bytesPerPixel(), 2);
    // A bitmap that was never sized reports -1, unlike the 0 of one sized to zero width above.
    EXPECT_EQ(fresh->allocatedSize(), -1);
    EXPECT_EQ(fresh->pixels(), nullptr);
    EXPECT_EQ(fresh->size().width, 0);
    EXPECT_FALSE(fresh->flipped());
    EXPECT_EQ(NBitmap::bitmapWithFormat(NBitmapFormatBGRA32)->bytesPerPixel(), 4);
    EXPECT_TRUE(NQueryClass<NBitmapGeneric>(fresh.get()));
    EXPECT_TRUE(NQueryClass<NBitmap>(fresh.get()));
}

TEST(Bitmap, ResizingKeepsOrReplacesThePixels)
{
    NSmartPtr<NBitmap> bitmap = sized(NBitmapFormatRGBA32, 4, 4);
    void* pixels = bitmap->pixels();
    // A pattern rather than zeros, so that a block cleared or replaced by the next call would
    // show.
    memset(pixels, 0x5A, size_t(bitmap->allocatedSize()));
    bitmap->setSize(NIntSize{4, 4});
    EXPECT_EQ(bitmap->pixels(), pixels) << "same size, same block";
    // Byte 17 lies just past the 16 bytes of row 0's pixels, so the row padding is kept as well.
    EXPECT_EQ(static_cast<uint8_t*>(pixels)[17], 0x5A);

    // The 16 bytes asked for cannot hold 10 pixels of 4 bytes, so the row grows to 40. An explicit
    // row length also turns off the padding: 10 rows of 40 are exactly 400 bytes, and the 48 asked
    // for next is kept as given.
    bitmap->setSizeAndBytesPerRow(NIntSize{10, 10}, 16);
    EXPECT_EQ(bitmap->bytesPerRow(), 40) << "at least width × 4";
    EXPECT_EQ(bitmap->allocatedSize(), 400) << "no spare rows";
    bitmap->setSizeAndBytesPerRow(NIntSize{10, 10}, 48);
    EXPECT_EQ(bitmap->bytesPerRow(), 48);
    EXPECT_EQ(bitmap->allocatedSize(), 480);
    void* wide = bitmap->pixels();
    bitmap->setSizeAndBytesPerRow(NIntSize{10, 10}, 48);
    EXPECT_EQ(bitmap->pixels(), wide);
}

TEST(Bitmap, WrappedAndCopiedBytes)
{
    // Each row is 6 units, 12 bytes, for 5 pixels, leaving one unit of padding; three rows make
    // the 36 bytes compared below. Distinct values make a shifted row show up.
    std::vector<uint16_t> memory(6 * 3, 0);
    for (size_t i = 0; i < memory.size(); ++i)
        memory[i] = uint16_t(i * 1000);
    {
        // The last argument picks between wrapping the caller's memory (false) and copying it
        // (true, further down). A wrapped block must outlive its bitmap, hence the inner scope.
        NSmartPtr<NBitmap> wrapped =
            NBitmap::bitmapWithBytes(NBitmapFormatRGB565, NIntSize{5, 3}, 12, true, memory.data(), false);
        EXPECT_EQ(wrapped->pixels(), memory.data());
        EXPECT_EQ(wrapped->allocatedSize(), 36);
        EXPECT_EQ(wrapped->bytesPerRow(), 12);
        EXPECT_TRUE(wrapped->flipped());

        NSmartPtr<NBitmap> copy = wrapped->tCopy<NBitmap>();
        ASSERT_TRUE(copy);
        EXPECT_NE(copy->pixels(), wrapped->pixels());
        EXPECT_EQ(copy->bytesPerRow(), 12);
        EXPECT_EQ(copy->format(), NBitmapFormatRGB565);
        EXPECT_TRUE(copy->flipped());
        // The copy keeps the 12-byte rows but gets a block of its own with the usual padded
        // height: 3 rows become 8 plus 8 spare, 192 bytes. Only the first 36 have a counterpart in
        // the source.
        EXPECT_EQ(copy->allocatedSize(), 12 * 16);
        EXPECT_EQ(memcmp(copy->pixels(), memory.data(), 36), 0);
        // Resizing a wrapping bitmap lets go of the caller's memory without
        // freeing it (a sanitizer build would report a bad free).
        wrapped->setSize(NIntSize{2, 2});
        EXPECT_NE(wrapped->pixels(), memory.data());
    }
    EXPECT_EQ(memory[7], 7000) << "the caller's memory is untouched";

    NSmartPtr<NBitmap> copied =
        NBitmap::bitmapWithBytes(NBitmapFormatRGB555, NIntSize{5, 3}, 12, false, memory.data(), true);
    // Copying at creation gives a block of the same padded size as tCopy does.
    EXPECT_NE(copied->pixels(), memory.data());
    EXPECT_EQ(copied->allocatedSize(), 12 * 16);
    EXPECT_EQ(memcmp(copied->pixels(), memory.data(), 36), 0);
}

TEST(Bitmap, Description)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    bitmap->setSizeAndBytesPerRow(NIntSize{100, 50}, 416);
    EXPECT_EQ(utf8(bitmap->description()), "<NBitmap BGRA32 100x50 416>");
    // The last number is the bytes per row: 3 pixels pad to 8, at 2 bytes each 16.
    EXPECT_EQ(utf8(sized(NBitmapFormatRGB555, 3, 2)->description()), "<NBitmap RGB555 3x2 16>");
    // A value outside the enumeration has no name, so callers must expect null.
    EXPECT_EQ(NBitmapFormatName(NBitmapFormat(7)), nullptr);
}

// ------------------------------------------------------ the factory path

namespace {

// Counts constructions over the whole process, which lets the test see that one request made one
// object.
int s_platformBitmaps = 0;

N_DECLARE_CLASSNAME(TestPlatformBitmap);
N_DEFINE_CLASSNAME(TestPlatformBitmap);

// A stand-in for the platform's bitmap, made by the class factory.
class TestPlatformBitmap
    : public NInherits<TestPlatformBitmap, drawingtest::LoggingDrawingBitmap, TestPlatformBitmap_className> {
public:
    TestPlatformBitmap() { ++s_platformBitmaps; }
    void setContext(void* context) override
    {
        m_context = context;
        // Notes the format at the moment the context arrives, the only way to see afterwards which
        // of the two was set first.
        m_formatWhenContextSet = format();
    }

    void* m_context = nullptr;
    // Starts at a value that is no real format, so a missing setContext call would show.
    NBitmapFormat m_formatWhenContextSet = NBitmapFormat(-1);
};

NObject* makeTestPlatformBitmap() { return new TestPlatformBitmap(); }

} // namespace

TEST(Bitmap, PlatformBitmapThroughTheClassFactory)
{
    // Without a creator for the platform class: a generic bitmap. The
    // creator registered by the library (if any) is put back at the end.
    NClassFactoryCreator registered = NClassFactoryFindCreator(NBitmapQuartz_className);
    // A null creator takes the registration away, which is what sends platformBitmapWithFormat to
    // the generic bitmap.
    NClassFactoryRegisterCreator(NBitmapQuartz_className, nullptr);
    NSmartPtr<NBitmap> generic = NBitmap::platformBitmapWithFormat(NBitmapFormatRGB565, nullptr);
    ASSERT_TRUE(generic);
    EXPECT_TRUE(NQueryClass<NBitmapGeneric>(generic.get()));
    EXPECT_EQ(generic->format(), NBitmapFormatRGB565);

    NClassFactoryRegisterCreator(NBitmapQuartz_className, makeTestPlatformBitmap);
    // Only the address matters; it is compared below to show that the context was passed through.
    int context = 0;
    NSmartPtr<NBitmap> platform = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, &context);
    // Put back before the assertions that follow, because a failing ASSERT_TRUE leaves the test at
    // once and would skip it.
    NClassFactoryRegisterCreator(NBitmapQuartz_className, registered);
    ASSERT_TRUE(platform);
    EXPECT_EQ(s_platformBitmaps, 1);
    TestPlatformBitmap* made = NQueryClass<TestPlatformBitmap>(platform.get());
    ASSERT_TRUE(made);
    EXPECT_TRUE(NQueryClass<NBitmapPlatform>(platform.get()));
    EXPECT_EQ(made->m_context, &context);
    EXPECT_EQ(made->m_formatWhenContextSet, NBitmapFormatRGBA32) << "the context comes before the format";
    EXPECT_EQ(platform->format(), NBitmapFormatBGRA32);
    EXPECT_EQ(platform->size().width, 0) << "not sized yet";
    // The caller holds the one reference, so none is left over from the factory.
    EXPECT_EQ(platform->retainCount(), 1);
}

// ------------------------------------------------------ platform images

TEST(Bitmap, PlatformImageLendsTheBitmapAndKeepsItAlive)
{
    NSmartPtr<NBitmap> bitmap = sized(NBitmapFormatRGBA32, 3, 2);
    memset(bitmap->pixels(), 0, size_t(bitmap->allocatedSize()));
    // Byte 4 of row 1 is the first channel of pixel (1, 1). Rows are 32 bytes, so the same byte is
    // at 32 + 4 in the image.
    static_cast<uint8_t*>(bitmap->row(1))[4] = 77;
    NPlatformImageRef image = bitmap->cgImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixels, bitmap->pixels()) << "no copy";
    EXPECT_EQ(image->width, 3);
    EXPECT_EQ(image->height, 2);
    EXPECT_EQ(image->bytesPerRow, 32);
    EXPECT_EQ(image->bitsPerComponent, 8);
    EXPECT_EQ(image->bitsPerPixel, 32);
    EXPECT_EQ(image->byteOrder, NPlatformImageByteOrder32Big);
    EXPECT_EQ(image->alphaInfo, NPlatformImageAlphaPremultipliedLast);
    // One reference is ours and one is the image's, which is what keeps the lent pixels valid
    // below.
    EXPECT_EQ(bitmap->retainCount(), 2);

    // The image outlives our reference and still reads valid memory.
    bitmap = nullptr;
    EXPECT_EQ(static_cast<const uint8_t*>(image->pixels)[32 + 4], 77);
    image.reset();
}

TEST(Bitmap, PlatformImageOfAFlippedBitmapStartsWithItsLastRow)
{
    // The hex digits give row and column counted from 1, and all four bytes of a word are equal,
    // so the checks do not depend on byte order.
    const uint32_t rows[3][2] = {{0x11111111, 0x12121212}, {0x21212121, 0x22222222}, {0x31313131, 0x32323232}};
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithBytes(NBitmapFormatRGBA32, NIntSize{2, 3}, 8, true, rows, false);
    NPlatformImageRef image = bitmap->cgImage();
    ASSERT_TRUE(image);
    // Turning the rows round needs a new block, so here the image cannot lend the bitmap's own
    // memory.
    EXPECT_NE(image->pixels, bitmap->pixels());
    EXPECT_EQ(bitmap->retainCount(), 1) << "a copy needs no bitmap";
    const uint8_t* pixels = static_cast<const uint8_t*>(image->pixels);
    EXPECT_EQ(word32(pixels), 0x31313131u);
    EXPECT_EQ(word32(pixels + 4), 0x32323232u);
    // Rows are 8 bytes, so offset 16 is the image's third row, which holds the bitmap's first.
    EXPECT_EQ(word32(pixels + 16), 0x11111111u);
    bitmap = nullptr;
    // The middle row keeps its place. Reading it after the bitmap is gone shows that the image
    // owns its copy.
    EXPECT_EQ(word32(pixels + 8), 0x21212121u);
}

TEST(Bitmap, PlatformImageWidensSixteenBitPixels)
{
    struct Case {
        NBitmapFormat format;
        uint16_t value;
        uint8_t rgba[4];
    };
    // 0x0821 has the value 1 in each channel, which widens to 8 for five bits and 4 for six. A
    // full five-bit channel becomes 255 from RGB565 but 248, 31 × 8, from RGB555.
    const Case cases[] = {
        {NBitmapFormatRGB565, 0xF800, {255, 0, 0, 255}},   {NBitmapFormatRGB565, 0x07E0, {0, 255, 0, 255}},
        {NBitmapFormatRGB565, 0x0821, {8, 4, 8, 255}},     {NBitmapFormatRGB555, 0x7C00, {248, 0, 0, 255}},
        {NBitmapFormatRGB555, 0x03FF, {0, 248, 248, 255}},
    };
    for (const Case& c : cases) {
        NSmartPtr<NBitmap> bitmap = sized(c.format, 3, 2);
        // Only the last pixel carries the value. Source rows are padded to 16 bytes while the
        // image's are 12, so a conversion that ignored the padding would miss it.
        for (int y = 0; y < 2; ++y)
            for (int x = 0; x < 3; ++x)
                static_cast<uint16_t*>(bitmap->row(y))[x] = y == 1 && x == 2 ? c.value : 0;
        std::string log;
        NPlatformImageRef image;
        // The conversion logs its time, so it runs under the capture; the image leaves the lambda
        // by reference.
        log = captureDebugOutput([&] { image = bitmap->cgImage(); });
        ASSERT_TRUE(image);
        EXPECT_EQ(image->bytesPerRow, 12) << "packed rows";
        EXPECT_EQ(image->byteOrder, NPlatformImageByteOrder32Big);
        // Row 1 starts at byte 12 and pixel 2 lies 8 bytes further.
        const uint8_t* pixel = static_cast<const uint8_t*>(image->pixels) + 12 + 8;
        EXPECT_EQ(std::vector<uint8_t>(pixel, pixel + 4), std::vector<uint8_t>(c.rgba, c.rgba + 4))
            << std::hex << c.value;
        // A zero pixel comes out opaque black: these formats have no alpha, so 255 is filled in.
        EXPECT_EQ(std::vector<uint8_t>(static_cast<const uint8_t*>(image->pixels),
                                       static_cast<const uint8_t*>(image->pixels) + 4),
                  (std::vector<uint8_t>{0, 0, 0, 255}));
        EXPECT_NE(log.find("[NBitmap         ] "), std::string::npos) << log;
        EXPECT_NE(log.find("conversion time "), std::string::npos) << log;
    }

    NSmartPtr<NBitmap> odd = sized(NBitmapFormatRGBA32, 1, 1);
    // The format is changed after sizing, so the bitmap has memory but a format cgImage cannot
    // convert. It must return null and log the number.
    odd->setFormat(NBitmapFormat(9));
    std::string log = captureDebugOutput([&] { EXPECT_FALSE(odd->cgImage()); });
    EXPECT_NE(log.find("unsupported format 9"), std::string::npos) << log;
}

// BGRA32 memory is Cairo's ARGB32 image layout: what Cairo draws, the
// canvas reads in the right channels, and what the canvas writes, Cairo
// encodes as the expected PNG (decoded here by Python's zlib).
TEST(Bitmap, BGRA32IsCairoARGB32)
{
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 4, 2);
    cairo_t* cr = cairo_create(surface);
    cairo_set_source_rgb(cr, 1, 0, 0);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgb(cr, 0, 0, 1);
    cairo_rectangle(cr, 1, 0, 1, 1);
    cairo_fill(cr);
    cairo_set_source_rgba(cr, 0, 1, 0, 0.5);
    cairo_rectangle(cr, 3, 1, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    // Cairo may hold back drawing, so the surface has to be flushed before its memory is read
    // directly.
    cairo_surface_flush(surface);
    // Borrows Cairo's memory with Cairo's own row length, so no pixel may be read once the surface
    // is destroyed.
    NSmartPtr<NBitmap> drawn =
        NBitmap::bitmapWithBytes(NBitmapFormatBGRA32, NIntSize{4, 2}, cairo_image_surface_get_stride(surface), false,
                                 cairo_image_surface_get_data(surface), false);
    NSmartPtr<NBitmapCanvas> reader = NBitmapCanvas::canvasWithBitmap(drawn);
    NColorRGB565 red[4];
    // The last argument is the length of a destination row in bytes: 4 pixels of 2 bytes.
    reader->getPixelsRGB16(NIntRect{{0, 0}, {4, 1}}, red, 8);
    // Pure red and pure blue would trade places if the two channels were read the wrong way round.
    EXPECT_EQ(red[0].value, 0xF800);
    EXPECT_EQ(red[1].value, 0x001F);
    NColorBGRA32 half[1];
    reader->getPixelsBGR32(NIntRect{{3, 1}, {1, 1}}, half, 4);
    EXPECT_EQ(half[0].r, 0);
    EXPECT_EQ(half[0].b, 0);
    // Half of 255 may round to 127 or 128, hence the tolerance. Full green times alpha equals
    // alpha, so the two bytes must match exactly.
    EXPECT_NEAR(half[0].g, 128, 1) << "premultiplied green";
    EXPECT_EQ(half[0].g, half[0].a);
    drawn = nullptr;
    cairo_surface_destroy(surface);

    // The other way: premultiplied pixels written through the canvas.
    NSmartPtr<NBitmap> bitmap = sized(NBitmapFormatBGRA32, 3, 2);
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap);
    // Colours are already multiplied by alpha: {128, 0, 0, 128} is red at half opacity.
    const NColorRGBA32 pixels[6] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255},
                                    {128, 0, 0, 128}, {0, 0, 0, 0},     {10, 20, 30, 255}};
    canvas->putPixelsRGBA32(pixels, NIntSize{3, 2}, 12, NIntPoint{0, 0});
    NPlatformImageRef image = bitmap->cgImage();
    ASSERT_TRUE(image);
    EXPECT_EQ(image->byteOrder, NPlatformImageByteOrder32Little);
    EXPECT_EQ(image->alphaInfo, NPlatformImageAlphaPremultipliedFirst);
    // Cairo needs at least 12 bytes for 3 pixels; the bitmap's padded rows have 32.
    EXPECT_EQ(cairo_format_stride_for_width(CAIRO_FORMAT_ARGB32, 3) <= image->bytesPerRow, true);
    // Cairo takes a mutable pointer, but writing a PNG only reads the surface. The surface borrows
    // the image's pixels, so the image must outlive it.
    cairo_surface_t* wrapped = cairo_image_surface_create_for_data(
        static_cast<unsigned char*>(const_cast<void*>(image->pixels)), CAIRO_FORMAT_ARGB32, int(image->width),
        int(image->height), int(image->bytesPerRow));
    std::string png;
    // Cairo hands over the PNG in pieces, and the callback appends each to the string passed as
    // the closure. The lambda captures nothing, so it converts to the C function pointer Cairo
    // expects.
    cairo_surface_write_to_png_stream(
        wrapped,
        [](void* closure, const unsigned char* data, unsigned int length) {
            static_cast<std::string*>(closure)->append(reinterpret_cast<const char*>(data), length);
            return CAIRO_STATUS_SUCCESS;
        },
        &png);
    cairo_surface_destroy(wrapped);
    // The script skips the 8-byte signature and walks the chunks, each 12 bytes plus its body
    // (length, type and checksum). It joins and inflates the IDAT bodies, then undoes each row's
    // filter using the pixel to the left and the row above, so the result does not depend on the
    // filters Cairo picked. It prints one hex string per row.
    std::string decoded = testsupport::runPython(
        "import sys, zlib, struct\n"
        "data = bytes.fromhex(sys.stdin.read())\n"
        "pos, idat, width = 8, b'', 0\n"
        "while pos < len(data):\n"
        "    length, kind = struct.unpack('>I4s', data[pos:pos + 8])\n"
        "    body = data[pos + 8:pos + 8 + length]\n"
        "    if kind == b'IHDR':\n"
        "        width, height, depth, colour = struct.unpack('>IIBB', body[:10])\n"
        "        assert depth == 8 and colour == 6, (depth, colour)\n"
        "    if kind == b'IDAT':\n"
        "        idat += body\n"
        "    pos += 12 + length\n"
        "raw, stride, rows, prev = zlib.decompress(idat), width * 4, [], bytearray(width * 4)\n"
        "for y in range(height):\n"
        "    f, line = raw[y * (stride + 1)], bytearray(raw[y * (stride + 1) + 1:(y + 1) * (stride + 1)])\n"
        "    for i in range(stride):\n"
        "        a = line[i - 4] if i >= 4 else 0\n"
        "        b, c = prev[i], prev[i - 4] if i >= 4 else 0\n"
        "        if f == 1: line[i] = (line[i] + a) & 255\n"
        "        elif f == 2: line[i] = (line[i] + b) & 255\n"
        "        elif f == 3: line[i] = (line[i] + (a + b) // 2) & 255\n"
        "        elif f == 4:\n"
        "            p = a + b - c\n"
        "            pa, pb, pc = abs(p - a), abs(p - b), abs(p - c)\n"
        "            line[i] = (line[i] + (a if pa <= pb and pa <= pc else b if pb <= pc else c)) & 255\n"
        "    rows.append(line)\n"
        "    prev = line\n"
        "print(' '.join(bytes(r).hex() for r in rows))\n",
        testsupport::toHex(png.data(), png.size()));
    // PNG holds straight alpha: the half-red pixel comes back full red.
    EXPECT_EQ(decoded, "ff0000ff00ff00ff0000ffff ff000080000000000a141eff\n");
}
