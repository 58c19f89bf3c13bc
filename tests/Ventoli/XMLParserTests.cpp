/*
 * Drives NXMLParser through its two modes: parse(), which builds a tree the tests read back
 * through document(), and parseWithDelegate(), which reports to a RecordingDelegate and leaves no
 * document. Input goes in as bytes through xmlBytesOf, and results are checked three ways: the
 * returned NResult, the captured debug log, and either the tree or the recorded event lines. Later
 * tests take size to extremes, with tokens longer than a chunk, input past 4 GiB, very deep or
 * wide trees and exhausted memory, and check that releasing a tree spares the parts still held
 * elsewhere. Cancellation is sticky, so a parser that was cancelled cannot be used for another
 * parse.
 */
#include <gtest/gtest.h>

#include <atomic>
#include <cstdio>
#include <cstring>
#include <string>
#include <sys/mman.h>
#include <sys/resource.h>
#include <thread>
#include <unistd.h>
#include <vector>

#include "CollidingKeys.h"
#include "MXMLParserDelegate.h"
#include "NData.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "NXMLNode.h"
#include "NXMLParser.h"
#include "SanitizerBuild.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::utf8;

N_DECLARE_CLASSNAME(RecordingDelegate);
N_DEFINE_CLASSNAME(RecordingDelegate);

namespace {

NSmartPtr<NData> xmlBytesOf(const std::string& text) { return NData::dataWithBytes(text.data(), text.size()); }

// Notes every report as one line; consecutive text pieces are joined.
class RecordingDelegate
    : public NInheritsImplements1<RecordingDelegate, NObject, MXMLParserDelegate, RecordingDelegate_className> {
public:
    // The last entry also serves as state: xmlParserText looks at it to decide whether a piece
    // continues a text run.
    std::vector<std::string> events;
    // A plain pointer that keeps nothing alive, so the test must hold the parser for the whole
    // parse.
    NXMLParser* cancelAt = nullptr; // cancels when this many starts were seen
    size_t cancelAfterStarts = 0;
    size_t starts = 0;

    // Only the attribute named x is noted. An element with other attributes leaves the same line
    // as one with none, so tests that care about a value must call the attribute x.
    void xmlParserStartElement(NString* name, NMutableDictionary* attributes) override
    {
        std::string line = "start " + utf8(name);
        NSmartPtr<NString> x = attributes->stringForKey(NSTR("x"));
        if (x)
            line += " x=" + utf8(x);
        events.push_back(line);
        // The short circuit means starts is counted only while cancelAt is set. The event is
        // pushed before the cancel, so the element that triggers it is still in the list.
        if (cancelAt && ++starts == cancelAfterStarts)
            cancelAt->cancel();
    }
    void xmlParserEndElement(NString* name) override { events.push_back("end " + utf8(name)); }
    void xmlParserText(NString* text) override
    {
        // A run of text may arrive in several calls, and where it is split is not something a test
        // should depend on. A start or end line in between becomes the last event and so begins a
        // new run.
        if (!events.empty() && events.back().rfind("text ", 0) == 0)
            events.back() += utf8(text);
        else
            events.push_back("text " + utf8(text));
    }
    void xmlParserError(NString* message) override { events.push_back("error " + utf8(message)); }
};

} // namespace

