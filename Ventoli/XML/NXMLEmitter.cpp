#include "NXMLEmitter.h"

#include <utility>
#include <vector>

#include "NArray.h"
#include "NData.h"
#include "NDictionary.h"
#include "NModuleLog.h"

N_DEFINE_CLASSNAME(NXMLEmitter);

namespace {

bool isNameStart(uint32_t c)
{
    return c == ':' || (c >= 'A' && c <= 'Z') || c == '_' || (c >= 'a' && c <= 'z') || (c >= 0xC0 && c <= 0xD6)
        || (c >= 0xD8 && c <= 0xF6) || (c >= 0xF8 && c <= 0x2FF) || (c >= 0x370 && c <= 0x37D)
        || (c >= 0x37F && c <= 0x1FFF) || (c >= 0x200C && c <= 0x200D) || (c >= 0x2070 && c <= 0x218F)
        || (c >= 0x2C00 && c <= 0x2FEF) || (c >= 0x3001 && c <= 0xD7FF) || (c >= 0xF900 && c <= 0xFDCF)
        || (c >= 0xFDF0 && c <= 0xFFFD) || (c >= 0x10000 && c <= 0xEFFFF);
}

bool isNameChar(uint32_t c)
{
    return isNameStart(c) || c == '-' || c == '.' || (c >= '0' && c <= '9') || c == 0xB7 || (c >= 0x300 && c <= 0x36F)
        || (c >= 0x203F && c <= 0x2040);
}

// Whether the character may stand in an XML 1.0 document at all, written
// raw or as a reference: every control character but tab, line feed and
// carriage return, the surrogates and U+FFFE and U+FFFF may not.
bool isXmlChar(uint32_t c)
{
    return c == 0x9 || c == 0xA || c == 0xD || (c >= 0x20 && c <= 0xD7FF) || (c >= 0xE000 && c <= 0xFFFD)
        || (c >= 0x10000 && c <= 0x10FFFF);
}

// The character that starts at unit `i`: a surrogate pair joined, with `i`
// moved onto its second unit; an unpaired surrogate is itself, which is
// neither a name character nor one XML can hold.
uint32_t characterAt(const NUniChar* units, uint64_t length, uint64_t& i)
{
    const uint32_t c = units[i];
    if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
        ++i;
        return 0x10000 + ((c - 0xD800) << 10) + (units[i] - 0xDC00);
    }
    return c;
}

// The unit where the first character of the text that XML cannot hold
// starts, or -1 when it can hold all of them.
int64_t firstRefusedCharacter(NString* text, uint32_t* character)
{
    const NUniChar* units = text->UTF16String();
    uint64_t length = text->length();
    for (uint64_t i = 0; i < length; ++i) {
        const uint64_t at = i;
        const uint32_t c = characterAt(units, length, i);
        if (!isXmlChar(c)) {
            *character = c;
            return int64_t(at);
        }
    }
    return -1;
}

// The entity or reference a unit is written as, or null for itself. Every
// reader normalises line ends (CR LF and a lone CR become LF) and, in
// attribute values, turns tab, line feed and carriage return into spaces:
// those characters go as references where they would not read back.
const char* escapeOf(NUniChar unit, bool attribute)
{
    switch (unit) {
    case '&':
        return "&amp;";
    case '<':
        return "&lt;";
    case '>':
        return "&gt;";
    case '\r':
        return "&#13;";
    }
    if (!attribute)
        return nullptr;
    switch (unit) {
    case '\'':
        return "&apos;";
    case '"':
        return "&quot;";
    case '\n':
        return "&#10;";
    case '\t':
        return "&#9;";
    }
    return nullptr;
}

// Appends the text escaped. The text holds only characters XML can hold.
void appendEscaped(NMutableString* out, NString* text, bool attribute)
{
    const NUniChar* units = text->UTF16String();
    uint64_t length = text->length();
    uint64_t runStart = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const char* entity = escapeOf(units[i], attribute);
        if (!entity)
            continue;
        if (i > runStart)
            out->appendBuffer(units + runStart, i - runStart);
        out->appendUTF8(entity);
        runStart = i + 1;
    }
    if (length > runStart)
        out->appendBuffer(units + runStart, length - runStart);
}

} // namespace

NXMLEmitter::NXMLEmitter(NStringEncoding encoding) : m_text(NMutableString::mutableString()), m_encoding(encoding) {}

