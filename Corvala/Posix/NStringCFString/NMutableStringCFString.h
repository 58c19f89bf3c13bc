// The one concrete string class: UTF-16 units in a buffer of its own, a
// mutable flag, and a cache of conversions to other forms. Its definitions
// are split by concern: storage, edits and formatting in
// NMutableStringCFString.cpp, number parsing in ...Numbers.cpp, searching,
// comparison and case in ...Compare.cpp, escapes and paths in ...Paths.cpp.
#pragma once

#include <atomic>

#include "NString.h"

N_DECLARE_CLASSNAME(NMutableStringCFString);

class NMutableStringCFString
    : public NInherits<NMutableStringCFString, NMutableString, NMutableStringCFString_className> {
public:
    enum : uint8_t {
        kFlagMutable = 1,
        kFlagChanged = 2,
    };
    // The cache tags of the non-encoding forms.
    static constexpr uint32_t kUTF16Tag = 0x94000100;
    static constexpr uint32_t kFileSystemTag = 0x10001;

    explicit NMutableStringCFString(bool isMutable);
    // Wraps constant units without copying; they must outlive the string.
    NMutableStringCFString(const NUniChar* constantUnits, uint64_t length);
    ~NMutableStringCFString() override;

    static NSmartPtr<NMutableStringCFString> make(bool isMutable, const NUniChar* units, uint64_t length);

    // Decodes bytes into the text (appending for a mutable string);
    // NResultFail when they do not decode, with the text unchanged.
    NResult initWithBytes(const unsigned char* bytes, uint64_t length, NStringEncoding encoding);
    // True for the encoding whose byte-order mark is honoured and written.
    static bool cfStringIsExternal(NStringEncoding encoding) { return encoding == NUnicodeStringEncoding; }
    // Asserts "Unsupported encoding" for an encoding outside the table.
    static void checkEncoding(NStringEncoding encoding);

    bool isMutable() const { return (m_flags & kFlagMutable) != 0; }
    void setMutable(bool isMutable);
    const NUniChar* units() const { return m_units; }

    // NObject
    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    NSmartPtr<NObject> copy() override;
    NSmartPtr<NObject> mutableCopy() override;

    // NString
    const NUniChar* cfStringRef() override { return m_units; }
    NSmartPtr<NString> stringByAppendingString(NString* other) override;
    NSmartPtr<NString> stringByAppendingFormatV(NString* format, va_list args) override;
    NSmartPtr<NString> substringWithRange(NRange range) override;
    uint64_t length() override { return m_length; }
    int32_t intValue() override;
    int64_t integerValue() override;
    int64_t int64Value() override;
    uint64_t uint64Value() override;
    double doubleValue() override;
    NResult intValue(int32_t* value, int radix) override;
    NResult integerValue(int64_t* value, int radix) override;
    NResult int64Value(int64_t* value, int radix) override;
    NResult uint64Value(uint64_t* value, int radix) override;
    NResult doubleValue(double* value) override;
    NUniChar charAtIndex(uint64_t index) override;
    const char* cStringUsingEncoding(NStringEncoding encoding) override;
    const NUniChar* UTF16String() override { return m_units; }
    const char* fileSystemRepresentation() override;
    NRange rangeOfString(NString* other, uint64_t options, NRange range) override;
    bool hasPrefix(NString* other) override;
    bool hasSuffix(NString* other) override;
    NSmartPtr<NString> lowercaseString() override;
    NSmartPtr<NString> uppercaseString() override;
    NSmartPtr<NData> dataUsingEncoding(NStringEncoding encoding) override;
    NSmartPtr<NString> stringByTrimmingWhitespaces() override;
    NSmartPtr<NArray> componentsSeparatedByString(NString* separator) override;
    NSmartPtr<NString> stringByAddingPercentEscapesUsingEncoding(NStringEncoding encoding) override;
    NSmartPtr<NString> stringByReplacingPercentEscapesUsingEncoding(NStringEncoding encoding) override;
    NSmartPtr<NString> stringByReplacingOccurrencesOfString(NString* target, NString* replacement) override;
    NSmartPtr<NString> stringByReplacingOccurrencesOfString(NString* target, NString* replacement, uint64_t options,
                                                            NRange range) override;
    NSmartPtr<NString> stringByReplacingCharactersInRangeWithString(NRange range, NString* other) override;
    int compare(NString* other) override;
    int compare(NString* other, uint64_t options) override;
    int compare(NString* other, uint64_t options, NRange range) override;
    int compareCStringWithEncoding(const char* bytes, NStringEncoding encoding) override;
    NSmartPtr<NString> stringByAppendingPathComponent(NString* component) override;
    NSmartPtr<NArray> pathComponents() override;
    NSmartPtr<NString> stringByDeletingLastPathComponent() override;
    NSmartPtr<NString> stringByDeletingPathExtension() override;
    NSmartPtr<NString> lastPathComponent() override;
    NSmartPtr<NString> pathExtension() override;
    NSmartPtr<NString> genericPathname() override;
    NSmartPtr<NString> pathnameWithSeparator(NString* separator) override;
    NSmartPtr<NMutableString> decomposedStringWithCanonicalMapping() override;
    NSmartPtr<NMutableString> precomposedStringWithCanonicalMapping() override;
    NSmartPtr<NMutableString> decomposedStringWithCompatibilityMapping() override;
    NSmartPtr<NMutableString> precomposedStringWithCompatibilityMapping() override;

    // NMutableString
    NResult appendCStringEncoding(const char* bytes, NStringEncoding encoding) override;
    NResult appendFormatV(NString* format, va_list args) override;
    NResult appendFormatV(const char* format, va_list args) override;
    void appendString(NString* other) override;
    void appendBuffer(const NUniChar* units, uint64_t count) override;
    NResult appendBuffer(const char* bytes, uint64_t count) override;
    void appendChar(NUniChar unit) override;
    void appendSubstring(NString* other, NRange range) override;
    void uppercase() override;
    void lowercase() override;
    void trimWhitespaces() override;
    void replaceCharactersInRangeWithString(NRange range, NString* other) override;
    uint64_t replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t options, NRange range) override;
    uint64_t replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t options) override;
    void setString(NString* other) override;
    void deleteCharactersInRange(NRange range) override;
    void deleteAllCharacters() override;
    void insertStringAtIndex(NString* other, uint64_t index) override;
    void appendPathComponent(NString* component) override;
    void deleteLastPathComponent() override;
    void append(NMutableString* other) override;
    void appendChars(int64_t count, NUniChar unit) override;

    // Replaces the units of a range with other units (the storage primitive
    // behind every edit).
    void replaceUnits(uint64_t location, uint64_t length, const NUniChar* units, uint64_t count);

private:
    struct CacheEntry;

    void checkMutable();
    static NResult formatResult(bool lostText, int64_t count);
    // True when the bytes lie inside one of this string's cached conversions.
    bool holdsConversion(const char* bytes);
    void willChange();
    void reserve(uint64_t capacity);
    void freeCache();
    const char* cachedConversion(uint32_t tag, NStringEncoding encoding, bool fileSystem);
    NSmartPtr<NMutableString> normalized(int form);
    void mapCase(bool upper);
    // A new mutable string of the cleaned path.
    NSmartPtr<NMutableStringCFString> cleanedPath();
    // The position of the last unit equal to `unit`, or NIndexNotFound.
    uint64_t lastIndexOf(NUniChar unit) const;

    NUniChar* m_units; // always followed by one zero unit
    uint64_t m_length;
    uint64_t m_capacity; // units of owned storage (zero unit excluded); 0 for constant storage
    uint8_t m_flags;
    std::atomic<CacheEntry*> m_cache;
};
