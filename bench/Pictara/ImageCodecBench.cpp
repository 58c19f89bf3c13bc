// PNG and JPEG decoding and encoding of a full-HD picture, in megapixels
// per second, beside the same work done outside our code in the same run:
// libjpeg-turbo's djpeg and cjpeg (the library we call, with its own
// front end), and for PNG Python's zlib, which does the compression part
// of the work alone (inflating the image data, deflating the raw rows).
//
// Every figure is processor time, so that other work on the machine does
// not count: ours from the benchmark library, the tools' from their
// processes' own accounting (one run on the full-HD file minus one run on
// a 1 × 1 file, so that process start-up is not counted), Python's from
// time.process_time.
//
// PNG decoding is also timed at three image sizes, and on a 1 x 1 image
// followed by a long tail (zeros in its compressed data, or chunks after
// its image data) of three lengths.
#include <benchmark/benchmark.h>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>
#include <zlib.h>

#include "NBitmap.h"
#include "NData.h"
#include "NImageDecoder.h"
#include "NImageEncoder.h"
#include "NMutableData.h"

namespace imagecodecbench {

namespace {

constexpr int64_t kWidth = 1920;
constexpr int64_t kHeight = 1080;
constexpr double kMegapixels = double(kWidth * kHeight) / 1e6;

// A picture with smooth areas, edges and some fine texture, like a chart
// screenshot with a photo in it; premultiplied, partly translucent when
// asked.
NSmartPtr<NBitmap> picture(int64_t width, int64_t height, bool translucent)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    bitmap->setSize(NIntSize{width, height});
    uint32_t noise = 12345;
    for (int64_t y = 0; y < height; ++y) {
        auto* p = static_cast<uint8_t*>(bitmap->row(y));
        for (int64_t x = 0; x < width; ++x, p += 4) {
            noise = noise * 1103515245u + 12345u;
            uint32_t grain = (noise >> 24) & 15;
            bool band = (x / 160 + y / 90) % 2 == 0;
            uint32_t r = uint32_t(x * 255 / width), g = uint32_t(y * 255 / height), b = band ? 200 : 40 + grain;
            uint32_t a = translucent ? uint32_t(128 + (x + y) % 128) : 255;
            p[0] = uint8_t(b * a / 255), p[1] = uint8_t(g * a / 255), p[2] = uint8_t(r * a / 255), p[3] = uint8_t(a);
        }
    }
    return bitmap;
}

NSmartPtr<NMutableData> encoded(NBitmap* bitmap, NImageEncoderFormat format)
{
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    if (NImageEncoder::encodeImage(bitmap, data.get(), format) != NResultOK)
        abort();
    return data;
}

void setRate(benchmark::State& state)
{
    state.counters["MP/s"] = benchmark::Counter(double(state.iterations()) * kMegapixels, benchmark::Counter::kIsRate);
}

std::string scratch(const std::string& name) { return "/tmp/vistrane-bench-" + std::to_string(getpid()) + "-" + name; }

void writeFile(const std::string& path, NData* data)
{
    FILE* file = fopen(path.c_str(), "wb");
    if (!file || fwrite(data->bytes(), 1, data->length(), file) != data->length())
        abort();
    fclose(file);
}

double childSeconds()
{
    rusage usage{};
    getrusage(RUSAGE_CHILDREN, &usage);
    return double(usage.ru_utime.tv_sec + usage.ru_stime.tv_sec)
        + double(usage.ru_utime.tv_usec + usage.ru_stime.tv_usec) / 1e6;
}

// The processor time of the command and its children.
double secondsOf(const std::string& command)
{
    double start = childSeconds();
    if (system(command.c_str()) != 0)
        abort();
    return childSeconds() - start;
}

// Runs the command on the big and the small file; the difference is the
// time of the work.
void toolBenchmark(benchmark::State& state, const std::string& big, const std::string& small)
{
    for (auto _ : state) {
        double work = secondsOf(big) - secondsOf(small);
        state.SetIterationTime(work > 1e-6 ? work : 1e-6);
    }
    setRate(state);
}

void decode(benchmark::State& state, NImageEncoderFormat format)
{
    NSmartPtr<NMutableData> data = encoded(picture(kWidth, kHeight, format == NImageEncoderFormatPNG).get(), format);
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    for (auto _ : state) {
        if (NImageDecoder::decodeImage(data.get(), bitmap.get()) != NResultOK)
            abort();
        benchmark::ClobberMemory();
    }
    setRate(state);
}

void encode(benchmark::State& state, NImageEncoderFormat format)
{
    NSmartPtr<NBitmap> bitmap = picture(kWidth, kHeight, format == NImageEncoderFormatPNG);
    for (auto _ : state) {
        NSmartPtr<NMutableData> data = encoded(bitmap.get(), format);
        benchmark::DoNotOptimize(data->length());
    }
    setRate(state);
}

void BM_DecodePNG(benchmark::State& state) { decode(state, NImageEncoderFormatPNG); }
BENCHMARK(BM_DecodePNG)->Unit(benchmark::kMillisecond);

void BM_EncodePNG(benchmark::State& state) { encode(state, NImageEncoderFormatPNG); }
BENCHMARK(BM_EncodePNG)->Unit(benchmark::kMillisecond);

void BM_DecodeJPEG(benchmark::State& state) { decode(state, NImageEncoderFormatJPEG); }
BENCHMARK(BM_DecodeJPEG)->Unit(benchmark::kMillisecond);

void BM_EncodeJPEG(benchmark::State& state) { encode(state, NImageEncoderFormatJPEG); }
BENCHMARK(BM_EncodeJPEG)->Unit(benchmark::kMillisecond);

// djpeg of the same file into a PPM, thrown away.
void BM_DjpegDecodeJPEG(benchmark::State& state)
{
    std::string big = scratch("big.jpg"), small = scratch("small.jpg");
    writeFile(big, encoded(picture(kWidth, kHeight, false).get(), NImageEncoderFormatJPEG).get());
    writeFile(small, encoded(picture(1, 1, false).get(), NImageEncoderFormatJPEG).get());
    toolBenchmark(state, "djpeg -pnm " + big + " > /dev/null", "djpeg -pnm " + small + " > /dev/null");
    unlink(big.c_str());
    unlink(small.c_str());
}
BENCHMARK(BM_DjpegDecodeJPEG)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// cjpeg of the same picture from a PPM at the same quality.
void BM_CjpegEncodeJPEG(benchmark::State& state)
{
    std::string jpeg = scratch("source.jpg"), big = scratch("big.ppm"), small = scratch("small.ppm");
    writeFile(jpeg, encoded(picture(kWidth, kHeight, false).get(), NImageEncoderFormatJPEG).get());
    // The decoded picture as the PPM source (the pixels cjpeg reads).
    if (system(("djpeg -pnm " + jpeg + " > " + big + " && printf 'P6 1 1 255\\n\\1\\2\\3' > " + small).c_str()) != 0)
        abort();
    toolBenchmark(state, "cjpeg -quality 70 " + big + " > /dev/null", "cjpeg -quality 70 " + small + " > /dev/null");
    unlink(jpeg.c_str());
    unlink(big.c_str());
    unlink(small.c_str());
}
BENCHMARK(BM_CjpegEncodeJPEG)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(10);

// Python's zlib on our PNG: inflating the image data, and deflating the
// raw rows at zlib's default level; timed inside one Python process.
void pythonZlib(benchmark::State& state, bool inflate)
{
    std::string png = scratch("big.png");
    writeFile(png, encoded(picture(kWidth, kHeight, true).get(), NImageEncoderFormatPNG).get());
    std::string script = scratch("zlib.py");
    FILE* file = fopen(script.c_str(), "w");
    fprintf(file,
            "import struct, sys, time, zlib\n"
            "data = open(sys.argv[1], 'rb').read()\n"
            "pos, idat = 8, b''\n"
            "while pos < len(data):\n"
            "    n, = struct.unpack('>I', data[pos:pos + 4])\n"
            "    if data[pos + 4:pos + 8] == b'IDAT': idat += data[pos + 8:pos + 8 + n]\n"
            "    pos += 12 + n\n"
            "raw = zlib.decompress(idat)\n"
            "work = (lambda: zlib.decompress(idat)) if sys.argv[2] == 'inflate' else (lambda: zlib.compress(raw, 6))\n"
            "for _ in range(int(sys.argv[3])):\n"
            "    start = time.process_time(); work(); print(time.process_time() - start)\n");
    fclose(file);
    int64_t runs = 8;
    std::string command =
        "python3 " + script + " " + png + (inflate ? " inflate " : " deflate ") + std::to_string(runs);
    FILE* pipe = popen(command.c_str(), "r");
    double seconds[64];
    int count = 0;
    while (count < runs && fscanf(pipe, "%lf", &seconds[count]) == 1)
        ++count;
    pclose(pipe);
    unlink(png.c_str());
    unlink(script.c_str());
    if (count == 0)
        abort();
    int next = 0;
    for (auto _ : state)
        state.SetIterationTime(seconds[next++ % count]);
    setRate(state);
}

void BM_PythonZlibInflatePNGData(benchmark::State& state) { pythonZlib(state, true); }
BENCHMARK(BM_PythonZlibInflatePNGData)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

void BM_PythonZlibDeflatePNGRows(benchmark::State& state) { pythonZlib(state, false); }
BENCHMARK(BM_PythonZlibDeflatePNGRows)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(8);

// PNG decoding at 1, 10 and 100 times an image size (256 x 256, 810 x 810,
// 2560 x 2560 of the picture above), in megapixels per second: checking
// every chunk and the stream's end must not cost time with the size.
void BM_DecodePNGBySize(benchmark::State& state)
{
    const int64_t side = state.range(0);
    NSmartPtr<NMutableData> data = encoded(picture(side, side, true).get(), NImageEncoderFormatPNG);
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    for (auto _ : state) {
        if (NImageDecoder::decodeImage(data.get(), bitmap.get()) != NResultOK)
            abort();
        benchmark::ClobberMemory();
    }
    state.counters["MP/s"] =
        benchmark::Counter(double(state.iterations()) * double(side * side) / 1e6, benchmark::Counter::kIsRate);
}
BENCHMARK(BM_DecodePNGBySize)->Arg(256)->Arg(810)->Arg(2560)->Unit(benchmark::kMillisecond);

void appendChunk(std::vector<uint8_t>& file, const char* type, const uint8_t* data, size_t length)
{
    const uint8_t header[8] = {uint8_t(length >> 24), uint8_t(length >> 16), uint8_t(length >> 8), uint8_t(length),
                               uint8_t(type[0]),      uint8_t(type[1]),      uint8_t(type[2]),     uint8_t(type[3])};
    file.insert(file.end(), header, header + 8);
    file.insert(file.end(), data, data + length);
    uLong crc = crc32(crc32(0, nullptr, 0), header + 4, 4);
    crc = crc32(crc, data, uInt(length));
    const uint8_t check[4] = {uint8_t(crc >> 24), uint8_t(crc >> 16), uint8_t(crc >> 8), uint8_t(crc)};
    file.insert(file.end(), check, check + 4);
}

// A 1 x 1 PNG whose compressed data goes on after its one row with
// `zeros` zero bytes (in IDAT chunks of 8 KB), and after whose image data
// come `chunkBytes` bytes of 8 KB ancillary chunks before the end.
NSmartPtr<NData> tailedPNG(uint64_t zeros, uint64_t chunkBytes)
{
    std::vector<uint8_t> file = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};
    const uint8_t header[13] = {0, 0, 0, 1, 0, 0, 0, 1, 8, 6, 0, 0, 0};
    appendChunk(file, "IHDR", header, 13);
    z_stream zlib{};
    if (deflateInit(&zlib, 9) != Z_OK)
        abort();
    std::vector<uint8_t> compressed;
    std::vector<uint8_t> out(1 << 16), in(1 << 20, 0);
    const uint8_t row[5] = {0, 9, 8, 7, 255};
    auto pump = [&](const uint8_t* bytes, size_t length, int flush) {
        zlib.next_in = const_cast<Bytef*>(bytes);
        zlib.avail_in = uInt(length);
        do {
            zlib.next_out = out.data();
            zlib.avail_out = uInt(out.size());
            deflate(&zlib, flush);
            compressed.insert(compressed.end(), out.data(), out.data() + (out.size() - zlib.avail_out));
        } while (zlib.avail_out == 0);
    };
    pump(row, sizeof row, Z_NO_FLUSH);
    for (uint64_t left = zeros; left > 0;) {
        const size_t step = size_t(std::min<uint64_t>(left, in.size()));
        pump(in.data(), step, Z_NO_FLUSH);
        left -= step;
    }
    pump(nullptr, 0, Z_FINISH);
    deflateEnd(&zlib);
    for (size_t at = 0; at < compressed.size(); at += 8192)
        appendChunk(file, "IDAT", compressed.data() + at, std::min<size_t>(8192, compressed.size() - at));
    std::vector<uint8_t> filler(8192, 'x');
    for (uint64_t done = 0; done < chunkBytes; done += 8192 + 12)
        appendChunk(file, "vsTl", filler.data(), filler.size());
    appendChunk(file, "IEND", nullptr, 0);
    return NData::dataWithBytes(file.data(), file.size());
}