const char* NXMLEmitter::declaredEncodingName(NStringEncoding encoding)
{
    switch (encoding) {
    case NASCIIStringEncoding:
        return "iso-8859-1";
    case NUnicodeStringEncoding:
    case NUTF16BigEndianStringEncoding:
    case NUTF16LittleEndianStringEncoding:
        return "utf-16";
    case NUTF32BigEndianStringEncoding:
    case NUTF32LittleEndianStringEncoding:
        return "utf-32";
    default:
        return "utf-8";
    }
}

void NXMLEmitter::putDeclaration()
{
    m_text->appendFormat("<?xml version=\"1.0\" encoding=\"%s\"?>\n", declaredEncodingName(m_encoding));
}

bool NXMLEmitter::isValidName(NString* name)
{
    if (!name)
        return false;
    const NUniChar* units = name->UTF16String();
    uint64_t length = name->length();
    if (length == 0)
        return false;
    for (uint64_t i = 0; i < length; ++i) {
        const bool first = i == 0;
        const uint32_t c = characterAt(units, length, i);
        if (first ? !isNameStart(c) : !isNameChar(c))
            return false;
    }
    return true;
}

bool NXMLEmitter::checkName(NString* name)
{
    if (isValidName(name))
        return true;
    NModuleLog("NXMLEmitter", this, NLogLevelDetail, "invalid XML name '%N'", name);
    return false;
}

bool NXMLEmitter::checkText(NString* text)
{
    uint32_t character = 0;
    int64_t at = firstRefusedCharacter(text, &character);
    if (at < 0)
        return true;
    NModuleLog("NXMLEmitter", this, NLogLevelDetail, "text with U+%04X at %lld, which XML cannot hold", character,
               static_cast<long long>(at));
    return false;
}

NResult NXMLEmitter::putOpenTag(NString* name, NDictionary* attributes, bool empty)
{
    if (!checkName(name))
        return NResultInvalidArguments;
    NSmartPtr<NArray> keys = attributes ? attributes->allKeys() : nullptr;
    uint64_t count = keys ? keys->count() : 0;
    std::vector<NSmartPtr<NString>> values;
    values.reserve(count);
    for (uint64_t i = 0; i < count; ++i) {
        NObject* key = keys->objectAtIndexNR(i);
        if (!checkName(NQueryClass<NString>(key)))
            return NResultInvalidArguments;
        NSmartPtr<NObject> value = attributes->objectForKey(key);
        NSmartPtr<NString> valueText = NQueryClass<NString>(value.get());
        if (!valueText)
            valueText = value->description();
        if (!checkText(valueText))
            return NResultInvalidArguments;
        values.push_back(std::move(valueText));
    }
    m_text->appendChar('<');
    m_text->appendString(name);
    for (uint64_t i = 0; i < count; ++i) {
        m_text->appendChar(' ');
        m_text->appendString(NQueryClass<NString>(keys->objectAtIndexNR(i)));
        m_text->appendUTF8("='");
        appendEscaped(m_text, values[i], true);
        m_text->appendChar('\'');
    }
    if (empty)
        m_text->appendChar('/');
    m_text->appendChar('>');
    return NResultOK;
}

NResult NXMLEmitter::putCloseTag(NString* name)
{
    if (!checkName(name))
        return NResultInvalidArguments;
    m_text->appendUTF8("</");
    m_text->appendString(name);
    m_text->appendChar('>');
    return NResultOK;
}

NResult NXMLEmitter::putCompleteTag(NString* name, NDictionary* attributes)
{
    NResult result = putOpenTag(name, attributes, false);
    if (result < 0)
        return result;
    return putCloseTag(name);
}

NResult NXMLEmitter::putText(NString* text)
{
    if (!checkText(text))
        return NResultInvalidArguments;
    appendEscaped(m_text, text, false);
    return NResultOK;
}

void NXMLEmitter::putXml(NString* xml) { m_text->appendString(xml); }

NSmartPtr<NString> NXMLEmitter::quote(NString* text)
{
    if (!checkText(text))
        return nullptr;
    NSmartPtr<NMutableString> quoted = NMutableString::mutableString();
    appendEscaped(quoted, text, false);
    return quoted;
}

NSmartPtr<NData> NXMLEmitter::xmlData() { return m_text->dataUsingEncoding(m_encoding); }
