/*
 * Fills a translated format with typed arguments, without letting a translation change which
 * arguments are read. The format is scanned into directives, each with its place in the text and a
 * signature of length modifier plus conversion letter. The signatures of key and translation are
 * compared first, and the key itself is used as the format when they differ. The chosen format is
 * then rebuilt piece by piece, each directive going singly to NString's formatter with an argument
 * cast to the width it reads.
 */
#include "DemoTextFormat.h"

#include <cstring>

#include "NDebug.h"
#include "NString.h"

namespace demo {

namespace {

// One directive of a format: where it lies and the arguments it takes.
struct Directive {
    size_t begin = 0;
    size_t end = 0;
    // Holds length and conversion only, so "%5.2f" gives "f" and "%lld" gives "lld". A "?" marks a
    // directive that can't be filled.
    std::string signature; // empty for "%%"
};

bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The directive that starts at the '%' at `at`.
Directive readDirective(std::string_view format, size_t at)
{
    Directive directive;
    directive.begin = at;
    size_t i = at + 1;
    bool unfillable = false;
    if (i < format.size() && format[i] == '%') {
        directive.end = i + 1;
        return directive;
    }
    while (i < format.size() && std::strchr("-+ 0#'", format[i]))
        ++i;
    // Serves both width and precision. A star would take an additional argument and a "$" picks
    // one by position; neither fits filling strictly from left to right, so both make the
    // directive unfillable.
    auto digitsOrStar = [&]() {
        if (i < format.size() && format[i] == '*') {
            unfillable = true;
            ++i;
        }
        while (i < format.size() && isDigit(format[i]))
            ++i;
        if (i < format.size() && format[i] == '$') {
            unfillable = true;
            ++i;
        }
    };
    digitsOrStar();
    if (i < format.size() && format[i] == '.') {
        ++i;
        digitsOrStar();
    }
    std::string length;
    while (i < format.size() && std::strchr("hlqLzjt", format[i]))
        length += format[i++];
    // The text ended before a conversion letter, as in "50%" or "%5l".
    if (i >= format.size()) {
        directive.end = format.size();
        directive.signature = "?";
        return directive;
    }
    directive.end = i + 1;
    if (unfillable) {
        directive.signature = "?";
    } else {
        directive.signature = length;
        directive.signature.push_back(format[i]);
    }
    return directive;
}

std::vector<Directive> readDirectives(std::string_view format)
{
    std::vector<Directive> directives;
    for (size_t i = 0; i < format.size();) {
        if (format[i] != '%') {
            ++i;
            continue;
        }
        directives.push_back(readDirective(format, i));
        i = directives.back().end;
    }
    return directives;
}

std::string utf8(const NSmartPtr<NString>& text) { return text ? std::string(text->UTF8String()) : std::string(); }

// One directive written by the foundation's formatter with its argument.
std::string fillDirective(const std::string& directive, char conversion, const std::string& length,
                          const FormatArgument& argument)
{
    switch (conversion) {
    case '@': {
        const std::string* text = std::get_if<std::string>(&argument);
        NAssert(text, "Format directive %s takes a text", directive.c_str());
        // The temporary NString lives until the end of the full expression, so the raw pointer
        // passed as a variadic argument stays valid during formatting.
        return utf8(NString::stringWithFormat(directive.c_str(), NString::stringWithUTF8String(text->c_str()).get()));
    }
    case 'f': {
        const double* value = std::get_if<double>(&argument);
        NAssert(value, "Format directive %s takes a double", directive.c_str());
        return utf8(NString::stringWithFormat(directive.c_str(), *value));
    }
    case 'd':
    case 'i':
    case 'u':
    case 'x':
    case 'X': {
        const int64_t* value = std::get_if<int64_t>(&argument);
        NAssert(value, "Format directive %s takes an integer", directive.c_str());
        // Variadic arguments carry no type, so the cast must match the width the directive reads:
        // long long for "ll" and "q", long for "l", int for none. Without a length, only values
        // within int's range come through unchanged.
        if (length == "ll" || length == "q")
            return utf8(NString::stringWithFormat(directive.c_str(), (long long)*value));
        if (length == "l")
            return utf8(NString::stringWithFormat(directive.c_str(), long(*value)));
        NAssert(length.empty(), "Format directive %s has an unsupported length", directive.c_str());
        return utf8(NString::stringWithFormat(directive.c_str(), int(*value)));
    }
    default:
        NAssert(false, "Format directive %s is not supported", directive.c_str());
    }
}

} // namespace

std::vector<std::string> formatDirectives(std::string_view format)
{
    std::vector<std::string> signatures;
    // "%%" takes no argument and is left out, so a translation may have more or fewer literal
    // percent signs than its key.
    for (const Directive& directive : readDirectives(format))
        if (!directive.signature.empty())
            signatures.push_back(directive.signature);
    return signatures;
}

bool formatsTakeSameArguments(std::string_view key, std::string_view translation)
{
    // Order counts as well as kind: "%@ %d" and "%d %@" don't match, while "%.1f" and "%.3f" do.
    return formatDirectives(key) == formatDirectives(translation);
}

std::string formatTranslated(const std::string& key, const std::string& translation,
                             const std::vector<FormatArgument>& arguments)
{
    // A translation that numbers its arguments, such as "%1$@" for "%@", has the signature "?" and
    // so falls back to the key.
    const std::string& format = formatsTakeSameArguments(key, translation) ? translation : key;
    std::string text;
    size_t next = 0;
    size_t argument = 0;
    // With "Step %d: 50%%" and the argument 3, the loop appends "Step ", "3", ": 50" and "%". Only
    // directives with a signature advance the argument index, and surplus arguments are ignored.
    for (const Directive& directive : readDirectives(format)) {
        text.append(format, next, directive.begin - next);
        next = directive.end;
        if (directive.signature.empty()) {
            text += '%';
            continue;
        }
        NAssert(directive.signature != "?", "Format %s has a directive that cannot be filled", key.c_str());
        NAssert(argument < arguments.size(), "Format %s takes more arguments than given", key.c_str());
        const std::string written = format.substr(directive.begin, directive.end - directive.begin);
        const char conversion = directive.signature.back();
        const std::string length = directive.signature.substr(0, directive.signature.size() - 1);
        text += fillDirective(written, conversion, length, arguments[argument++]);
    }
    // Adds the text after the last directive, or the whole format if it has none. When a directive
    // ends the format, next equals its size and nothing is added.
    text.append(format, next, std::string::npos);
    return text;
}

} // namespace demo
