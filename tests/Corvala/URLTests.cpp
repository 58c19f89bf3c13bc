#include <gtest/gtest.h>

#include <algorithm>
#include <sstream>
#include <string>
#include <vector>

#include "NArray.h"
#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "NURL.h"
#include "TestSupport.h"

using testsupport::str;
using testsupport::utf8;

namespace {

NSmartPtr<NURL> parse(const char* text) { return NURL::URLWithString(NString::stringWithUTF8String(text)); }

std::string textOrEmpty(NString* string) { return string ? utf8(string) : ""; }

std::string portOf(NURL* url) { return url->port() ? std::to_string(url->port()->intValue()) : "none"; }

std::string parameterOf(NDictionary* dictionary, const char* key) { return utf8(dictionary->stringForKey(str(key))); }

} // namespace

TEST(URL, FullExampleSplitsIntoItsParts)
{
    NSmartPtr<NURL> url = parse("http://alice:secret@[::1]/a%20b?x=1&y=a+b#z=2");
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(utf8(url->scheme()), "http");
    EXPECT_EQ(utf8(url->user()), "alice");
    EXPECT_EQ(utf8(url->password()), "secret");
    EXPECT_EQ(utf8(url->host()), "[::1]");
    EXPECT_EQ(portOf(url), "80");
    EXPECT_EQ(utf8(url->path()), "/a b");
    EXPECT_EQ(utf8(url->escapedPath()), "/a%20b");
    EXPECT_EQ(utf8(url->query()), "x=1&y=a+b");
    EXPECT_EQ(utf8(url->parameterString()), "x=1&y=a+b");
    EXPECT_EQ(utf8(url->fragment()), "z=2");
    NSmartPtr<NDictionary> parameters = url->parameters();
    ASSERT_NE(parameters.get(), nullptr);
    EXPECT_EQ(parameters->count(), 3u);
    EXPECT_EQ(parameterOf(parameters, "x"), "1");
    EXPECT_EQ(parameterOf(parameters, "y"), "a b");
    EXPECT_EQ(parameterOf(parameters, "z"), "2");
    EXPECT_EQ(utf8(url->absoluteString()), "http://alice:secret@[::1]/a%20b?x=1&y=a+b#z=2");
    EXPECT_EQ(utf8(url->absoluteStringWithoutHost()), "/a%20b?x=1&y=a+b#z=2");
    EXPECT_EQ(parse("http://h")->parameters().get(), nullptr);
}

TEST(URL, AuthorityAndPorts)
{
    struct Case {
        const char* text;
        const char* host;
        const char* port;
        const char* path;
    } const cases[] = {
        {"ftp://host:21", "host", "21", ""},
        {"ftp://host", "host", "none", ""},
        {"https://h/", "h", "443", "/"},
        {"wss://h", "h", "443", ""},
        {"ws://h", "h", "80", ""},
        {"vnc://h", "h", "5900", ""},
        {"ssh://h", "h", "22", ""},
        {"rdp://h", "h", "3389", ""},
        {"HTTP://h", "h", "80", ""}, // schemes compare in any letter case
        {"Wss://h", "h", "443", ""},
        {"http://h:0/p", "h", "0", "/p"},
        {"http://h:65535/p", "h", "65535", "/p"},
        {"http://h:00080", "h", "80", ""},
        {"http://[fe80::1]:8080/x", "[fe80::1]", "8080", "/x"},
        {"http://?q", "", "80", ""},
    };
    for (const Case& c : cases) {
        NSmartPtr<NURL> url = parse(c.text);
        ASSERT_NE(url.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(url->host()), c.host) << c.text;
        EXPECT_EQ(portOf(url), c.port) << c.text;
        EXPECT_EQ(utf8(url->path()), c.path) << c.text;
    }
}

// A port is 0 to 65535 written in decimal digits, nothing else.
TEST(URL, PortOutsideItsRangeOrNotDigitsIsRejected)
{
    for (const char* text :
         {"http://h:65536/", "http://h:4294967376/", "http://h:-1/", "http://h:+80/", "http://h: 80/", "http://h:80 /",
          "http://h:/", "http://h:8o/", "http://[::1]:99999/", "http://[::1]:/", "http://[::1:80/"})
        EXPECT_EQ(parse(text).get(), nullptr) << text;
}

