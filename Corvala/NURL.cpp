#include "NURL.h"

#include <string_view>

#include "NDictionaryIterator.h"
#include "NModuleLog.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NString.h"

N_DEFINE_CLASSNAME(NURL);

namespace {

typedef std::u16string_view Text;

Text textOf(NString* string)
{
    return Text(reinterpret_cast<const char16_t*>(string->UTF16String()), size_t(string->length()));
}

NSmartPtr<NString> stringOf(Text text)
{
    return NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(text.data()), text.size());
}

// Decimal digits only, 0 to 65535.
bool readPort(Text text, int32_t* port)
{
    if (text.empty())
        return false;
    int32_t value = 0;
    for (char16_t c : text) {
        if (c < u'0' || c > u'9')
            return false;
        value = value * 10 + (c - u'0');
        if (value > 65535)
            return false;
    }
    *port = value;
    return true;
}

// A control character, or a raw space: neither is part of a host or a
// path (a space is written %20).
bool hasControlCharacterOrSpace(Text text)
{
    for (char16_t c : text) {
        if (c <= 0x20 || c == 0x7F)
            return true;
    }
    return false;
}

bool hasEscapedNul(Text text)
{
    for (size_t at = text.find(u'%'); at != Text::npos; at = text.find(u'%', at + 1)) {
        if (text.substr(at + 1, 2) == u"00")
            return true;
    }
    return false;
}

bool isEmptyText(NString* string) { return !string || string->length() == 0; }

// "+" to a blank, then percent escapes decoded; null when they do not
// decode, or when the result holds a NUL (escaped or raw), which would end
// or split the key or value in the hands of whoever reads it next.
NSmartPtr<NString> decodeParameter(Text text)
{
    std::u16string blanks(text);
    for (char16_t& c : blanks) {
        if (c == u'+')
            c = u' ';
    }
    NSmartPtr<NString> decoded = stringOf(blanks)->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding);
    if (!decoded || textOf(decoded).find(u'\0') != Text::npos)
        return nullptr;
    return decoded;
}

// Percent-encoded for a parameter string: besides what the string's URL
// escaping covers, the "&", "=" and "+" that the parser splits and unfolds
// at are escaped, so that what is built reads back as it was.
NSmartPtr<NString> encodeParameter(NString* text)
{
    NSmartPtr<NString> escaped = text->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding);
    if (!escaped)
        return nullptr;
    std::u16string result;
    for (char16_t c : textOf(escaped)) {
        if (c == u'&')
            result += u"%26";
        else if (c == u'=')
            result += u"%3D";
        else if (c == u'+')
            result += u"%2B";
        else
            result += c;
    }
    return stringOf(result);
}

NSmartPtr<NString> stringValueOf(NObject* object)
{
    if (!object)
        return nullptr;
    if (NString* string = NQueryClass<NString>(object))
        return string;
    return object->description();
}

} // namespace

NSmartPtr<NURL> NURL::URLWithString(NString* text)
{
    NSmartPtr<NURL> url(new NURL());
    if (url->parseURL(text) < 0)
        return nullptr;
    return url;
}

NSmartPtr<NURL> NURL::URLWithParams(NString* scheme, NString* host, NNumber* port, NString* path, NString* query,
                                    NString* user, NString* password)
{
    return NNew<NURL>(scheme, host, port, path, query, user, password);
}

NSmartPtr<NURL> NURL::fileURLWithPath(NString*) { return nullptr; }

NURL::NURL(NString* scheme, NString* host, NNumber* port, NString* path, NString* query, NString* user,
           NString* password)
    : m_scheme(scheme), m_host(host), m_port(port), m_query(query), m_path(path), m_user(user), m_password(password)
{
}

NSmartPtr<NNumber> NURL::defaultPortForScheme(NString* scheme)
{
    static const struct {
        const char16_t* scheme;
        int32_t port;
    } ports[] = {
        {u"http", 80}, {u"ws", 80}, {u"https", 443}, {u"wss", 443}, {u"vnc", 5900}, {u"ssh", 22}, {u"rdp", 3389},
    };
    if (!scheme)
        return nullptr;
    // Schemes are compared without regard to the case of ASCII letters.
    Text text = textOf(scheme);
    for (const auto& row : ports) {
        Text name(row.scheme);
        if (text.size() != name.size())
            continue;
        bool same = true;
        for (size_t i = 0; i < name.size() && same; ++i) {
            char16_t c = text[i];
            same = (c >= u'A' && c <= u'Z' ? char16_t(c - u'A' + u'a') : c) == name[i];
        }
        if (same)
            return NNumber::numberWithInt(row.port);
    }
    return nullptr;
}

