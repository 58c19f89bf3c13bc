// One very long token in an XML document, at one, ten and a hundred times
// a megabyte, beside text of the same length.
//
//   BM_XMLLongToken/<kind>/<megabytes>: kind 0 is one attribute value of
//   that many bytes, 1 an element name, 2 the element's text (which expat
//   hands over in pieces as it goes). The time of each should grow with the
//   length alone: a token that the parser met in many small pieces, each
//   making expat scan the unfinished token again from its start, took time
//   in the square of its length (seconds at a hundred megabytes).
#include <benchmark/benchmark.h>

#include <string>

#include "NData.h"
#include "NXMLParser.h"

namespace xmllongtokenbench {

namespace {

std::string documentWithLongToken(int kind, size_t length)
{
    std::string xml;
    xml.reserve(length + 16);
    switch (kind) {
    case 0:
        xml += "<r v='";
        xml.append(length, 'v');
        xml += "'/>";
        break;
    case 1:
        xml += "<";
        xml.append(length, 'n');
        xml += "/>";
        break;
    default:
        xml += "<r>";
        xml.append(length, 't');
        xml += "</r>";
        break;
    }
    return xml;
}

void BM_XMLLongToken(benchmark::State& state)
{
    const size_t length = size_t(state.range(1)) << 20;
    std::string xml = documentWithLongToken(int(state.range(0)), length);
    NSmartPtr<NData> data = NData::dataWithBytes(xml.data(), xml.size());
    xml.clear();
    xml.shrink_to_fit();
    for (auto _ : state) {
        NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(data);
        if (parser->parse() != NResultOK)
            state.SkipWithError("the document did not parse");
        benchmark::DoNotOptimize(parser->document().get());
    }
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(data->length()));
}

} // namespace

BENCHMARK(BM_XMLLongToken)
    ->ArgsProduct({{0, 1, 2}, {1, 10, 100}})
    ->ArgNames({"kind", "MB"})
    ->Unit(benchmark::kMillisecond);

} // namespace xmllongtokenbench