TEST(XMLParser, TreeModeGathersTextAndTheDocumentKeepsTheRootText)
{
    // The text on both sides of the child is joined, so t1 and t2 come back as t1t2 and the place
    // of c between them is not kept in text().
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf("<r>t1<c/>t2</r>"));
    ASSERT_EQ(parser->parse(), NResultOK);
    NSmartPtr<NXMLDocument> document = parser->document();
    ASSERT_NE(document.get(), nullptr);
    EXPECT_EQ(utf8(document->name()), "r");
    ASSERT_EQ(document->children()->count(), 1u);
    NXMLNode* child = NQueryClass<NXMLNode>(document->children()->objectAtIndexNR(0));
    EXPECT_EQ(utf8(child->name()), "c");
    // An element without text gives a null string, not an empty one, so callers must check before
    // using it.
    EXPECT_EQ(child->text().get(), nullptr);
    EXPECT_EQ(utf8(document->text()), "t1t2");

    // A null out means that only the successful parse and the XML declaration are checked, not the
    // exact body.
    const struct {
        const char* in;
        const char* out;
    } roundTrips[] = {
        {"<r>hello</r>", "<r>hello</r>"},
        {"<r a='1' b=\"&lt;&amp;&apos;\"><c>x</c> <d/></r>", nullptr},
        {"<?xml version='1.0' encoding='iso-8859-1'?><r>\xE9</r>", "<r>\u00E9</r>"},
        {"<r><![CDATA[<x>]]>&#x20AC;</r>", "<r>&lt;x&gt;\u20AC</r>"},
    };
    for (const auto& c : roundTrips) {
        NSmartPtr<NXMLParser> p = NNew<NXMLParser>(xmlBytesOf(c.in));
        ASSERT_EQ(p->parse(), NResultOK) << c.in;
        std::string xml = utf8(p->document()->xml());
        // rfind with position 0 can match only at the start, so this is a starts-with test.
        EXPECT_EQ(xml.rfind("<?xml version=\"1.0\" encoding=\"utf-8\"?>\n", 0), 0u) << xml;
        if (c.out) {
            // The declaration ends with the first newline, and the body compared is all that
            // follows it.
            EXPECT_EQ(xml.substr(xml.find('\n') + 1), c.out);
        }
    }
    // Attribute values come back whole, escapes resolved.
    NSmartPtr<NXMLParser> attributes = NNew<NXMLParser>(xmlBytesOf("<r b=\"&lt;&amp;&apos;\"/>"));
    ASSERT_EQ(attributes->parse(), NResultOK);
    EXPECT_EQ(utf8(attributes->document()->attrs()->stringForKey(NSTR("b"))), "<&'");
    // The writer has its own form: values go in single quotes, so the apostrophe must be escaped,
    // and an empty element is written as a start and an end tag.
    EXPECT_EQ(utf8(attributes->document()->xml()),
              "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<r b='&lt;&amp;&apos;'></r>");
}

TEST(XMLParser, FailuresAndCancellation)
{
    NSmartPtr<NXMLParser> empty = NNew<NXMLParser>(NData::dataWithBytes(nullptr, 0));
    // Empty input fails without a log line, and result() still reads NResultOK, so only the return
    // value of parse() tells the caller about this failure.
    std::string log = captureDebugOutput([&] { EXPECT_EQ(empty->parse(), NResultFail); });
    EXPECT_EQ(log, "");
    EXPECT_EQ(empty->result(), NResultOK) << "the stored result is left alone";
    // The cast picks the NData constructor; a bare nullptr would fit the one taking a string as
    // well.
    EXPECT_EQ(NNew<NXMLParser>(static_cast<NData*>(nullptr))->parse(), NResultFail);
    EXPECT_EQ(NNew<NXMLParser>(NSTR("/nonexistent/file.xml"))->parse(), NResultFail);

    NSmartPtr<NXMLParser> unclosed = NNew<NXMLParser>(xmlBytesOf("<r>"));
    NResult result = 0;
    log = captureDebugOutput([&] { result = unclosed->parse(); });
    EXPECT_EQ(result, NResultFail);
    EXPECT_EQ(unclosed->result(), NResultFail);
    // The second search starts one past the first hit, so finding nothing there proves that the
    // error was logged a single time.
    size_t at = log.find("Parse error ");
    EXPECT_NE(at, std::string::npos) << log;
    EXPECT_EQ(log.find("Parse error", at + 1), std::string::npos) << "logged once: " << log;
    ASSERT_NE(unclosed->document().get(), nullptr) << "the tree built before the error stays";
    EXPECT_EQ(utf8(unclosed->document()->name()), "r");

    NSmartPtr<NXMLParser> cancelled = NNew<NXMLParser>(xmlBytesOf("<r><c/></r>"));
    // The cancel comes before any parse and still counts: both modes then return NResultCancelled,
    // and the delegate hears nothing, not even an error.
    cancelled->cancel();
    EXPECT_EQ(cancelled->parse(), NResultCancelled);
    NSmartPtr<RecordingDelegate> delegate = NNew<RecordingDelegate>();
    EXPECT_EQ(cancelled->parseWithDelegate(delegate), NResultCancelled);
    EXPECT_TRUE(delegate->events.empty());
    EXPECT_EQ(cancelled->result(), NResultCancelled);
}

