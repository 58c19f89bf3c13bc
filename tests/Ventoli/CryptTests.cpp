/*
 * Checks base64 and MD5 three ways: against fixed vectors, against each other across their
 * different entry points, and against Python's own modules over random buffers. The small helpers
 * turn library data and digests into plain std::string values, so that a mismatch prints as
 * readable text. Buffers travel to Python as lines of hex and its answers are matched by position,
 * so both sides must keep the same order.
 */
#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

#include "NBase64.h"
#include "NData.h"
#include "NMD5.h"
#include "NMutableData.h"
#include "NString.h"
#include "TestSupport.h"
#include "VentoliTestSupport.h"

using testsupport::toHex;
using testsupport::utf8;

namespace {

// The length is passed along with the pointer, so zero bytes inside the text are kept.
NSmartPtr<NData> bytesOf(const std::string& text) { return NData::dataWithBytes(text.data(), text.size()); }

// Null becomes the text "<null>", so a refused decoding fails a comparison as a mismatch instead
// of being dereferenced.
std::string textOf(NData* data)
{
    return data ? std::string(static_cast<const char*>(data->bytes()), data->length()) : "<null>";
}

std::string md5Hex(const std::string& bytes)
{
    unsigned char digest[16];
    NMD5::md5(reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(), digest);
    return toHex(digest, 16);
}

} // namespace

TEST(Base64, RfcVectorsEncodeAndDecode)
{
    const char* vectors[][2] = {{"", ""},
                                {"f", "Zg=="},
                                {"fo", "Zm8="},
                                {"foo", "Zm9v"},
                                {"foob", "Zm9vYg=="},
                                {"fooba", "Zm9vYmE="},
                                {"foobar", "Zm9vYmFy"}};
    for (const auto& v : vectors) {
        EXPECT_EQ(utf8(NBase64::base64encode(bytesOf(v[0]))), v[1]);
        // The target starts with one byte, so the expected "x" in front shows that the encoding is
        // appended and does not replace what was there.
        NSmartPtr<NMutableData> target = NMutableData::mutableDataWithBytes("x", 1);
        NBase64::base64encodeToData(bytesOf(v[0]), target);
        EXPECT_EQ(textOf(target), std::string("x") + v[1]);
        EXPECT_EQ(textOf(NBase64::base64decode(NString::stringWithUTF8String(v[1]))), v[0]);
    }
}

TEST(Base64, DecodingEdgeCases)
{
    // Padding is optional, and surplus padding after a whole group is ignored. "Zm9" carries 18
    // bits and gives the two whole bytes "fo", but the lone "Y" left over in "Zm9vY" carries only
    // 6 bits, less than a byte, so the whole text is refused. Padding alone gives empty data, not
    // null.
    const struct {
        const char* text;
        const char* bytes; // null: the decoding gives null
    } cases[] = {
        {"", ""},
        {"====", ""},
        {"=", ""},
        {"Zm9v=", "foo"},
        {"Zm9", "fo"},
        {"Zg", "f"},
        {"Zm9vYg==", "foob"},
        {"Zm9v\nYmFy", nullptr},
        {"Zm9v YmFy", nullptr},
        {"Zm9vY", nullptr},
        {"Z", nullptr},
        {"Z===", nullptr},
        {"Zm=v", nullptr},
        {"Zm9v*", nullptr},
        {"Zm\u00E9v", nullptr},
    };
    for (const auto& c : cases) {
        NSmartPtr<NMutableData> data = NBase64::base64decode(NString::stringWithUTF8String(c.text));
        if (c.bytes) {
            ASSERT_NE(data.get(), nullptr) << c.text;
            EXPECT_EQ(textOf(data), c.bytes) << c.text;
        } else {
            EXPECT_EQ(data.get(), nullptr) << c.text;
        }
    }
}

