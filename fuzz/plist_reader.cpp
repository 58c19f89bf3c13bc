// Binary property lists from outside: whatever the bytes, the reader stays
// inside the buffer, ends on cycles and deep nesting, and answers a tree
// or null; a tree it answers writes back and reads again.
#include <cstddef>
#include <cstdint>

#include "NDebug.h"
#include "NLogger.h"
#include "NMutableData.h"
#include "NPropertyList.h"
#include "NString.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The reader's one line per malformed list would only slow the search.
    static const bool quiet = [] {
        NLogger::defaultLogger()->disableModuleLog(NSTR("NPropertyList"));
        return true;
    }();
    (void)quiet;

    NSmartPtr<NObject> tree = NPropertyList::propertyListWithBytes(data, size);
    if (!tree)
        return 0;
    NSmartPtr<NMutableData> written = NPropertyList::dataWithPropertyList(tree.get());
    NAssert(written, "fuzz: a tree the reader made does not write");
    NSmartPtr<NObject> again = NPropertyList::propertyListWithData(written.get());
    NAssert(again, "fuzz: a list the writer made does not read");
    return 0;
}
