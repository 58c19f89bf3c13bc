// The JSON writer. Text is gathered in a buffer of UTF-16 units and handed
// to the output string once, also when writing fails part way.
#include <charconv>
#include <cmath>
#include <string>

#include "NArray.h"
#include "NChar.h"
#include "NCollectionOrder.h"
#include "NDictionary.h"
#include "NJSON.h"
#include "NModuleLog.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"

namespace {

// Walks a tree depth first: write() picks the form by class, and the container methods call it
// again for their children. All methods append to the one buffer and nothing is taken back on
// failure, so a failed walk leaves its containers open.
class Writer {
public:
    NResult write(NObject* object);
    void writeString(NString* string);
    const std::u16string& text() const { return m_text; }

private:
    // Widens byte by byte, which is right only for ASCII. The count leaves out the terminating
    // zero.
    void appendASCII(const char* text, size_t count)
    {
        for (size_t i = 0; i < count; ++i)
            m_text.push_back(char16_t(text[i]));
    }
    NResult writeNumber(NNumber* number);
    NResult writeArray(NArray* array);
    NResult writeDictionary(NDictionary* dictionary);

    std::u16string m_text;
};

NResult Writer::write(NObject* object)
{
    // A null pointer and an NNull give the same text, so a null child does not make its container
    // fail.
    if (!object || NQueryClass<NNull>(object)) {
        appendASCII("null", 4);
        return NResultOK;
    }
    if (NString* string = NQueryClass<NString>(object)) {
        writeString(string);
        return NResultOK;
    }
    if (NNumber* number = NQueryClass<NNumber>(object))
        return writeNumber(number);
    if (NArray* array = NQueryClass<NArray>(object))
        return writeArray(array);
    if (NDictionary* dictionary = NQueryClass<NDictionary>(object))
        return writeDictionary(dictionary);
    NModuleLog("NJSON", nullptr, NLogLevelDetail, "don't know how to jsonize %N", object);
    return NResultFail;
}

void Writer::writeString(NString* string)
{
    const NUniChar* units = string->UTF16String();
    uint64_t length = string->length();
    // Room for the two quotation marks and a text without escapes; an escaped unit takes two or
    // six units, and the buffer then grows as needed.
    m_text.reserve(m_text.size() + length + 2);
    m_text.push_back(u'"');
    for (uint64_t i = 0; i < length; ++i) {
        NUniChar c = units[i];
        // Unit 127 passes as it is. The quotation mark and the backslash lie inside the range, so
        // they are excluded by name to reach the switch.
        if (c >= 32 && c <= 127 && c != '"' && c != '\\') {
            m_text.push_back(char16_t(c));
            continue;
        }
        m_text.push_back(u'\\');
        switch (c) {
        case '"':
        case '\\':
            m_text.push_back(char16_t(c));
            break;
        case 9:
            m_text.push_back(u't');
            break;
        case 10:
            m_text.push_back(u'n');
            break;
        case 13:
            m_text.push_back(u'r');
            break;
        // Each call fills two digits, high byte first: é is 0x00E9, so 00 and then E9 follow the
        // u. Surrogates come here one at a time.
        default: {
            NUniChar hex[4];
            NCharUInt8ToHex(uint8_t(c >> 8), hex, true);
            NCharUInt8ToHex(uint8_t(c & 0xFF), hex + 2, true);
            m_text.push_back(u'u');
            m_text.append(reinterpret_cast<const char16_t*>(hex), 4);
            break;
        }
        }
    }
    m_text.push_back(u'"');
}

NResult Writer::writeNumber(NNumber* number)
{
    // Enough for the longest result, 20 characters for a 64-bit integer and 24 for a double, so
    // the conversion's error code is not looked at.
    char text[64];
    std::to_chars_result written;
    bool floating = false;
    switch (number->type()) {
    case NNumberTypeBool:
        if (number->boolValue())
            appendASCII("true", 4);
        else
            appendASCII("false", 5);
        return NResultOK;
    case NNumberTypeInt32:
    case NNumberTypeInt64:
        written = std::to_chars(text, text + sizeof(text), number->int64Value());
        break;
    // Unsigned kinds have their own conversion because a value above the int64 maximum would come
    // out negative through int64Value().
    case NNumberTypeUInt32:
    case NNumberTypeUInt64:
        written = std::to_chars(text, text + sizeof(text), number->uint64Value());
        break;
    case NNumberTypeFloat: {
        float value = number->floatValue();
        if (!std::isfinite(value))
            return NResultFail;
        // Converted as a float, not widened first: 0.1f gives 0.1, where the same value as a
        // double would give 0.10000000149011612.
        written = std::to_chars(text, text + sizeof(text), value);
        floating = true;
        break;
    }
    default: {
        double value = number->doubleValue();
        // JSON has no form for infinity or NaN. The check comes before anything is appended for
        // this number.
        if (!std::isfinite(value))
            return NResultFail;
        written = std::to_chars(text, text + sizeof(text), value);
        floating = true;
        break;
    }
    }
    // to_chars writes no terminating zero, so the length comes from its end pointer.
    size_t count = size_t(written.ptr - text);
    appendASCII(text, count);
    // The shortest form of a whole number has neither a full stop nor an
    // exponent; one is added so that it reads back as a double.
    if (floating && std::string_view(text, count).find_first_of(".e") == std::string_view::npos)
        appendASCII(".0", 2);
    return NResultOK;
}

NResult Writer::writeArray(NArray* array)
{
    m_text.push_back(u'[');
    uint64_t count = array->count();
    for (uint64_t i = 0; i < count; ++i) {
        if (i > 0)
            m_text.push_back(u',');
        // A failing element ends the array at once: 1 followed by a NaN leaves "[1," in the
        // buffer.
        NResult result = write(array->objectAtIndexNR(i));
        if (result < 0)
            return result;
    }
    m_text.push_back(u']');
    return NResultOK;
}

// The keys are written in the order of their UTF-16 units (NCollectionOrder),
// not in the table's order, which follows hashes keyed anew in each
// process: one tree is written as the same text in every run. A key that is
// not a string fails before any entry is written.
NResult Writer::writeDictionary(NDictionary* dictionary)
{
    m_text.push_back(u'{');
    // This pass looks at keys only, so a bad key leaves just the opening brace of this dictionary,
    // whatever its position in the table.
    NTHashTableCursor<NDictionary::Table::Node> cursor(&dictionary->buckets());
    while (NDictionary::Table::Node* node = cursor.nextNode()) {
        if (!NQueryClass<NString>(node->m_key.get())) {
            NModuleLog("NJSON", nullptr, NLogLevelDetail, "dictionary key %N is not a string", node->m_key.get());
            return NResultFail;
        }
    }
    bool first = true;
    for (NDictionary::Table::Node* node : NCollectionOrder::entriesOf(dictionary->buckets())) {
        if (!first)
            m_text.push_back(u',');
        first = false;
        // The cast cannot give null here, since the first pass has checked every key.
        writeString(NQueryClass<NString>(node->m_key.get()));
        m_text.push_back(u':');
        NResult result = write(node->m_value.get());
        if (result < 0)
            return result;
    }
    m_text.push_back(u'}');
    return NResultOK;
}

} // namespace

