#include <gtest/gtest.h>
#include <random>
#include <string>
#include <vector>

#include "MemoryStreams.h"
#include "NDebug.h"
#include "NString.h"
#include "NTextToStream.h"
#include "NTextToString.h"
#include "TestSupport.h"

using testsupport::captureDebugOutput;
using testsupport::toHex;
using testsupport::utf8;

TEST(TextToString, AppendsToItsTarget)
{
    NSmartPtr<NTextToString> sink = NNew<NTextToString>();
    MTextOutput* out = sink.get();
    // Without a target nothing can be written.
    EXPECT_EQ(out->appendUTF8("x"), NResultNotReady);
    EXPECT_EQ(out->appendBuffer(u"x", 1), NResultNotReady);
    EXPECT_EQ(out->appendFormat("%d", 1), -1);

    NSmartPtr<NMutableString> first = NMutableString::mutableString();
    NSmartPtr<NMutableString> second = NMutableString::mutableString();
    sink->setString(first);
    EXPECT_EQ(first->retainCount(), 2);
    sink->setString(second);
    EXPECT_EQ(first->retainCount(), 1) << "the old target is released";
    EXPECT_EQ(second->retainCount(), 2);

    EXPECT_EQ(out->appendUTF8("a\xC3\xA9"), 0);
    EXPECT_EQ(out->appendString(NSTR("b")), 0);
    EXPECT_EQ(out->appendSubstring(NSTR("0123"), NMakeRange(1, 2)), 0);
    EXPECT_EQ(out->appendBuffer(u"\u263A", 1), 0);
    EXPECT_EQ(out->appendBuffer("\xE2\x82\xAC", 3), 0);
    EXPECT_EQ(out->appendChar(u'-'), 0);
    EXPECT_EQ(out->appendChars(u'=', 20), 0);
    EXPECT_EQ(out->appendFormat(NSTR("<%d>"), 5), 0);
    EXPECT_EQ(out->appendFormat("<%s>", "u"), 0);
    EXPECT_EQ(utf8(second),
              "a\xC3\xA9"
              "b12\xE2\x98\xBA\xE2\x82\xAC-"
                  + std::string(20, '=') + "<5><u>");

    // Text the string cannot take is reported.
    captureDebugOutput([&] { EXPECT_EQ(out->appendUTF8("\xC3("), -1); });
    EXPECT_EQ(out->appendBuffer("ok\xFF", 3), -1);
    EXPECT_EQ(utf8(second).substr(utf8(second).size() - 2), "ok") << "what came before stays";
}

namespace {

struct StreamSink {
    NSmartPtr<MemoryOutputStream> stream = NNew<MemoryOutputStream>();
    NSmartPtr<NTextToStream> sink = NNew<NTextToStream>();
    StreamSink() { EXPECT_EQ(sink->setOutputStream(stream), 0); }
    MTextOutput* out() { return sink.get(); }
    std::string hex() const { return toHex(stream->bytes.data(), stream->bytes.size()); }
};

} // namespace

TEST(TextToStream, EncodesUTF8)
{
    static const NUniChar smile[] = {0xD83D, 0xDE00};
    StreamSink a;
    EXPECT_EQ(a.out()->appendBuffer(smile, 2), 0);
    EXPECT_EQ(a.hex(), "f09f9880");
    EXPECT_EQ(a.stream->writes.size(), 1u);

    NSmartPtr<NString> string = NString::stringWithCharacters(smile, 2);
    StreamSink b;
    EXPECT_EQ(b.out()->appendSubstring(string, NMakeRange(0, 2)), 0);
    EXPECT_EQ(b.out()->appendString(string), 0);
    EXPECT_EQ(b.out()->appendSubstring(string, NMakeRange(1, 0)), 0);
    EXPECT_EQ(b.hex(), "f09f9880f09f9880");

    StreamSink c;
    EXPECT_EQ(c.out()->appendUTF8("h\xC3\xA9"), 0);
    EXPECT_EQ(c.out()->appendBuffer("\xFF\xFE", 2), 0) << "UTF-8 bytes go out unchanged";
    EXPECT_EQ(c.out()->appendChar(0xE9), 0);
    EXPECT_EQ(c.out()->appendChars(u'.', 40), 0);
    EXPECT_EQ(c.out()->appendFormat("%C%d", 0x263A, 7), 0);
    EXPECT_EQ(c.stream->bytes,
              "h\xC3\xA9\xFF\xFE\xC3\xA9" + std::string(40, '.')
                  + "\xE2\x98\xBA"
                    "7");
}

