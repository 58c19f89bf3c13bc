/*
 * Checks a printf-like formatting engine by the text it writes and the number it returns. Tables
 * of directives run through formatEverywhere, which sends one format and argument through four
 * routes: a mutable string with a UTF-8 and with a UTF-16 format, and two sinks called through
 * MTextOutput. Further tests cover damaged UTF-8, a string used as its own format or argument,
 * width limits and long strings. Random integers and doubles are compared with snprintf, leaving
 * out values where the rounding rules differ. The last tests follow the engine into log lines and
 * assertion messages.
 */
#include <gtest/gtest.h>

#include <cfloat>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <regex>
#include <string>

#include "MemoryStreams.h"
#include "NDebug.h"
#include "NString.h"
#include "NStringFormatHelper.h"
#include "NTextToStream.h"
#include "NTextToString.h"
#include "TestSupport.h"

using testsupport::utf8;

namespace {

// One argument of a directive, of the type the directive reads.
struct Arg {
    // Tells callWith which member to read and with which type to pass it. A variadic call carries
    // no type information, so the kind has to match what the directive in the format takes.
    enum Kind {
        None,
        Int,
        UInt,
        Long,
        ULong,
        LongLong,
        ULongLong,
        Double,
        CStr,
        UStr,
        Ptr,
        Obj
    } kind = None;
    // Holds the value for Int, Long and LongLong alike; u does the same for the unsigned kinds.
    // Widening here and narrowing back in callWith loses nothing, as the value came from the
    // narrower type.
    long long i = 0;
    unsigned long long u = 0;
    double d = 0;
    const char* s = nullptr;
    const NUniChar* us = nullptr;
    const void* p = nullptr;
    NObject* o = nullptr;
};

// Leaves kind at None, so callWith passes nothing after the format. It suits formats that read no
// argument, such as "%%" or an unknown directive.
Arg none() { return Arg{}; }
Arg i32(int v)
{
    Arg a;
    a.kind = Arg::Int;
    a.i = v;
    return a;
}
Arg u32(unsigned v)
{
    Arg a;
    a.kind = Arg::UInt;
    a.u = v;
    return a;
}
// Long has a kind apart from LongLong, even where both have 64 bits, so that "%ld" and "%lld" are
// each given exactly the type they name.
Arg i64l(long v)
{
    Arg a;
    a.kind = Arg::Long;
    a.i = v;
    return a;
}
Arg u64l(unsigned long v)
{
    Arg a;
    a.kind = Arg::ULong;
    a.u = v;
    return a;
}
Arg i64(long long v)
{
    Arg a;
    a.kind = Arg::LongLong;
    a.i = v;
    return a;
}
Arg u64(unsigned long long v)
{
    Arg a;
    a.kind = Arg::ULongLong;
    a.u = v;
    return a;
}
Arg dbl(double v)
{
    Arg a;
    a.kind = Arg::Double;
    a.d = v;
    return a;
}
// Keeps only the pointer, so the text must outlive the Arg. Null is allowed and is used to check
// what "%s" makes of it.
Arg cstr(const char* v)
{
    Arg a;
    a.kind = Arg::CStr;
    a.s = v;
    return a;
}
Arg ustr(const NUniChar* v)
{
    Arg a;
    a.kind = Arg::UStr;
    a.us = v;
    return a;
}
Arg ptr(const void* v)
{
    Arg a;
    a.kind = Arg::Ptr;
    a.p = v;
    return a;
}
// Takes no reference; the object has to be kept alive by the caller, as the plain object in
// DirectivesOnEverySink is.
Arg obj(NObject* v)
{
    Arg a;
    a.kind = Arg::Obj;
    a.o = v;
    return a;
}

// Calls `f` with the argument as the variadic tail.
template <class F> NResult callWith(const Arg& a, F&& f)
{
    // Each case is a separate call because the type of a variadic argument is fixed when the call
    // is compiled. The callable must therefore accept any one of these types, or nothing, and the
    // callers pass generic lambdas with a parameter pack.
    switch (a.kind) {
    case Arg::None:
        return f();
    case Arg::Int:
        return f(int(a.i));
    case Arg::UInt:
        return f(unsigned(a.u));
    case Arg::Long:
        return f(long(a.i));
    case Arg::ULong:
        return f((unsigned long)a.u);
    case Arg::LongLong:
        return f(a.i);
    case Arg::ULongLong:
        return f(a.u);
    case Arg::Double:
        return f(a.d);
    case Arg::CStr:
        return f(a.s);
    case Arg::UStr:
        return f(a.us);
    case Arg::Ptr:
        return f(a.p);
    case Arg::Obj:
        return f(a.o);
    }
    // Reached only if kind holds no listed value. No test expects -99, so it would show as a
    // failure.
    return -99;
}

// What each kind of sink makes of one format and argument.
struct Outputs {
    std::string stringUTF8Format;
    std::string stringUTF16Format;
    std::string textToString;
    std::string textToStream;
    // The number of directives carried out, as returned by the string with the UTF-8 format;
    // formatEverywhere checks that the UTF-16 form returns the same.
    NResult count = 0;
};

// A fresh output is used for every route, so no route sees text from another. Differences in
// return values are recorded here with the format, while the texts are handed back for the caller
// to compare.
Outputs formatEverywhere(const char* format, const Arg& arg)
{
    Outputs out;
    NSmartPtr<NString> wideFormat = NString::stringWithUTF8String(format);

    NSmartPtr<NMutableString> a = NMutableString::mutableString();
    out.count = callWith(arg, [&](auto... v) { return a->appendFormat(format, v...); });
    out.stringUTF8Format = utf8(a);

    NSmartPtr<NMutableString> b = NMutableString::mutableString();
    NResult wideCount = callWith(arg, [&](auto... v) { return b->appendFormat(wideFormat.get(), v...); });
    EXPECT_EQ(wideCount, out.count) << format;
    out.stringUTF16Format = utf8(b);

    // Through the sink interface: the engine compiled for MTextOutput.
    NSmartPtr<NMutableString> c = NMutableString::mutableString();
    NSmartPtr<NTextToString> toString = NNew<NTextToString>();
    toString->setString(c);
    MTextOutput* sink = toString.get();
    // A sink answers 0 for success where a string answers with the count, so the count cannot be
    // compared on this route.
    EXPECT_EQ(callWith(arg, [&](auto... v) { return sink->appendFormat(format, v...); }), 0) << format;
    out.textToString = utf8(c);

    NSmartPtr<MemoryOutputStream> stream = NNew<MemoryOutputStream>();
    NSmartPtr<NTextToStream> toStream = NNew<NTextToStream>();
    toStream->setOutputStream(stream);
    // The same pointer now leads to the stream sink. This route takes the UTF-16 format and the
    // other sink the UTF-8 one, so both format types are tried through the interface.
    sink = toStream.get();
    EXPECT_EQ(callWith(arg, [&](auto... v) { return sink->appendFormat(wideFormat.get(), v...); }), 0) << format;
    out.textToStream = stream->bytes;
    return out;
}

} // namespace

