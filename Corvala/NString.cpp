/*
 * Builds string objects from bytes, UTF-16 units, files and formats, and implements the string
 * operations that can be written in terms of the virtual ones. Factories for C strings, data
 * objects and files narrow down to the one that takes bytes and a length, which decodes into a
 * fresh NMutableStringCFString and gives null when that fails. Variadic methods only open a
 * va_list and pass it to their V form. Formatted immutable strings are filled while mutable and
 * frozen before they are returned.
 */
#include "NString.h"

#include <cstring>

#include "NData.h"
#include "NDebug.h"
#include "Posix/NStringCFString/NMutableStringCFString.h"

N_DEFINE_CLASSNAME(NString);
N_DEFINE_CLASSNAME(NMutableString);

// ---------------------------------------------------------------- factories

NSmartPtr<NString> NString::string() { return NSmartPtr<NString>(new NMutableStringCFString(u"", 0)); }

NSmartPtr<NString> NString::stringWithBytes(const unsigned char* bytes, uint64_t length, NStringEncoding encoding)
{
    NMutableStringCFString::checkEncoding(encoding);
    // Null bytes are accepted only with length 0, which goes on as empty input.
    if (!bytes && length)
        return nullptr;
    NSmartPtr<NMutableStringCFString> result(new NMutableStringCFString(false));
    // On a negative result the smart pointer releases the object on the way out, so no partly
    // filled string reaches the caller.
    if (result->initWithBytes(bytes, length, encoding) < 0)
        return nullptr;
    return result;
}

NSmartPtr<NString> NString::stringWithCString(const char* bytes, NStringEncoding encoding)
{
    if (!bytes)
        return nullptr;
    // strlen stops at the first zero byte, so UTF-16 and UTF-32 text has to come through
    // stringWithBytes: "A" in little-endian UTF-16 is 41 00 and would be cut to one byte.
    return stringWithBytes(reinterpret_cast<const unsigned char*>(bytes), strlen(bytes), encoding);
}

NSmartPtr<NString> NString::stringWithUTF8String(const char* bytes)
{
    return stringWithCString(bytes, NUTF8StringEncoding);
}

NSmartPtr<NString> NString::stringWithData(NData* data, NStringEncoding encoding)
{
    // The object is used without a null test after this, so a caller whose data may be null tests
    // first, as stringWithContentsOfFile does.
    NParameterAssert(data != nullptr);
    return stringWithBytes(static_cast<const unsigned char*>(data->bytes()), data->length(), encoding);
}

NSmartPtr<NString> NString::stringWithContentsOfFile(NString* path, NStringEncoding encoding)
{
    NSmartPtr<NData> data = NData::dataWithContentsOfFile(path);
    return data ? stringWithData(data, encoding) : nullptr;
}

NSmartPtr<NString> NString::stringWithUTF16String(const NUniChar* units)
{
    NParameterAssert(units != nullptr);
    // Counts up to the zero unit, which is not part of the string: the units 'a', 'b', 0 give
    // length 2.
    uint64_t length = 0;
    while (units[length])
        ++length;
    return stringWithCharacters(units, length);
}

NSmartPtr<NString> NString::stringWithCharacters(const NUniChar* units, uint64_t length)
{
    return NMutableStringCFString::make(false, units, length);
}

NSmartPtr<NString> NString::stringWithConstCharacters(const NUniChar* units, uint64_t length)
{
    return NSmartPtr<NString>(new NMutableStringCFString(units, length));
}

NString* NString::constantString(const NUniChar* units, uint64_t length)
{
    // Held for the life of the process: never released.
    NString* string = new NMutableStringCFString(units, length);
    // Takes a reference that no owner gives back, so smart pointers made from the result can come
    // and go without freeing it.
    string->retain();
    return string;
}

NSmartPtr<NString> NString::stringWithFormat(NString* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result waits in a variable because va_end must run in this function before it returns.
    NSmartPtr<NString> result = stringWithFormatV(format, args);
    va_end(args);
    return result;
}

NSmartPtr<NString> NString::stringWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSmartPtr<NString> result = stringWithFormatV(format, args);
    va_end(args);
    return result;
}