TEST(XMLParser, DelegateGetsEventsInDocumentOrder)
{
    NSmartPtr<RecordingDelegate> delegate = NNew<RecordingDelegate>();
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf("<a x='1'>hi<b>t</b>&amp;!</a>"));
    EXPECT_EQ(parser->parseWithDelegate(delegate), NResultOK);
    EXPECT_EQ(parser->document().get(), nullptr);
    // The entity and the exclamation mark form one run because no tag stands between them, while
    // hi and t are kept apart by the start of b.
    std::vector<std::string> expected = {"start a x=1", "text hi", "start b", "text t", "end b", "text &!", "end a"};
    EXPECT_EQ(delegate->events, expected);

    NSmartPtr<RecordingDelegate> broken = NNew<RecordingDelegate>();
    std::string log = captureDebugOutput(
        [&] { EXPECT_EQ(NNew<NXMLParser>(xmlBytesOf("<a><b></a>"))->parseWithDelegate(broken), NResultFail); });
    // The error is the last report. No end events are made up for a and b, so a delegate that
    // keeps a stack of open elements must clear it itself.
    expected = {"start a", "start b", "error mismatched tag"};
    EXPECT_EQ(broken->events, expected);
    EXPECT_EQ(log, "") << "delegate mode reports errors to the delegate only";

    // Cancelling inside a handler stops the reports at once.
    NSmartPtr<RecordingDelegate> stopping = NNew<RecordingDelegate>();
    NSmartPtr<NXMLParser> stopped = NNew<NXMLParser>(xmlBytesOf("<a><b/><c/><d/></a>"));
    // Must be set before the parse begins, as the handler reads it on each start. The smart
    // pointer stopped keeps the parser alive meanwhile.
    stopping->cancelAt = stopped;
    // a is start 1 and b is start 2, so the cancel happens inside the start of b. Even the end of
    // the empty element b is then not reported.
    stopping->cancelAfterStarts = 2;
    EXPECT_EQ(stopped->parseWithDelegate(stopping), NResultCancelled);
    expected = {"start a", "start b"};
    EXPECT_EQ(stopping->events, expected);
}

TEST(XMLParser, CancelFromAnotherThreadEndsTheParse)
{
    std::string xml = "<r>";
    for (int i = 0; i < 200000; ++i)
        xml += "<e>text</e>";
    xml += "</r>";
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(xml));
    std::atomic<bool> started{false};
    std::thread canceller([&] {
        // Waiting for the flag keeps the cancel from coming before the main thread is ready to
        // parse. It may still land before, during or after the parse itself.
        while (!started.load())
            std::this_thread::yield();
        parser->cancel();
    });
    started = true;
    NResult first = parser->parse();
    // The join must come before the second parse: only then is the cancel sure to have happened,
    // which makes the last check independent of timing.
    canceller.join();
    // Both results are right: a cancel that lands after the last piece leaves the first parse
    // successful.
    EXPECT_TRUE(first == NResultCancelled || first == NResultOK) << first;
    // Cancelling is permanent.
    EXPECT_EQ(parser->parse(), NResultCancelled);
}

TEST(XMLParser, LargeInputsAreReadInPiecesWhole)
{
    // Several pieces, with two-byte characters across the piece borders.
    std::string xml = "<r>";
    size_t elements = 0;
    while (xml.size() < 3 * NXMLParser::kChunkSize) {
        // The running number in n lets the loop below notice an element that was lost, repeated or
        // moved. The text is one two-byte and one three-byte character, so a piece border can fall
        // inside either.
        xml += "<e n='" + std::to_string(elements++) + "'>\xC3\xA9\xE2\x82\xAC</e>";
    }
    xml += "</r>";
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(xml));
    ASSERT_EQ(parser->parse(), NResultOK);
    NSmartPtr<NMutableArray> children = parser->document()->children();
    ASSERT_EQ(children->count(), elements);
    // ASSERT rather than EXPECT ends the test at the first bad element instead of printing
    // thousands of failures.
    for (uint64_t i = 0; i < elements; ++i) {
        NXMLNode* child = NQueryClass<NXMLNode>(children->objectAtIndexNR(i));
        ASSERT_EQ(utf8(child->text()), "\u00E9\u20AC") << i;
        ASSERT_EQ(utf8(child->attrs()->stringForKey(NSTR("n"))), std::to_string(i));
    }
}