TEST(FormatEngine, DirectivesOnEverySink)
{
    NSmartPtr<NObject> plain = NNew<NObject>();
    static const NUniChar wide[] = u"wide";
    // Some rows differ from C on purpose. "%4.4X" of 0xAB gives "  AB", since precision adds no
    // zeros to integers. "%.2f" of 2.675 gives 2.68, because the scaled double is 267.5 and halves
    // round away from zero. "%p" writes no 0x, "%10N" ignores its width, "%c" of 0x141 keeps the
    // low byte 0x41 and gives "A", and a null "%s" writes nothing.
    const struct {
        const char* format;
        Arg arg;
        const char* expected;
        // "%%" counts as a directive carried out, while plain text, unknown directives and
        // unfinished ones count nothing.
        NResult count;
    } table[] = {
        {"50%% done", none(), "50% done", 1},
        {"plain text", none(), "plain text", 0},
        // integers
        {"%5d", i32(42), "   42", 1},
        {"%-5d|", i32(42), "42   |", 1},
        {"%-05d|", i32(42), "42   |", 1},
        {"%05d", i32(-42), "-0042", 1},
        {"%5d", i32(-42), "  -42", 1},
        {"%+d", i32(5), "+5", 1},
        {"%+u", u32(5), "+5", 1},
        {"% d", i32(5), " 5", 1},
        {"%+ d", i32(5), "+5", 1},
        {"%i", i32(-7), "-7", 1},
        {"%d", i32(INT_MIN), "-2147483648", 1},
        {"%x", u32(255), "ff", 1},
        {"%X", u32(255), "FF", 1},
        {"%08x", u32(255), "000000ff", 1},
        {"%4.4X", u32(0xAB), "  AB", 1},
        {"%b", u32(5), "101", 1},
        {"%o", u32(8), "10", 1},
        {"%p", ptr(reinterpret_cast<void*>(0x1000)), "1000", 1},
        {"%lld", i64(LLONG_MAX), "9223372036854775807", 1},
        {"%lld", i64(LLONG_MIN), "-9223372036854775808", 1},
        {"%llu", u64(ULLONG_MAX), "18446744073709551615", 1},
        {"%llx", u64(ULLONG_MAX), "ffffffffffffffff", 1},
        {"%llb", u64(1ULL << 63), "1000000000000000000000000000000000000000000000000000000000000000", 1},
        {"%ld", i64l(4294967296L), "4294967296", 1},
        {"%lu", u64l(ULONG_MAX), "18446744073709551615", 1},
        {"%hd", i32(5), "5", 1},
        {"%hhx", u32(255), "ff", 1},
        // fixed point
        {"%f", dbl(3.14159), "3.141590", 1},
        {"%.2f", dbl(0.29), "0.29", 1},
        {"%.2f", dbl(2.3), "2.30", 1},
        {"%.2f", dbl(2.675), "2.68", 1},
        {"%.0f", dbl(2.5), "3", 1},
        {"%.f", dbl(2.5), "3", 1},
        {"%.2f", dbl(-0.001), "-0.00", 1},
        {"%f", dbl(-0.0), "0.000000", 1},
        {"%8.3f", dbl(3.14159), "   3.142", 1},
        {"%08.3f", dbl(3.14159), "0003.142", 1},
        {"%08.3f", dbl(-3.14159), "-003.142", 1},
        {"%+.1f", dbl(2.0), "+2.0", 1},
        {"% .1f", dbl(2.0), " 2.0", 1},
        {"%-8.2f|", dbl(1.5), "1.50    |", 1},
        {"%f", dbl(NAN), "nan", 1},
        {"%f", dbl(INFINITY), "inf", 1},
        {"%f", dbl(-INFINITY), "-inf", 1},
        {"%05f", dbl(-INFINITY), " -inf", 1},
        {"%.0f", dbl(1e20), "100000000000000000000", 1},
        {"%.3f", dbl(18446744073709551616.0), "18446744073709551616.000", 1},
        {"%.1f", dbl(-1e19), "-10000000000000000000.0", 1},
        {"%.30f", dbl(0.1), "0.100000000000000005551115123126", 1},
        // strings
        {"[%s]", cstr(nullptr), "[]", 1},
        {"%10s", cstr("abc"), "       abc", 1},
        {"%-10s|", cstr("abc"), "abc       |", 1},
        {"%010s", cstr("abc"), "       abc", 1},
        {"%3s", cstr("\xC3\xA9"), "  \xC3\xA9", 1},
        {"%s", cstr("\xF0\x9F\x98\x80!"), "\xF0\x9F\x98\x80!", 1},
        {"%S", ustr(wide), "wide", 1},
        {"%6ls", ustr(wide), "  wide", 1},
        // objects
        {"%N", obj(nullptr), "(null)", 1},
        {"%N", obj(NSTR("text")), "text", 1},
        {"%O", obj(plain), "NObject", 1},
        {"<%n>", obj(NSTR("n")), "<n>", 1},
        {"%10N", obj(NSTR("w")), "w", 1},
        {"%@", obj(nullptr), "(null)", 1},
        {"%@", obj(NSTR("str")), "str", 1},
        // characters
        {"%c", i32(65), "A", 1},
        {"%c", i32(0xE9), "\xC3\xA9", 1},
        {"%c", i32(0x141), "A", 1},
        {"%C", i32(0x263A), "\xE2\x98\xBA", 1},
        // what the engine does not know, and unfinished directives
        {"a%eb", none(), "ab", 0},
        {"a%5.2gb", none(), "ab", 0},
        {"%*d", none(), "d", 0},
        {"a%\xC3\xA9z", none(), "az", 0},
        {"ab%", none(), "ab%", 0},
        {"ab%-", none(), "ab", 0},
        {"ab% +0", none(), "ab", 0},
        {"ab%12", none(), "ab%12", 0},
        {"ab%12.", none(), "ab%12.", 0},
        {"ab%.34", none(), "ab%.34", 0},
        {"ab%ll", none(), "ab", 0},
        {"ab%h", none(), "ab", 0},
    };
    for (const auto& row : table) {
        Outputs out = formatEverywhere(row.format, row.arg);
        EXPECT_EQ(out.stringUTF8Format, row.expected) << row.format;
        EXPECT_EQ(out.stringUTF16Format, row.expected) << row.format;
        EXPECT_EQ(out.textToString, row.expected) << row.format;
        EXPECT_EQ(out.textToStream, row.expected) << row.format;
        EXPECT_EQ(out.count, row.count) << row.format;
    }
}