NSmartPtr<NString> NString::stringWithFormatV(NString* format, va_list args)
{
    // Created mutable because appendFormatV has to write into it; setMutable(false) then freezes
    // it before any caller can hold it.
    NSmartPtr<NMutableStringCFString> result(new NMutableStringCFString(true));
    result->appendFormatV(format, args);
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NString::stringWithFormatV(const char* format, va_list args)
{
    NSmartPtr<NMutableStringCFString> result(new NMutableStringCFString(true));
    result->appendFormatV(format, args);
    result->setMutable(false);
    return result;
}

// ------------------------------------------------------------ plain members

NSmartPtr<NString> NString::description() { return this; }

NSmartPtr<NString> NString::stringByAppendingFormat(NString* format, ...)
{
    va_list args;
    va_start(args, format);
    NSmartPtr<NString> result = stringByAppendingFormatV(format, args);
    va_end(args);
    return result;
}

NRange NString::rangeOfString(NString* other) { return rangeOfString(other, 0, NMakeRange(0, length())); }

NRange NString::rangeOfString(NString* other, uint64_t options)
{
    return rangeOfString(other, options, NMakeRange(0, length()));
}

NSmartPtr<NString> NString::substringFromIndex(uint64_t index)
{
    // An index equal to length() is allowed and gives an empty range. A larger one would make the
    // unsigned length() - index wrap to a huge count. In a string of five units, index 3 gives
    // location 3 and length 2.
    NAssert(index <= length(), "Index out of bounds");
    return substringWithRange(NMakeRange(index, length() - index));
}

// Nothing is checked here: an index past the end reaches substringWithRange as a range that is too
// long.
NSmartPtr<NString> NString::substringToIndex(uint64_t index) { return substringWithRange(NMakeRange(0, index)); }

NSmartPtr<NMutableString> NString::decomposedStringWithCanonicalMapping() { return NQueryClass<NMutableString>(this); }
NSmartPtr<NMutableString> NString::precomposedStringWithCanonicalMapping() { return NQueryClass<NMutableString>(this); }
NSmartPtr<NMutableString> NString::decomposedStringWithCompatibilityMapping()
{
    return NQueryClass<NMutableString>(this);
}
NSmartPtr<NMutableString> NString::precomposedStringWithCompatibilityMapping()
{
    return NQueryClass<NMutableString>(this);
}

// ---------------------------------------------------------- NMutableString

NSmartPtr<NMutableString> NMutableString::mutableString()
{
    // The class is the same as for immutable strings; the flag true is what lets the object
    // change.
    return NSmartPtr<NMutableString>(new NMutableStringCFString(true));
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithBytes(const unsigned char* bytes, uint64_t length,
                                                                 NStringEncoding encoding)
{
    NMutableStringCFString::checkEncoding(encoding);
    if (!bytes && length)
        return nullptr;
    NSmartPtr<NMutableStringCFString> result(new NMutableStringCFString(true));
    if (result->initWithBytes(bytes, length, encoding) < 0)
        return nullptr;
    return result;
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithCString(const char* bytes, NStringEncoding encoding)
{
    if (!bytes)
        return nullptr;
    return mutableStringWithBytes(reinterpret_cast<const unsigned char*>(bytes), strlen(bytes), encoding);
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithData(NData* data, NStringEncoding encoding)
{
    NParameterAssert(data != nullptr);
    return mutableStringWithBytes(static_cast<const unsigned char*>(data->bytes()), data->length(), encoding);
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithString(NString* other)
{
    // Appending to an empty string gives a separate object, so later changes to it leave `other`
    // alone.
    NSmartPtr<NMutableString> result = mutableString();
    result->appendString(other);
    return result;
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithFormat(NString* format, ...)
{
    va_list args;
    va_start(args, format);
    NSmartPtr<NMutableString> result = mutableStringWithFormatV(format, args);
    va_end(args);
    return result;
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NSmartPtr<NMutableString> result = mutableStringWithFormatV(format, args);
    va_end(args);
    return result;
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithFormatV(NString* format, va_list args)
{
    NSmartPtr<NMutableString> result = mutableString();
    // No setMutable(false) follows, unlike in stringWithFormatV, so the caller can go on
    // appending.
    result->appendFormatV(format, args);
    return result;
}

NSmartPtr<NMutableString> NMutableString::mutableStringWithFormatV(const char* format, va_list args)
{
    NSmartPtr<NMutableString> result = mutableString();
    result->appendFormatV(format, args);
    return result;
}

NResult NMutableString::appendFormat(NString* format, ...)
{
    va_list args;
    va_start(args, format);
    // The result is passed on, so a caller can see a failure that the format factories do not
    // report.
    NResult result = appendFormatV(format, args);
    va_end(args);
    return result;
}

NResult NMutableString::appendFormat(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    NResult result = appendFormatV(format, args);
    va_end(args);
    return result;
}

// ------------------------------------------------------------ free helpers

bool NString_IsEqual(NString* a, NString* b)
{
    // With a null on either side the pointers decide: two nulls are equal, null and an object are
    // not.
    if (!a || !b)
        return a == b;
    return a->isEqual(b);
}

int NString_Compare(NString* a, NString* b, uint64_t options)
{
    // Null sorts before every object: (null, x) gives -1, (x, null) gives 1 and (null, null) gives
    // 0.
    if (!a)
        return b ? -1 : 0;
    if (!b)
        return 1;
    return a->compare(b, options);
}

NSmartPtr<NMutableString>& operator<<(NSmartPtr<NMutableString>& string, NObject* object)
{
    // Only the appended object may be null; the string itself is used without a test.
    if (object)
        string->appendString(object->description());
    else
        string->appendUTF8("(null)");
    return string;
}

NSmartPtr<NMutableString>& operator<<(NSmartPtr<NMutableString>& string, unsigned long long number)
{
    // %llu reads exactly the type of the parameter; a shorter conversion would take the wrong type
    // from the argument list.
    string->appendFormat("%llu", number);
    return string;
}
