#include <gtest/gtest.h>

#include <string>

#include "NData.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NXMLEmitter.h"
#include "NXMLNode.h"
#include "TestSupport.h"
#include "VentoliTestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::str;
using testsupport::utf8;

namespace {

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
    a->attrs()->setObjectForKey(str("1"), str("b"));
    EXPECT_EQ(utf8(a->xml()), "<a b='1'>x&lt;y</a>");
    EXPECT_EQ(utf8(element("a", "a&b")->xml()), "<a>a&amp;b</a>");
    EXPECT_EQ(utf8(element("a", "&amp; > \" '")->xml()), "<a>&amp;amp; &gt; \" '</a>");

    NSmartPtr<NXMLElement> quoted = element("q", nullptr);
    quoted->attrs()->setObjectForKey(str("it's <a> & \"b\""), str("v"));
    EXPECT_EQ(utf8(quoted->xml()), "<q v='it&apos;s &lt;a&gt; &amp; &quot;b&quot;'></q>");

    // Children come first, the text after them.
    NSmartPtr<NXMLElement> parent = element("p", "tail");
    parent->children()->addObject(element("c", "1"));
    parent->children()->addObject(element("d", nullptr));
    EXPECT_EQ(utf8(parent->xml()), "<p><c>1</c><d></d>tail</p>");
}

TEST(XMLEmitter, TagsAndDeclarations)
{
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

        NSmartPtr<NXMLElement> badAttribute = element("ok", nullptr);
        badAttribute->attrs()->setObjectForKey(str("v"), str(name));
        EXPECT_EQ(badAttribute->xml().get(), nullptr) << name;
        NSmartPtr<NXMLElement> badChild = element("ok", nullptr);
        badChild->children()->addObject(element(name, nullptr));
        EXPECT_EQ(badChild->xml().get(), nullptr) << name;
    }
    const char* valid[] = {"a", "_x", "ns:el", "\u00E9t\u00E9", "a-1.b", "\u4E2D"};
    for (const char* name : valid)
        EXPECT_TRUE(NXMLEmitter::isValidName(str(name))) << name;
}

TEST(XMLEmitter, XmllintAcceptsEveryEmittedDocumentAndReadsTheValuesBack)
{
    testsupport::TemporaryDirectory directory;
    const char* values[] = {"plain", "it's", "<tag>", "a & b", "\"double\"", "']]>&lt;", "\u00E9\u20AC\U0001F600"};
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
            testsupport::writeFile(path, std::string(static_cast<const char*>(data->bytes()), data->length()));
            paths += " " + path;
            if (encoding != NUTF8StringEncoding)
                continue;
            // xmllint reads the values back as they were (it ends its answer with a new line).
            int xpathStatus;
            std::string lint = VENTOLI_XMLLINT;
            std::string attribute =
                testsupport::runCommand(lint + " --xpath 'string(/root/child/@v)' " + path, "", &xpathStatus);
            EXPECT_EQ(attribute, value + std::string("\n"));
            std::string text =
                testsupport::runCommand(lint + " --xpath 'string(/root/child)' " + path, "", &xpathStatus);
            EXPECT_EQ(text, value + std::string("\n"));
        }
    }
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