TEST(FormatEngine, UTF16FormatStopsAtZeroUnit)
{
    static const NUniChar units[] = {'a', 'b', 0, 'c', 'd'};
    // The string keeps all five units, as the length check confirms, so the early stop in the
    // output comes from the engine and not from a shortened format.
    NSmartPtr<NString> format = NString::stringWithCharacters(units, 5);
    ASSERT_EQ(format->length(), 5u);
    EXPECT_EQ(utf8(NString::stringWithFormat(format.get())), "ab");

    // "%" followed by a zero unit: the "%" is dropped and the format ends.
    static const NUniChar percent[] = {'a', '%', 0, 'd'};
    format = NString::stringWithCharacters(percent, 4);
    // The 5 is never read, because the format ends before the "d" that would have asked for it.
    EXPECT_EQ(utf8(NString::stringWithFormat(format.get(), 5)), "a");

    // An empty format writes nothing and counts nothing.
    NSmartPtr<NMutableString> out = NMutableString::mutableString();
    EXPECT_EQ(out->appendFormat(""), 0);
    EXPECT_EQ(out->appendFormat(NSTR("")), 0);
    EXPECT_EQ(out->length(), 0u);
}

TEST(FormatEngine, CountsDirectivesCarriedOut)
{
    NSmartPtr<NMutableString> out = NMutableString::mutableString();
    // "%e" is unknown: it writes nothing, is not counted and takes no argument, so 3.0 is still
    // there for "%f". The four counted are "%d", "%s", "%%" and "%f", and the two blanks around
    // the dropped directive both remain.
    EXPECT_EQ(out->appendFormat("%d %s %e %% %f", 1, "two", 3.0), 4);
    EXPECT_EQ(utf8(out), "1 two  % 3.000000");
}