TEST(URL, RejectedForms)
{
    for (const char* text : {"no colon", "mailto:a@b", "http:", "http:?q=/x"})
        EXPECT_EQ(parse(text).get(), nullptr) << text;
    EXPECT_EQ(NURL::URLWithString(nullptr).get(), nullptr);
    EXPECT_EQ(NURL::fileURLWithPath(str("/tmp")).get(), nullptr);

    std::string log = testsupport::captureDebugOutput([] {
        EXPECT_EQ(parse("http:/x").get(), nullptr);
        EXPECT_EQ(parse("http:/").get(), nullptr);
    });
    EXPECT_NE(log.find("NURL"), std::string::npos) << log;
    EXPECT_NE(log.find("notimpl"), std::string::npos) << log;
    std::string quiet = testsupport::captureDebugOutput([] { EXPECT_EQ(parse("http:x").get(), nullptr); });
    EXPECT_EQ(quiet.find("notimpl"), std::string::npos) << quiet;
}

// What comes after a bracketed host, colons in a host without brackets,
// control characters and an escaped NUL would each make the parts name
// something other than the text: all are refused, and their neighbours
// that are well formed still read.
TEST(URL, HostsThatDoNotEndCleanlyAndControlCharactersAreRefused)
{
    for (const char* text : {"http://[::1]x/", "http://[::1]x", "http://[::1]]/", "http://[::1][::2]/", "http://::1/",
                             "http://a:b:80/", "http://h]/", "http://[/", "http://h\x01/",
                             "http://h/a\x7F"
                             "b",
                             "http://h/a\nb", "http://u\t@h/", "http://h/a%00b", "http://h/%00", "http://h:80/\x1F"})
        EXPECT_EQ(parse(text).get(), nullptr) << text;

    NSmartPtr<NURL> bracketed = parse("http://[::1]:8080/a%20b");
    ASSERT_NE(bracketed.get(), nullptr);
    EXPECT_EQ(utf8(bracketed->host()), "[::1]");
    EXPECT_EQ(portOf(bracketed), "8080");
    EXPECT_EQ(utf8(bracketed->path()), "/a b");
    // A percent sign followed by other digits, and control characters
    // escaped in the path, are ordinary path text.
    NSmartPtr<NURL> escaped = parse("http://h/%0010%01?q=%00");
    EXPECT_EQ(escaped.get(), nullptr) << "an escaped NUL anywhere in the path";
    NSmartPtr<NURL> other = parse("http://h/%01%20%100");
    ASSERT_NE(other.get(), nullptr);
    EXPECT_EQ(utf8(other->escapedPath()), "/%01%20%100");
}

// A raw space names no host and has no place in a path (it is written
// %20), and a NUL decoded into a parameter's key or value would end or
// split it in the hands of whoever reads it next: both are refused like a
// control character, while their well-formed neighbours read.
TEST(URL, RawSpacesAndEscapedNulsAreRefused)
{
    for (const char* text : {"http://ho st/x", "http://host /x", "http:// host", "http://h:80 /x", "http://u ser:p@h/",
                             "http://h/a b", "http://h/x ", "http://h/?a=%00", "http://h/?%00=v&b=1",
                             "http://h/?a=x%00y", "http://h/#a=%00", "http://h/?a=1#b=%00"})
        EXPECT_EQ(parse(text).get(), nullptr) << text;

    struct Case {
        const char* text;
        const char* host;
        const char* path;
        const char* parameters; // "k=v;" for each, sorted
    };
    const Case cases[] = {
        {"http://host/a%20b", "host", "/a b", ""},
        {"http://h/?a=b c", "h", "/", "a=b c;"},
        {"http://h/?a=%01&b=%2500", "h", "/", "a=\x01;b=%00;"},
        {"http://h/#a=%20", "h", "/", "a= ;"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        NSmartPtr<NURL> url = parse(c.text);
        ASSERT_NE(url.get(), nullptr);
        EXPECT_EQ(utf8(url->host()), c.host);
        EXPECT_EQ(url->escapedPath()->length() ? utf8(url->path()) : "/", c.path);
        std::vector<std::string> pairs;
        if (NSmartPtr<NDictionary> parameters = url->parameters()) {
            NSmartPtr<NArray> keys = parameters->allKeys();
            for (uint64_t i = 0; i < keys->count(); ++i) {
                NString* key = NQueryClass<NString>(keys->objectAtIndexNR(i));
                pairs.push_back(utf8(key) + "=" + utf8(parameters->stringForKey(key)) + ";");
            }
        }
        std::sort(pairs.begin(), pairs.end());
        std::string joined;
        for (const std::string& pair : pairs)
            joined += pair;
        EXPECT_EQ(joined, c.parameters);
    }

    // Parameter strings from elsewhere (a URL made of its parts, say): a
    // pair whose key or value holds a NUL once decoded, escaped or raw, is
    // left out like one whose escapes do not decode.
    const char16_t raw[] = u"a=x\0y&b=2";
    for (NSmartPtr<NString> text : {str("a=%00&%00=v&b=2&c=%FF"), str("a=1%002&b=2"),
                                    NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(raw), 9)}) {
        NSmartPtr<NDictionary> parsed = NURL::parseParameterString(text);
        EXPECT_EQ(parsed->count(), 1u) << utf8(text);
        EXPECT_EQ(parameterOf(parsed, "b"), "2");
    }
    NSmartPtr<NURL> made =
        NURL::URLWithParams(str("http"), str("h"), nullptr, str("/"), str("k=%00&b=2"), nullptr, nullptr);
    EXPECT_EQ(made->parameters()->count(), 1u);
}

