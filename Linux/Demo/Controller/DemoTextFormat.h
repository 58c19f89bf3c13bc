// printf-style formats that come from translation tables, filled safely.
//
// A translated format is only used when its directives take the same
// arguments, in the same order, as the English key it translates: the
// same length modifier and conversion for each directive ("%.1f" may
// stand for "%.2f", "%d" may not, nor may "%*d", a positional "%1$@" or a
// missing or extra directive). Otherwise the key itself is filled, so a
// faulty translation shows English text instead of reading arguments of
// the wrong type.
//
// Each directive is then written by the foundation's formatter with the
// argument of its kind: "@" a text, "f" a double, "d" and "i" an integer.
// An argument of another kind than its directive asks for, or a missing
// one, is a fault of the caller's key and asserts.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

namespace demo {

using FormatArgument = std::variant<std::string, double, int64_t>;

// The argument signature of each directive of the format, in order ("%%"
// takes none and is left out): the length modifier and the conversion
// ("@", "f", "ld"), or "?" for a directive the formatter cannot fill
// (a "*" width or precision, a "$" position, a missing conversion).
std::vector<std::string> formatDirectives(std::string_view format);

// True when both formats take the same arguments in the same order.
bool formatsTakeSameArguments(std::string_view key, std::string_view translation);

// The translation filled with the arguments, or the key when the
// translation takes other arguments than the key.
std::string formatTranslated(const std::string& key, const std::string& translation,
                             const std::vector<FormatArgument>& arguments);

} // namespace demo
