/*
 * Turns a status code into its message by a binary search over a constant table. The table and the
 * search depend on each other: the search takes the codes to be in descending order, so an entry
 * added out of order can make itself or others unfindable. The texts are string literals, so
 * callers may keep the pointer and must not free it.
 */
#include "NResult.h"

#include <cstddef>

namespace {
struct ResultMessage {
    NResult code;
    const char* text;
};

// Sorted by code, descending, for the binary search below.
constexpr ResultMessage kMessages[] = {
    {0, "OK"},
    {-1, "Fail"},
    {-2, "Timeout"},
    {-3, "Cancelled"},
    {-4, "Overflow"},
    {-5, "Invalid arguments"},
    {-6, "Incomlete"},
    {-7, "Not implemented"},
    {-8, "No permission"},
    {-9, "Not found"},
    {-10, "Insufficient data"},
    {-100, "Socket: Address in use"},
    {-101, "Socket: In progress"},
    {-102, "Socket: Empty"},
    {-103, "EOF"},
    {-104, "Socket: connection refused"},
    {-105, "Socket: host unreachable"},
    {-106, "Socket: reset by peer"},
    {-107, "Socket: Host is down"},
    {-110, "Buffer full"},
    {-120, "Not ready"},
    {-130, "ZLib error"},
    {-131, "Zlib buf error"},
    {-500, "File: I/O error"},
    {-501, "File: access denied"},
    {-502, "File: busy"},
    {-503, "File: exists"},
    {-504, "File: readonlyfs"},
    {-505, "File: insufficient permissions"},
    {-506, "File: no such file or directory"},
    {-550, "Service: exists"},
    {-551, "Service: marked for delete"},
    {-552, "Service: does not exist"},
    {-553, "Service: already running"},
    {-605, "HTTP: no internet connection"},
    {-1000, "FB: unsupported color depth"},
    {-1001, "FB: invalid message format"},
    {-1002, "FB: decoder internal error"},
    {-1500, "RFBClient: address resolve error"},
    {-1501, "RFBClient: connection timeout error"},
    {-1502, "RFBClient: connection error"},
    {-2000, "RFBClient: protocol version string invalid"},
    {-2001, "RFBClient: protocol version unsupported"},
    {-2002, "RFBClient: management application is open"},
    {-2003, "RFBClient: extended security error"},
    {-2050, "RFBClient: auth failed"},
    {-2105, "SSH: failed"},
    {-2106, "SSH: negotiation failed"},
    {-2108, "SSH: authentication failed"},
    {-2111, "SSH: file not found"},
};
} // namespace

const char* NResult_string(NResult result)
{
    size_t low = 0, high = sizeof(kMessages) / sizeof(kMessages[0]);
    // The code, if present, lies in [low, high). Looking up -103 among the 50 entries probes -502,
    // -101, -110, -105 and then -103, giving "EOF".
    while (low < high) {
        size_t mid = (low + high) / 2;
        if (kMessages[mid].code == result)
            return kMessages[mid].text;
        // The order descends, so a larger code here means that the wanted one lies further on.
        if (kMessages[mid].code > result)
            low = mid + 1;
        else
            high = mid;
    }
    // Reached when the range is empty, as for any positive value.
    return "Unknown";
}
