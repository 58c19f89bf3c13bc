// Splitting, slash-separated paths and URL escapes of strings.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "NArray.h"
#include "NData.h"
#include "NString.h"
#include "TestSupport.h"

using testsupport::str;
using testsupport::utf8;

namespace {

// The in-place path operations assert on an immutable string, so tests of them start from this
// instead of str().
NSmartPtr<NMutableString> mutableStr(const char* text)
{
    return NMutableString::mutableStringWithCString(text, NUTF8StringEncoding);
}

// The elements of an array of strings, as UTF-8.
std::vector<std::string> texts(NArray* array)
{
    std::vector<std::string> result;
    for (uint64_t i = 0; i < array->count(); ++i)
        result.push_back(utf8(NQueryClass<NString>(array->objectAtIndexNR(i))));
    return result;
}

// The exact UTF-8 bytes of a string (zero units included), or "<null>".
std::string bytesOf(NString* string)
{
    // Null becomes the same marker that hexFields makes from ERR, so a failed conversion here
    // compares equal to an exception in Python.
    if (!string)
        return "<null>";
    // Going through the data object with its length keeps zero bytes inside the text; a C string
    // would end at the first one.
    NSmartPtr<NData> data = string->dataUsingEncoding(NUTF8StringEncoding);
    return std::string(static_cast<const char*>(data->bytes()), data->length());
}

// Hex keeps line breaks, spaces and zero bytes in a sample from disturbing the exchange with
// Python, which is one request per line with fields split at spaces.
std::string hexOf(const std::string& bytes) { return testsupport::toHex(bytes.data(), bytes.size()); }

// Splits a line of "x<hex>" fields (x alone is the empty text) into texts.
std::vector<std::string> hexFields(const std::string& line)
{
    std::vector<std::string> fields;
    std::istringstream in(line);
    // Reading with >> drops the spaces between fields and could never yield an empty field, which
    // is why an empty text travels as a lone x.
    for (std::string field; in >> field;) {
        if (field == "ERR") {
            fields.push_back("<null>");
            continue;
        }
        // The leading x is cut off before decoding: "x6162" gives "ab", and "x" gives the empty
        // text.
        std::vector<unsigned char> raw = testsupport::fromHex(field.substr(1));
        fields.emplace_back(raw.begin(), raw.end());
    }
    return fields;
}

typedef std::vector<std::string> Texts;

} // namespace

TEST(StringSplitting, SeparatorsMakeEmptyFieldsExceptAtTheEnd)
{
    // Each separator closes one field, and what follows the last one counts only if it is not
    // empty: ",," gives two empty fields, not three, and "" gives none. A separator matches as a
    // whole, so "::" leaves the single colon in "b:c" alone, and an empty separator splits
    // nothing.
    const struct {
        const char* text;
        const char* separator;
        Texts fields;
    } table[] = {
        {"a,b,", ",", {"a", "b"}},
        {",a", ",", {"", "a"}},
        {"a,,b", ",", {"a", "", "b"}},
        {"", ",", {}},
        {"abc", ",", {"abc"}},
        {",", ",", {""}},
        {",,", ",", {"", ""}},
        {"a::b:c::", "::", {"a", "b:c"}},
        {"x\xF0\x9F\x98\x80y\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80", {"x", "y"}},
        {"abc", "", {"abc"}},
    };
    for (const auto& row : table) {
        NSmartPtr<NArray> fields = str(row.text)->componentsSeparatedByString(str(row.separator));
        EXPECT_EQ(texts(fields), row.fields) << '"' << row.text << "\" at \"" << row.separator << '"';
    }
}