TEST(XMLParser, ContentPastFourGibibytesIsNotIgnored)
{
    // A complete document followed by zero bytes, 2^32 + 4 bytes in all:
    // the zero bytes are junk after the root and must fail the parse. The
    // untouched pages cost no memory.
    const size_t length = (size_t(1) << 32) + 4;
    // Anonymous pages read as zero, which supplies the junk after the root, and MAP_NORESERVE asks
    // for no swap to be set aside for the whole range.
    void* memory = mmap(nullptr, length, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    ASSERT_NE(memory, MAP_FAILED);
    // These four bytes are just what a length cut to 32 bits would leave: (2^32 + 4) mod 2^32 is
    // 4. Such a parser would see only the complete document and succeed, so NResultFail shows that
    // the full length was used.
    memcpy(memory, "<r/>", 4);
    {
        // The inner block ends the parser and its data before munmap below, so nothing can still
        // refer to the mapping once it is gone.
        NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(NData::dataWithBytesNoCopy(memory, length, false));
        NResult result = 0;
        std::string log = captureDebugOutput([&] { result = parser->parse(); });
        EXPECT_EQ(result, NResultFail);
        EXPECT_NE(log.find("Parse error"), std::string::npos) << log;
    }
    munmap(memory, length);
}

TEST(XMLParser, BillionLaughsIsRefusedWithoutGrowingMemory)
{
    std::string xml = "<?xml version='1.0'?><!DOCTYPE lolz [<!ENTITY lol 'lol'>";
    std::string previous = "lol";
    // Each entity is ten references to the one before, so lol1 expands to 10 times lol, lol2 to
    // 100 times and lol9 to 10^9 times, at three characters each.
    for (int i = 1; i <= 9; ++i) {
        std::string name = "lol" + std::to_string(i);
        xml += "<!ENTITY " + name + " '";
        for (int k = 0; k < 10; ++k)
            xml += "&" + previous + ";";
        xml += "'>";
        previous = name;
    }
    xml += "]><lolz>&" + previous + ";</lolz>";
    struct rusage before, after;
    getrusage(RUSAGE_SELF, &before);
    // Each mode gets a new parser and delegate, so the second round starts without anything left
    // from the first.
    for (bool delegateMode : {false, true}) {
        NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(xml));
        NSmartPtr<RecordingDelegate> delegate = NNew<RecordingDelegate>();
        NResult result = 0;
        std::string log =
            captureDebugOutput([&] { result = delegateMode ? parser->parseWithDelegate(delegate) : parser->parse(); });
        EXPECT_EQ(result, NResultFail);
        // The reason for the refusal reaches the log in tree mode and the delegate, as its last
        // event, in delegate mode.
        std::string report = delegateMode ? delegate->events.back() : log;
        EXPECT_NE(report.find("amplification"), std::string::npos) << report;
        if (!delegateMode) {
            // The partial tree holds what came before the refusal: a few
            // megabytes, not the 3 * 10^9 characters of the expansion.
            ASSERT_NE(parser->document().get(), nullptr);
            NSmartPtr<NString> text = parser->document()->text();
            // The text may be null if the refusal came before any was stored, which counts as
            // length 0. The bound is 16 * 2^20 characters.
            EXPECT_LT(text ? text->length() : 0, uint64_t(16) << 20);
        }
    }
    getrusage(RUSAGE_SELF, &after);
#ifndef VISTRANE_TEST_ADDRESS_SANITIZER
    // (AddressSanitizer keeps freed memory in quarantine, which counts here.)
    EXPECT_LT(after.ru_maxrss - before.ru_maxrss, 128 * 1024) << "kilobytes";
#endif
}

TEST(XMLParser, DocumentsNestedFarDeeperThanAStackTakesParseWriteBackAndGo)
{
    // 200,000 levels (1.4 MB): one stack frame a level would overflow the
    // stack while the tree is written or released.
    const int depth = 200000;
    std::string inner;
    for (int i = 0; i < depth; ++i)
        inner += "<a>";
    inner += "x&lt;y";
    for (int i = 0; i < depth; ++i)
        inner += "</a>";
    {
        NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(inner));
        ASSERT_EQ(parser->parse(), NResultOK);
        NSmartPtr<NXMLNode> node = parser->document();
        // Starts at 1 because the root is itself a level; the loop adds one for each child it
        // steps into.
        int levels = 1;
        while (node->children()->count() > 0) {
            ASSERT_EQ(node->children()->count(), 1u) << levels;
            node = NQueryClass<NXMLNode>(node->children()->objectAtIndexNR(0));
            ++levels;
        }
        EXPECT_EQ(levels, depth);
        EXPECT_EQ(utf8(node->text()), "x<y");
        // Comparing the whole output checks each tag at each depth, and that the < in the
        // innermost text is escaped again on writing.
        EXPECT_EQ(utf8(parser->document()->xml()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n" + inner);
    }
    // Unclosed: the partial tree of every level goes with the parser too.
    std::string open(inner, 0, size_t(depth) * 3);
    // The first depth * 3 bytes are exactly the start tags, as each takes three characters, so no
    // element is ever closed. The parser is released at the end of the test, and the tree with it.
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(open));
    captureDebugOutput([&] { EXPECT_EQ(parser->parse(), NResultFail); });
    EXPECT_NE(parser->document().get(), nullptr);
}

