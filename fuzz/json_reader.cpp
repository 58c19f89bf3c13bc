// JSON text from outside, as the map reader gets it: the first byte picks
// UTF-8 or raw UTF-16 units (lone surrogates included). A value that reads
// and writes back must read again to an equal value.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "NDebug.h"
#include "NJSON.h"
#include "NLogger.h"
#include "NString.h"

// Writing a number key is logged; the log lines would only slow the run down.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    NLogger::defaultLogger()->setLogDebug(nullptr);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size == 0)
        return 0;
    NSmartPtr<NString> text;
    if (data[0] & 1) {
        std::vector<NUniChar> units((size - 1) / 2 + 1);
        memcpy(units.data(), data + 1, (units.size() - 1) * sizeof(NUniChar));
        units.pop_back();
        text = NString::stringWithCharacters(units.data(), units.size());
    } else {
        text = NString::stringWithBytes(data + 1, size - 1, NUTF8StringEncoding);
    }
    if (!text)
        return 0;
    NSmartPtr<NObject> value = NJSON::objectWithJSONString(text);
    if (!value)
        return 0;
    // Writing fails for number keys and for numbers beyond a double's range.
    NSmartPtr<NString> written = NJSON::JSONStringWithObject(value);
    if (!written)
        return 0;
    NSmartPtr<NObject> again = NJSON::objectWithJSONString(written);
    NAssert(again && again->isEqual(value), "fuzz: written JSON does not read back equal");
    NSmartPtr<NString> rewritten = NJSON::JSONStringWithObject(again);
    NAssert(rewritten && rewritten->length() == written->length(), "fuzz: JSON writing is not stable");
    return 0;
}