TEST(Paths, OperationsOnATableOfPaths)
{
    // Runs of slashes and a trailing slash are cleaned away first, so "///a//b///" behaves as
    // "/a/b", and a leading slash is a component of its own. The extension is sought in the last
    // component only, so "/x.y/z" has none. "name." has an empty extension, yet removing the
    // extension still takes the full stop. A lone backslash acts as a root and becomes "/" in the
    // generic form, while backslashes inside "C:\\dir\\f.txt" are ordinary characters.
    const struct {
        const char* path;
        Texts components;
        const char* last;
        const char* extension;
        const char* withoutExtension;
        const char* withoutLast;
        const char* generic;
    } table[] = {
        {"///a//b///", {"/", "a", "b"}, "b", "", "/a/b", "/a", "/a/b"},
        {"/tmp/", {"/", "tmp"}, "tmp", "", "/tmp", "/", "/tmp"},
        {"", {}, "", "", "", "", ""},
        {"/", {"/"}, "/", "", "/", "/", "/"},
        {"//", {"/"}, "/", "", "/", "/", "/"},
        {"/usr/lib", {"/", "usr", "lib"}, "lib", "", "/usr/lib", "/usr", "/usr/lib"},
        {"a//b/", {"a", "b"}, "b", "", "a/b", "a", "a/b"},
        {"archive.tar.gz", {"archive.tar.gz"}, "archive.tar.gz", "gz", "archive.tar", "", "archive.tar.gz"},
        {"/x.y/z", {"/", "x.y", "z"}, "z", "", "/x.y/z", "/x.y", "/x.y/z"},
        {"a/b.txt", {"a", "b.txt"}, "b.txt", "txt", "a/b", "a", "a/b.txt"},
        {"dir.d/file", {"dir.d", "file"}, "file", "", "dir.d/file", "dir.d", "dir.d/file"},
        {"/a/b", {"/", "a", "b"}, "b", "", "/a/b", "/a", "/a/b"},
        {"/a", {"/", "a"}, "a", "", "/a", "/", "/a"},
        {"abc", {"abc"}, "abc", "", "abc", "", "abc"},
        {"a/b", {"a", "b"}, "b", "", "a/b", "a", "a/b"},
        {"name.", {"name."}, "name.", "", "name", "", "name."},
        {".profile", {".profile"}, ".profile", "profile", "", "", ".profile"},
        {"./a/../b.c", {".", "a", "..", "b.c"}, "b.c", "c", "./a/../b", "./a/..", "./a/../b.c"},
        {"\\", {"\\"}, "\\", "", "\\", "\\", "/"},
        {"C:\\dir\\f.txt", {"C:\\dir\\f.txt"}, "C:\\dir\\f.txt", "txt", "C:\\dir\\f", "", "C:\\dir\\f.txt"},
        {"/caf\xC3\xA9/\xF0\x9F\x98\x80.png",
         {"/", "caf\xC3\xA9", "\xF0\x9F\x98\x80.png"},
         "\xF0\x9F\x98\x80.png",
         "png",
         "/caf\xC3\xA9/\xF0\x9F\x98\x80",
         "/caf\xC3\xA9",
         "/caf\xC3\xA9/\xF0\x9F\x98\x80.png"},
    };
    for (const auto& row : table) {
        NSmartPtr<NString> path = str(row.path);
        EXPECT_EQ(texts(path->pathComponents()), row.components) << row.path;
        EXPECT_EQ(utf8(path->lastPathComponent()), row.last) << row.path;
        EXPECT_EQ(utf8(path->pathExtension()), row.extension) << row.path;
        EXPECT_EQ(utf8(path->stringByDeletingPathExtension()), row.withoutExtension) << row.path;
        EXPECT_EQ(utf8(path->stringByDeletingLastPathComponent()), row.withoutLast) << row.path;
        EXPECT_EQ(utf8(path->genericPathname()), row.generic) << row.path;
        EXPECT_EQ(utf8(path), row.path) << "the receiver is unchanged";
    }
}

TEST(Paths, AppendingComponents)
{
    // One slash is put between the two parts unless the path is empty or already ends in one.
    // Neither part is cleaned: "x" and "/a" give "x//a", "a//" and "b/" give "a//b/". An empty
    // component still adds the slash, so "x" becomes "x/", but two empty texts stay empty.
    const struct {
        const char* path;
        const char* component;
        const char* joined;
    } table[] = {
        {"", "b", "b"},      {"a", "b", "a/b"}, {"a/", "b", "a/b"}, {"/", "etc", "/etc"},
        {"x", "/a", "x//a"}, {"x", "", "x/"},   {"", "", ""},       {"a//", "b/", "a//b/"},
    };
    for (const auto& row : table) {
        EXPECT_EQ(utf8(str(row.path)->stringByAppendingPathComponent(str(row.component))), row.joined)
            << row.path << " + " << row.component;
        // The mutable form agrees, an empty path included: it stays relative.
        NSmartPtr<NMutableString> text = mutableStr(row.path);
        text->appendPathComponent(str(row.component));
        EXPECT_EQ(utf8(text), row.joined) << row.path << " + " << row.component;
    }
}