TEST(XMLParser, ASubtreeHeldElsewhereOutlivesItsReleasedTree)
{
    // A chain of 100,000 elements built by hand; the element halfway down
    // is held on its own, so releasing the root must leave it and the
    // 50,000 levels below it whole.
    const int depth = 100000;
    NSmartPtr<NXMLElement> root = NXMLElement::element(NSTR("e0"));
    NSmartPtr<NXMLElement> held;
    // A plain pointer is enough here: the parent's children array holds each element after the
    // local child pointer goes out of scope.
    NXMLElement* last = root;
    for (int i = 1; i < depth; ++i) {
        NSmartPtr<NXMLElement> child = NXMLElement::element(NString::stringWithFormat("e%d", i));
        last->children()->addObject(child);
        last = child;
        // Holds e50000. From there to e99999 is 50,000 elements, the depth / 2 counted at the end.
        if (i == depth / 2)
            held = child;
    }
    last->setText(NSTR("end"));
    // Taken while the whole chain still stands, to be compared with what the held part writes
    // after the root is gone.
    NSmartPtr<NString> xml = held->xml();
    root = nullptr;
    // A count of 1 shows that the parent's array gave up its reference and that held is now the
    // sole owner.
    EXPECT_EQ(held->retainCount(), 1);
    EXPECT_TRUE(NString_IsEqual(held->xml(), xml));
    NXMLNode* node = held;
    int levels = 1;
    while (node->children()->count() > 0) {
        node = NQueryClass<NXMLNode>(node->children()->objectAtIndexNR(0));
        ++levels;
    }
    EXPECT_EQ(levels, depth / 2);
    EXPECT_EQ(utf8(node->text()), "end");
    EXPECT_EQ(utf8(node->name()), "e" + std::to_string(depth - 1));
}

TEST(XMLParser, DescriptionOfAnyDepthIsNameAttributesTextAndTheChildrenArrays)
{
    // Each element's description is its name, its attributes' description,
    // its text and its children array's description, at every level.
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf("<r k='v'>t<a><b x='1'/>u</a><c/><d>w<e/></d></r>"));
    ASSERT_EQ(parser->parse(), NResultOK);
    std::vector<NXMLElement*> elements{parser->document()};
    // The vector serves as a queue that grows while it is walked, visiting r, a, c, d, b, e. An
    // index is needed because push_back may move the storage and spoil iterators. The plain
    // pointers stay good as long as the parser holds the tree.
    for (size_t i = 0; i < elements.size(); ++i) {
        NXMLElement* element = elements[i];
        NSmartPtr<NMutableString> expected = NMutableString::mutableString();
        expected << element->name().get() << element->attrs().get();
        // An element without text adds nothing to its description, so a null text is skipped here
        // as well.
        if (element->text())
            expected << element->text().get();
        expected << element->children()->description().get();
        EXPECT_EQ(utf8(element->description()), utf8(expected)) << utf8(element->name());
        for (uint64_t k = 0; k < element->children()->count(); ++k)
            elements.push_back(NQueryClass<NXMLElement>(element->children()->objectAtIndexNR(k)));
    }
    EXPECT_EQ(elements.size(), 6u);

    // 200,000 levels describe themselves without recursion.
    std::string deep;
    for (int i = 0; i < 200000; ++i)
        deep += "<a>";
    for (int i = 0; i < 200000; ++i)
        deep += "</a>";
    NSmartPtr<NXMLParser> deepParser = NNew<NXMLParser>(xmlBytesOf(deep));
    ASSERT_EQ(deepParser->parse(), NResultOK);
    NSmartPtr<NString> description = deepParser->document()->description();
    // Measured rather than written out, so the length check below does not depend on how an empty
    // dictionary describes itself.
    std::string empty = utf8(NMutableDictionary::mutableDictionary()->description());
    // Each level adds one character for the name a, one empty attribute dictionary and two
    // characters for the array around its children. The innermost element has an empty array,
    // which also takes two.
    EXPECT_EQ(description->length(), uint64_t(200000) * (1 + empty.size() + 2));
}