TEST(FormatEngine, LostTextIsReported)
{
    // UTF-8 of %s that does not convert: that directive writes nothing.
    std::string log;
    NSmartPtr<NMutableString> out = NMutableString::mutableString();
    // The byte 0xFF cannot occur in UTF-8. The brackets around the directive are still written, so
    // the -1 is the only sign in the result that text was lost.
    log = testsupport::captureDebugOutput([&] { EXPECT_EQ(out->appendFormat("[%s]", "\xFF"), -1); });
    EXPECT_EQ(utf8(out), "[]");
    EXPECT_NE(log.find("conv utf8 fail3"), std::string::npos) << log;

    // A UTF-8 format that does not decode keeps what came before.
    out = NMutableString::mutableString();
    // 0xC3 opens a two-byte sequence that "z" cannot complete, and both are lost. Formatting goes
    // on after them, so "%d" still writes its 1, yet the call returns -1.
    EXPECT_EQ(out->appendFormat("a\xC3z%d", 1), -1);
    EXPECT_EQ(utf8(out), "a1");

    // The same through the sink interface.
    NSmartPtr<NTextToString> sink = NNew<NTextToString>();
    out = NMutableString::mutableString();
    sink->setString(out);
    testsupport::captureDebugOutput([&] { EXPECT_EQ(sink->appendFormat("<%s>", "\xC3"), -1); });
    EXPECT_EQ(utf8(out), "<>");
    // An earlier failure does not stick to the sink: the next call succeeds and appends after what
    // was already there.
    EXPECT_EQ(sink->appendFormat("<%s>", "ok"), 0);
    EXPECT_EQ(utf8(out), "<><ok>");
}