TEST(MD5, RfcSuite)
{
    const char* suite[][2] = {
        {"", "d41d8cd98f00b204e9800998ecf8427e"},
        {"a", "0cc175b9c0f1b6a831c399e269772661"},
        {"abc", "900150983cd24fb0d6963f7d28e17f72"},
        {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
        {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
        {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
        {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
         "57edf4a22be3c955ac49da2e2107b67a"},
    };
    for (const auto& s : suite) {
        EXPECT_EQ(md5Hex(s[0]), s[1]) << s[0];
        EXPECT_EQ(utf8(NMD5::md5string(NString::stringWithUTF8String(s[0]), false)), s[1]);
        std::string upper = s[1];
        for (char& c : upper)
            c = char(toupper(c));
        EXPECT_EQ(utf8(NMD5::md5string(NString::stringWithUTF8String(s[0]), true)), upper);
    }
}

TEST(MD5, OneShotObjectAndChunkedUpdatesAgree)
{
    std::mt19937 random(42);
    // The lengths sit around MD5's 64-byte block. The padding needs at least 9 bytes, so 55 still
    // fits one block (55 + 9 = 64) while 56 spills into a second; 119 and 120 do the same for two
    // blocks.
    for (size_t length : {0u, 1u, 55u, 56u, 63u, 64u, 65u, 119u, 120u, 1000u, 4097u}) {
        std::string bytes(length, '\0');
        for (char& c : bytes)
            c = char(random());
        std::string oneShot = md5Hex(bytes);
        for (size_t piece : {1u, 3u, 63u, 64u, 100u}) {
            NSmartPtr<NMD5> md5 = NNew<NMD5>();
            // The last piece is cut to what remains: length 65 in pieces of 64 gives updates of 64
            // and 1. Length 0 makes no update before finishing.
            for (size_t at = 0; at < length; at += piece)
                md5->update(reinterpret_cast<const unsigned char*>(bytes.data()) + at, std::min(piece, length - at));
            unsigned char digest[16];
            md5->finish(nullptr, digest);
            EXPECT_EQ(toHex(digest, 16), oneShot) << length << " in pieces of " << piece;
        }
        NMD5Context context;
        NMD5::startInternal(&context);
        NMD5::updateInternal(&context, reinterpret_cast<const unsigned char*>(bytes.data()), length);
        unsigned char digest[16];
        NMD5::finishInternal(&context, digest);
        EXPECT_EQ(toHex(digest, 16), oneShot);
        const NMD5Context cleared = {};
        EXPECT_EQ(memcmp(&context, &cleared, sizeof(context)), 0) << "finishing clears the context";
    }
}

TEST(MD5, StringDigestCoversTheWholeText)
{
    // A zero unit inside the text is part of its UTF-8 bytes.
    const char16_t units[] = {u'a', 0, u'b', u'\u00E9'};
    NSmartPtr<NString> text = NString::stringWithCharacters(reinterpret_cast<const NUniChar*>(units), 4);
    // The explicit 5 counts a, the zero, b and the two UTF-8 bytes of the accented letter; without
    // it the literal would end at the zero.
    EXPECT_EQ(utf8(NMD5::md5string(text, false)), md5Hex(std::string("a\0b\xC3\xA9", 5)));
    EXPECT_NE(utf8(NMD5::md5string(text, false)), md5Hex("a"));
}

TEST(CryptPython, Base64AndMD5MatchPythonOverRandomBuffers)
{
    std::mt19937 random(1214);
    std::string input;
    std::vector<std::string> buffers;
    for (int i = 0; i < 60; ++i) {
        // The first 30 buffers stay below 80 bytes, the rest reach up to 69999.
        std::string bytes(size_t(random() % (i < 30 ? 80 : 70000)), '\0');
        for (char& c : bytes)
            c = char(random());
        buffers.push_back(bytes);
        // An empty buffer still sends its newline, so it gets an answer line of its own.
        input += toHex(bytes.data(), bytes.size()) + "\n";
    }
    std::string script = R"PY(
import base64, hashlib, sys
for line in sys.stdin.read().split("\n")[:-1]:
    data = bytes.fromhex(line)
    print(base64.b64encode(data).decode(), hashlib.md5(data).hexdigest())
)PY";
    std::string output = testsupport::runPython(script, input);
    size_t at = 0;
    for (const std::string& bytes : buffers) {
        size_t end = output.find('\n', at);
        ASSERT_NE(end, std::string::npos);
        std::string line = output.substr(at, end - at);
        at = end + 1;
        // Base64 text holds no space, so the first one ends it; for an empty buffer the line
        // starts with the space.
        size_t space = line.find(' ');
        std::string base64 = line.substr(0, space);
        EXPECT_EQ(utf8(NBase64::base64encode(bytesOf(bytes))), base64);
        EXPECT_EQ(textOf(NBase64::base64decode(NString::stringWithUTF8String(base64.c_str()))), bytes);
        EXPECT_EQ(md5Hex(bytes), line.substr(space + 1));
    }
}