// RFC 3986: the fragment starts at the first "#" and the query at the
// first "?", so neither separator can end up in the host or the path.
TEST(URL, FragmentAndQueryStartAtTheirFirstSeparator)
{
    struct Case {
        const char* text;
        const char* host;
        const char* path;
        const char* query; // "-" for none
        const char* fragment;
    } const cases[] = {
        {"http://host#f#g", "host", "", "-", "f#g"},         {"http://host?a?b", "host", "", "a?b", "-"},
        {"http://h/p?a?b#c?d#e", "h", "/p", "a?b", "c?d#e"}, {"http://h/p#?q", "h", "/p", "-", "?q"},
        {"http://u:pw@h:81#x@y:1", "h", "", "-", "x@y:1"},
    };
    for (const Case& c : cases) {
        NSmartPtr<NURL> url = parse(c.text);
        ASSERT_NE(url.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(url->host()), c.host) << c.text;
        EXPECT_EQ(utf8(url->path()), c.path) << c.text;
        EXPECT_EQ(url->query() ? utf8(url->query()) : "-", c.query) << c.text;
        EXPECT_EQ(url->fragment() ? utf8(url->fragment()) : "-", c.fragment) << c.text;
        EXPECT_EQ(utf8(url->absoluteString()), c.text) << c.text;
    }
}

// The scheme is kept as written, but its default port is found in any case.
TEST(URL, UpperCaseSchemesHaveTheirDefaultPort)
{
    NSmartPtr<NURL> url = parse("HTTP://h:80/p");
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(utf8(url->scheme()), "HTTP");
    EXPECT_EQ(portOf(url), "80");
    EXPECT_EQ(utf8(url->absoluteString()), "HTTP://h/p");
    EXPECT_EQ(portOf(parse("hTtPs://h")), "443");
    NSmartPtr<NNumber> ssh = NURL::defaultPortForScheme(str("SSH"));
    ASSERT_NE(ssh.get(), nullptr);
    EXPECT_EQ(ssh->intValue(), 22);
    EXPECT_EQ(NURL::defaultPortForScheme(str("httpx")).get(), nullptr);
    EXPECT_EQ(NURL::defaultPortForScheme(str("htt")).get(), nullptr);
}

// A backslash is no host character: some readers take it for a slash and
// would reach the host after it.
TEST(URL, BackslashInTheAuthorityIsRefused)
{
    for (const char* text : {"http://good.example\\evil.example/", "http://evil.example\\@good.example/",
                             "http://us\\er:pw@h/", "http://h\\:80/", "http://[::1]\\/", "http://\\/p"})
        EXPECT_EQ(parse(text).get(), nullptr) << text;
    NSmartPtr<NURL> url = parse("http://h/a?b=\\#\\");
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(utf8(url->host()), "h");
}