TEST(Paths, DeletingTheLastComponentInPlace)
{
    // In place and without cleaning: unlike stringByDeletingLastPathComponent,
    // "/a" becomes empty and a text without a slash stays as it is.
    const struct {
        // The text is cut at its last slash, whatever stands before or after it: "a/b/" loses only
        // the trailing slash and "a//b" keeps one as "a/". A lone "/" or "\\" is left alone.
        const char* path;
        const char* after;
    } table[] = {
        {"/a", ""},   {"abc", "abc"},  {"a/b", "a"},   {"/a/b", "/a"}, {"/", "/"},
        {"\\", "\\"}, {"a/b/", "a/b"}, {"a//b", "a/"}, {"", ""},
    };
    for (const auto& row : table) {
        NSmartPtr<NMutableString> text = mutableStr(row.path);
        text->deleteLastPathComponent();
        EXPECT_EQ(utf8(text), row.after) << row.path;
    }
}

TEST(PathsDeathTest, InPlaceOperationsNeedAMutableString)
{
    // A death test matches its pattern against the standard error of the child process, so the
    // assertion text has to be sent there first.
    testsupport::routeDebugOutputToStderr();
    NSmartPtr<NString> fixed = str("/a/b");
    // The class query succeeds for an immutable string too, so it says nothing about mutability;
    // the check happens when a changing method is called. Each EXPECT_DEATH runs its call in a
    // child process, which is why fixed can be used again afterwards.
    NMutableString* asMutable = NQueryClass<NMutableString>(fixed.get());
    EXPECT_DEATH(asMutable->deleteLastPathComponent(), "Not mutable string");
    EXPECT_DEATH(asMutable->appendPathComponent(NSTR("c")), "Not mutable string");
    EXPECT_DEATH(fixed->stringByAppendingPathComponent(nullptr), "ASSERTION FAILED");
    // The join is made outside the death check, so that only appendString can be the call that
    // dies below.
    NSmartPtr<NString> joined = fixed->stringByAppendingPathComponent(NSTR("c"));
    EXPECT_DEATH(NQueryClass<NMutableString>(joined.get())->appendString(NSTR("x")), "Not mutable string")
        << "the result is immutable";
}

TEST(Paths, PathnamesWithAnotherSeparator)
{
    // The components are joined with the given separator, so runs of slashes and a trailing slash
    // vanish: "//a//" with an empty separator gives "a". A leading "/" or backslash component
    // turns into the separator itself, as in "\\/x/y" with "::" giving "::x::y". A backslash
    // component further on is kept as text: "a/\\/b" with ":" gives "a:\\:b".
    const struct {
        const char* path;
        const char* separator;
        const char* pathname;
    } table[] = {
        {"/a/b", "\\", "\\a\\b"},   {"a/b", "\\", "a\\b"}, {"/", "\\", "\\"},         {"", "\\", ""},
        {"\\/x/y", "::", "::x::y"}, {"\\", ":", ":"},      {"a/\\/b", ":", "a:\\:b"}, {"//a//", "", "a"},
    };
    for (const auto& row : table)
        EXPECT_EQ(utf8(str(row.path)->pathnameWithSeparator(str(row.separator))), row.pathname)
            << row.path << " with " << row.separator;
}