void decodeTailed(benchmark::State& state, NData* data)
{
    NSmartPtr<NBitmap> bitmap = NBitmap::bitmapWithFormat(NBitmapFormatBGRA32);
    for (auto _ : state) {
        if (NImageDecoder::decodeImage(data, bitmap.get()) != NResultOK)
            abort();
        benchmark::ClobberMemory();
    }
}

// A 1 x 1 image followed by 10 MiB, 100 MiB and 1 GiB of zeros in its
// compressed data (10 KB to 1 MB of file): what follows the row costs
// nothing, whatever its length.
void BM_DecodePNGZerosAfterTheRows(benchmark::State& state)
{
    NSmartPtr<NData> data = tailedPNG(uint64_t(state.range(0)) << 20, 0);
    decodeTailed(state, data.get());
}
BENCHMARK(BM_DecodePNGZerosAfterTheRows)->Arg(10)->Arg(100)->Arg(1024)->Unit(benchmark::kMicrosecond);

// A 1 x 1 image followed by 10 MiB, 100 MiB and 1 GiB of chunks after its
// image data: none of them is read.
void BM_DecodePNGChunksAfterTheImage(benchmark::State& state)
{
    NSmartPtr<NData> data = tailedPNG(0, uint64_t(state.range(0)) << 20);
    decodeTailed(state, data.get());
}
BENCHMARK(BM_DecodePNGChunksAfterTheImage)->Arg(10)->Arg(100)->Arg(1024)->Unit(benchmark::kMicrosecond);

} // namespace

} // namespace imagecodecbench
