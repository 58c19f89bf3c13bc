#include <benchmark/benchmark.h>
#include <cstdlib>
#include <fcntl.h>
#include <string>
#include <unistd.h>

#include "NArray.h"
#include "NData.h"
#include "NFileManager.h"
#include "NMutableData.h"
#include "NString.h"

namespace filemanagerbench {

namespace {
// A folder under /tmp for the benchmark, removed when it ends.
struct Scratch {
    Scratch()
    {
        char pattern[] = "/tmp/vistrane-bench-XXXXXX";
        path = mkdtemp(pattern);
    }
    ~Scratch() { NFileManager::defaultManager()->removeItemAtPath(NString::stringWithUTF8String(path.c_str())); }
    NSmartPtr<NString> file(const std::string& name) const
    {
        return NString::stringWithUTF8String((path + "/" + name).c_str());
    }
    std::string path;
};
} // namespace

// Listing a folder of 1000 entries.
static void BM_ListFolder(benchmark::State& state)
{
    Scratch scratch;
    NSmartPtr<NFileManager> manager = NFileManager::defaultManager();
    for (int i = 0; i < 1000; ++i)
        close(open((scratch.path + "/entry-" + std::to_string(i)).c_str(), O_CREAT | O_WRONLY, 0644));
    NSmartPtr<NString> folder = NString::stringWithUTF8String(scratch.path.c_str());
    for (auto _ : state) {
        NSmartPtr<NArray> names = manager->contentsOfDirectoryAtPath(folder, nullptr);
        benchmark::DoNotOptimize(names.get());
    }
    state.SetItemsProcessed(state.iterations() * 1000);
}
BENCHMARK(BM_ListFolder)->Unit(benchmark::kMicrosecond);

// Replacing a file whole (new file, then rename) and reading it back.
static void BM_WriteAndReadFile(benchmark::State& state)
{
    Scratch scratch;
    NSmartPtr<NFileManager> manager = NFileManager::defaultManager();
    NSmartPtr<NMutableData> data = NMutableData::mutableDataWithLength(uint64_t(state.range(0)));
    NSmartPtr<NString> path = scratch.file("data");
    for (auto _ : state) {
        manager->createFileAtPath(path, data, nullptr);
        NSmartPtr<NMutableData> back = manager->contentsAtPath(path);
        benchmark::DoNotOptimize(back.get());
    }
    state.SetBytesProcessed(state.iterations() * state.range(0) * 2);
}
BENCHMARK(BM_WriteAndReadFile)->Arg(4096)->Arg(1 << 20)->Unit(benchmark::kMicrosecond);

} // namespace filemanagerbench