TEST(FormatEngine, FormatMayBeTheStringItself)
{
    NSmartPtr<NMutableString> out = NMutableString::mutableStringWithFormat("x%%d");
    EXPECT_EQ(utf8(out), "x%d");
    // The engine reads the format from the string it is writing to. The format must be taken as it
    // stood at the start, "x%d"; read live, it would grow with its own output.
    EXPECT_EQ(out->appendFormat(out.get(), 5), 1);
    EXPECT_EQ(utf8(out), "x%dx5");

    // A format taken from the string's own UTF-8 form.
    out = NMutableString::mutableStringWithFormat("[%%d]");
    // Here the pointer leads to memory that belongs to the string, so the format has to survive
    // whatever appending does to that memory.
    EXPECT_EQ(out->appendFormat(out->UTF8String(), 7), 1);
    EXPECT_EQ(utf8(out), "[%d][7]");

    // The string as an argument of its own format.
    out = NMutableString::mutableStringWithFormat("ab");
    // Each directive sees the string as it has grown so far. "ab" becomes "ab-", "%@" appends that
    // to give "ab-ab-", the next dash gives "ab-ab--", and "%N" doubles it.
    out->appendFormat("-%@-%N", static_cast<NObject*>(out.get()), static_cast<NObject*>(out.get()));
    EXPECT_EQ(utf8(out), "ab-ab--ab-ab--");
}

TEST(FormatEngine, FieldWidthsAreCapped)
{
    // The limits are static members of the helper template; MTextOutput is named only to reach
    // them.
    const uint64_t cap = NStringFormatHelper<MTextOutput>::kMaxFieldWidth;
    // Huge widths are cut to the cap instead of overflowing or filling memory, and the directive
    // still counts as carried out. "%4096d" is within the cap and must come out in full. Doubles
    // have limits of their own: in the last row the 2 stands for the "1" and the point, followed
    // by the greatest number of decimals.
    const struct {
        const char* format;
        Arg arg;
        uint64_t length;
    } table[] = {
        {"%9999999999d", i32(1), cap},
        {"%-9999999999d", i32(1), cap},
        {"%09999999999x", u32(1), cap},
        {"%9999999999s", cstr("abc"), cap},
        {"%4097S", ustr(u"abc"), cap},
        {"%4096d", i32(-1), 4096},
        {"%9999999999f", dbl(1.0), NStringFormatHelper<MTextOutput>::kMaxDoubleWidth},
        {"%.9999999999f", dbl(1.0), 2 + NStringFormatHelper<MTextOutput>::kMaxPrecision},
    };
    for (const auto& row : table) {
        NSmartPtr<NMutableString> out = NMutableString::mutableString();
        EXPECT_EQ(callWith(row.arg, [&](auto... v) { return out->appendFormat(row.format, v...); }), 1) << row.format;
        EXPECT_EQ(out->length(), row.length) << row.format;
    }
}

