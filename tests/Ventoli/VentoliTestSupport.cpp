/*
 * Turns a foundation value into typed text, and holds the source of a Python function that gives
 * the same text for Python's own values, so results from both sides can be compared as plain
 * strings. canon() tests the value's class in turn and calls itself for the contents of arrays and
 * dictionaries. A change to the text form has to be made in both functions.
 */
#include "VentoliTestSupport.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

#include "NArray.h"
#include "NDictionary.h"
#include "NEnumerator.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"

namespace ventolitest {

std::string canon(NObject* value)
{
    if (!value || NQueryClass<NNull>(value))
        return "null";
    if (NNumber* number = NQueryClass<NNumber>(value)) {
        switch (number->type()) {
        case NNumberTypeBool:
            return number->boolValue() ? "b:true" : "b:false";
        case NNumberTypeFloat:
        case NNumberTypeDouble: {
            // The bits tell -0.0 from 0.0 and show a difference in the last digit; 1.0 gives
            // "d:3ff0000000000000". Floats are widened first, as Python has only doubles.
            double d = number->doubleValue();
            uint64_t bits;
            memcpy(&bits, &d, 8);
            char text[32];
            snprintf(text, sizeof(text), "d:%016llx", static_cast<unsigned long long>(bits));
            return text;
        }
        // Unsigned kinds use their own getter, since values above INT64_MAX do not fit the signed
        // one.
        case NNumberTypeUInt32:
        case NNumberTypeUInt64:
            return "i:" + std::to_string(number->uint64Value());
        default:
            return "i:" + std::to_string(number->int64Value());
        }
    }
    if (NString* string = NQueryClass<NString>(value))
        return "s:" + testsupport::toHex(string->UTF16String(), string->length() * 2);
    if (NArray* array = NQueryClass<NArray>(value)) {
        std::string text = "[";
        for (uint64_t i = 0; i < array->count(); ++i)
            text += (i ? "," : "") + canon(array->objectAtIndexNR(i));
        return text + "]";
    }
    if (NDictionary* dictionary = NQueryClass<NDictionary>(value)) {
        std::vector<std::string> entries;
        NSmartPtr<NEnumerator> keys = dictionary->keyEnumerator();
        while (NSmartPtr<NObject> key = keys->nextObject())
            entries.push_back(canon(key) + "=" + canon(dictionary->objectForKey(key)));
        // Sorting makes the text independent of the order in which the enumerator hands out the
        // keys. Python sorts the same "key=value" strings.
        std::sort(entries.begin(), entries.end());
        std::string text = "{";
        for (size_t i = 0; i < entries.size(); ++i)
            text += (i ? "," : "") + entries[i];
        return text + "}";
    }
    return "?" + std::string(value->className());
}

// True and False are tested before int because Python's bool is a subclass of int and would
// otherwise print as "i:1" or "i:0". The surrogatepass option lets lone surrogates be encoded
// instead of raising an error.
const char* const kCanonPython = R"PY(
import struct

def canon(v):
    if v is None:
        return "null"
    if v is True:
        return "b:true"
    if v is False:
        return "b:false"
    if isinstance(v, int):
        return "i:%d" % v
    if isinstance(v, float):
        return "d:" + struct.pack(">d", v).hex()
    if isinstance(v, str):
        return "s:" + v.encode("utf-16-le", "surrogatepass").hex()
    if isinstance(v, list):
        return "[" + ",".join(canon(x) for x in v) + "]"
    if isinstance(v, dict):
        return "{" + ",".join(sorted(canon(k) + "=" + canon(x) for k, x in v.items())) + "}"
    raise TypeError(type(v))
)PY";

} // namespace ventolitest