TEST(TextToStream, TextThatCannotBeEncodedFails)
{
    static const NUniChar units[] = {'a', 0xD83D, 'b', 0xDC00, 'c'};
    NSmartPtr<NString> string = NString::stringWithCharacters(units, 5);

    // A range that ends on a high surrogate: the text before it is written.
    StreamSink a;
    std::string log = captureDebugOutput([&] { EXPECT_EQ(a.out()->appendSubstring(string, NMakeRange(0, 2)), -1); });
    EXPECT_EQ(a.stream->bytes, "a");
    EXPECT_NE(log.find("string ends on high surrogate\n"), std::string::npos) << log;

    // A high surrogate followed by something else, and a lone low surrogate.
    StreamSink b;
    EXPECT_EQ(b.out()->appendSubstring(string, NMakeRange(0, 3)), -1);
    EXPECT_EQ(b.stream->bytes, "a");
    StreamSink c;
    EXPECT_EQ(c.out()->appendSubstring(string, NMakeRange(2, 3)), -1);
    EXPECT_EQ(c.stream->bytes, "b");
    StreamSink d;
    EXPECT_EQ(d.out()->appendBuffer(units + 2, 3), -1);
    EXPECT_EQ(d.stream->bytes, "b");
    StreamSink e;
    EXPECT_EQ(e.out()->appendChars(0xD800, 3), -1);
    EXPECT_EQ(e.stream->bytes, "");

    // The formatter reports it.
    StreamSink f;
    EXPECT_EQ(f.out()->appendFormat("x%Cy", 0xDC00), -1);
}

TEST(TextToStream, StreamResultsComeBackAsTheyAre)
{
    NSmartPtr<NTextToStream> sink = NNew<NTextToStream>();
    EXPECT_EQ(sink->appendBuffer(u"a", 1), NResultNotReady);
    EXPECT_EQ(sink->appendBuffer("a", 1), NResultNotReady);
    EXPECT_EQ(sink->appendString(NSTR("a")), NResultNotReady);
    EXPECT_EQ(sink->appendBytesEncoding("a", 1, NUTF8StringEncoding), NResultNotReady);

    StreamSink a;
    a.stream->failFromWrite = 1;
    a.stream->failure = -109;
    std::u16string text(400, u'x');
    EXPECT_EQ(a.out()->appendBuffer(text.data(), text.size()), -109);
    EXPECT_EQ(a.stream->writes.size(), 2u) << "the first failure stops the write";
    EXPECT_EQ(a.out()->appendUTF8("more"), -109);
    EXPECT_EQ(a.out()->appendFormat("%d", 5), -1);
}

// Long text goes out in chunks of at most 170 units, each with one write;
// a surrogate pair cut by a chunk's end goes with the next chunk. The bytes
// must be what Python's UTF-8 codec makes of the same text.
TEST(TextToStream, ChunksAgreeWithPython)
{
    std::mt19937 random(11);
    std::u16string text;
    while (text.size() < 5000) {
        switch (random() % 5) {
        case 0:
            text += char16_t(0x20 + random() % 0x5F);
            break;
        case 1:
            text += char16_t(0x80 + random() % 0x780);
            break;
        case 2:
            text += char16_t(0xE000 + random() % 0x2000);
            break;
        default: {
            uint32_t codePoint = 0x10000 + random() % 0x100000;
            text += char16_t(0xD800 + ((codePoint - 0x10000) >> 10));
            text += char16_t(0xDC00 + (codePoint & 0x3FF));
        }
        }
    }
    // A pair across the first chunk boundary.
    text[169] = 0xD83D;
    text[170] = 0xDE00;
    if (text[171] >= 0xDC00 && text[171] <= 0xDFFF)
        text[171] = 'x';

    StreamSink a;
    ASSERT_EQ(a.out()->appendBuffer(text.data(), text.size()), 0);
    std::string expected = testsupport::runPython("import sys\n"
                                                  "units = bytes.fromhex(sys.stdin.read()).decode('utf-16-le')\n"
                                                  "print(units.encode('utf-8').hex(), end='')\n",
                                                  toHex(text.data(), text.size() * 2));
    EXPECT_EQ(a.hex(), expected);
    EXPECT_EQ(a.stream->writes[1].substr(0, 4), "\xF0\x9F\x98\x80") << "the cut pair starts the second chunk";
    for (const std::string& write : a.stream->writes)
        EXPECT_LE(write.size(), 170u * 3);
    EXPECT_LE(a.stream->writes.size(), text.size() / 169 + 1);

    // The same text through a string and appendString.
    NSmartPtr<NString> string = NString::stringWithCharacters(text.data(), text.size());
    StreamSink b;
    ASSERT_EQ(b.out()->appendString(string), 0);
    EXPECT_EQ(b.hex(), expected);
}

class TextToStreamDeathTest : public ::testing::Test {
protected:
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

TEST_F(TextToStreamDeathTest, OnlyUTF8IsWritten)
{
    StreamSink a;
    EXPECT_DEATH(a.out()->appendCStringEncoding("x", NASCIIStringEncoding),
                 "ASSERTION FAILED at .*NTextToStream.cpp:[0-9]+:\n\n");
}