// A file URL with an empty authority reads like any other URL; the form
// without "//" is refused, and no URL is made from a path.
TEST(URL, FileURLsReadWithAnEmptyHost)
{
    NSmartPtr<NURL> url = parse("file:///etc/passwd");
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(utf8(url->scheme()), "file");
    EXPECT_EQ(utf8(url->host()), "");
    EXPECT_EQ(url->port().get(), nullptr);
    EXPECT_EQ(utf8(url->path()), "/etc/passwd");
    EXPECT_EQ(utf8(url->absoluteString()), "file:///etc/passwd");
    EXPECT_EQ(utf8(parse("file://localhost/tmp/a%20b")->path()), "/tmp/a b");
    std::string log = testsupport::captureDebugOutput([] { EXPECT_EQ(parse("file:/etc/passwd").get(), nullptr); });
    EXPECT_NE(log.find("notimpl"), std::string::npos) << log;
    EXPECT_EQ(NURL::fileURLWithPath(str("/etc/passwd")).get(), nullptr);
}

// The user information ends at the last "@", since a host holds none.
TEST(URL, UserInformationEndsAtTheLastAt)
{
    NSmartPtr<NURL> url = parse("http://me@example.org:p@ss@host.example/p");
    ASSERT_NE(url.get(), nullptr);
    EXPECT_EQ(utf8(url->user()), "me@example.org");
    EXPECT_EQ(utf8(url->password()), "p@ss");
    EXPECT_EQ(utf8(url->host()), "host.example");
    EXPECT_EQ(utf8(url->path()), "/p");

    NSmartPtr<NURL> userOnly = parse("ssh://git@h");
    EXPECT_EQ(utf8(userOnly->user()), "git");
    EXPECT_EQ(userOnly->password().get(), nullptr);
}

TEST(URL, TextOmitsOnlyTheDefaultPort)
{
    auto made = [](const char* scheme, const char* host, NNumber* port, const char* path) {
        return NURL::URLWithParams(str(scheme), str(host), port, str(path), nullptr, nullptr, nullptr);
    };
    EXPECT_EQ(utf8(made("https", "h", NNumber::numberWithInt(443), "")->absoluteString()), "https://h");
    EXPECT_EQ(utf8(made("https", "h", NNumber::numberWithInt(8443), "")->absoluteString()), "https://h:8443");
    EXPECT_EQ(utf8(made("ftp", "h", NNumber::numberWithInt(21), "/f")->absoluteString()), "ftp://h:21/f");
    EXPECT_EQ(utf8(made("ftp", "h", nullptr, "")->absoluteStringWithoutHost()), "/");
    NSmartPtr<NURL> withUser =
        NURL::URLWithParams(str("http"), str("h"), nullptr, str("/p"), str("q=1"), str("u"), str("pw"));
    EXPECT_EQ(utf8(withUser->absoluteString()), "http://u:pw@h/p?q=1");
    EXPECT_EQ(withUser->fragment().get(), nullptr);
}

// The path is held escaped and written as held, so the text names the same
// resource: an escaped "?" or "#" stays in the path, and a copy is equal.
TEST(URL, EscapedPathSurvivesTextAndCopy)
{
    struct Case {
        const char* text;
        const char* path;
    } const cases[] = {
        {"http://h/a%3Fb", "/a?b"},
        {"http://h/a%23b?q=1", "/a#b"},
        {"http://h/a%2Fb/c", "/a/b/c"},
        {"http://h/%E2%82%AC%20x", "/\u20ac x"},
    };
    for (const Case& c : cases) {
        NSmartPtr<NURL> url = parse(c.text);
        ASSERT_NE(url.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(url->path()), c.path) << c.text;
        EXPECT_EQ(utf8(url->absoluteString()), c.text);
        NSmartPtr<NURL> copy = url->tCopy<NURL>();
        ASSERT_NE(copy.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(copy->path()), c.path) << c.text;
        EXPECT_EQ(utf8(copy->query()), utf8(url->query())) << c.text;
        EXPECT_TRUE(copy->isEqual(url)) << c.text;
    }
    EXPECT_EQ(parse("http://h/%FF")->path().get(), nullptr) << "escapes that are no UTF-8";
}

