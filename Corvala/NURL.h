// NURL: a URL split into its parts, and built back into text.
//
// A URL is read as scheme ":" "//" authority path ["?" query] ["#" fragment]
// (RFC 3986): the fragment starts at the first "#" and may hold more of
// them, the query at the first "?" before it. The authority ends at the
// first "/" after the "//" and is [user [":" password] "@"] host [":" port]:
// the user information ends at the last "@", the user name at its first
// ":", and a bracketed host ("[::1]") keeps its brackets and is followed
// by ":" and the port or by nothing. An authority holding a backslash is
// refused, and so is a colon or a bracket in a host that is not bracketed
// ("http://::1/"). A control character (below U+0020, or U+007F) or a raw
// space in the authority or the path ("http://ho st/"), and an escaped NUL
// ("%00") in the path, the query or the fragment, are refused. The port
// is 0 to 65535 in decimal digits; without one the scheme's default port
// applies (http and ws 80, https and wss 443, vnc 5900, ssh 22, rdp 3389,
// none otherwise), the scheme compared without regard to letter case (HTTP
// is http); the scheme is kept as written.
//
// The path is held as written, with its percent escapes, so that the text
// built back names the same resource ("/a%3Fb" stays one path segment);
// path() decodes it. Other parts are held and returned as written.
// A file URL with an empty authority reads like any other URL:
// "file:///etc/passwd" has the scheme file, the empty host, no port and the
// path /etc/passwd. Forms without "//" after the scheme ("file:/etc",
// "http:/x") are not supported and are refused, and fileURLWithPath makes
// no URL from a path.
//
// Two URLs are equal when their absolute strings are; a default port
// written out or left out makes no difference. description() masks the
// password; absoluteString() does not.
#pragma once

#include "NInherits.h"
#include "NNumber.h"
#include "NResult.h"
#include "NString.h"

N_DECLARE_CLASSNAME(NURL);

class NDictionary;

class NURL : public NInherits<NURL, NObject, NURL_className> {
public:
    // The URL read from the text; null when the text is not a URL of the
    // form above (an unsupported relative form is logged).
    static NSmartPtr<NURL> URLWithString(NString* text);
    // A URL of the given parts, each retained and each possibly null; the
    // path as it is written in a URL (percent escapes kept). No fragment.
    static NSmartPtr<NURL> URLWithParams(NString* scheme, NString* host, NNumber* port, NString* path, NString* query,
                                         NString* user, NString* password);
    // Not supported: always null.
    static NSmartPtr<NURL> fileURLWithPath(NString* path);

    NURL(NString* scheme, NString* host, NNumber* port, NString* path, NString* query, NString* user,
         NString* password);

    // The default port of a scheme in any letter case, or null.
    static NSmartPtr<NNumber> defaultPortForScheme(NString* scheme);

    NSmartPtr<NString> scheme() { return m_scheme; }
    NSmartPtr<NString> host() { return m_host; }
    // The port written in the text, else the scheme's default (or null).
    NSmartPtr<NNumber> port() { return m_port; }
    // The path with its percent escapes decoded as UTF-8; null when they
    // do not decode.
    NSmartPtr<NString> path();
    // The path as written, escapes kept.
    NSmartPtr<NString> escapedPath() { return m_path; }
    NSmartPtr<NString> query() { return m_query; }
    NSmartPtr<NString> parameterString() { return m_query; }
    NSmartPtr<NString> user() { return m_user; }
    NSmartPtr<NString> password() { return m_password; }
    NSmartPtr<NString> fragment() { return m_fragment; }

    // The query's parameters, then the fragment's (which win on equal
    // keys); null when the URL has neither a query nor a fragment.
    NSmartPtr<NDictionary> parameters();
    // "k=v&k2=v2" to a dictionary: keys and values have "+" turned into a
    // blank and are then percent-decoded; a piece without "=" is skipped,
    // and so is one whose escapes do not decode or whose key or value holds
    // a NUL once decoded ("%00"); a later key wins. A null or empty text
    // gives an empty dictionary.
    static NSmartPtr<NDictionary> parseParameterString(NString* text);
    // The dictionary's entries in its iteration order as "k=v" pieces
    // joined by "&", keys and values percent-encoded as UTF-8 (values read
    // as their description unless they are strings), "&", "=" and "+"
    // included, so that parseParameterString reads the text back; "=" is
    // left out for an empty value. A null dictionary gives an empty string.
    static NSmartPtr<NString> buildParameterString(NDictionary* dictionary);

    // The URL as text; the port is written only when it is not the scheme's
    // default, and an empty query or fragment only when an earlier part
    // holds its separator ("?" or "#"), which would otherwise be read as it.
    NSmartPtr<NString> absoluteString();
    // The path (at least "/"), query and fragment.
    NSmartPtr<NString> absoluteStringWithoutHost();
    // Always null.
    NSmartPtr<NURL> absoluteURL();

    bool isEqual(NObject* other) override;
    uint64_t hash() override;
    // "<url: ...>" with the password masked.
    NSmartPtr<NString> description() override;
    // The URL read again from absoluteString().
    NSmartPtr<NObject> copy() override;
    // Always null.
    NSmartPtr<NObject> mutableCopy() override;

private:
    NURL() = default;
    NResult parseURL(NString* text);
    NSmartPtr<NString> buildString(bool withHost, bool maskPassword);

    NSmartPtr<NString> m_scheme;
    NSmartPtr<NString> m_host;
    NSmartPtr<NNumber> m_port;
    NSmartPtr<NString> m_query;
    NSmartPtr<NString> m_path; // escapes kept
    NSmartPtr<NString> m_user;
    NSmartPtr<NString> m_password;
    NSmartPtr<NString> m_fragment;
};
