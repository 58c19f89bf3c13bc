// Binary property lists of one shape at three sizes, 1x, 10x and 100x: the
// time to read them (and to write back what was read) should grow with the
// list, about 10x and 100x, whatever the shape.
//
//   BM_PropertyListReadScaled/shape/scale and BM_PropertyListWriteScaled:
//   shape 0, 200 x scale dictionaries under one shared key of 4096 x scale
//   characters; shape 1, 200 x scale dictionaries each under two keys that
//   are equal texts of 4096 x scale characters but objects of their own;
//   shape 2, 300 x scale sets, each of one shared tree of arrays 8 levels
//   deep (511 objects unshared); shape 3, one dictionary of 2000 x scale
//   keys that all had one hash under the string hash this system used
//   before its keyed one; shape 4, one dictionary of 2000 x scale number
//   keys i << 32, which differ only in their high bits; shape 5, one set of
//   1000 x scale NaN doubles of one bit pattern, each an object of its own,
//   beside 1000 x scale finite doubles; shape 6, one dictionary of 1000 x
//   scale NaN date keys, each of its own, beside 1000 x scale finite dates.
//   Bytes per second count the list's bytes.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "CollidingKeys.h"
#include "NArray.h"
#include "NDictionary.h"
#include "NMutableData.h"
#include "NNumber.h"
#include "NPropertyList.h"
#include "NSet.h"
#include "NString.h"

namespace propertylistscalingbench {

namespace {

NSmartPtr<NString> longText(int64_t length)
{
    std::u16string units(size_t(length), u'k');
    return NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(units.data()), uint64_t(length));
}

// A list of the given encoded objects, object 0 the root, whose references
// the objects already hold as 4 bytes each; offsets are 4 bytes too.
std::string listOf(const std::vector<std::string>& objects)
{
    auto bigEndian = [](uint64_t value, int width) {
        std::string bytes;
        for (int i = width - 1; i >= 0; --i)
            bytes.push_back(char(value >> (8 * i)));
        return bytes;
    };
    std::string out = "bplist00";
    std::vector<uint64_t> offsets;
    for (const std::string& object : objects) {
        offsets.push_back(out.size());
        out += object;
    }
    const uint64_t table = out.size();
    for (uint64_t offset : offsets)
        out += bigEndian(offset, 4);
    out +=
        std::string(6, '\0') + char(4) + char(4) + bigEndian(objects.size(), 8) + bigEndian(0, 8) + bigEndian(table, 8);
    return out;
}

// A marker with its count, the count following as an integer object when
// it does not fit in four bits.
std::string marked(uint8_t marker, uint64_t count)
{
    if (count < 15)
        return std::string(1, char(marker | count));
    std::string bytes(1, char(marker | 0x0F));
    bytes += char(0x13);
    for (int i = 7; i >= 0; --i)
        bytes.push_back(char(count >> (8 * i)));
    return bytes;
}

std::string ref(uint64_t number) { return {char(number >> 24), char(number >> 16), char(number >> 8), char(number)}; }

// Shape 1, written by hand, since our writer would write the equal keys
// once: 0 the array of the dictionaries, 1 and 2 the equal keys, 3 and 4
// the values, then the dictionaries.
std::string equalKeysOfTheirOwn(int64_t dictionaries, int64_t length)
{
    std::vector<std::string> objects;
    std::string root = marked(0xA0, uint64_t(dictionaries));
    for (int64_t i = 0; i < dictionaries; ++i)
        root += ref(uint64_t(5 + i));
    objects.push_back(root);
    for (int k = 0; k < 2; ++k)
        objects.push_back(marked(0x50, uint64_t(length)) + std::string(size_t(length), 'k'));
    objects.push_back(std::string("\x10\x00", 2));
    objects.push_back("\x10\x01");
    std::string dictionary(1, char(0xD2));
    for (uint64_t number = 1; number <= 4; ++number)
        dictionary += ref(number);
    objects.insert(objects.end(), size_t(dictionaries), dictionary);
    return listOf(objects);
}

// Shapes 5 and 6, written by hand, since our writer would write the NaN
// numbers once: 0 the set or the dictionary, then `count` NaNs of one bit
// pattern, each an object of its own, then `count` finite members; a
// dictionary's values are the members' own numbers, as integers.
std::string nanMembers(bool dates, int64_t count)
{
    auto real = [&](double value) {
        uint64_t bits;
        memcpy(&bits, &value, sizeof(bits));
        std::string bytes(1, char(dates ? 0x33 : 0x23));
        for (int i = 7; i >= 0; --i)
            bytes.push_back(char(bits >> (8 * i)));
        return bytes;
    };
    const uint64_t members = uint64_t(2 * count);
    std::vector<std::string> objects;
    std::string root = marked(dates ? 0xD0 : 0xC0, members);
    for (uint64_t i = 0; i < members; ++i)
        root += ref(1 + i);
    if (dates) {
        for (uint64_t i = 0; i < members; ++i)
            root += ref(1 + members + i);
    }
    objects.push_back(root);
    for (int64_t i = 0; i < count; ++i)
        objects.push_back(real(std::nan("")));
    for (int64_t i = 0; i < count; ++i)
        objects.push_back(real(double(i) + 0.5));
    if (dates) {
        for (uint64_t i = 0; i < members; ++i)
            objects.push_back(std::string(1, char(0x13)) + std::string(4, '\0') + ref(i));
    }
    return listOf(objects);
}

NSmartPtr<NObject> treeOfShape(int64_t shape, int64_t scale)
{
    NTArray<NSmartPtr<NObject>> members;
    switch (shape) {
    case 0: {
        NSmartPtr<NString> key = longText(4096 * scale);
        for (int64_t i = 0; i < 200 * scale; ++i)
            members.addObject(NDictionary::dictionaryWithObjectForKey(NNumber::numberWithInt64(i % 5).get(), key));
        return NNew<NArray>(members);
    }
    case 2: {
        NSmartPtr<NObject> tree = NNumber::numberWithInt(1);
        for (int level = 0; level < 8; ++level)
            tree = NArray::arrayWithObjectsS(tree.get(), tree.get());
        for (int64_t i = 0; i < 300 * scale; ++i)
            members.addObject(NSet::setWithObject(tree.get()));
        return NNew<NArray>(members);
    }
    case 3: {
        std::vector<std::u16string> texts =
            testsupport::oldHashCollidingKeys(size_t(2000 * scale), testsupport::isPlainUnit);
        NTArray<NSmartPtr<NObject>> keys;
        for (size_t i = 0; i < texts.size(); ++i) {
            keys.addObject(NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(texts[i].data()),
                                                         uint64_t(texts[i].size())));
            members.addObject(NNumber::numberWithInt64(int64_t(i)));
        }
        return NNew<NDictionary>(keys, members);
    }
    default: {
        NTArray<NSmartPtr<NObject>> keys;
        for (int64_t i = 0; i < 2000 * scale; ++i) {
            keys.addObject(NNumber::numberWithInt64(i << 32));
            members.addObject(NNumber::numberWithInt64(i));
        }
        return NNew<NDictionary>(keys, members);
    }
    }
}

