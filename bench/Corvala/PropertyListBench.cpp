// Binary property lists against Python's plistlib, on the same tree in the
// same run.
//
//   BM_PropertyListWrite / BM_PropertyListRead: writing a tree of 100,000
//   mixed objects (arrays of records: dictionaries of strings, integers,
//   doubles, dates, booleans and small arrays) to new data, and reading the
//   bytes back. Bytes per second count the list's bytes.
//   BM_PlistlibDumps / BM_PlistlibLoads: plistlib.dumps and plistlib.loads
//   (FMT_BINARY) of the same tree, read by plistlib from our bytes; each is
//   timed in processor time inside Python over several runs (as the two
//   above count processor time) and reported per run against the bytes
//   plistlib writes and reads.
//   BM_PropertyListReadLongArray / BM_PropertyListReadLongSet: reading one
//   array, or one set, of 200,000 integers (the size plistlib writes for a
//   list of that length); the time grows linearly with the member count.
//   BM_PropertyListWriteFlatDictionary: writing one dictionary of 200,000
//   text keys ("key 000000" ...) and integer values to new data.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <unistd.h>

#include "NArray.h"
#include "NDate.h"
#include "NDictionary.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NPropertyList.h"
#include "NSet.h"
#include "NString.h"

namespace propertylistbench {

namespace {

// Each record is a dictionary, 8 keys, 8 values and a 3-element array
// with its 3 members: 21 objects with the record itself; the keys repeat, so
// written unique they are stored once.
NSmartPtr<NObject> makeTree(int64_t objects)
{
    NSmartPtr<NMutableArray> root = NMutableArray::mutableArray();
    int64_t records = objects / 21;
    for (int64_t i = 0; i < records; ++i) {
        NSmartPtr<NMutableDictionary> record = NMutableDictionary::mutableDictionary();
        record->setObjectForKey(NString::stringWithFormat("record %lld", static_cast<long long>(i)), NSTR("name"));
        record->setObjectForKey(NNumber::numberWithInt64(i * 7919), NSTR("id"));
        record->setObjectForKey(NNumber::numberWithDouble(double(i) / 3.0), NSTR("value"));
        record->setObjectForKey(NDate::dateWithTimeIntervalSinceReferenceDate(6.0e8 + double(i) * 60.0), NSTR("when"));
        record->setObjectForKey(NNumber::numberWithBool(i % 2 == 0), NSTR("even"));
        record->setObjectForKey(NString::stringWithFormat("ünïcode %lld", static_cast<long long>(i % 97)),
                                NSTR("label"));
        record->setObjectForKey(NNumber::numberWithInt(int32_t(-i)), NSTR("negative"));
        record->setObjectForKey(
            NArray::arrayWithObjectsS(NNumber::numberWithInt(int32_t(i % 1000)).get(),
                                      NString::stringWithFormat("tag%lld", static_cast<long long>(i % 50)).get(),
                                      NNumber::numberWithDouble(double(i) * 0.5).get()),
            NSTR("extra"));
        root->addObject(record);
    }
    return root;
}

NSmartPtr<NObject>& tree()
{
    static NSmartPtr<NObject> made = makeTree(100000);
    return made;
}

NSmartPtr<NMutableData>& treeBytes()
{
    static NSmartPtr<NMutableData> bytes = NPropertyList::dataWithPropertyList(tree().get());
    return bytes;
}

void BM_PropertyListWrite(benchmark::State& state)
{
    NObject* root = tree().get();
    uint64_t length = 0;
    for (auto _ : state) {
        NSmartPtr<NMutableData> data = NPropertyList::dataWithPropertyList(root);
        length = data->length();
        benchmark::DoNotOptimize(data.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * length));
}

void BM_PropertyListRead(benchmark::State& state)
{
    NMutableData* data = treeBytes().get();
    for (auto _ : state) {
        NSmartPtr<NObject> root = NPropertyList::propertyListWithData(data);
        if (!root)
            state.SkipWithError("the list did not read");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * data->length()));
}

// The bytes of one container of 200,000 integers: an array, or a set.
NSmartPtr<NMutableData> longContainerBytes(bool set)
{
    NTArray<NSmartPtr<NObject>> members;
    for (int64_t i = 0; i < 200000; ++i)
        members.addObject(NNumber::numberWithInt64(i * 3 - 7));
    if (set)
        return NPropertyList::dataWithPropertyList(NNew<NSet>(members).get());
    return NPropertyList::dataWithPropertyList(NNew<NArray>(members).get());
}

void readLongContainer(benchmark::State& state, bool set)
{
    NSmartPtr<NMutableData> data = longContainerBytes(set);
    for (auto _ : state) {
        NSmartPtr<NObject> root = NPropertyList::propertyListWithData(data.get());
        if (!root)
            state.SkipWithError("the list did not read");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200000);
}

void BM_PropertyListReadLongArray(benchmark::State& state) { readLongContainer(state, false); }

void BM_PropertyListReadLongSet(benchmark::State& state) { readLongContainer(state, true); }

void BM_PropertyListWriteFlatDictionary(benchmark::State& state)
{
    NTArray<NSmartPtr<NObject>> keys, values;
    for (int64_t i = 0; i < 200000; ++i) {
        keys.addObject(NString::stringWithFormat("key %06lld", static_cast<long long>(i)));
        values.addObject(NNumber::numberWithInt64(i));
    }
    NSmartPtr<NDictionary> dictionary = NNew<NDictionary>(keys, values);
    for (auto _ : state) {
        NSmartPtr<NMutableData> data = NPropertyList::dataWithPropertyList(dictionary.get());
        if (!data)
            state.SkipWithError("the list did not write");
        benchmark::DoNotOptimize(data.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * 200000);
}

// plistlib's seconds per dumps and per loads, and the sizes it wrote and
// read, measured once on our bytes.
struct PythonFigures {
    double dumpsSeconds = 0, loadsSeconds = 0;
    double dumpsBytes = 0, loadsBytes = 0;
    bool ok = false;
};

const PythonFigures& pythonFigures()
{
    static PythonFigures figures = [] {
        PythonFigures result;
        char path[] = "/tmp/vistrane-plist-bench-XXXXXX";
        int fd = mkstemp(path);
        if (fd < 0)
            return result;
        NMutableData* data = treeBytes().get();
        bool written = write(fd, data->bytes(), data->length()) == ssize_t(data->length());
        close(fd);
        std::string command = std::string(VISTRANE_PYTHON3)
            + " -c \""
              "import plistlib, sys, time\n"
              "raw = open(sys.argv[1], 'rb').read()\n"
              "tree = plistlib.loads(raw)\n"
              "runs = 5\n"
              "t = time.process_time()\n"
              "for _ in range(runs): out = plistlib.dumps(tree, "
              "fmt=plistlib.FMT_BINARY, sort_keys=False)\n"
              "d = (time.process_time() - t) / runs\n"
              "t = time.process_time()\n"
              "for _ in range(runs): plistlib.loads(raw)\n"
              "l = (time.process_time() - t) / runs\n"
              "print(d, l, len(out), len(raw))\n"
              "\" "
            + path;
        FILE* pipe = written ? popen(command.c_str(), "r") : nullptr;
        if (pipe) {
            result.ok = fscanf(pipe, "%lf %lf %lf %lf", &result.dumpsSeconds, &result.loadsSeconds, &result.dumpsBytes,
                               &result.loadsBytes)
                == 4;
            result.ok = pclose(pipe) == 0 && result.ok;
        }
        unlink(path);
        return result;
    }();
    return figures;
}

void reportPython(benchmark::State& state, double seconds, double bytes)
{
    const PythonFigures& figures = pythonFigures();
    for (auto _ : state) {
        if (!figures.ok) {
            state.SkipWithError("python3 with plistlib did not run");
            break;
        }
        state.SetIterationTime(seconds);
    }
    state.SetBytesProcessed(int64_t(double(state.iterations()) * bytes));
}

void BM_PlistlibDumps(benchmark::State& state)
{
    reportPython(state, pythonFigures().dumpsSeconds, pythonFigures().dumpsBytes);
}

void BM_PlistlibLoads(benchmark::State& state)
{
    reportPython(state, pythonFigures().loadsSeconds, pythonFigures().loadsBytes);
}

} // namespace

BENCHMARK(BM_PropertyListWrite)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyListRead)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyListReadLongArray)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyListReadLongSet)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PropertyListWriteFlatDictionary)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistlibDumps)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_PlistlibLoads)->UseManualTime()->Iterations(1)->Unit(benchmark::kMillisecond);

} // namespace propertylistbench