// An empty query or fragment is left out of the text, unless an earlier
// part holds its separator: then leaving it out would make that "?" or "#"
// the separator when the text is read again.
TEST(URL, TextKeepsTheSeparatorOfAnEmptyTrailingPart)
{
    struct Case {
        const char* text;
        const char* written;
    } const cases[] = {
        {"://px##", "://px##"},
        {"http://h/p?a?", "http://h/p?a?"},
        {"http://h/p?a#b#", "http://h/p?a#b#"},
        {"http://h/p#a?#", "http://h/p#a?#"},
        {"http://h/p?", "http://h/p"},
        {"http://h/p#", "http://h/p"},
        {"http://h/p?#", "http://h/p"},
    };
    for (const Case& c : cases) {
        NSmartPtr<NURL> url = parse(c.text);
        ASSERT_NE(url.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(url->absoluteString()), c.written) << c.text;
        NSmartPtr<NURL> copy = url->tCopy<NURL>();
        ASSERT_NE(copy.get(), nullptr) << c.text;
        EXPECT_EQ(utf8(copy->host()), utf8(url->host())) << c.text;
        EXPECT_EQ(utf8(copy->escapedPath()), utf8(url->escapedPath())) << c.text;
        // An empty part and a missing one are alike.
        EXPECT_EQ(textOrEmpty(copy->query()), textOrEmpty(url->query())) << c.text;
        EXPECT_EQ(textOrEmpty(copy->fragment()), textOrEmpty(url->fragment())) << c.text;
    }
}

// Equal URLs hash alike, however their default port was given.
TEST(URL, EqualURLsHashAlike)
{
    NSmartPtr<NURL> groups[][3] = {
        {parse("http://h/p"), parse("http://h:80/p"),
         NURL::URLWithParams(str("http"), str("h"), nullptr, str("/p"), nullptr, nullptr, nullptr)},
        {parse("https://h"), parse("https://h:443"),
         NURL::URLWithParams(str("https"), str("h"), NNumber::numberWithInt(443), str(""), nullptr, nullptr, nullptr)},
    };
    for (auto& group : groups) {
        for (NSmartPtr<NURL>& a : group) {
            for (NSmartPtr<NURL>& b : group) {
                EXPECT_TRUE(a->isEqual(b)) << utf8(a->absoluteString()) << " " << utf8(b->absoluteString());
                EXPECT_EQ(a->hash(), b->hash()) << utf8(a->absoluteString()) << " " << utf8(b->absoluteString());
            }
        }
    }
    EXPECT_FALSE(parse("http://h:8080/p")->isEqual(parse("http://h/p")));
    EXPECT_FALSE(parse("http://h/p")->isEqual(str("http://h/p")));
    EXPECT_EQ(parse("http://h/p")->mutableCopy().get(), nullptr);
    EXPECT_EQ(parse("http://h/p")->absoluteURL().get(), nullptr);
}

TEST(URL, DescriptionMasksThePassword)
{
    NSmartPtr<NURL> url = parse("http://alice:hunter2@h/p");
    std::string description = utf8(url->description());
    EXPECT_EQ(description.find("hunter2"), std::string::npos) << description;
    EXPECT_EQ(description, "<url: http://alice:********@h/p>");
    EXPECT_EQ(utf8(parse("http://bob@h/")->description()), "<url: http://bob@h/>");
    EXPECT_EQ(utf8(url->absoluteString()), "http://alice:hunter2@h/p");
}

