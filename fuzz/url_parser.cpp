// URLs from outside: text read as UTF-8 and parsed as a URL, as a
// parameter string and as an identifier. A URL that parses must describe
// itself as text that parses back to an equal URL with the same hash,
// hold no control character or space in its host or path and no NUL in its
// decoded path, parameters read from any text must hold no NUL, and
// parameters built from a parsed query must read back as they were.
#include <cstddef>
#include <cstdint>

#include "NDebug.h"
#include "NDictionaryIterator.h"
#include "NGUID.h"
#include "NString.h"
#include "NURL.h"

namespace {

bool holdsControlCharacterOrSpace(NString* text)
{
    for (uint64_t i = 0; text && i < text->length(); ++i) {
        if (text->charAtIndex(i) <= 0x20 || text->charAtIndex(i) == 0x7F)
            return true;
    }
    return false;
}

bool holdsNul(NObject* object)
{
    NString* text = NQueryClass<NString>(object);
    for (uint64_t i = 0; text && i < text->length(); ++i) {
        if (text->charAtIndex(i) == 0)
            return true;
    }
    return false;
}

void checkParametersRoundTrip(NDictionary* parameters)
{
    NSmartPtr<NString> built = NURL::buildParameterString(parameters);
    NSmartPtr<NDictionary> again = NURL::parseParameterString(built);
    uint64_t written = 0;
    NDictionaryIterator keys(parameters);
    NSmartPtr<NObject> value;
    while (NSmartPtr<NObject> key = keys.nextKeyWithValue(&value)) {
        NAssert(!holdsNul(key) && !holdsNul(value), "fuzz: a NUL in a parameter's key or value");
        // An empty value is written without "=", which the parser skips.
        if (NQueryClass<NString>(value.get())->length() == 0)
            continue;
        ++written;
        NAssert(NObject_IsEqual(again->objectForKey(key), value), "fuzz: a built parameter does not read back");
    }
    NAssert(again->count() == written, "fuzz: parameters read back that were not built");
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    NSmartPtr<NString> text = NString::stringWithBytes(data, size, NUTF8StringEncoding);
    if (!text)
        return 0;

    checkParametersRoundTrip(NURL::parseParameterString(text));
    if (NSmartPtr<NGUID> guid = NGUID::guid(text)) {
        NSmartPtr<NGUID> again = NGUID::guid(guid->toString());
        NAssert(again && again->isEqual(guid), "fuzz: an identifier does not read back");
    }

    NSmartPtr<NURL> url = NURL::URLWithString(text);
    if (!url)
        return 0;
    NSmartPtr<NString> absolute = url->absoluteString();
    url->description();
    url->absoluteStringWithoutHost();
    NAssert(!holdsControlCharacterOrSpace(url->host()) && !holdsControlCharacterOrSpace(url->escapedPath()),
            "fuzz: a control character or a space in a parsed URL's host or path");
    NAssert(!holdsNul(url->path().get()), "fuzz: a NUL in a parsed URL's path");
    if (NSmartPtr<NDictionary> parameters = url->parameters())
        checkParametersRoundTrip(parameters);

    NSmartPtr<NURL> copy = url->tCopy<NURL>();
    NAssert(copy != nullptr, "fuzz: the text of a parsed URL does not parse");
    NAssert(copy->isEqual(url) && url->isEqual(copy), "fuzz: a URL and its copy differ");
    NAssert(copy->hash() == url->hash(), "fuzz: equal URLs hash differently");
    NAssert(NString_IsEqual(copy->absoluteString(), absolute), "fuzz: the text changes on a second parse");
    return 0;
}