NSmartPtr<NString> NJSON::JSONStringWithObject(NObject* object)
{
    NSmartPtr<NString> text;
    // The partial text is dropped here; a caller who wants it uses objectToJSONString.
    if (objectToJSONString(object, text) < 0)
        return nullptr;
    return text;
}

NResult NJSON::objectToJSONString(NObject* object, NSmartPtr<NString>& out)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    NSmartPtr<NJSON> writer = NNew<NJSON>();
    NResult result = writer->writeObject(object, text);
    out = text;
    return result;
}

NResult NJSON::writeObject(NObject* object, NMutableString* out)
{
    // A new Writer for each call, so that only this value's text is added after what `out` already
    // holds.
    Writer writer;
    NResult result = writer.write(object);
    // The cast relies on NUniChar being a 16-bit unit like char16_t. The append comes before the
    // result is returned, which keeps the partial text.
    out->appendBuffer(reinterpret_cast<const NUniChar*>(writer.text().data()), writer.text().size());
    return result;
}

NResult NJSON::writeQuotedString(NString* string, NMutableString* out)
{
    // Goes straight to writeString, which reads the string unchecked: unlike in writeObject, a
    // null is not written as null, so `string` must not be null.
    Writer writer;
    writer.writeString(string);
    out->appendBuffer(reinterpret_cast<const NUniChar*>(writer.text().data()), writer.text().size());
    return NResultOK;
}