// Attribute names that all shared one hash under the former string hash
// spread over the element's attribute table.
TEST(XMLParser, AttributeNamesChosenToShareAHashSpreadOverTheTable)
{
    constexpr size_t kNames = 2000;
    // The filter keeps the keys to characters that XML allows in names, so the document stays
    // well-formed.
    std::vector<std::u16string> names = testsupport::oldHashCollidingKeys(kNames, testsupport::isIdeographOrHangul);
    ASSERT_EQ(names.size(), kNames);
    std::string xml = "<r";
    // The value is the index of the name, which lets a lookup by name be checked against its
    // position.
    for (size_t i = 0; i < names.size(); ++i)
        xml += " " + testsupport::utf8OfUnits(names[i]) + "='" + std::to_string(i) + "'";
    xml += "/>";
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(xml));
    ASSERT_EQ(parser->parse(), NResultOK);
    NSmartPtr<NMutableDictionary> attributes = parser->document()->attrs();
    ASSERT_EQ(attributes->count(), kNames);
    // With all names on one hash a single chain would hold 2000 entries; at most 16 are accepted.
    EXPECT_LE(testsupport::longestChain(attributes->buckets()), 16u);
    // The key is built afresh from the UTF-16 units, so the lookup must match by content. The 8 is
    // the number of units taken from names[7], whose value is its index.
    NSmartPtr<NString> name = NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(names[7].data()), 8);
    EXPECT_EQ(utf8(attributes->stringForKey(name)), "7");
}

// A document parses exactly when what it writes back parses: names with the
// ordinal indicators or the micro sign, which expat takes in ISO-8859-1 but
// not in UTF-8 and the emitter does not write, fail in both encodings with
// the same message; other Latin-1 letters in names parse, write back as
// UTF-8 and parse again.
TEST(XMLParser, NamesParseInOneEncodingOnlyWhenTheyWriteBack)
{
    struct Case {
        const char* what;
        // A leading @ marks an attribute name and is taken off before use; without it the name is
        // used for the element.
        std::string name; // ISO-8859-1
        bool parses;
    };
    const Case cases[] = {
        {"feminine ordinal in an element name", "r\xAA", false},
        {"micro sign starting an element name", "\xB5r", false},
        {"masculine ordinal in an attribute name", "@n\xBA", false},
        {"accented letters", "\xE9t\xE9", true},
        {"middle dot and y diaeresis", "a\xB7\xFF", true},
        {"accented attribute name", "@\xE0", true},
    };
    for (const Case& c : cases) {
        bool attribute = c.name[0] == '@';
        std::string name = attribute ? c.name.substr(1) : c.name;
        std::string utf8Name;
        // The unsigned type matters: as a signed char, a byte such as 0xE9 would be negative and
        // pass the test for ASCII below.
        for (unsigned char byte : name) {
            if (byte < 0x80) {
                utf8Name.push_back(char(byte));
            } else {
                // Latin-1 bytes equal their code points, so two UTF-8 bytes are enough. For 0xE9
                // the first is 0xC0 | 3 = 0xC3 and the second 0x80 | 0x29 = 0xA9.
                utf8Name.push_back(char(0xC0 | (byte >> 6)));
                utf8Name.push_back(char(0x80 | (byte & 0x3F)));
            }
        }
        std::string messages[2];
        // Round 0 declares ISO-8859-1 and uses the raw bytes, round 1 declares UTF-8 and uses the
        // converted name.
        for (int utf = 0; utf < 2; ++utf) {
            const std::string& n = utf ? utf8Name : name;
            std::string body = attribute ? "<r " + n + "='1'>t</r>" : "<" + n + ">t</" + n + ">";
            std::string xml =
                std::string("<?xml version='1.0' encoding='") + (utf ? "utf-8" : "iso-8859-1") + "'?>" + body;
            NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(xml));
            NResult result = 0;
            std::string log = captureDebugOutput([&] { result = parser->parse(); });
            NSmartPtr<RecordingDelegate> delegate = NNew<RecordingDelegate>();
            // The same bytes go through delegate mode with a parser of their own, since both modes
            // must accept and refuse the same names.
            NResult delegated = NNew<NXMLParser>(xmlBytesOf(xml))->parseWithDelegate(delegate);
            EXPECT_EQ(result, c.parses ? NResultOK : NResultFail) << c.what << " utf-8: " << utf;
            EXPECT_EQ(delegated, result) << c.what << " utf-8: " << utf;
            if (!c.parses) {
                EXPECT_NE(log.find("Parse error not well-formed (invalid token)"), std::string::npos) << log;
                ASSERT_FALSE(delegate->events.empty());
                // The error is the last event. It is kept for each encoding so that the two
                // messages can be compared after the loop.
                messages[utf] = delegate->events.back();
                continue;
            }
            NSmartPtr<NData> written = parser->document()->xmlData(NUTF8StringEncoding);
            ASSERT_TRUE(written) << c.what << " utf-8: " << utf;
            NSmartPtr<NXMLParser> again = NNew<NXMLParser>(written);
            // The second parse closes the circle: what was written as UTF-8 must be readable and
            // must give the same name, whichever encoding came in.
            ASSERT_EQ(again->parse(), NResultOK) << c.what;
            NSmartPtr<NString> expected = NString::stringWithUTF8String(utf8Name.c_str());
            if (attribute)
                EXPECT_EQ(utf8(again->document()->attrs()->stringForKey(expected)), "1") << c.what;
            else
                EXPECT_TRUE(again->document()->name()->isEqual(expected)) << c.what;
        }
        EXPECT_EQ(messages[0], messages[1]) << c.what;
    }
}