NResult NURL::parseURL(NString* string)
{
    if (!string)
        return NResultInvalidArguments;
    Text text = textOf(string);
    size_t colon = text.find(u':');
    if (colon == Text::npos)
        return NResultInvalidArguments;
    m_scheme = stringOf(text.substr(0, colon));
    Text rest = text.substr(colon + 1);

    // The fragment starts at the first "#" and the query at the first "?"
    // before it; either may hold further "?" and the fragment further "#".
    size_t hash = rest.find(u'#');
    if (hash != Text::npos) {
        m_fragment = stringOf(rest.substr(hash + 1));
        rest = rest.substr(0, hash);
    }
    size_t question = rest.find(u'?');
    if (question != Text::npos) {
        m_query = stringOf(rest.substr(question + 1));
        rest = rest.substr(0, question);
    }
    // Both are read as parameters, whose keys and values a NUL would end
    // or split in the hands of whoever reads them next.
    if ((m_query && hasEscapedNul(textOf(m_query))) || (m_fragment && hasEscapedNul(textOf(m_fragment))))
        return NResultInvalidArguments;

    if (rest.empty() || rest[0] != u'/')
        return NResultInvalidArguments;
    if (rest.size() == 1 || rest[1] != u'/') {
        NModuleLog("NURL", nullptr, NLogLevelDetail, "notimpl");
        return NResultNotImplemented;
    }
    rest = rest.substr(2);

    size_t slash = rest.find(u'/');
    Text authority = rest.substr(0, slash);
    Text path = slash == Text::npos ? Text() : rest.substr(slash);
    // Control characters are never part of a URL: written raw, or as a
    // NUL escaped into the path, they would end or split the name in the
    // hands of whoever reads it next. A raw space is not either: "ho st"
    // names no host, and a path holding one was not escaped.
    if (hasControlCharacterOrSpace(authority) || hasControlCharacterOrSpace(path) || hasEscapedNul(path))
        return NResultInvalidArguments;
    m_path = stringOf(path);
    // A backslash is no character of a host or of user information; some
    // readers take it for a slash, and so would reach another host than
    // the one this URL names.
    if (authority.find(u'\\') != Text::npos)
        return NResultInvalidArguments;

    // The user information ends at the last "@": a user name or password
    // may hold an unescaped "@", a host never does.
    size_t at = authority.rfind(u'@');
    if (at != Text::npos) {
        Text userInfo = authority.substr(0, at);
        authority = authority.substr(at + 1);
        size_t separator = userInfo.find(u':');
        m_user = stringOf(userInfo.substr(0, separator));
        if (separator != Text::npos)
            m_password = stringOf(userInfo.substr(separator + 1));
    }

    Text portText;
    bool hasPort = false;
    if (authority.size() > 2 && authority[0] == u'[') {
        size_t close = authority.find(u']');
        if (close == Text::npos)
            return NResultInvalidArguments;
        m_host = stringOf(authority.substr(0, close + 1));
        // After the bracket comes the port or nothing.
        if (close + 1 < authority.size()) {
            if (authority[close + 1] != u':')
                return NResultInvalidArguments;
            hasPort = true;
            portText = authority.substr(close + 2);
        }
    } else {
        size_t portColon = authority.rfind(u':');
        Text host = authority.substr(0, portColon);
        // Only a bracketed host holds a colon: "::1" unbracketed would read
        // as the host ":" and the port 1.
        if (host.find(u':') != Text::npos || host.find(u'[') != Text::npos || host.find(u']') != Text::npos)
            return NResultInvalidArguments;
        m_host = stringOf(host);
        if (portColon != Text::npos) {
            hasPort = true;
            portText = authority.substr(portColon + 1);
        }
    }
    if (hasPort) {
        int32_t port;
        if (!readPort(portText, &port))
            return NResultInvalidArguments;
        m_port = NNumber::numberWithInt(port);
    } else {
        m_port = defaultPortForScheme(m_scheme);
    }
    return NResultOK;
}

NSmartPtr<NString> NURL::path()
{
    if (!m_path)
        return nullptr;
    return m_path->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding);
}

