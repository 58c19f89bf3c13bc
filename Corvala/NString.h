// Unicode strings: NString (immutable) and NMutableString.
//
// A string is a sequence of UTF-16 code units; lengths, indexes and ranges
// count units. Every string object is an NMutableStringCFString; whether it
// may change is decided by its mutable flag.
//
// String literals: NSTR("text") gives an immortal NString* for a literal,
// stored as UTF-16 by the compiler and wrapped without copying. The object is
// made on first use and never freed; later uses cost no allocation. Write
// non-ASCII characters as themselves or as \u escapes: a \x escape is one
// UTF-16 unit, not a UTF-8 byte.
#pragma once

#include <cstdarg>
#include <cstdint>

#include "NGeometry.h"
#include "NInherits.h"
#include "NResult.h"

N_DECLARE_CLASSNAME(NString);
N_DECLARE_CLASSNAME(NMutableString);

class NArray;
class NMutableString;
class NData;

typedef uint32_t NStringEncoding;
enum : uint32_t {
    NASCIIStringEncoding = 1,
    NUTF8StringEncoding = 4,
    NUnicodeStringEncoding = 10, // UTF-16, host order; byte-order mark honoured and written
    NWindowsCP1251StringEncoding = 11,
    NUTF16BigEndianStringEncoding = 0x90000100,
    NUTF16LittleEndianStringEncoding = 0x94000100,
    NUTF32BigEndianStringEncoding = 0x98000100,
    NUTF32LittleEndianStringEncoding = 0x9C000100,
};

// Search and compare options.
enum : uint64_t {
    NCaseInsensitiveSearch = 1,
    NBackwardsSearch = 4,
    NAnchoredSearch = 8,
    NNumericSearch = 64,
};

class NString : public NInherits<NString, NObject, NString_className> {
public:
    // Factories; all give immutable strings, null when decoding fails.
    static NSmartPtr<NString> string();
    static NSmartPtr<NString> stringWithCString(const char* bytes, NStringEncoding encoding);
    static NSmartPtr<NString> stringWithUTF8String(const char* bytes);
    static NSmartPtr<NString> stringWithBytes(const unsigned char* bytes, uint64_t length, NStringEncoding encoding);
    // Decodes the bytes of a data object, which must not be null.
    static NSmartPtr<NString> stringWithData(NData* data, NStringEncoding encoding);
    // The whole file decoded; null when it cannot be read or decoded.
    static NSmartPtr<NString> stringWithContentsOfFile(NString* path, NStringEncoding encoding);
    static NSmartPtr<NString> stringWithUTF16String(const NUniChar* units);
    static NSmartPtr<NString> stringWithCharacters(const NUniChar* units, uint64_t length);
    static NSmartPtr<NString> stringWithFormat(NString* format, ...);
    static NSmartPtr<NString> stringWithFormat(const char* format, ...);
    static NSmartPtr<NString> stringWithFormatV(NString* format, va_list args);
    static NSmartPtr<NString> stringWithFormatV(const char* format, va_list args);
    // Wraps constant UTF-16 text (which must outlive the string) without copying.
    static NSmartPtr<NString> stringWithConstCharacters(const NUniChar* units, uint64_t length);
    // The immortal string behind NSTR.
    static NString* constantString(const NUniChar* units, uint64_t length);

    NSmartPtr<NString> description() override;