// Where a path operation means what Python's posixpath function means, the
// two agree on every path of the first table. The second table lists the
// deliberate differences, with both answers:
// - a trailing slash is cleaned away first, so "/tmp/" has the last
//   component tmp and "a/b/" the parent a (posixpath: "" and "a/b");
// - runs of slashes count as one, at the start too ("//a" has the parent
//   "/"; posixpath keeps two leading slashes);
// - "/" is its own last component (posixpath.basename gives "");
// - the path is cleaned before its extension goes ("a//b.c": a/b);
// - the last full stop starts the extension even in a name made only of
//   full stops ("...": .., where posixpath.splitext sees none);
// - a name that starts with its only full stop has an extension
//   (".profile": profile; posixpath.splitext sees none);
// - "." and ".." are ordinary components and the empty path stays empty
//   (posixpath.normpath resolves them and gives "." for "").
TEST(Paths, AgreeWithPosixpathWhereTheMeaningIsTheSame)
{
    // These paths have no trailing or doubled slash, no name that starts with a full stop and no
    // "." or ".." component, since those are the cases where the two sides part. A new path with
    // one of these belongs in the second table.
    const char* agreeing[] = {
        "/a/b",
        "/a",
        "abc",
        "a/b",
        "archive.tar.gz",
        "/x.y/z",
        "a/b.txt",
        "dir.d/file",
        "name.",
        "/usr/lib/libc.so.6",
        "a..b",
        "x/y.z/w.v",
        "a b/c d.e f",
        "/caf\xC3\xA9/\xF0\x9F\x98\x80.png",
    };
    std::string request;
    for (const char* path : agreeing)
        request += "x" + hexOf(path) + "\n";
    // The script prints five fields per path: basename, dirname, root, extension and normpath. The
    // indexes 0 to 4 below rely on that order. It sends ext[1:] because splitext keeps the full
    // stop in the extension and pathExtension does not.
    std::string answer =
        testsupport::runPython("import sys, posixpath\n"
                               "h = lambda s: 'x' + s.encode('utf-8').hex()\n"
                               "for line in sys.stdin:\n"
                               "    p = bytes.fromhex(line.strip()[1:]).decode('utf-8')\n"
                               "    root, ext = posixpath.splitext(p)\n"
                               "    print(h(posixpath.basename(p)), h(posixpath.dirname(p)), h(root), h(ext[1:]),\n"
                               "          h(posixpath.normpath(p)))\n",
                               request);
    std::istringstream lines(answer);
    for (const char* path : agreeing) {
        std::string line;
        // Answers are matched to paths by position alone, so a missing line must end the test
        // here; otherwise the comparisons would run on nothing.
        ASSERT_TRUE(std::getline(lines, line));
        Texts python = hexFields(line);
        // An empty result still arrives as a lone x, so five fields are due even for a path
        // without an extension. The check also protects the indexing below.
        ASSERT_EQ(python.size(), 5u) << line;
        NSmartPtr<NString> ours = str(path);
        EXPECT_EQ(utf8(ours->lastPathComponent()), python[0]) << "basename of " << path;
        EXPECT_EQ(utf8(ours->stringByDeletingLastPathComponent()), python[1]) << "dirname of " << path;
        EXPECT_EQ(utf8(ours->stringByDeletingPathExtension()), python[2]) << "splitext of " << path;
        EXPECT_EQ(utf8(ours->pathExtension()), python[3]) << "splitext of " << path;
        EXPECT_EQ(utf8(ours->genericPathname()), python[4]) << "normpath of " << path;
    }

    // Both answers are written down and both are checked, so the test fails when either side
    // changes, not only when ours does. The operation names are keys shared with the ops table in
    // the script and with the selection in the loop below.
    const struct {
        const char* path;
        const char* operation; // the posixpath function
        const char* ours;
        const char* python;
    } differences[] = {
        {"/tmp/", "basename", "tmp", ""},
        {"a/b/", "dirname", "a", "a/b"},
        {"//a", "dirname", "/", "//"},
        {"a//b//c", "dirname", "a/b", "a//b"},
        {"/", "basename", "/", ""},
        {".profile", "extension", "profile", ""},
        {".profile", "root", "", ".profile"},
        {"a.b/", "extension", "b", ""},
        {"a//b.c", "root", "a/b", "a//b"},
        {"...", "root", "..", "..."},
        {"", "normpath", "", "."},
        {"a/./b", "normpath", "a/./b", "a/b"},
        {"a/../b", "normpath", "a/../b", "b"},
        {"//a", "normpath", "/a", "//a"},
    };
    // The string still holds the requests of the first table and would send them again. The new
    // lines carry an operation name before the path, and the x in front of the hex keeps two
    // fields on the line even for the empty path.
    request.clear();
    for (const auto& row : differences)
        request += std::string(row.operation) + " x" + hexOf(row.path) + "\n";
    answer = testsupport::runPython(
        "import sys, posixpath\n"
        "ops = {'basename': posixpath.basename, 'dirname': posixpath.dirname, 'normpath': posixpath.normpath,\n"
        "       'root': lambda p: posixpath.splitext(p)[0], 'extension': lambda p: posixpath.splitext(p)[1][1:]}\n"
        "for line in sys.stdin:\n"
        "    op, p = line.split()\n"
        "    print('x' + ops[op](bytes.fromhex(p[1:]).decode('utf-8')).encode('utf-8').hex())\n",
        request);
    // A new stream replaces the used one, so that reading starts at the first new answer and not
    // in the end state left by the first table.
    lines = std::istringstream(answer);
    for (const auto& row : differences) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        EXPECT_EQ(hexFields(line), Texts{row.python}) << row.operation << " of " << row.path;
        NSmartPtr<NString> path = str(row.path);
        // The name is copied into a std::string so that == compares its characters; on the const
        // char pointers it would compare addresses.
        std::string operation = row.operation;
        // The last branch takes whatever is not named before it, here "extension". An operation
        // added to the table needs its own branch, or it would be answered with pathExtension.
        NSmartPtr<NString> ours = operation == "basename" ? path->lastPathComponent()
            : operation == "dirname"                      ? path->stringByDeletingLastPathComponent()
            : operation == "normpath"                     ? path->genericPathname()
            : operation == "root"                         ? path->stringByDeletingPathExtension()
                                                          : path->pathExtension();
        EXPECT_EQ(utf8(ours), row.ours) << row.operation << " of " << row.path;
    }
}

