// The widgets' settings dictionaries as Python's plistlib reads them, for
// the tests (header only: it runs Python through the shared test support,
// which the benchmarks do not link).
#pragma once

#include <string>

#include "NData.h"
#include "TestSupport.h"

namespace nwtest {

// A property list read back by plistlib: one line a leaf in key order,
// "path/type value" (a nested dictionary's keys and a list's indices joined
// by "/"), whole numbers but booleans in hexadecimal.
inline std::string plistListing(NData* data)
{
    return testsupport::runPython(R"(
import plistlib, sys
root = plistlib.loads(bytes.fromhex(sys.stdin.read()))
def show(prefix, value):
    if isinstance(value, dict):
        for key in sorted(value): show(prefix + key + '/', value[key])
    elif isinstance(value, list):
        for i, item in enumerate(value): show(prefix + str(i) + '/', item)
    else:
        print(prefix + type(value).__name__ + ' ' + (hex(value) if isinstance(value, int) and not isinstance(value, bool) else repr(value)))
show('', root)
)",
                                  testsupport::toHex(data->bytes(), data->length()));
}

} // namespace nwtest