    // The text's UTF-16 units (the concrete class's storage), not copied.
    virtual const NUniChar* cfStringRef() = 0;
    virtual NSmartPtr<NString> stringByAppendingString(NString* other) = 0;
    NSmartPtr<NString> stringByAppendingFormat(NString* format, ...);
    virtual NSmartPtr<NString> stringByAppendingFormatV(NString* format, va_list args) = 0;
    virtual NSmartPtr<NString> substringWithRange(NRange range) = 0;
    virtual uint64_t length() = 0;
    virtual int32_t intValue() = 0;
    virtual int64_t integerValue() = 0;
    virtual int64_t int64Value() = 0;
    virtual uint64_t uint64Value() = 0;
    virtual double doubleValue() = 0;
    virtual NResult intValue(int32_t* value, int radix) = 0;
    virtual NResult integerValue(int64_t* value, int radix) = 0;
    virtual NResult int64Value(int64_t* value, int radix) = 0;
    virtual NResult uint64Value(uint64_t* value, int radix) = 0;
    virtual NResult doubleValue(double* value) = 0;
    virtual NUniChar charAtIndex(uint64_t index) = 0;
    virtual const char* cStringUsingEncoding(NStringEncoding encoding) = 0;
    virtual const NUniChar* UTF16String() = 0;
    virtual const char* fileSystemRepresentation() = 0;
    NRange rangeOfString(NString* other);
    NRange rangeOfString(NString* other, uint64_t options);
    virtual NRange rangeOfString(NString* other, uint64_t options, NRange range) = 0;
    virtual bool hasPrefix(NString* other) = 0;
    virtual bool hasSuffix(NString* other) = 0;
    virtual NSmartPtr<NString> lowercaseString() = 0;
    virtual NSmartPtr<NString> uppercaseString() = 0;
    // The text encoded (no byte-order mark); an empty string gives empty
    // data, and a unit the encoding cannot represent gives null.
    virtual NSmartPtr<NData> dataUsingEncoding(NStringEncoding encoding) = 0;
    virtual NSmartPtr<NString> stringByTrimmingWhitespaces() = 0;
    // The fields between occurrences of the separator, in order: a leading
    // separator gives an empty first field, touching separators an empty
    // field between them, a trailing one no empty last field. The empty
    // string gives the empty array.
    virtual NSmartPtr<NArray> componentsSeparatedByString(NString* separator) = 0;
    // URL escapes, always of UTF-8 bytes (the encoding argument is not
    // used). Adding escapes every byte outside the letters, digits and
    // "-._~!$&'()*+,;=@" as %XX with upper-case hex digits; text holding a
    // lone surrogate has no UTF-8 form and gives null.
    virtual NSmartPtr<NString> stringByAddingPercentEscapesUsingEncoding(NStringEncoding encoding) = 0;
    // Replaces every %XX escape by its byte and decodes the bytes as UTF-8;
    // a percent sign that does not start two hex digits stays as it is.
    // Escapes that do not decode as UTF-8 give null.
    virtual NSmartPtr<NString> stringByReplacingPercentEscapesUsingEncoding(NStringEncoding encoding) = 0;
    virtual NSmartPtr<NString> stringByReplacingOccurrencesOfString(NString* target, NString* replacement) = 0;
    virtual NSmartPtr<NString> stringByReplacingOccurrencesOfString(NString* target, NString* replacement,
                                                                    uint64_t options, NRange range) = 0;
    virtual NSmartPtr<NString> stringByReplacingCharactersInRangeWithString(NRange range, NString* other) = 0;
    virtual int compare(NString* other) = 0;
    virtual int compare(NString* other, uint64_t options) = 0;
    virtual int compare(NString* other, uint64_t options, NRange range) = 0;
    virtual int compareCStringWithEncoding(const char* bytes, NStringEncoding encoding) = 0;

    // Slash-separated paths. Most operations first clean the path: runs of
    // slashes become one slash, and a trailing slash goes (except in "/").
    // A full stop is an ordinary character; the backslash is no separator.
    //
    // The component after the receiver and one slash; an empty receiver
    // gives the component alone. The component must not be null.
    virtual NSmartPtr<NString> stringByAppendingPathComponent(NString* component) = 0;
    // The components of the cleaned path; a leading slash is the component "/".
    virtual NSmartPtr<NArray> pathComponents() = 0;
    // The cleaned path without its last component: "/" stays "/", a path of
    // one relative component gives the empty string.
    virtual NSmartPtr<NString> stringByDeletingLastPathComponent() = 0;
    // The cleaned path without the last full stop of its last component and
    // what follows it.
    virtual NSmartPtr<NString> stringByDeletingPathExtension() = 0;
    // The last component, or the empty string when there is none.
    virtual NSmartPtr<NString> lastPathComponent() = 0;
    // What follows the last full stop of the last component, or the empty string.
    virtual NSmartPtr<NString> pathExtension() = 0;
    // The cleaned path in its canonical form: pathnameWithSeparator("/").
    virtual NSmartPtr<NString> genericPathname() = 0;
    // The components joined by the separator; a root component ("/" or a
    // single backslash) is written as the separator alone.
    virtual NSmartPtr<NString> pathnameWithSeparator(NString* separator) = 0;
    virtual NSmartPtr<NMutableString> decomposedStringWithCanonicalMapping();
    virtual NSmartPtr<NMutableString> precomposedStringWithCanonicalMapping();
    virtual NSmartPtr<NMutableString> decomposedStringWithCompatibilityMapping();
    virtual NSmartPtr<NMutableString> precomposedStringWithCompatibilityMapping();

