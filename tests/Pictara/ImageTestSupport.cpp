/*
 * Bridges the image tests to an external Python script and to the bitmap classes. Fixtures travel
 * as text: the script prints words and hex, parse() turns them into Fixture records, and
 * fixtures() keeps the result for each kind under one mutex. The pixel helpers go the other way,
 * filling a bitmap from R, G, B, A bytes and reading it back, so a test can compare plain vectors.
 * Each locks the bitmap itself around its pixel access.
 */
#include "ImageTestSupport.h"

#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <mutex>
#include <sstream>
#include <sys/wait.h>

#include "NBitmapCanvas.h"
#include "TestSupport.h"

namespace imagetest {

namespace {

// The arguments are pasted into a quoted Python literal and split at whitespace, so "jpeg /tmp/x"
// reaches the script as two words. They must hold no quote or backslash, and no single argument
// may contain a space.
std::string runFixtureScript(const std::string& arguments, const std::string& input)
{
    std::string script = "import runpy, sys\n"
                         "path = '" VISTRANE_TEST_IMAGE_FIXTURES "'\n"
                         "sys.argv = [path] + '"
        + arguments
        + "'.split()\n"
          "runpy.run_path(path, run_name='__main__')\n";
    return testsupport::runPython(script, input);
}

std::map<std::string, Fixture> parse(const std::string& text)
{
    std::map<std::string, Fixture> result;
    std::istringstream lines(text);
    std::string name, file, pixels;
    Fixture fixture;
    // Five words make one record, and reading stops at the first incomplete one. A repeated name
    // replaces the earlier record.
    while (lines >> name >> fixture.width >> fixture.height >> file >> pixels) {
        fixture.file = testsupport::fromHex(file);
        // The "-" stands for no pixels because >> skips blanks: an empty field would make the next
        // record's name be read as pixels.
        fixture.pixels = pixels == "-" ? std::vector<unsigned char>() : testsupport::fromHex(pixels);
        result[name] = fixture;
    }
    return result;
}

} // namespace

const std::map<std::string, Fixture>& fixtures(const std::string& kind)
{
    static std::mutex s_mutex;
    static std::map<std::string, std::map<std::string, Fixture>> s_made;
    // Held while the script runs, so two threads asking for one kind don't both make it. The
    // returned reference stays valid after unlocking, since adding to a std::map never moves its
    // other entries.
    std::lock_guard<std::mutex> lock(s_mutex);
    auto found = s_made.find(kind);
    if (found != s_made.end())
        return found->second;
    std::string arguments = kind;
    testsupport::TemporaryDirectory directory;
    if (kind == "jpeg")
        arguments += " " + directory.path();
    // The entry exists before the script has run, so an empty result is kept too: later calls
    // return it without another run or another failure report.
    std::map<std::string, Fixture>& made = s_made[kind];
    made = parse(runFixtureScript(arguments, ""));
    EXPECT_FALSE(made.empty()) << "no " << kind << " fixtures";
    return made;
}

NSmartPtr<NData> dataOf(const std::vector<unsigned char>& bytes)
{
    return NData::dataWithBytes(bytes.data(), bytes.size());
}

NSmartPtr<NData> dataOf(const std::string& bytes) { return NData::dataWithBytes(bytes.data(), bytes.size()); }

std::vector<unsigned char> rgbaPixels(NBitmap* bitmap)
{
    NIntSize size = bitmap->size();
    std::vector<unsigned char> out;
    bitmap->lock();
    for (int64_t y = 0; y < size.height; ++y) {
        // The row pointer is fetched for each y, so padding between rows doesn't matter.
        const auto* row = static_cast<const unsigned char*>(bitmap->row(y));
        for (int64_t x = 0; x < size.width; ++x) {
            const unsigned char* p = row + 4 * x;
            // BGRA bytes 10 20 30 255 come out as 30 20 10 255. Any other format is taken to be in
            // R, G, B, A order already.
            if (bitmap->format() == NBitmapFormatBGRA32)
                out.insert(out.end(), {p[2], p[1], p[0], p[3]});
            else
                out.insert(out.end(), {p[0], p[1], p[2], p[3]});
        }
    }
    bitmap->unlock();
    return out;
}

NSmartPtr<NBitmap> bitmapWithRGBA(NBitmapFormat format, int64_t width, int64_t height,
                                  const std::vector<unsigned char>& rgba)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(format);
    bitmap->setSize(NIntSize{width, height});
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(bitmap.get());
    bitmap->lock();
    // The source rows are packed without gaps: a 3 × 2 image has a stride of 12 and needs 24 bytes
    // in rgba, which isn't checked here.
    canvas->putPixelsRGBA32(reinterpret_cast<const NColorRGBA32*>(rgba.data()), NIntSize{width, height},
                            uint64_t(width * 4), NIntPoint{0, 0});
    bitmap->unlock();
    return bitmap;
}

int runCommand(const std::string& command, std::string* output)
{
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return -1;
    std::string text;
    char buffer[4096];
    size_t n;
    // The pipe is drained before pclose() waits, otherwise a command with much output could block
    // on a full pipe.
    while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
        text.append(buffer, n);
    int status = pclose(pipe);
    if (output)
        *output = text;
    // -1 means the command didn't exit normally, for example ended by a signal, or that popen()
    // failed, in which case output is left untouched.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

StraightImage readPNGWithPython(const std::string& file)
{
    std::string output = runFixtureScript("readpng", testsupport::toHex(file.data(), file.size()));
    StraightImage image;
    std::istringstream words(output);
    std::string hex;
    // If the script printed nothing, width and height keep their initial 0.
    words >> image.width >> image.height >> hex;
    image.pixels = testsupport::fromHex(hex);
    return image;
}

} // namespace imagetest