TEST(PercentEscapes, AddingAndReplacing)
{
    // The slash is escaped too, so the result is fit for a single component of a URL and not for a
    // whole path.
    EXPECT_EQ(utf8(str("a b/c")->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding)), "a%20b%2Fc");
    EXPECT_EQ(utf8(str("a%20b")->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding)), "a b");
    // The letter é does not exist in ASCII, yet the call neither fails nor loses it: it comes out
    // as its two UTF-8 bytes C3 and A9.
    EXPECT_EQ(utf8(str("caf\xC3\xA9:80")->stringByAddingPercentEscapesUsingEncoding(NASCIIStringEncoding)),
              "caf%C3%A9%3A80")
        << "the bytes are UTF-8 whatever the encoding argument";

    // Half of a surrogate pair has no UTF-8 form, so there are no bytes to escape and the whole
    // result is null, even though the letters around it could be converted.
    const NUniChar loneSurrogate[] = {'a', 0xD800, 'b'};
    EXPECT_EQ(NString::stringWithCharacters(loneSurrogate, 3)
                  ->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding)
                  .get(),
              nullptr);
    // Both halves are present but the low one comes first, so they do not form a pair and the
    // result is null as well.
    const NUniChar swapped[] = {0xDC00, 0xD800};
    EXPECT_EQ(
        NString::stringWithCharacters(swapped, 2)->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding).get(),
        nullptr);

    // Unescaping passes a lone surrogate that is not part of an escape through.
    const NUniChar withSurrogate[] = {'%', '4', '1', 0xDC00};
    NSmartPtr<NString> kept =
        NString::stringWithCharacters(withSurrogate, 4)->stringByReplacingPercentEscapesUsingEncoding(0);
    ASSERT_NE(kept.get(), nullptr);
    // Four units go in and two come out: "%41" shrinks to A, and the surrogate follows it
    // unchanged.
    EXPECT_EQ(kept->length(), 2u);
    EXPECT_EQ(kept->charAtIndex(0), 'A');
    EXPECT_EQ(kept->charAtIndex(1), 0xDC00);
}