NSmartPtr<NDictionary> NURL::parameters()
{
    NSmartPtr<NDictionary> query = m_query ? parseParameterString(m_query) : nullptr;
    NSmartPtr<NDictionary> fragment = m_fragment ? parseParameterString(m_fragment) : nullptr;
    if (!query || !fragment)
        return query ? query : fragment;
    NSmartPtr<NMutableDictionary> merged = NMutableDictionary::mutableDictionary();
    merged->addEntriesFromDictionary(query);
    merged->addEntriesFromDictionary(fragment);
    return merged;
}

NSmartPtr<NDictionary> NURL::parseParameterString(NString* string)
{
    NSmartPtr<NMutableDictionary> parameters = NMutableDictionary::mutableDictionary();
    if (isEmptyText(string))
        return parameters;
    Text text = textOf(string);
    while (true) {
        size_t amp = text.find(u'&');
        Text piece = text.substr(0, amp);
        size_t equals = piece.find(u'=');
        if (equals != Text::npos) {
            NSmartPtr<NString> key = decodeParameter(piece.substr(0, equals));
            NSmartPtr<NString> value = decodeParameter(piece.substr(equals + 1));
            if (key && value)
                parameters->setObjectForKey(value, key);
        }
        if (amp == Text::npos)
            break;
        text = text.substr(amp + 1);
    }
    return parameters;
}

NSmartPtr<NString> NURL::buildParameterString(NDictionary* dictionary)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    if (!dictionary)
        return text;
    NDictionaryIterator keys(dictionary);
    NSmartPtr<NObject> value;
    bool first = true;
    while (NSmartPtr<NObject> key = keys.nextKeyWithValue(&value)) {
        if (!first)
            text->appendUTF8("&");
        first = false;
        NSmartPtr<NString> encodedKey = encodeParameter(stringValueOf(key));
        if (encodedKey)
            text->appendString(encodedKey);
        NSmartPtr<NString> valueText = stringValueOf(value);
        NSmartPtr<NString> encodedValue = valueText ? encodeParameter(valueText) : nullptr;
        if (!isEmptyText(encodedValue)) {
            text->appendUTF8("=");
            text->appendString(encodedValue);
        }
    }
    return text;
}

NSmartPtr<NString> NURL::buildString(bool withHost, bool maskPassword)
{
    NSmartPtr<NMutableString> text = NMutableString::mutableString();
    if (withHost) {
        if (m_scheme)
            text->appendString(m_scheme);
        text->appendUTF8("://");
        if (m_user) {
            text->appendString(m_user);
            if (m_password) {
                text->appendUTF8(":");
                if (maskPassword)
                    text->appendUTF8("********");
                else
                    text->appendString(m_password);
            }
            text->appendUTF8("@");
        }
        if (m_host)
            text->appendString(m_host);
        if (m_port) {
            NSmartPtr<NNumber> defaultPort = defaultPortForScheme(m_scheme);
            if (!defaultPort || defaultPort->intValue() != m_port->intValue())
                text->appendFormat(":%d", m_port->intValue());
        }
    }
    if (!isEmptyText(m_path))
        text->appendString(m_path);
    else if (!withHost)
        text->appendUTF8("/");
    // An empty query or fragment is left out, unless the text after the
    // scheme already holds its separator, which would take its place when
    // the text is read again.
    uint64_t restStart = withHost && m_scheme ? m_scheme->length() + 1 : 0;
    auto restHolds = [&](NUniChar separator) {
        for (uint64_t i = restStart; i < text->length(); ++i) {
            if (text->charAtIndex(i) == separator)
                return true;
        }
        return false;
    };
    if (m_query && (m_query->length() || restHolds('?'))) {
        text->appendUTF8("?");
        text->appendString(m_query);
    }
    if (m_fragment && (m_fragment->length() || restHolds('#'))) {
        text->appendUTF8("#");
        text->appendString(m_fragment);
    }
    return text;
}

NSmartPtr<NString> NURL::absoluteString() { return buildString(true, false); }

NSmartPtr<NString> NURL::absoluteStringWithoutHost() { return buildString(false, false); }

NSmartPtr<NURL> NURL::absoluteURL() { return nullptr; }

bool NURL::isEqual(NObject* other)
{
    NURL* url = NQueryClass<NURL>(other);
    return url && absoluteString()->isEqual(url->absoluteString());
}

uint64_t NURL::hash() { return absoluteString()->hash(); }

NSmartPtr<NString> NURL::description() { return NString::stringWithFormat("<url: %N>", buildString(true, true).get()); }

NSmartPtr<NObject> NURL::copy() { return URLWithString(absoluteString()); }

NSmartPtr<NObject> NURL::mutableCopy() { return nullptr; }
