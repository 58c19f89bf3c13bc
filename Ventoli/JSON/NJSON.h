// JSON text to foundation objects and back.
//
// Reader. The text is read by UTF-16 unit; a character outside the basic
// plane is two units and passes through strings unchanged. It reads one
// value from the start and ignores whatever follows it. The values it makes:
//   string                      NMutableString
//   object                      NMutableDictionary (a repeated key keeps the later value)
//   array                       NMutableArray, elements in text order
//   true / false / null         the bool NNumber / NNull::null(), in any letter case
//   integer fitting 32 bits     NNumber of the int32 kind
//   other integer of 64 bits    NNumber of the int64 kind
//   any other number            NNumber of the double kind (an integer too
//                               long for 64 bits, 12.0, 1.5e3)
// It is lenient where the standard is strict: any value may be an object
// key (a bare 1 gives an NNumber key), an unknown escape stands for the
// character after the backslash (\x gives x), a raw control character in a
// string is kept, and a number may start with a plus sign (+5), have
// leading zeros (007 is the integer 7, 00.50 the double 0.5) and have
// digits on one side of its full stop only (1. and 1.e3 are the doubles 1
// and 1000, .5 and -.5 are 0.5 and -0.5). A string escape \b or \f gives
// U+0008 or U+000C, and an exponent beyond a double's range gives infinity
// or zero (1e400, 1e-400). It fails (-1, NResultFail, and
// objectWithJSONString gives null; nothing is logged) on: empty or
// white-space-only text, an unterminated string, a backslash-u escape
// without four hexadecimal digits, a missing colon, comma or closing bracket,
// a comma before a closing bracket or brace, a bare token that is neither
// true, false, null nor a whole decimal number (abc, 1.2.3, 0x10, inf, nan),
// containers nested deeper than kMaxDepth, and texts longer than
// kMaxTextLength units, which are refused before any reading. A text whose
// tree does not fit in memory fails the same way, with one line logged
// ("Parse error out of memory at" the unit reached), and what was built of
// the tree is freed.
//
// Writer. Compact text without white space. An object's keys are written
// in the order of their UTF-16 units (NCollectionOrder.h), so that one tree
// is written as the same text in every run (a dictionary's own order follows
// hashes keyed anew in each process). Strings escape the quotation
// mark, the backslash, tab, line feed and carriage return as \" \\ \t \n
// \r, every other unit below 32 and every unit above 127 as \uXXXX with
// upper-case digits (so é is \u00E9, and a character outside the basic
// plane is its two surrogate escapes). Doubles are written in the shortest
// form that reads back to the same double, always with a full stop or an
// exponent so that they read back as doubles (2.5, 12.0, 1e-07, 1e+300);
// floats in the shortest form of the float. The writer fails (-1) on a
// number that is not finite, on a dictionary key that is not a string, and
// on an object of any other class than null, NNull, NString, NNumber,
// NArray and NDictionary; the last two log one line each.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NResult.h"

class NString;
class NMutableString;

N_DECLARE_CLASSNAME(NJSON);

class NJSON : public NInherits<NJSON, NObject, NJSON_className> {
public:
    // The deepest nesting of arrays and objects the reader accepts.
    static constexpr int kMaxDepth = 512;
    // The longest text the reader accepts, in UTF-16 units: its positions
    // are signed 32-bit.
    static constexpr uint64_t kMaxTextLength = 0x7FFFFFFF;

    NJSON() = default;

    // The root value, or null on any failure.
    static NSmartPtr<NObject> objectWithJSONString(NString* text);
    // The same as a result; `out` is set only on success.
    static NResult JSONStringToObject(NString* text, NSmartPtr<NObject>& out);
    // The text, or null when writing failed.
    static NSmartPtr<NString> JSONStringWithObject(NObject* object);
    // Writes into a new string stored in `out` whatever the result: after a
    // failure it holds the text written up to the failing value.
    static NResult objectToJSONString(NObject* object, NSmartPtr<NString>& out);

    // One parse of a text; a null text gives -1.
    NResult parseJSONString(NString* text, NSmartPtr<NObject>& out);
    // Appends one value; on failure what was written before the failing
    // value stays appended.
    NResult writeObject(NObject* object, NMutableString* out);
    // Appends the string in quotation marks.
    NResult writeQuotedString(NString* string, NMutableString* out);

protected:
    // The parse steps over the stored text; each returns 0 or -1 and sets
    // `out` only on success.
    void skipWhitespace();
    NResult parseObject(NSmartPtr<NObject>& out);
    NResult parseBoolOrNumber(NSmartPtr<NObject>& out);

private:
    NResult parseValue(NSmartPtr<NObject>& out, int depth);
    NResult parseString(NSmartPtr<NObject>& out);
    NResult parseDictionary(NSmartPtr<NObject>& out, int depth);
    NResult parseArray(NSmartPtr<NObject>& out, int depth);
    bool atEnd() const { return m_position >= m_length; }

    NSmartPtr<NString> m_text;
    const NUniChar* m_units = nullptr;
    int32_t m_position = 0;
    int32_t m_length = 0;
};