TEST(FormatEngine, LongStringsConvertOnTheHeap)
{
    // %s converts on the stack below 4096 bytes and in allocated memory above.
    for (size_t length : {4095u, 4096u, 70000u}) {
        // The marker at the front and the two-byte character at the very end make a loss at either
        // edge visible, and the lengths 4095 and 4096 lie on both sides of the switch between
        // stack and heap.
        std::string text(length, 'x');
        text[0] = '<';
        text.replace(length - 2, 2, "\xC3\xA9");
        NSmartPtr<NString> out = NString::stringWithFormat("%-70010s|", text.c_str());
        ASSERT_TRUE(out);
        // The asked width of 70010 is capped at 4096. A text of 4095 bytes is 4094 units and gets
        // two blanks, one of 4096 bytes gets one, and the longest gets none and is not cut.
        std::string expected = text;
        // The width counts UTF-16 units; the last two bytes are one unit.
        if (length - 1 < 4096)
            expected += std::string(4096 - (length - 1), ' ');
        expected += "|";
        EXPECT_EQ(utf8(out), expected) << length;
    }
}

// The integer conversions agree with the C library wherever both define
// the same thing: flags "-" and "0" on every conversion, "+" and blank on
// signed ones (the engine also signs unsigned numbers), no precision.
TEST(FormatEngine, IntegersAgreeWithSnprintf)
{
    // The fixed seed makes every run draw the same cases, so a failure can be repeated.
    std::mt19937_64 random(20240531);
    // The draws below use the literal counts 11, 4 and 3 for these arrays, so a change in their
    // length needs the matching change there.
    const char* signedFlags[] = {"", "-", "+", " ", "0", "-0", "+0", " 0", "+-", " -", "+ "};
    const char* unsignedFlags[] = {"", "-", "0", "-0"};
    const char* lengths[] = {"", "ll", "l"};
    char expected[128];
    for (int round = 0; round < 20000; ++round) {
        char conversion = "diuxXo"[random() % 6];
        bool isSigned = conversion == 'd' || conversion == 'i';
        const char* flags = isSigned ? signedFlags[random() % 11] : unsignedFlags[random() % 4];
        const char* length = lengths[random() % 3];
        std::string format = std::string("<%") + flags;
        if (random() % 3)
            format += std::to_string(1 + random() % 30);
        format += length;
        format += conversion;
        format += ">";
        // The random shift spreads the values over all magnitudes. Without it nearly every number
        // would use close to 64 bits, and short numbers that need padding would be rare.
        uint64_t bits = random() >> (random() % 64);
        NSmartPtr<NString> out;
        // With no length modifier the directive reads 32 bits, so the low half is passed, and "%d"
        // shows it as signed. "l" shares the other branch with "ll", which relies on long having
        // 64 bits.
        if (*length == 0) {
            snprintf(expected, sizeof(expected), format.c_str(), unsigned(bits));
            out = NString::stringWithFormat(format.c_str(), unsigned(bits));
        } else {
            snprintf(expected, sizeof(expected), format.c_str(), (unsigned long long)bits);
            out = NString::stringWithFormat(format.c_str(), (unsigned long long)bits);
        }
        ASSERT_EQ(utf8(out), expected) << format << " of " << bits;
    }
}

