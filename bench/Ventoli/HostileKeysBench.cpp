// Objects whose keys were chosen to share one hash under the former string
// hash, read beside objects of as many distinct keys of the same length.
//
//   BM_JSONObjectOfKeys/40000/0: a JSON object of 40,000 keys of eight
//   units, counting up; /40000/1: the same number of keys that all had one
//   former hash. With a keyed hash the two read in about the same time (the
//   colliding keys took seconds when they made one chain).
//   BM_XMLAttributesOfNames/4000/0 and /4000/1: one element with 4,000
//   attributes, distinct names or names that all had one former hash.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "../../tests/support/CollidingKeys.h"
#include "NData.h"
#include "NJSON.h"
#include "NString.h"
#include "NXMLParser.h"

namespace hostilekeysbench {

namespace {

// Keys of eight units: all with one former hash, or distinct ones counting
// up in base 26 (small letters, or ideographs after the first unit where
// the keys are XML names).
std::vector<std::u16string> keysOf(size_t count, bool colliding, bool (*accept)(char16_t))
{
    if (colliding)
        return testsupport::oldHashCollidingKeys(count, accept);
    char16_t digits = accept(u'a') ? u'a' : u'\u4E00';
    std::vector<std::u16string> keys;
    for (size_t i = 0; i < count; ++i) {
        std::u16string key;
        for (size_t j = 0, m = i; j < 8; ++j, m /= 26)
            key.push_back(char16_t((j ? digits : u'a') + m % 26));
        keys.push_back(key);
    }
    return keys;
}

bool jsonUnit(char16_t unit) { return testsupport::isPlainUnit(unit) && unit != u'"' && unit != u'\\'; }

void BM_JSONObjectOfKeys(benchmark::State& state)
{
    std::vector<std::u16string> keys = keysOf(size_t(state.range(0)), state.range(1) != 0, jsonUnit);
    std::u16string text = u"{";
    for (size_t i = 0; i < keys.size(); ++i)
        text += (i ? u",\"" : u"\"") + keys[i] + u"\":1";
    text += u"}";
    NSmartPtr<NString> json =
        NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(text.data()), text.size());
    for (auto _ : state) {
        NSmartPtr<NObject> value;
        if (NJSON::JSONStringToObject(json, value) != NResultOK)
            state.SkipWithError("the object did not read");
        benchmark::DoNotOptimize(value.get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

void BM_XMLAttributesOfNames(benchmark::State& state)
{
    std::vector<std::u16string> names =
        keysOf(size_t(state.range(0)), state.range(1) != 0, testsupport::isIdeographOrHangul);
    std::string xml = "<r";
    for (const std::u16string& name : names)
        xml += " " + testsupport::utf8OfUnits(name) + "='1'";
    xml += "/>";
    NSmartPtr<NData> data = NData::dataWithBytes(xml.data(), xml.size());
    for (auto _ : state) {
        NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(data);
        if (parser->parse() != NResultOK)
            state.SkipWithError("the element did not parse");
        benchmark::DoNotOptimize(parser->document().get());
    }
    state.SetItemsProcessed(int64_t(state.iterations()) * state.range(0));
}

} // namespace

BENCHMARK(BM_JSONObjectOfKeys)->Args({40000, 0})->Args({40000, 1})->Unit(benchmark::kMillisecond);
BENCHMARK(BM_XMLAttributesOfNames)->Args({4000, 0})->Args({4000, 1})->Unit(benchmark::kMillisecond);

} // namespace hostilekeysbench
