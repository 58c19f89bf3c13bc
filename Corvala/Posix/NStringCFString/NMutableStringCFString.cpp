// The string's storage and what works on it directly: the units and their
// growth, the conversion cache, copies, edits, splitting, appending and
// formatting.
#include "NMutableStringCFString.h"

#include <cstring>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

#include "NData.h"
#include "NDebug.h"
#include "NHash.h"
#include "NMemoryManager.h"
#include "NMutableArray.h"
#include "NMutableData.h"
#include "NStringCodecs.h"
#include "NStringFormatHelper.h"
#include "NStringUnicodeHelper.h"

N_DEFINE_CLASSNAME(NMutableStringCFString);

// Guards the conversion caches of all strings. Readers walk a cache without
// it; entries are only added under it and only removed by a change to the
// string or by its destruction.
static std::mutex g_nmscfMutex;

// One converted form of the text, allocated as a single block: the header, then the converted
// bytes running on past the declared one-element array. The tag is the encoding number or
// kFileSystemTag.
struct NMutableStringCFString::CacheEntry {
    CacheEntry* next;
    uint32_t tag;
    char bytes[1];
};

// Gives a new empty string its closing zero unit without an allocation. Strings share it, so it
// must not be written.
static const NUniChar kEmptyUnits[1] = {0};

// ------------------------------------------------------------------ storage

NMutableStringCFString::NMutableStringCFString(bool isMutable)
    : m_units(const_cast<NUniChar*>(kEmptyUnits)), m_length(0), m_capacity(0), m_flags(isMutable ? kFlagMutable : 0),
      m_cache(nullptr)
{
}

// A capacity of 0 marks the units as borrowed: reserve then copies them instead of reallocating,
// and the destructor leaves them alone.
NMutableStringCFString::NMutableStringCFString(const NUniChar* constantUnits, uint64_t length)
    : m_units(const_cast<NUniChar*>(constantUnits)), m_length(length), m_capacity(0), m_flags(0), m_cache(nullptr)
{
}

NMutableStringCFString::~NMutableStringCFString()
{
    freeCache();
    if (m_capacity)
        NFree(m_units);
}

// Works for immutable results too, because replaceUnits does not look at the mutable flag. With
// length 0 the result stays on the shared empty units and units is not read.
NSmartPtr<NMutableStringCFString> NMutableStringCFString::make(bool isMutable, const NUniChar* units, uint64_t length)
{
    NSmartPtr<NMutableStringCFString> result(new NMutableStringCFString(isMutable));
    if (length)
        result->replaceUnits(0, 0, units, length);
    return result;
}

// Methods that build a result keep it mutable while they edit it and clear the flag just before
// returning it.
void NMutableStringCFString::setMutable(bool isMutable)
{
    if (isMutable)
        m_flags |= kFlagMutable;
    else
        m_flags &= uint8_t(~kFlagMutable);
}

void NMutableStringCFString::checkEncoding(NStringEncoding encoding)
{
    NAssert(NStringCodecs::isSupported(encoding), "Unsupported encoding");
}

void NMutableStringCFString::checkMutable() { NAssert(m_flags & kFlagMutable, "Not mutable string"); }

// Pointers handed out by cStringUsingEncoding and fileSystemRepresentation point into these
// entries and are dead after this call.
void NMutableStringCFString::freeCache()
{
    // The list is detached in one step, so the member no longer leads to entries that are being
    // freed.
    CacheEntry* entry = m_cache.exchange(nullptr, std::memory_order_acq_rel);
    while (entry) {
        CacheEntry* next = entry->next;
        NFree(entry);
        entry = next;
    }
}

// Runs before the units change, so that no conversion of the old text is found afterwards. The
// lock keeps out a thread adding an entry but not one walking the list, so a change needs the
// string to itself.
void NMutableStringCFString::willChange()
{
    m_flags |= kFlagChanged;
    if (m_cache.load(std::memory_order_relaxed)) {
        std::lock_guard<std::mutex> lock(g_nmscfMutex);
        freeCache();
    }
}