// %f agrees with the C library except where the two round differently by
// design: the engine rounds half away from zero (on the scaled double while
// it is below 2^53, else on the exact value), the C library rounds the exact
// binary value half to even. Exact ties, and values whose scaled double lies
// next to a half, are left out. Values whose scaled magnitude lies between
// 2^53 and 2^64 are drawn on purpose: there the scaled double is no longer
// the exact product.
TEST(FormatEngine, FixedPointAgreesWithSnprintf)
{
    std::mt19937_64 random(7);
    const char* flags[] = {"", "-", "+", " ", "0", "-0", "+0"};
    char expected[1024];
    // Counted so that the checks after the loop can prove that the skipped values did not leave
    // the test with too little to compare.
    int compared = 0, beyondTwoTo53 = 0;
    for (int round = 0; round < 30000; ++round) {
        double value;
        switch (random() % 5) {
        case 0:
            // Shifting by 11 leaves 53 bits, which a double holds exactly, so ldexp alone sets the
            // magnitude.
            value = std::ldexp(double(random() >> 11), -int(random() % 80));
            break; // up to 2^53 / 2^k
        case 1:
            value = double(int64_t(random() % 2000001) - 1000000) / 1000.0;
            break; // decimal-looking
        case 2:
            // The largest result stays below 2^1012, so it is finite, and its roughly 305 digits
            // fit in the buffer for the expected text.
            value = std::ldexp(double(random() >> 11), int(random() % 960));
            break; // huge
        case 3:
            value = std::ldexp(double(random() >> 11), int(random() % 24) - 12);
            break; // 2^41 ... 2^64
        default: {
            // Any bit pattern at all, which brings in subnormal and extreme values. Infinities and
            // NaN are skipped here, as the directive table covers them.
            uint64_t bits = random();
            memcpy(&value, &bits, sizeof(value));
            if (!std::isfinite(value))
                continue;
        }
        }
        if (random() % 2)
            value = -value;
        int precision = random() % 5 == 0 ? int(random() % 40) : int(random() % 10);
        // 10^22 is the largest power of ten that a double holds exactly. Up to there the scaled
        // value carries only the rounding of one product, so a small margin around one half is
        // enough to find the doubtful cases. From 2^53 on a double has no fraction, and the check
        // does not apply.
        if (precision <= 22 && std::fabs(value) > 0) {
            double scaled = std::fabs(value) * std::pow(10.0, precision);
            double fraction = scaled - std::floor(scaled);
            if (scaled < 9007199254740992.0 && std::fabs(fraction - 0.5) <= scaled * 4.5e-16 + 1e-12)
                continue;
        }
        // The exact expansion: a tie shows as 5 and nothing but zeros after
        // the last digit kept.
        static char exact[1600];
        // No double needs more than 1074 decimals, so 1100 digits show the value exactly. With up
        // to 309 digits before the point, the text fits in 1600 bytes.
        snprintf(exact, sizeof(exact), "%.1100f", std::fabs(value));
        // Starts at the first digit that will be dropped. For 2.5 with precision 0 it is "5"
        // followed by zeros, an exact tie, which the engine rounds to 3 and the C library to 2, so
        // the value is skipped.
        std::string rest = strchr(exact, '.') + 1 + precision;
        if (rest[0] == '5' && rest.find_first_not_of('0', 1) == std::string::npos)
            continue;
        std::string format = std::string("%") + flags[random() % 7];
        if (random() % 2)
            format += std::to_string(1 + random() % 40);
        format += "." + std::to_string(precision) + "f";
        int n = snprintf(expected, sizeof(expected), format.c_str(), value);
        ASSERT_LT(n, int(sizeof(expected)));
        NSmartPtr<NString> out = NString::stringWithFormat(format.c_str(), value);
        ASSERT_EQ(utf8(out), expected) << format << " of " << value;
        ++compared;
        if (precision <= 22 && std::fabs(value) * std::pow(10.0, precision) >= 9007199254740992.0)
            ++beyondTwoTo53;
    }
    // At most 30000 values are drawn; these floors fail the test if a change to the drawing or
    // skipping thins them out.
    EXPECT_GT(compared, 25000);
    EXPECT_GT(beyondTwoTo53, 5000);

    // Fixed cases past 2^53 after scaling, or next to it. 9007199254740993 has no double of its
    // own and is already 9007199254740992 when the engine gets it. The last value is the largest
    // double below 2^64.
    const struct {
        const char* format;
        double value;
        const char* expected;
    } table[] = {
        {"%.3f", 1602713614629334.0, "1602713614629334.000"},
        {"%.1f", 9007199254740993.0, "9007199254740992.0"},
        {"%.2f", -123456789012345.67, "-123456789012345.67"},
        {"%.0f", 18446744073709549568.0, "18446744073709549568"},
    };
    for (const auto& row : table)
        EXPECT_EQ(utf8(NString::stringWithFormat(row.format, row.value)), row.expected) << row.format;
}

