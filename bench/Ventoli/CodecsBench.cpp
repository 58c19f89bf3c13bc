// The data codecs on the map chart's kind of input: a generated GeoJSON
// world map of about 5 MB, read and written back, beside Python's json
// module (its C reader and writer) on the same bytes; one object of
// 200,000 keys written; MD5 and Base64 beside the coreutils md5sum and
// base64 on the same buffer.
#include <benchmark/benchmark.h>
#include <chrono>
#include <cstdio>
#include <random>
#include <string>
#include <unistd.h>

#include "NBase64.h"
#include "NData.h"
#include "NDictionary.h"
#include "NJSON.h"
#include "NMD5.h"
#include "NMutableData.h"
#include "NNumber.h"
#include "NString.h"

namespace codecsbench {

namespace {

// Polygons and multi-polygons of a few thousand points each, coordinates
// with six decimals as map files carry them.
const std::string& geoJSON()
{
    static const std::string text = [] {
        std::mt19937 random(2026);
        std::uniform_real_distribution<double> longitude(-180, 180), latitude(-90, 90);
        std::string json = "{\"type\":\"FeatureCollection\",\"features\":[";
        char number[64];
        for (int feature = 0; json.size() < 5 * 1000 * 1000; ++feature) {
            if (feature)
                json += ",";
            json += "{\"type\":\"Feature\",\"properties\":{\"name\":\"Land " + std::to_string(feature)
                + "\",\"iso\":\"L" + std::to_string(feature % 100)
                + "\"},\"geometry\":{\"type\":\"Polygon\","
                  "\"coordinates\":[[";
            int points = 2000 + int(random() % 3000);
            for (int i = 0; i < points; ++i) {
                snprintf(number, sizeof(number), "%s[%.6f,%.6f]", i ? "," : "", longitude(random), latitude(random));
                json += number;
            }
            json += "]]}}";
        }
        return json + "]}";
    }();
    return text;
}

NSmartPtr<NString> geoJSONString()
{
    return NString::stringWithBytes(reinterpret_cast<const unsigned char*>(geoJSON().data()), geoJSON().size(),
                                    NUTF8StringEncoding);
}

std::string temporaryFile(const std::string& bytes)
{
    char path[] = "/tmp/vistrane-bench-XXXXXX";
    int fd = mkstemp(path);
    size_t done = 0;
    while (done < bytes.size()) {
        ssize_t n = write(fd, bytes.data() + done, bytes.size() - done);
        if (n <= 0)
            break;
        done += size_t(n);
    }
    close(fd);
    return path;
}

// Runs a shell command and gives its standard output.
std::string run(const std::string& command)
{
    std::string output;
    if (FILE* pipe = popen(command.c_str(), "r")) {
        char buffer[4096];
        size_t n;
        while ((n = fread(buffer, 1, sizeof(buffer), pipe)) > 0)
            output.append(buffer, n);
        pclose(pipe);
    }
    return output;
}

// Python's best processor time, in seconds, for json.loads ("loads") or json.dumps
// ("dumps") of the GeoJSON text, over several runs.
double pythonSeconds(const char* what)
{
    std::string path = temporaryFile(geoJSON());
    std::string script = temporaryFile(R"PY(
import json, sys, time
text = open(sys.argv[1], encoding="utf-8").read()
value = json.loads(text)
best = 1e9
for _ in range(8):
    start = time.process_time()
    if sys.argv[2] == "loads":
        json.loads(text)
    else:
        json.dumps(value, separators=(",", ":"))
    best = min(best, time.process_time() - start)
print(best)
)PY");
    double seconds = atof(run(std::string(VENTOLI_PYTHON3) + " " + script + " " + path + " " + what).c_str());
    unlink(path.c_str());
    unlink(script.c_str());
    return seconds;
}

double bestOf(const std::string& command, int runs)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        auto start = std::chrono::steady_clock::now();
        run(command);
        best = std::min(best, std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    return best;
}

// The codecs work on 4 MiB (the allocator then reuses its memory from one
// run to the next); the tools read a file of 64 MiB.
const std::string& randomBytes(size_t length)
{
    static std::string bytes;
    if (bytes.size() != length) {
        std::mt19937 random(7);
        bytes.assign(length, '\0');
        for (char& c : bytes)
            c = char(random());
    }
    return bytes;
}
const size_t kCodecBytes = 4 << 20;
const size_t kToolBytes = 64 << 20;

// The best time of the command over a file of kToolBytes random bytes
// (Base64 text of them when `base64Text`).
double toolSeconds(const std::string& command, bool base64Text)
{
    std::string bytes = randomBytes(kToolBytes);
    if (base64Text) {
        NSmartPtr<NData> data = NData::dataWithBytesNoCopy(bytes.data(), bytes.size(), false);
        bytes = NBase64::base64encode(data)->UTF8String();
    }
    std::string path = temporaryFile(bytes);
    double seconds = bestOf(command + " " + path + " > /dev/null", 3);
    unlink(path.c_str());
    randomBytes(kCodecBytes);
    return seconds;
}

} // namespace

static void BM_GeoJSONRead(benchmark::State& state)
{
    NSmartPtr<NString> text = geoJSONString();
    NJSON::objectWithJSONString(text); // warms the allocator up
    for (auto _ : state)
        benchmark::DoNotOptimize(NJSON::objectWithJSONString(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(geoJSON().size()));
    static const double python = pythonSeconds("loads");
    state.counters["python_MB/s"] = double(geoJSON().size()) / python / 1e6;
}
BENCHMARK(BM_GeoJSONRead)->Unit(benchmark::kMillisecond)->MinTime(2);

// As the map reader does it: the file's UTF-8 bytes decoded, then read.
static void BM_GeoJSONDecodeAndRead(benchmark::State& state)
{
    NJSON::objectWithJSONString(geoJSONString());
    for (auto _ : state)
        benchmark::DoNotOptimize(NJSON::objectWithJSONString(geoJSONString()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(geoJSON().size()));
}
BENCHMARK(BM_GeoJSONDecodeAndRead)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_GeoJSONWrite(benchmark::State& state)
{
    NSmartPtr<NObject> value = NJSON::objectWithJSONString(geoJSONString());
    NJSON::JSONStringWithObject(value);
    for (auto _ : state)
        benchmark::DoNotOptimize(NJSON::JSONStringWithObject(value));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(geoJSON().size()));
    static const double python = pythonSeconds("dumps");
    state.counters["python_MB/s"] = double(geoJSON().size()) / python / 1e6;
}
BENCHMARK(BM_GeoJSONWrite)->Unit(benchmark::kMillisecond)->MinTime(2);

// One object of 200,000 keys ("key 000000" ...) and integer values.
static void BM_JSONWriteFlatDictionary(benchmark::State& state)
{
    NTArray<NSmartPtr<NObject>> keys, values;
    for (int64_t i = 0; i < 200000; ++i) {
        keys.addObject(NString::stringWithFormat("key %06lld", static_cast<long long>(i)));
        values.addObject(NNumber::numberWithInt64(i));
    }
    NSmartPtr<NDictionary> dictionary = NNew<NDictionary>(keys, values);
    for (auto _ : state)
        benchmark::DoNotOptimize(NJSON::JSONStringWithObject(dictionary));
    state.SetItemsProcessed(int64_t(state.iterations()) * 200000);
}
BENCHMARK(BM_JSONWriteFlatDictionary)->Unit(benchmark::kMillisecond);

static void BM_MD5(benchmark::State& state)
{
    static const double tool = toolSeconds("md5sum", false);
    const std::string& bytes = randomBytes(kCodecBytes);
    unsigned char digest[16];
    for (auto _ : state) {
        NMD5::md5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
        benchmark::DoNotOptimize(digest);
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["md5sum_MB/s"] = double(kToolBytes) / tool / 1e6;
}
BENCHMARK(BM_MD5)->Unit(benchmark::kMillisecond)->MinTime(2);

static void BM_Base64Encode(benchmark::State& state)
{
    static const double tool = toolSeconds("base64 -w0", false);
    const std::string& bytes = randomBytes(kCodecBytes);
    NSmartPtr<NData> data = NData::dataWithBytesNoCopy(const_cast<char*>(bytes.data()), bytes.size(), false);
    for (auto _ : state) {
        NSmartPtr<NMutableData> text = NMutableData::mutableData();
        NBase64::base64encodeToData(data, text);
        benchmark::DoNotOptimize(text->bytes());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["base64_MB/s"] = double(kToolBytes) / tool / 1e6;
}
BENCHMARK(BM_Base64Encode)->Unit(benchmark::kMillisecond)->MinTime(2);

// Bytes are counted on the decoded side, as for encoding.
static void BM_Base64Decode(benchmark::State& state)
{
    static const double tool = toolSeconds("base64 -d", true);
    const std::string& bytes = randomBytes(kCodecBytes);
    NSmartPtr<NData> data = NData::dataWithBytesNoCopy(const_cast<char*>(bytes.data()), bytes.size(), false);
    NSmartPtr<NString> text = NBase64::base64encode(data);
    for (auto _ : state)
        benchmark::DoNotOptimize(NBase64::base64decode(text));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
    state.counters["base64_MB/s"] = double(kToolBytes) / tool / 1e6;
}
BENCHMARK(BM_Base64Decode)->Unit(benchmark::kMillisecond)->MinTime(2);

} // namespace codecsbench
