// Text from outside: bytes decoded in each supported encoding, then the
// string operations that parse text (numbers, percent escapes, paths).
// The first byte picks the encoding; a string that decodes must encode
// back and decode to an equal string.
#include "NArray.h"
#include "NData.h"
#include "NDebug.h"
#include "NString.h"

#include <cstddef>
#include <cstdint>

namespace {

const NStringEncoding encodings[] = {
    NASCIIStringEncoding,          NUTF8StringEncoding,
    NUnicodeStringEncoding,        NWindowsCP1251StringEncoding,
    NUTF16BigEndianStringEncoding, NUTF16LittleEndianStringEncoding,
    NUTF32BigEndianStringEncoding, NUTF32LittleEndianStringEncoding,
};

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    NStringEncoding encoding = encodings[data[0] % (sizeof(encodings) / sizeof(encodings[0]))];
    NSmartPtr<NString> text = NString::stringWithBytes(data + 1, size - 1, encoding);
    if (!text)
        return 0;

    // Encoded text carries no byte-order mark, so in the host-order encoding
    // a text that starts with U+FEFF or U+FFFE reads back as a marked one.
    bool ambiguous = encoding == NUnicodeStringEncoding && text->length() > 0
        && (text->charAtIndex(0) == 0xFEFF || text->charAtIndex(0) == 0xFFFE);
    NSmartPtr<NData> encoded = text->dataUsingEncoding(encoding);
    if (encoded && !ambiguous) {
        NSmartPtr<NString> again = NString::stringWithData(encoded.get(), encoding);
        NAssert(again && again->compare(text.get()) == 0, "fuzz: text does not survive encoding and decoding");
    }

    double number;
    text->doubleValue(&number);
    int64_t integer;
    text->int64Value(&integer, 10);
    text->int64Value(&integer, 16);
    text->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding);
    if (NSmartPtr<NString> escaped = text->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding)) {
        NSmartPtr<NString> back = escaped->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding);
        NAssert(back && back->compare(text.get()) == 0, "fuzz: percent escapes do not round-trip");
    }
    text->pathComponents();
    text->stringByDeletingPathExtension();
    text->precomposedStringWithCanonicalMapping();
    text->lowercaseString();
    return 0;
}
