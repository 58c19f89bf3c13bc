/*
 * Checks XML output at three levels: single tags and texts put into an NXMLEmitter, element trees
 * written with xml(), and whole documents encoded with xmlData(). Expected strings pin down the
 * escaping and the declarations, and names or characters that XML does not allow must make the
 * entire write fail. To show that the output is real XML and loses nothing, documents are also
 * read back by xmllint, by NXMLParser and by Python's ElementTree. Those comparisons work on exact
 * values, down to line ends and surrogate pairs.
 */
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "NData.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NXMLEmitter.h"
#include "NXMLNode.h"
#include "NXMLParser.h"
#include "TestSupport.h"
#include "VentoliTestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::str;
using testsupport::utf8;

namespace {

// With a null text the element's text is never set, which is different from setting an empty
// string.
NSmartPtr<NXMLElement> element(const char* name, const char* text)
{
    NSmartPtr<NXMLElement> node = NXMLElement::element(str(name));
    if (text)
        node->setText(str(text));
    return node;
}

} // namespace

TEST(XMLEmitter, ElementsEscapeTextOnceAndAttributeValuesFully)
{
    NSmartPtr<NXMLElement> a = element("a", "x<y");
    // The value comes first and the attribute's name second, hence b='1' in the output.
    a->attrs()->setObjectForKey(str("1"), str("b"));
    EXPECT_EQ(utf8(a->xml()), "<a b='1'>x&lt;y</a>");
    EXPECT_EQ(utf8(element("a", "a&b")->xml()), "<a>a&amp;b</a>");
    // The text is taken literally, so an "&amp;" already in it has its ampersand escaped again and
    // reads back as the same five characters. Both kinds of quote stay as they are in text.
    EXPECT_EQ(utf8(element("a", "&amp; > \" '")->xml()), "<a>&amp;amp; &gt; \" '</a>");

    NSmartPtr<NXMLElement> quoted = element("q", nullptr);
    // Attribute values are written between single quotes, so an apostrophe left as it is would end
    // the value early; double quotes are escaped there as well.
    quoted->attrs()->setObjectForKey(str("it's <a> & \"b\""), str("v"));
    EXPECT_EQ(utf8(quoted->xml()), "<q v='it&apos;s &lt;a&gt; &amp; &quot;b&quot;'></q>");

    // Children come first, the text after them.
    NSmartPtr<NXMLElement> parent = element("p", "tail");
    // The text "tail" was set when the element was made, before any child was added, so the order
    // in the output comes from the writer and not from the order of these calls.
    parent->children()->addObject(element("c", "1"));
    parent->children()->addObject(element("d", nullptr));
    EXPECT_EQ(utf8(parent->xml()), "<p><c>1</c><d></d>tail</p>");
}

