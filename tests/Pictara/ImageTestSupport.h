// Helpers of the image-file tests: fixtures made by ImageFixtures.py
// (Python's zlib and struct, and libjpeg-turbo's command-line tools), the
// command-line checkers, and pixel read-back.
#pragma once

#include <map>
#include <string>
#include <vector>

#include "NBitmap.h"
#include "NData.h"

namespace imagetest {

struct Fixture {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<unsigned char> file;
    // R, G, B, A a pixel, colours premultiplied; empty for files that must
    // be refused.
    std::vector<unsigned char> pixels;
};

// The fixtures of one kind ("png" or "jpeg") by name; made once a process.
const std::map<std::string, Fixture>& fixtures(const std::string& kind);

NSmartPtr<NData> dataOf(const std::vector<unsigned char>& bytes);
NSmartPtr<NData> dataOf(const std::string& bytes);

// The pixels of a 32-bit bitmap as R, G, B, A bytes, row by row.
std::vector<unsigned char> rgbaPixels(NBitmap* bitmap);
// A generic bitmap of the format holding the R, G, B, A pixels given.
NSmartPtr<NBitmap> bitmapWithRGBA(NBitmapFormat format, int64_t width, int64_t height,
                                  const std::vector<unsigned char>& rgba);

// The exit status of a shell command (built from our own paths only) and
// what it printed on standard output.
int runCommand(const std::string& command, std::string* output);

// A non-interlaced 8-bit RGBA PNG read by Python: width, height and the
// straight R, G, B, A bytes.
struct StraightImage {
    int64_t width = 0;
    int64_t height = 0;
    std::vector<unsigned char> pixels;
};
StraightImage readPNGWithPython(const std::string& file);

} // namespace imagetest