// Grows to at least double the old capacity, so that repeated small appends do not reallocate each
// time. For example, capacity 15 with 16 units needed becomes 30, allocated as 31 units to leave
// room for the closing zero.
void NMutableStringCFString::reserve(uint64_t capacity)
{
    if (capacity <= m_capacity)
        return;
    uint64_t newCapacity = m_capacity * 2;
    if (newCapacity < capacity)
        newCapacity = capacity;
    if (newCapacity < 15)
        newCapacity = 15;
    NUniChar* units;
    if (m_capacity) {
        units = static_cast<NUniChar*>(NRealloc(m_units, (newCapacity + 1) * sizeof(NUniChar)));
    } else {
        // Borrowed units did not come from NMalloc and cannot go to NRealloc, so the first growth
        // moves the text into storage of its own.
        units = static_cast<NUniChar*>(NMalloc((newCapacity + 1) * sizeof(NUniChar)));
        memcpy(units, m_units, m_length * sizeof(NUniChar));
        units[m_length] = 0;
    }
    m_units = units;
    m_capacity = newCapacity;
}

// Shifts the tail, then writes the new units into the gap. Replacing location 1, length 2 of
// "abcdef" with "XYZ" gives newLength 7 and a tail of 3 that moves from index 3 to 4, and the
// result is "aXYZdef". A count of 0 deletes, and a length of 0 inserts.
void NMutableStringCFString::replaceUnits(uint64_t location, uint64_t length, const NUniChar* units, uint64_t count)
{
    // Comparing against m_length - location, and not adding location to length, keeps a huge
    // length from wrapping past the check.
    NAssert(location <= m_length && length <= m_length - location, "Range out of bounds");
    willChange();
    // The new units may come from this very string.
    std::vector<NUniChar> aliasCopy;
    // Growing may free the old buffer and the shift below may overwrite it, so units taken from it
    // are copied out first. The + 1 includes the closing zero unit.
    if (count && units >= m_units && units < m_units + m_length + 1) {
        aliasCopy.assign(units, units + count);
        units = aliasCopy.data();
    }
    uint64_t newLength = m_length - length + count;
    if (newLength > m_capacity || (m_capacity == 0 && (length || count)))
        reserve(newLength);
    uint64_t tail = m_length - location - length;
    // The tail has to move before the new units are written, or a longer replacement would
    // overwrite its start. memmove is needed because the two ranges can overlap.
    if (count != length && tail)
        memmove(m_units + location + count, m_units + location + length, tail * sizeof(NUniChar));
    if (count)
        memcpy(m_units + location, units, count * sizeof(NUniChar));
    m_length = newLength;
    if (m_capacity)
        m_units[m_length] = 0;
}

NResult NMutableStringCFString::initWithBytes(const unsigned char* bytes, uint64_t length, NStringEncoding encoding)
{
    checkEncoding(encoding);
    // A conversion made earlier would mean that an immutable string already in use is being filled
    // again.
    if (!isMutable())
        NAssert(m_cache.load() == nullptr, "must be null");
    uint64_t capacity = NStringCodecs::maxDecodedUnits(length);
    NUniChar stackUnits[256];
    NUniChar* out = capacity <= 256 ? stackUnits : static_cast<NUniChar*>(NMalloc(capacity * sizeof(NUniChar)));
    // The decoded units go on every way out, an allocation failing in a
    // scope where it throws (NMemoryManager.h) included.
    struct HeapUnits {
        // Null when the stack buffer is in use, so that buffer is not passed to NFree as heap
        // storage.
        NUniChar* units;
        ~HeapUnits() { NFree(units); }
    } heapUnits{out != stackUnits ? out : nullptr};
    uint64_t written = 0;
    bool ok = NStringCodecs::decode(bytes, length, encoding, out, capacity, &written);
    // The bytes are fully decoded before the string is touched, so a failure leaves text and cache
    // as they were. It also lets bytes be one of this string's own conversions, which replaceUnits
    // frees only after they have been read.
    if (ok)
        replaceUnits(m_length, 0, out, written);
    return ok ? NResultOK : NResultFail;
}

// ------------------------------------------------------------------ NObject

bool NMutableStringCFString::isEqual(NObject* other)
{
    NMutableStringCFString* string = NQueryClass<NMutableStringCFString>(other);
    if (!string)
        return false;
    if (string == this)
        return true;
    // Comparing lengths first keeps memcmp inside both buffers. The comparison is unit for unit,
    // so a precomposed and a decomposed accent differ, and zero units inside the text count.
    return string->m_length == m_length && memcmp(string->m_units, m_units, m_length * sizeof(NUniChar)) == 0;
}