// Tokens far longer than the first pieces the parser hands expat (an
// attribute value, an element name, a text), with two- and three-byte
// characters across every piece border, parse whole.
TEST(XMLParser, TokensSpanningManyPiecesParseWhole)
{
    std::string value;
    // Each round adds six bytes, as the characters take one, two and three.
    while (value.size() < 5 * NXMLParser::kChunkSize + 7)
        value += "v\xC3\xA9\xE2\x82\xAC";
    std::string name = "n" + std::string(3 * NXMLParser::kChunkSize + 3, 'm');
    std::string text(4 * NXMLParser::kChunkSize + 1, 't');
    // The short attribute b after the very long a, and the element c after the long text, show
    // that the parser finds its place again once a long token ends.
    std::string xml = "<" + name + " a='" + value + "' b='1'>" + text + "<c/></" + name + ">";
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf(xml));
    ASSERT_EQ(parser->parse(), NResultOK);
    NSmartPtr<NXMLDocument> document = parser->document();
    EXPECT_EQ(utf8(document->name()), name);
    EXPECT_EQ(utf8(document->attrs()->stringForKey(NSTR("a"))), value);
    EXPECT_EQ(utf8(document->attrs()->stringForKey(NSTR("b"))), "1");
    EXPECT_EQ(utf8(document->text()), text);
    ASSERT_EQ(document->children()->count(), 1u);

    NSmartPtr<RecordingDelegate> delegate = NNew<RecordingDelegate>();
    // The attribute is called x here because that is the one RecordingDelegate writes down.
    std::string attributeX = "<r x='" + value + "'>" + text + "</r>";
    ASSERT_EQ(NNew<NXMLParser>(xmlBytesOf(attributeX))->parseWithDelegate(delegate), NResultOK);
    // The long text must come out as one line however many pieces it arrived in; the delegate
    // joins them.
    std::vector<std::string> expected = {"start r x=" + value, "text " + text, "end r"};
    EXPECT_EQ(delegate->events, expected);
}

// A tree of many shapes goes whole, without recursion, and leaves every
// part held elsewhere as it was: a deep chain, a wide level, a document
// sharing its root's children, and elements held on their own.
TEST(XMLParser, ReleasingATreeLeavesWhatIsHeldElsewhereWhole)
{
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(xmlBytesOf("<s><t>1</t><u/></s>"));
    ASSERT_EQ(parser->parse(), NResultOK);
    NSmartPtr<NXMLDocument> shared = parser->document();
    std::vector<NSmartPtr<NXMLElement>> held;
    std::vector<std::string> heldXml;
    {
        // This pointer owns the whole tree, which is released when the block ends. Only shared and
        // the entries of held live on.
        NSmartPtr<NXMLElement> root = NXMLElement::element(NSTR("root"));
        for (int branch = 0; branch < 4; ++branch) {
            NSmartPtr<NXMLElement> top = NXMLElement::element(NString::stringWithFormat("b%d", branch));
            root->children()->addObject(top);
            NXMLElement* last = top;
            for (int level = 0; level < 50000; ++level) {
                NSmartPtr<NXMLElement> next = NXMLElement::element(NSTR("d"));
                // A few leaves beside each level, and now and then a
                // document sharing its children.
                last->children()->addObject(NXMLElement::element(NSTR("leaf")));
                // True at levels 5, 10005, 20005, 30005 and 40005, so the one document is put into
                // the tree five times per branch and has many owners at once.
                if (level % 10000 == 5)
                    last->children()->addObject(shared);
                // The chain goes on from an element with leaves on both sides, so the child that
                // leads deeper is neither the first nor the last in its array.
                last->children()->addObject(next);
                last->children()->addObject(NXMLElement::element(NSTR("leaf")));
                last = next;
                // Picks level 20000, 27000, 34000 and 41000 in branches 0 to 3, so each branch is
                // cut at a different depth.
                if (level == 20000 + branch * 7000)
                    held.push_back(next);
            }
            last->setText(NString::stringWithFormat("end%d", branch));
        }
        for (int i = 0; i < 100000; ++i)
            root->children()->addObject(NXMLElement::element(NSTR("w")));
        // The first four children are the branches, so index 50000 lies among the w elements: a
        // leaf held out of the middle of the wide level.
        held.push_back(NQueryClass<NXMLElement>(root->children()->objectAtIndexNR(50000)));
        // The expected text is stored as plain strings before the release, so it shares nothing
        // with the tree.
        for (const NSmartPtr<NXMLElement>& element : held)
            heldXml.push_back(utf8(element->xml()));
    }
    for (size_t i = 0; i < held.size(); ++i) {
        EXPECT_EQ(held[i]->retainCount(), 1) << i;
        EXPECT_EQ(utf8(held[i]->xml()), heldXml[i]) << i;
    }
    // The document was a child in all four branches, and its own content must be untouched after
    // they are gone.
    EXPECT_EQ(utf8(shared->xml()), "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<s><t>1</t><u></u></s>");
    EXPECT_EQ(shared->children()->count(), 2u);
}