NSmartPtr<NMutableData> bytesOfShape(int64_t shape, int64_t scale)
{
    if (shape == 1 || shape == 5 || shape == 6) {
        std::string bytes =
            shape == 1 ? equalKeysOfTheirOwn(200 * scale, 4096 * scale) : nanMembers(shape == 6, 1000 * scale);
        NSmartPtr<NMutableData> data = NMutableData::mutableData();
        data->appendBytes(bytes.data(), bytes.size());
        return data;
    }
    return NPropertyList::dataWithPropertyList(treeOfShape(shape, scale).get());
}

void BM_PropertyListReadScaled(benchmark::State& state)
{
    NSmartPtr<NMutableData> data = bytesOfShape(state.range(0), state.range(1));
    for (auto _ : state) {
        NSmartPtr<NObject> root = NPropertyList::propertyListWithData(data.get());
        if (!root)
            state.SkipWithError("the list did not read");
        benchmark::DoNotOptimize(root.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * data->length()));
}

// Writes back what the reader made of the list, shared objects and all.
void BM_PropertyListWriteScaled(benchmark::State& state)
{
    NSmartPtr<NMutableData> data = bytesOfShape(state.range(0), state.range(1));
    NSmartPtr<NObject> root = NPropertyList::propertyListWithData(data.get());
    if (!root) {
        state.SkipWithError("the list did not read");
        return;
    }
    for (auto _ : state) {
        NSmartPtr<NMutableData> written = NPropertyList::dataWithPropertyList(root.get());
        benchmark::DoNotOptimize(written.get());
    }
    state.SetBytesProcessed(int64_t(state.iterations() * data->length()));
}

void scaledCases(benchmark::internal::Benchmark* bench)
{
    bench->ArgNames({"shape", "scale"});
    for (int64_t shape = 0; shape < 7; ++shape)
        for (int64_t scale : {1, 10, 100})
            bench->Args({shape, scale});
    bench->Unit(benchmark::kMillisecond);
}

} // namespace

BENCHMARK(BM_PropertyListReadScaled)->Apply(scaledCases);
BENCHMARK(BM_PropertyListWriteScaled)->Apply(scaledCases);

} // namespace propertylistscalingbench