TEST(XMLEmitter, TagsAndDeclarations)
{
    // An empty element has two forms: putCompleteTag writes an opening and a closing tag, while
    // putOpenTag with true as its last argument writes one self-closing tag.
    NSmartPtr<NXMLEmitter> complete = NNew<NXMLEmitter>(NUTF8StringEncoding);
    EXPECT_EQ(complete->putCompleteTag(str("br"), nullptr), NResultOK);
    EXPECT_EQ(utf8(complete->xmlText()), "<br></br>");
    NSmartPtr<NXMLEmitter> empty = NNew<NXMLEmitter>(NUTF8StringEncoding);
    EXPECT_EQ(empty->putOpenTag(str("br"), nullptr, true), NResultOK);
    EXPECT_EQ(utf8(empty->xmlText()), "<br/>");

    NSmartPtr<NXMLDocument> document = NNew<NXMLDocument>(element("r", "\u00E9"));
    EXPECT_EQ(utf8(document->xml()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r>\u00E9</r>");
    EXPECT_EQ(utf8(NNew<NXMLDocument>(element("r", "x"))->xml(NASCIIStringEncoding)),
              "<?xml version=\"1.0\" encoding=\"iso-8859-1\"?>\n<r>x</r>");

    // Both byte orders share one declared name, as the name alone does not tell the order. The
    // last row shows that the Windows encoding is declared as utf-8.
    const struct {
        NStringEncoding encoding;
        const char* name;
    } names[] = {
        {NUTF8StringEncoding, "utf-8"},
        {NASCIIStringEncoding, "iso-8859-1"},
        {NUnicodeStringEncoding, "utf-16"},
        {NUTF16BigEndianStringEncoding, "utf-16"},
        {NUTF16LittleEndianStringEncoding, "utf-16"},
        {NUTF32BigEndianStringEncoding, "utf-32"},
        {NUTF32LittleEndianStringEncoding, "utf-32"},
        {NWindowsCP1251StringEncoding, "utf-8"},
    };
    for (const auto& n : names) {
        NSmartPtr<NXMLEmitter> emitter = NNew<NXMLEmitter>(n.encoding);
        emitter->putDeclaration();
        EXPECT_EQ(utf8(emitter->xmlText()), std::string("<?xml version=\"1.0\" encoding=\"") + n.name + "\"?>\n");
    }
}

TEST(XMLEmitter, InvalidNamesWriteNothingAndLogOnce)
{
    // These cover an empty name, a bad first character, and characters that would end the name or
    // start other markup. U+00D7, the multiplication sign, sits between two ranges of letters that
    // XML allows in names, so a check for "anything beyond ASCII" would wrongly accept it.
    const char* invalid[] = {"", "1a", "a b", "a<b", "-x", "a>", "a='1'", "\u00D7"};
    for (const char* name : invalid) {
        NSmartPtr<NXMLEmitter> emitter = NNew<NXMLEmitter>(NUTF8StringEncoding);
        NResult result = 0;
        std::string log = captureDebugOutput([&] { result = emitter->putOpenTag(str(name), nullptr, false); });
        EXPECT_EQ(result, NResultInvalidArguments) << name;
        EXPECT_EQ(utf8(emitter->xmlText()), "") << name;
        EXPECT_NE(log.find("invalid XML name"), std::string::npos) << name;
        EXPECT_EQ(emitter->putCloseTag(str(name)), NResultInvalidArguments);
        EXPECT_EQ(element(name, "t")->xml().get(), nullptr) << name;

        // Here the element's own name is valid and the bad one is used for an attribute; below it
        // belongs to a child. In both cases xml() returns null for the whole tree, not a text with
        // the bad part left out.
        NSmartPtr<NXMLElement> badAttribute = element("ok", nullptr);
        badAttribute->attrs()->setObjectForKey(str("v"), str(name));
        EXPECT_EQ(badAttribute->xml().get(), nullptr) << name;
        NSmartPtr<NXMLElement> badChild = element("ok", nullptr);
        badChild->children()->addObject(element(name, nullptr));
        EXPECT_EQ(badChild->xml().get(), nullptr) << name;
    }
    // Digits, hyphens and dots are fine after the first character, a colon may separate a prefix,
    // and letters beyond ASCII may stand anywhere.
    const char* valid[] = {"a", "_x", "ns:el", "\u00E9t\u00E9", "a-1.b", "\u4E2D"};
    for (const char* name : valid)
        EXPECT_TRUE(NXMLEmitter::isValidName(str(name))) << name;
}

TEST(XMLEmitter, XmllintAcceptsEveryEmittedDocumentAndReadsTheValuesBack)
{
    testsupport::TemporaryDirectory directory;
    // "&lt;" must come back as those four characters and not as "<", and "]]>" is a sequence XML
    // forbids in plain text unless its ">" is escaped.
    const char* values[] = {"plain", "it's", "<tag>", "a & b", "\"double\"", "']]>&lt;", "\u00E9\u20AC\U0001F600"};
    // Seven values in four encodings make 28 documents, doc0.xml to doc27.xml.
    const NStringEncoding encodings[] = {NUTF8StringEncoding, NUnicodeStringEncoding, NUTF16BigEndianStringEncoding,
                                         NUTF16LittleEndianStringEncoding};
    std::string paths;
    int index = 0;
    for (const char* value : values) {
        NSmartPtr<NXMLElement> root = element("root", value);
        root->attrs()->setObjectForKey(str(value), str("v"));
        root->attrs()->setObjectForKey(str("2"), str("w"));
        NSmartPtr<NXMLElement> child = element("child", value);
        child->attrs()->setObjectForKey(str(value), str("v"));
        root->children()->addObject(child);
        NSmartPtr<NXMLDocument> document = NNew<NXMLDocument>(root);
        for (NStringEncoding encoding : encodings) {
            NSmartPtr<NData> data = document->xmlData(encoding);
            ASSERT_NE(data.get(), nullptr);
            std::string path = directory.file("doc" + std::to_string(index++) + ".xml");
            // The length is passed explicitly because UTF-16 data contains zero bytes, at which a
            // string built from the pointer alone would end.
            testsupport::writeFile(path, std::string(static_cast<const char*>(data->bytes()), data->length()));
            // The path is added before the encoding is looked at, so the final xmllint run covers
            // the UTF-16 files too, although only the UTF-8 ones have their values read back.
            paths += " " + path;
            if (encoding != NUTF8StringEncoding)
                continue;
            // xmllint reads the values back as they were (it ends its answer with a new line).
            int xpathStatus;
            std::string lint = VENTOLI_XMLLINT;
            std::string attribute =
                testsupport::runCommand(lint + " --xpath 'string(/root/child/@v)' " + path, "", &xpathStatus);
            EXPECT_EQ(attribute, value + std::string("\n"));
            // string() joins all the text below a node, so the child is asked and not the root,
            // whose answer would contain the value twice.
            std::string text =
                testsupport::runCommand(lint + " --xpath 'string(/root/child)' " + path, "", &xpathStatus);
            EXPECT_EQ(text, value + std::string("\n"));
        }
    }
    // One run checks all the files. Standard error is merged into the output so that a failure
    // shows xmllint's messages, and the status starts at -1 so that it cannot pass as success
    // unless the run sets it.
    int status = -1;
    std::string errors =
        testsupport::runCommand(std::string(VENTOLI_XMLLINT) + " --noout" + paths + " 2>&1", "", &status);
    EXPECT_EQ(status, 0) << errors;
    // ASCII declares iso-8859-1, of which it is a part.
    NSmartPtr<NData> ascii = NNew<NXMLDocument>(element("r", "a<b"))->xmlData(NASCIIStringEncoding);
    ASSERT_NE(ascii.get(), nullptr);
    std::string path = directory.file("ascii.xml");
    testsupport::writeFile(path, std::string(static_cast<const char*>(ascii->bytes()), ascii->length()));
    testsupport::runCommand(std::string(VENTOLI_XMLLINT) + " --noout " + path, "", &status);
    EXPECT_EQ(status, 0);
}

namespace {

// The UTF-16 units of a string as lower-case hexadecimal, as Python's
// text.encode("utf-16-le").hex() writes them.
std::string unitsHex(NString* text)
{
    // "null" is not hexadecimal, so a missing string never equals the form of a real one, not even
    // the empty string's "".
    return text ? testsupport::toHex(text->UTF16String(), text->length() * 2) : "null";
}

} // namespace

// Every text and attribute value that XML can hold reads back as it was,
// with our parser and with Python's ElementTree: line ends, tabs and
// carriage returns included. Those XML cannot hold are refused whole,
// logged once, and nothing is written.
TEST(XMLEmitter, TextsReadBackAsWrittenOrAreRefusedWhole)
{
    using ventolitest::u16;
    // Line ends and tabs are the hard cases. A parser turns a raw carriage return, or a CR LF
    // pair, into one line feed, and turns raw tabs and line feeds in attribute values into spaces,
    // so they survive only as character references. The zero character is built by count because a
    // string made from a literal would stop at it, and lone surrogates are given as numbers
    // because a literal cannot name them.
    const struct {
        std::u16string text;
        bool holds;
    } cases[] = {
        {u"plain", true},
        {u"tab\there", true},
        {u"line\nfeed", true},
        {u"carriage\rreturn", true},
        {u"crlf\r\nand lf cr\n\r", true},
        {u"\r\n\t \t\n\r", true},
        {u"  spaces  kept  ", true},
        {u"a&b<c>d'e\"f]]>", true},
        {u"\u007F\u0080\u0085\u2028\u2029", true},
        {u"\uD7FF\uE000\uFDD0\uFFFD", true},
        {u"\U0001F600\U00010000\U0010FFFF", true},
        {u"", true},
        {std::u16string(1, u'\0'), false},
        {u"a\u0001b", false},
        {u"\u0008", false},
        {u"vertical\u000Btab", false},
        {u"form\u000Cfeed", false},
        {u"\u001F", false},
        {u"\uFFFE", false},
        {u"x\uFFFF", false},
        {std::u16string{u'a', char16_t(0xD800)}, false},
        {std::u16string{char16_t(0xDC00), u'a'}, false},
        {std::u16string{char16_t(0xDC00), char16_t(0xD800)}, false},
    };
    std::string input;
    std::vector<std::string> expected;
    for (const auto& c : cases) {
        // The same text is put in four places: the root's text and its attribute v, the child's
        // text and its attribute w. Each place must keep it or refuse it.
        NSmartPtr<NString> text = u16(c.text);
        std::string what = unitsHex(text);
        NSmartPtr<NXMLElement> root = NXMLElement::element(NSTR("r"));
        root->setText(text);
        root->attrs()->setObjectForKey(text, NSTR("v"));
        NSmartPtr<NXMLElement> child = NXMLElement::element(NSTR("c"));
        child->setText(text);
        child->attrs()->setObjectForKey(text, NSTR("w"));
        root->children()->addObject(child);
        NSmartPtr<NXMLDocument> document = NNew<NXMLDocument>(root);

        NSmartPtr<NXMLEmitter> emitter = NNew<NXMLEmitter>(NUTF8StringEncoding);
        NResult textResult = 0;
        // Only putText is captured. putOpenTag runs after the capture has ended, so its own
        // message does not disturb the check that one refused call logs once.
        std::string log = captureDebugOutput([&] { textResult = emitter->putText(text); });
        NResult tagResult = emitter->putOpenTag(NSTR("e"), root->attrs(), true);
        if (!c.holds) {
            EXPECT_EQ(textResult, NResultInvalidArguments) << what;
            EXPECT_EQ(tagResult, NResultInvalidArguments) << what;
            // The emitter has been through both calls by now, so empty text shows that neither
            // left even part of a tag behind.
            EXPECT_EQ(utf8(emitter->xmlText()), "") << what << ": nothing written";
            EXPECT_EQ(emitter->quote(text).get(), nullptr) << what;
            size_t at = log.find("which XML cannot hold");
            EXPECT_NE(at, std::string::npos) << what << ": " << log;
            // If nothing was found above, at is npos and at + 1 wraps to 0; the search then covers
            // the whole log again and still finds nothing, so only the first check fails.
            EXPECT_EQ(log.find("which XML cannot hold", at + 1), std::string::npos) << "logged once: " << log;
            EXPECT_EQ(document->xml().get(), nullptr) << what;
            EXPECT_EQ(document->xmlData(NUTF16LittleEndianStringEncoding).get(), nullptr) << what;
            // In a child's text only, or its attribute only, as well.
            NSmartPtr<NXMLElement> holder = NXMLElement::element(NSTR("h"));
            holder->children()->addObject(NXMLElement::element(NSTR("x")));
            NQueryClass<NXMLNode>(holder->children()->objectAtIndexNR(0))->setText(text);
            EXPECT_EQ(holder->xml().get(), nullptr) << what;
            // The text has to be made valid before the attribute is set; otherwise the next check
            // would pass because of the old text and say nothing about the attribute.
            NQueryClass<NXMLNode>(holder->children()->objectAtIndexNR(0))->setText(NSTR("ok"));
            NQueryClass<NXMLNode>(holder->children()->objectAtIndexNR(0))->attrs()->setObjectForKey(text, NSTR("a"));
            EXPECT_EQ(holder->xml().get(), nullptr) << what;
            // Refused texts add nothing to the Python input or to the expected lines, so those two
            // stay in step.
            continue;
        }
        EXPECT_EQ(textResult, NResultOK) << what;
        EXPECT_EQ(tagResult, NResultOK) << what;
        EXPECT_EQ(log, "") << what;
        // The parser is handed only the bytes, so it has to work out the encoding from the data
        // itself.
        for (NStringEncoding encoding : {NUTF8StringEncoding, NUTF16BigEndianStringEncoding}) {
            NSmartPtr<NData> data = document->xmlData(encoding);
            ASSERT_NE(data.get(), nullptr) << what;
            NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(data);
            ASSERT_EQ(parser->parse(), NResultOK) << what;
            NSmartPtr<NXMLDocument> back = parser->document();
            // The parsed document answers with its root element's children, text and attributes
            // directly; there is no separate step down to the root.
            NXMLNode* backChild = NQueryClass<NXMLNode>(back->children()->objectAtIndexNR(0));
            NSmartPtr<NString> empty = NSTR("");
            // An element without text may give null instead of an empty string, and both are
            // accepted here. Attributes get no such allowance: an empty value must come back as an
            // empty string, not as a missing attribute.
            EXPECT_EQ(unitsHex(back->text() ? back->text() : empty), what) << "root text, encoding " << encoding;
            EXPECT_EQ(unitsHex(back->attrs()->stringForKey(NSTR("v"))), what)
                << "root attribute, encoding " << encoding;
            EXPECT_EQ(unitsHex(backChild->text() ? backChild->text() : empty), what) << "child text";
            EXPECT_EQ(unitsHex(backChild->attrs()->stringForKey(NSTR("w"))), what) << "child attribute";
        }
        NSmartPtr<NData> data = document->xmlData(NUTF8StringEncoding);
        // In hexadecimal a document takes exactly one line, whatever line feeds or carriage
        // returns it contains, so Python can split its input by lines.
        input += testsupport::toHex(data->bytes(), data->length()) + "\n";
        // The four fields are in the order the script prints them: root text, root attribute,
        // child text, child attribute. For the empty text this is just the three separating
        // spaces.
        expected.push_back(what + " " + what + " " + what + " " + what);
    }
    // The input ends with a line feed, so the last piece of the split is empty and is dropped.
    // ElementTree gives None for an element without text, hence the fallback to an empty string
    // for texts, while the attributes have none.
    std::string script = R"PY(
import sys
import xml.etree.ElementTree as ET
for line in sys.stdin.read().split("\n")[:-1]:
    root = ET.fromstring(bytes.fromhex(line))
    child = root.find("c")
    # The root's text follows its child: ElementTree keeps it as the child's tail.
    texts = [(root.text or "") + (child.tail or ""), root.get("v"), child.text or "", child.get("w")]
    print(" ".join(t.encode("utf-16-le").hex() for t in texts))
)PY";
    std::vector<std::string> python = ventolitest::splitLines(testsupport::runPython(script, input));
    // The sizes must agree before the loop, which indexes both lists by Python's line count. If
    // the script stops early, the test ends here.
    ASSERT_EQ(python.size(), expected.size());
    for (size_t i = 0; i < python.size(); ++i)
        EXPECT_EQ(python[i], expected[i]) << "document " << i;
}