TEST(FormatEngine, DebugAndModuleLinesUseTheEngine)
{
    NSmartPtr<NObject> plain = NNew<NObject>();
    std::string output = testsupport::captureDebugOutput([&] {
        // Objects are cast to NObject* because a variadic call converts nothing; the engine reads
        // exactly the pointer type that it is given.
        NLogImpl("%N and %@ and %b", static_cast<NObject*>(NSTR("obj")), static_cast<NObject*>(nullptr), 5u);
        NLogImpl(NSTR("%-4d|%C"), 7, 0x263A);
        // A unit that UTF-8 cannot carry arrives as U+FFFD; the line goes on.
        NLogImpl("[%C]%d", 0xD800, 1);
        NModuleLog("Module", plain.get(), NLogLevelDetail, "%O %.1f", plain.get(), 0.25);
    });
    std::istringstream lines(output);
    std::string line;
    std::vector<std::string> messages;
    // Drops the first 13 characters, the part before the message. A shorter line is kept whole, so
    // it shows up in the comparison instead of making substr throw.
    while (std::getline(lines, line))
        messages.push_back(line.size() > 13 ? line.substr(13) : line);
    char address[32];
    // Lower-case hex without a 0x in front, the form in which the module line gives the object's
    // address.
    snprintf(address, sizeof(address), "%llx", (unsigned long long)reinterpret_cast<uintptr_t>(plain.get()));
    // The module line carries the thread id ("%08x ") before the module.
    ASSERT_EQ(messages.size(), 4u) << output;
    EXPECT_TRUE(std::regex_match(messages[3].substr(0, 9), std::regex("[0-9a-f]{8} "))) << messages[3];
    messages[3].erase(0, 9);
    // 0.25 with one decimal becomes 0.3 by the engine's rounding of halves away from zero; the C
    // library would print 0.2. 0xD800 is half of a surrogate pair, which is why UTF-8 cannot carry
    // it alone.
    std::vector<std::string> expected = {
        "obj and (null) and 101",
        "7   |\xE2\x98\xBA",
        "[\xEF\xBF\xBD]1",
        std::string("[Module          ] [") + address + "] NObject 0.3",
    };
    EXPECT_EQ(messages, expected) << output;
}

// GoogleTest runs suites whose names end in DeathTest before the others, so that they fork while
// few threads are running; the name should keep that ending.
class FormatEngineDeathTest : public ::testing::Test {
protected:
    // EXPECT_DEATH compares only what the dying process writes to stderr, so the debug output has
    // to be sent there first.
    void SetUp() override { testsupport::routeDebugOutputToStderr(); }
};

TEST_F(FormatEngineDeathTest, AssertionMessagesUseTheEngine)
{
    // The expected text is a regular expression, so the bar is escaped; a bare one would mean "or"
    // and let half the message pass. "%-3d" of 4 gives the digit and two blanks before it.
    EXPECT_DEATH(NAssertDebug(false, "/src/A.cpp", 3, "bad %N at %-3d|", static_cast<NObject*>(NSTR("key")), 4),
                 "ASSERTION FAILED at /src/A.cpp:3:\nbad key at 4  \\|\n");
}