// The keyed hash of every unit: texts equal unit for unit hash alike, and
// keys cannot be chosen in advance to share a hash.
uint64_t NMutableStringCFString::hash() { return NHashBytes(m_units, m_length * sizeof(NUniChar)); }

NSmartPtr<NObject> NMutableStringCFString::copy()
{
    // Borrowed units outlive the strings that wrap them, so a copy can share them. Owned units are
    // duplicated, since a later edit may move or overwrite them.
    if (m_capacity == 0)
        return NSmartPtr<NObject>(new NMutableStringCFString(m_units, m_length));
    return make(false, m_units, m_length);
}

NSmartPtr<NObject> NMutableStringCFString::mutableCopy() { return make(true, m_units, m_length); }

// ---------------------------------------------------------------- NString

NSmartPtr<NString> NMutableStringCFString::stringByAppendingString(NString* other)
{
    NParameterAssert(other != nullptr);
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->replaceUnits(m_length, 0, other->cfStringRef(), other->length());
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::stringByAppendingFormatV(NString* format, va_list args)
{
    // appendFormatV asserts a mutable string, so the result is frozen only afterwards. Its status
    // is not passed on: the caller gets whatever text was appended, and a null format gives a
    // plain copy.
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->appendFormatV(format, args);
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::substringWithRange(NRange range)
{
    // A range of length 0 at the very end is allowed and gives an empty string.
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    return make(false, m_units + range.location, range.length);
}

NUniChar NMutableStringCFString::charAtIndex(uint64_t index)
{
    // The index of the closing zero unit, equal to the length, is rejected.
    NAssert(index < m_length, "Index out of bounds");
    return m_units[index];
}

// ------------------------------------------------------------- conversions

const char* NMutableStringCFString::cachedConversion(uint32_t tag, NStringEncoding encoding, bool fileSystem)
{
    // The usual case takes no lock. The acquire load pairs with the release store below, so an
    // entry that is seen here is seen with its bytes, tag and next pointer complete.
    for (CacheEntry* entry = m_cache.load(std::memory_order_acquire); entry; entry = entry->next)
        if (entry->tag == tag)
            return entry->bytes;

    std::lock_guard<std::mutex> lock(g_nmscfMutex);
    // Another thread may have added this form between the first walk and the lock, so the search
    // is repeated before converting.
    for (CacheEntry* entry = m_cache.load(std::memory_order_acquire); entry; entry = entry->next)
        if (entry->tag == tag)
            return entry->bytes;

    if (fileSystem && std::u16string_view(m_units, m_length).find(u'\0') != std::u16string_view::npos)
        return nullptr; // a path cannot hold a zero byte
    uint64_t capacity = NStringCodecs::maxEncodedBytes(m_length);
    const size_t header = offsetof(CacheEntry, bytes);
    CacheEntry* entry = static_cast<CacheEntry*>(NMalloc(header + capacity + 4));
    int64_t written = NStringCodecs::encode(m_units, m_length, encoding, cfStringIsExternal(encoding) && !fileSystem,
                                            entry->bytes, capacity);
    // A failure is not remembered: the next call for the same form tries the conversion again.
    if (written < 0) {
        NFree(entry);
        return nullptr;
    }
    // The worst-case size is often far too big. With capacity 300 and 100 bytes written, 200 are
    // spare and the block shrinks to the header plus 104. This must come before the entry is
    // published, because NRealloc may move it.
    if (capacity - uint64_t(written) > 64)
        entry = static_cast<CacheEntry*>(NRealloc(entry, header + size_t(written) + 4));
    // Four zero bytes end the text even in an encoding whose units are four bytes wide.
    memset(entry->bytes + written, 0, 4);
    entry->tag = tag;
    // The link is set before the entry becomes the head, so a reader without the lock can go on to
    // the older entries.
    entry->next = m_cache.load(std::memory_order_relaxed);
    m_cache.store(entry, std::memory_order_release);
    m_flags &= uint8_t(~kFlagChanged);
    return entry->bytes;
}

const char* NMutableStringCFString::cStringUsingEncoding(NStringEncoding encoding)
{
    checkEncoding(encoding);
    // The encoding number serves as the tag, so each encoding gets an entry of its own. The
    // pointer belongs to the string and lasts until its next change or its destruction.
    return cachedConversion(encoding, encoding, false);
}

const char* NMutableStringCFString::fileSystemRepresentation()
{
    // Kept apart from the plain UTF-8 entry, because this form gives null for text holding a zero
    // unit while the plain one does not make that check.
    return cachedConversion(kFileSystemTag, NUTF8StringEncoding, true);
}

NSmartPtr<NData> NMutableStringCFString::dataUsingEncoding(NStringEncoding encoding)
{
    checkEncoding(encoding);
    if (m_length == 0)
        return NData::dataWithBytes(nullptr, 0);
    // Six bytes a unit hold every encoding; short texts convert on the stack.
    uint64_t capacity = m_length * 6;
    // 682 units need 4092 bytes and fit on the stack; 683 need 4098 and go through the heap path
    // below.
    if (capacity <= 4095) {
        char scratch[4095];
        int64_t written = NStringCodecs::encode(m_units, m_length, encoding, false, scratch, capacity);
        if (written < 0)
            return nullptr;
        return NData::dataWithBytes(scratch, uint64_t(written));
    }
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    // The data is sized for the worst case so that encode can write straight into it, then cut to
    // the bytes written.
    data->setLength(capacity);
    int64_t written =
        NStringCodecs::encode(m_units, m_length, encoding, false, static_cast<char*>(data->mutableBytes()), capacity);
    if (written < 0)
        return nullptr;
    data->setLength(uint64_t(written));
    return data;
}

// ------------------------------------------------------------- replacing

NSmartPtr<NString> NMutableStringCFString::stringByReplacingOccurrencesOfString(NString* target, NString* replacement)
{
    return stringByReplacingOccurrencesOfString(target, replacement, 0, NMakeRange(0, m_length));
}

NSmartPtr<NString> NMutableStringCFString::stringByReplacingOccurrencesOfString(NString* target, NString* replacement,
                                                                                uint64_t options, NRange range)
{
    NAssert(options == 0, "not impl");
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    result->replaceOccurrencesOfString(target, replacement, 0, range);
    result->setMutable(false);
    return result;
}

NSmartPtr<NString> NMutableStringCFString::stringByReplacingCharactersInRangeWithString(NRange range, NString* other)
{
    NSmartPtr<NMutableStringCFString> result = make(true, m_units, m_length);
    // A null replacement counts as empty text, so the range is simply deleted. replaceUnits checks
    // the range.
    result->replaceUnits(range.location, range.length, other ? other->cfStringRef() : nullptr,
                         other ? other->length() : 0);
    result->setMutable(false);
    return result;
}

void NMutableStringCFString::replaceCharactersInRangeWithString(NRange range, NString* other)
{
    checkMutable();
    replaceUnits(range.location, range.length, other ? other->cfStringRef() : nullptr, other ? other->length() : 0);
}

// Replaces from left to right and returns the number of replacements. With "X" becoming "YY" in
// "aXbX", the first match at 1 moves position to 3 and end from 4 to 5; the second, at 4, gives
// "aYYbYY" and a count of 2.
uint64_t NMutableStringCFString::replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t,
                                                            NRange range)
{
    NAssert(range.location <= m_length && range.length <= m_length - range.location, "Range out of bounds");
    uint64_t targetLength = target ? target->length() : 0;
    // An empty target would match everywhere without moving forward, so it replaces nothing.
    if (targetLength == 0 || targetLength > range.length)
        return 0;
    // Keep both alive and unchanged while this string changes (either may be this string).
    NSmartPtr<NString> needle = NQueryClass<NString>(target->copy().get());
    NSmartPtr<NString> insert =
        replacement ? NSmartPtr<NString>(NQueryClass<NString>(replacement->copy().get())) : NString::string();
    std::u16string_view n(needle->cfStringRef(), targetLength);
    uint64_t insertLength = insert->length();
    uint64_t position = range.location;
    uint64_t end = range.location + range.length;
    uint64_t count = 0;
    while (position + targetLength <= end) {
        // The view is rebuilt on each pass, since the last replacement may have moved the buffer.
        std::u16string_view h(m_units + position, end - position);
        size_t found = h.find(n);
        if (found == h.npos)
            break;
        replaceUnits(position + found, targetLength, insert->cfStringRef(), insertLength);
        // The search resumes after the inserted text, so replacing "a" with "aa" comes to an end.
        position += found + insertLength;
        // The match lies before end, so subtracting first cannot go below zero.
        end = end - targetLength + insertLength;
        ++count;
    }
    return count;
}

uint64_t NMutableStringCFString::replaceOccurrencesOfString(NString* target, NString* replacement, uint64_t options)
{
    return replaceOccurrencesOfString(target, replacement, options, NMakeRange(0, m_length));
}

void NMutableStringCFString::setString(NString* other)
{
    // Passing this string itself works, because replaceUnits copies units that come from its own
    // buffer.
    replaceUnits(0, m_length, other ? other->cfStringRef() : nullptr, other ? other->length() : 0);
}

void NMutableStringCFString::deleteCharactersInRange(NRange range)
{
    replaceUnits(range.location, range.length, nullptr, 0);
}

void NMutableStringCFString::deleteAllCharacters() { replaceUnits(0, m_length, nullptr, 0); }

void NMutableStringCFString::insertStringAtIndex(NString* other, uint64_t index)
{
    // Null is ignored and leaves the cached conversions in place.
    if (!other)
        return;
    replaceUnits(index, 0, other->cfStringRef(), other->length());
}

// ---------------------------------------------------------------- splitting

NSmartPtr<NArray> NMutableStringCFString::componentsSeparatedByString(NString* separator)
{
    // A separator at the start gives an empty first field, but one at the end adds nothing: "a,b,"
    // gives "a" and "b". An empty string gives an empty array.
    NSmartPtr<NMutableArray> fields = NMutableArray::mutableArray();
    uint64_t position = 0;
    while (position < m_length) {
        NRange found = rangeOfString(separator, 0, NMakeRange(position, m_length - position));
        if (found.location == NIndexNotFound) {
            fields->addObject(make(false, m_units + position, m_length - position));
            break;
        }
        // The found location counts from the start of the string, not of the searched range, hence
        // the subtraction.
        fields->addObject(make(false, m_units + position, found.location - position));
        position = NMaxRange(found);
    }
    return fields;
}

// ---------------------------------------------------------------- appending

NResult NMutableStringCFString::appendCStringEncoding(const char* bytes, NStringEncoding encoding)
{
    checkMutable();
    checkEncoding(encoding);
    if (!bytes)
        return NResultFail;
    // strlen ends the input at its first zero byte. Despite its name, initWithBytes adds to the
    // end of the present text.
    return initWithBytes(reinterpret_cast<const unsigned char*>(bytes), strlen(bytes), encoding);
}

void NMutableStringCFString::appendString(NString* other)
{
    checkMutable();
    // Null adds no text but still drops the cached conversions, whereas append asserts on null.
    if (!other) {
        willChange();
        return;
    }
    replaceUnits(m_length, 0, other->cfStringRef(), other->length());
}

void NMutableStringCFString::append(NMutableString* other)
{
    checkMutable();
    NParameterAssert(other != nullptr);
    replaceUnits(m_length, 0, other->cfStringRef(), other->length());
}

void NMutableStringCFString::appendBuffer(const NUniChar* units, uint64_t count)
{
    if (count)
        replaceUnits(m_length, 0, units, count);
}

// Decodes UTF-8 in batches through a stack buffer. On a bad sequence it stops and returns
// NResultFail, but the units decoded before it stay appended, unlike in initWithBytes.
NResult NMutableStringCFString::appendBuffer(const char* bytes, uint64_t count)
{
    const unsigned char* in = reinterpret_cast<const unsigned char*>(bytes);
    NUniChar stackUnits[256];
    uint64_t pending = 0;
    uint64_t i = 0;
    NResult result = NResultOK;
    while (i < count) {
        uint32_t codePoint;
        const char* error = nullptr;
        int used = NStringUnicodeHelper::decodeUTF8Sequence(in + i, int64_t(count - i), &codePoint, &error);
        if (used == 0) {
            result = NResultFail;
            break;
        }
        // A code point can take two units, so the batch is flushed as soon as fewer than two
        // places are left.
        if (pending + 2 > 256) {
            replaceUnits(m_length, 0, stackUnits, pending);
            pending = 0;
        }
        // Code points above 0xFFFF become a surrogate pair: 0x1F600 gives 0xD83D and 0xDE00. The
        // low half needs no subtraction, because 0x10000 has no bits in the low ten.
        if (codePoint >= 0x10000) {
            stackUnits[pending++] = NUniChar(0xD800 + ((codePoint - 0x10000) >> 10));
            stackUnits[pending++] = NUniChar(0xDC00 + (codePoint & 0x3FF));
        } else {
            stackUnits[pending++] = NUniChar(codePoint);
        }
        i += uint64_t(used);
    }
    if (pending)
        replaceUnits(m_length, 0, stackUnits, pending);
    return result;
}

void NMutableStringCFString::appendChar(NUniChar unit) { replaceUnits(m_length, 0, &unit, 1); }

void NMutableStringCFString::appendChars(int64_t count, NUniChar unit)
{
    if (count <= 0)
        return;
    willChange();
    // Room for the whole run is made once, and reserve's extra unit takes the closing zero.
    reserve(m_length + uint64_t(count));
    for (int64_t i = 0; i < count; ++i)
        m_units[m_length++] = unit;
    m_units[m_length] = 0;
}

void NMutableStringCFString::appendSubstring(NString* other, NRange range)
{
    // An empty range returns before other is used, so other may be null in that case.
    if (range.length == 0)
        return;
    NAssert(range.location <= other->length() && range.length <= other->length() - range.location,
            "Range out of bounds");
    replaceUnits(m_length, 0, other->cfStringRef() + range.location, range.length);
}

// Formatting runs the format engine with this string as its sink. The
// result is the number of directives carried out, or NResultFail when part
// of the text was lost (UTF-8 that does not decode).
NResult NMutableStringCFString::appendFormatV(const char* format, va_list args)
{
    checkMutable();
    // The format may be one of this string's own conversions, which the
    // first append frees: work on a copy then.
    std::string ownCopy;
    // This test must come before willChange, which frees the conversions that format may point
    // into.
    if (format && holdsConversion(format)) {
        ownCopy = format;
        format = ownCopy.c_str();
    }
    willChange();
    if (!format)
        return NResultFail;
    // The helper appends to this string as it goes, so text written before a failure remains.
    NStringFormatHelper<NMutableStringCFString> helper(this);
    int64_t count = helper.appendVFormat(format, int64_t(strlen(format)), args);
    return formatResult(helper.lostText(), count);
}

NResult NMutableStringCFString::appendFormatV(NString* format, va_list args)
{
    checkMutable();
    willChange();
    if (!format)
        return NResultFail;
    // Formatting a string with itself as the format reads a copy.
    NSmartPtr<NString> ownCopy;
    // Appending may reallocate the units while the engine is still reading them as the format.
    // Another string's units are not touched by that, so only this one is copied.
    if (format == this) {
        ownCopy = make(false, m_units, m_length);
        format = ownCopy;
    }
    NStringFormatHelper<NMutableStringCFString> helper(this);
    int64_t count = helper.appendVFormat(format->UTF16String(), int64_t(format->length()), args);
    return formatResult(helper.lostText(), count);
}

NResult NMutableStringCFString::formatResult(bool lostText, int64_t count)
{
    if (lostText)
        return NResultFail;
    // A count too large for the 32-bit result is held at INT32_MAX, so it cannot wrap to a
    // negative number that reads as a failure.
    return count > INT32_MAX ? INT32_MAX : NResult(count);
}

bool NMutableStringCFString::holdsConversion(const char* bytes)
{
    // The upper bound includes the closing zero, so a pointer to the end of a conversion, or to an
    // empty one, counts as inside.
    for (CacheEntry* entry = m_cache.load(std::memory_order_acquire); entry; entry = entry->next)
        if (bytes >= entry->bytes && bytes <= entry->bytes + strlen(entry->bytes))
            return true;
    return false;
}
