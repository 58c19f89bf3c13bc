#include "NXMLEmitter.h"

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

// Appends the text with each character of `escaped` replaced by its entity.
void appendEscaped(NMutableString* out, NString* text, bool attribute)
{
    const NUniChar* units = text->UTF16String();
    uint64_t length = text->length();
    uint64_t runStart = 0;
    for (uint64_t i = 0; i < length; ++i) {
        const char* entity;
        switch (units[i]) {
        case '&':
            entity = "&amp;";
            break;
        case '<':
            entity = "&lt;";
            break;
        case '>':
            entity = "&gt;";
            break;
        case '\'':
            entity = attribute ? "&apos;" : nullptr;
            break;
        case '"':
            entity = attribute ? "&quot;" : nullptr;
            break;
        default:
            entity = nullptr;
            break;
        }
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
        uint32_t c = units[i];
        bool first = i == 0;
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < length && units[i + 1] >= 0xDC00 && units[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (units[i + 1] - 0xDC00);
            ++i;
        } else if (c >= 0xD800 && c <= 0xDFFF) {
            return false;
        }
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

NResult NXMLEmitter::putOpenTag(NString* name, NDictionary* attributes, bool empty)
{
    if (!checkName(name))
        return NResultInvalidArguments;
    NSmartPtr<NArray> keys = attributes ? attributes->allKeys() : nullptr;
    uint64_t count = keys ? keys->count() : 0;
    for (uint64_t i = 0; i < count; ++i) {
        if (!checkName(NQueryClass<NString>(keys->objectAtIndexNR(i))))
            return NResultInvalidArguments;
    }
    m_text->appendChar('<');
    m_text->appendString(name);
    for (uint64_t i = 0; i < count; ++i) {
        NObject* key = keys->objectAtIndexNR(i);
        NSmartPtr<NObject> value = attributes->objectForKey(key);
        NSmartPtr<NString> valueText = NQueryClass<NString>(value.get());
        if (!valueText)
            valueText = value->description();
        m_text->appendChar(' ');
        m_text->appendString(NQueryClass<NString>(key));
        m_text->appendUTF8("='");
        appendEscaped(m_text, valueText, true);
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

void NXMLEmitter::putText(NString* text) { m_text->appendString(quote(text)); }

void NXMLEmitter::putXml(NString* xml) { m_text->appendString(xml); }

NSmartPtr<NString> NXMLEmitter::quote(NString* text)
{
    NSmartPtr<NMutableString> quoted = NMutableString::mutableString();
    appendEscaped(quoted, text, false);
    return quoted;
}

NSmartPtr<NData> NXMLEmitter::xmlData() { return m_text->dataUsingEncoding(m_encoding); }