// Adding escapes matches urllib.parse.quote with the same set of safe
// characters; replacing them matches unquote(errors='strict'), with null
// where Python raises.
TEST(PercentEscapes, AgreeWithPythonUrllib)
{
    // The literal is split after \x7F because a b directly behind it would be read as one more hex
    // digit. The explicit length 8 keeps the zero byte and the word after it; without it the
    // sample would end at "nul".
    std::vector<std::string> samples = {
        "a b/c",
        "",
        "plain-text_1.2~",
        "caf\xC3\xA9",
        "\xF0\x9F\x98\x80 \xE2\x82\xAC",
        "100%",
        "?q=1&r=2#frag",
        "[v6]:80",
        "\"<>\\^`{|}",
        "!$&'()*+,;=@",
        "a\x7F"
        "b",
        std::string("nul\0here", 8),
    };
    std::string allAscii;
    // Covers each ASCII character in one sample, the zero and the line break included, so a
    // character wrongly added to or left out of the unescaped set shows up.
    for (int c = 0; c < 128; ++c)
        allAscii.push_back(char(c));
    samples.push_back(allAscii);

    // Two kinds of bad input are mixed here. A percent sign without two hex digits is kept as
    // text, so "%zz%41" becomes "%zzA" and "%%41" becomes "%A". Well-formed escapes whose bytes
    // are not UTF-8 make the whole result null: a lone lead byte (%C3), a surrogate (%ED%A0%80),
    // an overlong form (%C0%AF) and a value above U+10FFFF (%F4%90%80%80). A plus sign stays a
    // plus sign.
    std::vector<std::string> escaped = {
        "a%20b",
        "%41%42",
        "%e2%82%ac",
        "%E2%82%AC",
        "%",
        "%4",
        "%zz%41",
        "100%",
        "%%41",
        "%C3%28",
        "%FF",
        "%ED%A0%80",
        "%C0%AF",
        "%F4%90%80%80",
        "%C3x%A9",
        "%C3",
        "\xC3\xA9%41",
        "%C3\xC3\xA9%A9",
        "a%00b",
        "%F0%9F%98%80",
        "%2Fetc%2fpasswd",
        "%u0041",
        "+%2B+",
    };

    // The first letter picks the direction, q for quoting and u for unquoting. All samples go
    // first and then all escaped texts, and the two loops below must read the answers in that same
    // order.
    std::string request;
    for (const std::string& sample : samples)
        request += "q x" + hexOf(sample) + "\n";
    for (const std::string& sample : escaped)
        request += "u x" + hexOf(sample) + "\n";
    // The safe argument leaves out the slash, which quote would otherwise keep by default, because
    // our method escapes it. The errors='strict' setting makes bad UTF-8 raise, where the default
    // would put in replacement characters.
    std::string answer =
        testsupport::runPython("import sys, urllib.parse\n"
                               "for line in sys.stdin:\n"
                               "    op, p = line.split()\n"
                               "    text = bytes.fromhex(p[1:]).decode('utf-8')\n"
                               "    try:\n"
                               "        out = urllib.parse.quote(text, safe=\"!$&'()*+,;=@\") if op == 'q' else \\\n"
                               "              urllib.parse.unquote(text, errors='strict')\n"
                               "        print('x' + out.encode('utf-8').hex())\n"
                               "    except UnicodeDecodeError:\n"
                               "        print('ERR')\n",
                               request);
    std::istringstream lines(answer);
    // Takes the length from the std::string, so samples with a zero byte arrive whole; a C string
    // would be cut at the zero.
    auto fromBytes = [](const std::string& bytes) {
        return NString::stringWithBytes(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                                        NUTF8StringEncoding);
    };
    for (const std::string& sample : samples) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        // The samples are all valid UTF-8, so the result is not null and can be used for the way
        // back below.
        NSmartPtr<NString> quoted = fromBytes(sample)->stringByAddingPercentEscapesUsingEncoding(NUTF8StringEncoding);
        EXPECT_EQ(hexFields(line), Texts{bytesOf(quoted)}) << "quote of " << hexOf(sample);
        // And back again.
        EXPECT_EQ(bytesOf(quoted->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding)), sample);
    }
    for (const std::string& sample : escaped) {
        std::string line;
        ASSERT_TRUE(std::getline(lines, line));
        NSmartPtr<NString> unquoted =
            fromBytes(sample)->stringByReplacingPercentEscapesUsingEncoding(NUTF8StringEncoding);
        // A refusal on either side has become "<null>" by now, so one comparison covers both the
        // decoded texts and the failures.
        EXPECT_EQ(hexFields(line), Texts{bytesOf(unquoted)}) << "unquote of " << sample;
    }
    // The request string only serves as a scratch buffer here. A line left over would mean that
    // answers and samples had slipped out of step.
    EXPECT_FALSE(std::getline(lines, request)) << "one answer per request";
}