TEST(URL, ParameterStrings)
{
    NSmartPtr<NDictionary> parsed =
        NURL::parseParameterString(str("a=1&b=x+y%2Bz&flag&c=&a=2&e%3D=%E2%82%AC&bad=%FF&d=p=q"));
    EXPECT_EQ(parsed->count(), 5u);
    EXPECT_EQ(parameterOf(parsed, "a"), "2") << "a later key wins";
    EXPECT_EQ(parameterOf(parsed, "b"), "x y+z");
    EXPECT_EQ(parameterOf(parsed, "c"), "");
    EXPECT_EQ(parameterOf(parsed, "e="), "\u20ac");
    EXPECT_EQ(parameterOf(parsed, "d"), "p=q");
    EXPECT_EQ(NURL::parseParameterString(nullptr)->count(), 0u);

    // The fragment's parameters win over the query's.
    NSmartPtr<NDictionary> merged = parse("http://h/?a=1&b=2#b=3")->parameters();
    EXPECT_EQ(parameterOf(merged, "a"), "1");
    EXPECT_EQ(parameterOf(merged, "b"), "3");

    NSmartPtr<NMutableDictionary> dictionary = NMutableDictionary::mutableDictionary();
    dictionary->setObjectForKey(str("a b&c+d"), str("k=1"));
    dictionary->setObjectForKey(NNumber::numberWithInt(7), str("n"));
    dictionary->setObjectForKey(str(""), str("empty"));
    std::string built = utf8(NURL::buildParameterString(dictionary));
    // Read back by Python's parser, whatever order the keys come in.
    std::string python = testsupport::runPython(
        "import sys, urllib.parse\n"
        "for k, v in sorted(urllib.parse.parse_qsl(sys.stdin.read(), keep_blank_values=True)): print(k, '=', v)\n",
        built);
    EXPECT_EQ(python, "empty = \nk=1 = a b&c+d\nn = 7\n") << built;
    NSmartPtr<NDictionary> again = NURL::parseParameterString(str(built.c_str()));
    EXPECT_EQ(parameterOf(again, "k=1"), "a b&c+d");
    EXPECT_EQ(again->count(), 2u) << "an empty value is written without \"=\" and skipped";
    EXPECT_EQ(utf8(NURL::buildParameterString(nullptr)), "");
}

// Hosts, ports, user names, paths and queries agree with Python's
// urllib.parse.urlsplit (which lower-cases the host and drops its brackets).
TEST(URL, PartsAgreeWithPythonUrlsplit)
{
    const char* const urls[] = {
        "http://example.com",
        "http://example.com/",
        "https://user@Example.COM:8443/a/b.html?x=1&y=2",
        "http://u:p@h:1/",
        "http://[::1]/a%20b?x=1",
        "http://[2001:db8::7]:8080/index",
        "ftp://anonymous:guest@ftp.example.org:21/pub/file.txt",
        "ssh://git@github.example:22/repo.git",
        "ws://h/chat?room=%E2%82%AC#top",
        "http://a@b@c/d",
        "http://h:65535/%2F%3F",
        "http://h:0",
        "rdp://10.0.0.1:3390/",
        "http://h/p;params?q#f",
        "http://h:99999/",
        "http://h:+1/",
        "http://h:-0/",
        "http://host#f#g",
        "http://h?a?b#c?d#e",
        "http://h/p?#",
        "HTTP://h/p",
        "Https://h:443/",
        "WS://h",
    };
    std::ostringstream input, ours;
    for (const char* text : urls) {
        input << text << "\n";
        NSmartPtr<NURL> url = parse(text);
        if (!url) {
            ours << "rejected\n";
            continue;
        }
        std::string host = utf8(url->host());
        for (char& c : host)
            c = char(tolower(c));
        if (host.size() > 1 && host.front() == '[')
            host = host.substr(1, host.size() - 2);
        ours << host << "|" << (url->port() ? std::to_string(url->port()->intValue()) : "None") << "|"
             << (url->user() ? utf8(url->user()) : "None") << "|" << utf8(url->path()) << "|"
             << (url->query() ? utf8(url->query()) : "") << "\n";
    }
    std::string python = testsupport::runPython(
        "import sys, urllib.parse\n"
        "defaults = {'http': 80, 'ws': 80, 'https': 443, 'wss': 443, 'vnc': 5900, 'ssh': 22, 'rdp': 3389}\n"
        "for line in sys.stdin.read().splitlines():\n"
        "    s = urllib.parse.urlsplit(line)\n"
        "    try:\n"
        "        port = s.port\n"
        "    except ValueError:\n"
        "        print('rejected'); continue\n"
        "    if port is None: port = defaults.get(s.scheme)\n"
        "    print(f'{s.hostname}|{port}|{s.username}|{urllib.parse.unquote(s.path, errors=\"strict\")}|{s.query}')\n",
        input.str());
    std::istringstream expectedLines(python), ourLines(ours.str());
    std::string want, got;
    for (const char* text : urls) {
        std::getline(expectedLines, want);
        std::getline(ourLines, got);
        EXPECT_EQ(got, want) << text;
    }
}