    const char* UTF8String() { return cStringUsingEncoding(NUTF8StringEncoding); }
    NSmartPtr<NString> substringFromIndex(uint64_t index);
    NSmartPtr<NString> substringToIndex(uint64_t index);

protected:
    NString() = default;
};

class NMutableString : public NInherits<NMutableString, NString, NMutableString_className> {
public:
    static NSmartPtr<NMutableString> mutableString();
    static NSmartPtr<NMutableString> mutableStringWithCString(const char* bytes, NStringEncoding encoding);
    static NSmartPtr<NMutableString> mutableStringWithBytes(const unsigned char* bytes, uint64_t length,
                                                            NStringEncoding encoding);
    static NSmartPtr<NMutableString> mutableStringWithData(NData* data, NStringEncoding encoding);
    static NSmartPtr<NMutableString> mutableStringWithString(NString* other);
    static NSmartPtr<NMutableString> mutableStringWithFormat(NString* format, ...);
    static NSmartPtr<NMutableString> mutableStringWithFormat(const char* format, ...);
    static NSmartPtr<NMutableString> mutableStringWithFormatV(NString* format, va_list args);
    static NSmartPtr<NMutableString> mutableStringWithFormatV(const char* format, va_list args);

    // Appends a zero-terminated string in the encoding; -1 when it does not decode.
    virtual NResult appendCStringEncoding(const char* bytes, NStringEncoding encoding) = 0;
    NResult appendUTF8(const char* bytes) { return appendCStringEncoding(bytes, NUTF8StringEncoding); }
    NResult appendFormat(NString* format, ...);
    NResult appendFormat(const char* format, ...);
    virtual NResult appendFormatV(NString* format, va_list args) = 0;
    virtual NResult appendFormatV(const char* format, va_list args) = 0;
    virtual void appendString(NString* other) = 0;
    virtual void appendBuffer(const NUniChar* units, uint64_t count) = 0;
    // Appends UTF-8 bytes; stops at the first sequence that does not decode,
    // keeping what came before, and then gives -1.
    virtual NResult appendBuffer(const char* bytes, uint64_t count) = 0;
    virtual void appendChar(NUniChar unit) = 0;
    virtual void appendSubstring(NString* other, NRange range) = 0;
    virtual void uppercase() = 0;
    virtual void lowercase() = 0;
    virtual void trimWhitespaces() = 0;
    virtual void replaceCharactersInRangeWithString(NRange range, NString* other) = 0;
    virtual uint64_t replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t options,
                                                NRange range) = 0;
    virtual uint64_t replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t options) = 0;
    virtual void setString(NString* other) = 0;
    virtual void deleteCharactersInRange(NRange range) = 0;
    virtual void deleteAllCharacters() = 0;
    virtual void insertStringAtIndex(NString* other, uint64_t index) = 0;
    // Appends a slash unless the string is empty or already ends with one,
    // then the component unchanged.
    virtual void appendPathComponent(NString* component) = 0;
    // Deletes the last slash and everything after it, without cleaning: "/a"
    // becomes empty, "a/b" becomes "a"; "/", a single backslash and a text
    // without a slash stay as they are.
    virtual void deleteLastPathComponent() = 0;
    virtual void append(NMutableString* other) = 0;
    // Appends the unit count times.
    virtual void appendChars(int64_t count, NUniChar unit) = 0;

protected:
    NMutableString() = default;
};

bool NString_IsEqual(NString* a, NString* b);
int NString_Compare(NString* a, NString* b, uint64_t options);

// Appends an object's description ("(null)" for null) or a number in decimal.
NSmartPtr<NMutableString>& operator<<(NSmartPtr<NMutableString>& string, NObject* object);
NSmartPtr<NMutableString>& operator<<(NSmartPtr<NMutableString>& string, unsigned long long number);

#define NSTR(literal)                                                                         \
    ([]() -> NString* {                                                                       \
        static NString* const s_constant =                                                    \
            NString::constantString(u"" literal, sizeof(u"" literal) / sizeof(char16_t) - 1); \
        return s_constant;                                                                    \
    }())