#if !defined(VISTRANE_TEST_ADDRESS_SANITIZER) && !defined(VISTRANE_TEST_THREAD_SANITIZER)
namespace {

// Parses in a process whose address space may grow by 64 MB only; exits
// with 0 when the parse failed as it should, else says what went wrong.
[[noreturn]] void parseOutOfMemory(const std::string& xml)
{
    // The input and the parser are made before the limit is set, so the 64 MB are left for what
    // parse() itself allocates.
    NSmartPtr<NData> data = xmlBytesOf(xml);
    NSmartPtr<NXMLParser> parser = NNew<NXMLParser>(data);
    NResult result = 0;
    std::string log = captureDebugOutput(
        [&] { testsupport::withAddressSpaceHeadroom(size_t(64) << 20, [&] { result = parser->parse(); }); });
    // Each check exits with its own code, 1 to 4, so a failed run shows which one it was.
    if (result != NResultFail) {
        fprintf(stderr, "result %d\n", result);
        _exit(1);
    }
    // Running out of memory differs from malformed input here: after a syntax error the partial
    // tree stays, but now document() must be null.
    if (parser->document()) {
        fprintf(stderr, "the partial tree stayed\n");
        _exit(2);
    }
    size_t at = log.find("Parse error out of memory at ");
    if (at == std::string::npos || log.find("Parse error", at + 1) != std::string::npos) {
        fprintf(stderr, "log: %s\n", log.c_str());
        _exit(3);
    }
    // The parser and the process go on: the same parser reads a small document.
    NSmartPtr<NXMLParser> small = NNew<NXMLParser>(xmlBytesOf("<r><c/></r>"));
    if (small->parse() != NResultOK || small->document()->children()->count() != 1) {
        fprintf(stderr, "no parse after running out of memory\n");
        _exit(4);
    }
    // EXPECT_EXIT matches this text on stderr, so it must agree with the pattern given in the test
    // below.
    fprintf(stderr, "failed as it should\n");
    // _exit ends the child at once, without running exit handlers or static destructors.
    _exit(0);
}

} // namespace

// A document whose tree needs more memory than the process may have fails
// the read, frees what was built and logs once, rather than ending the
// process: a wide document of small elements and one nested 400,000 deep.
// Each runs in a child process under an address-space limit.
TEST(XMLParserDeathTest, ATreeBeyondTheMemoryLimitFailsTheReadAndIsFreed)
{
    // A million elements of 14 bytes make about 14 MB of input, each with an attribute dictionary
    // and a text to store.
    std::string wide = "<r>";
    for (int i = 0; i < 1000000; ++i)
        wide += "<a x='1'>t</a>";
    wide += "</r>";
    EXPECT_EXIT(parseOutOfMemory(wide), testing::ExitedWithCode(0), "failed as it should");
    // Only 2.8 MB of input, but the tree freed after the failure is a single long chain, where one
    // stack frame per level could overflow the stack.
    std::string deep;
    for (int i = 0; i < 400000; ++i)
        deep += "<a>";
    for (int i = 0; i < 400000; ++i)
        deep += "</a>";
    EXPECT_EXIT(parseOutOfMemory(deep), testing::ExitedWithCode(0), "failed as it should");
}
#endif
