// Helpers of the data-codec tests: external tools and a typed text form of
// foundation values that Python can produce too.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "NString.h"

class NObject;

namespace ventolitest {

// The value as typed text: "null", "b:true", "i:-7" (every integer kind),
// "d:<16 hex digits of the double's bits>", "s:<UTF-16LE bytes in hex>",
// "[a,b]", "{key=value,...}" with the entries sorted by the key's text.
// The Python function kCanonPython writes the same text for json values.
std::string canon(NObject* value);
extern const char* const kCanonPython;

// A string of the UTF-16 units, lone surrogates included.
inline NSmartPtr<NString> u16(const std::u16string& text)
{
    return NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(text.data()), text.size());
}

// The lines of a text (a tool's output), without their line feeds.
inline std::vector<std::string> splitLines(const std::string& text)
{
    std::vector<std::string> result;
    std::istringstream stream(text);
    std::string line;
    while (std::getline(stream, line))
        result.push_back(line);
    return result;
}

} // namespace ventolitest
