// The JSON reader and writer against Python's json module.
#include <gtest/gtest.h>

#include <cfloat>
#include <cstring>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "NArray.h"
#include "NDictionary.h"
#include "NJSON.h"
#include "NMutableArray.h"
#include "NMutableDictionary.h"
#include "NNull.h"
#include "NNumber.h"
#include "NString.h"
#include "TestSupport.h"
#include "VentoliTestSupport.h"

using testsupport::runPython;
using testsupport::utf8;
using ventolitest::canon;
using ventolitest::kCanonPython;
using ventolitest::u16;

namespace {

// An object of enough keys that the tables of two processes, hashed under
// keys of their own, hold them in different orders: ASCII keys and keys
// beyond it, among them one outside the basic plane, whose first UTF-16 unit
// (D83D) comes before U+FF41 although its character comes after; nested
// objects too. Then the text it is written as, a line, and its keys in the
// table's own order.
NSmartPtr<NDictionary> orderTree()
{
    NSmartPtr<NMutableDictionary> root = NMutableDictionary::mutableDictionary();
    NSmartPtr<NMutableDictionary> inner = NMutableDictionary::mutableDictionary();
    for (int i = 0; i < 60; ++i) {
        root->setObjectForKey(NNumber::numberWithInt(i), NString::stringWithFormat("key %d", i));
        inner->setObjectForKey(NArray::arrayWithObjectsS(NNumber::numberWithDouble(i + 0.25), NNull::null()),
                               NString::stringWithFormat("%c%d", 'a' + i % 26, i));
    }
    for (const char16_t* key : {u"", u"Z", u"zz", u"\u00E9", u"\u00E4", u"\U0001F600", u"\uFF41", u"key"})
        root->setObjectForKey(u16(key), u16(key));
    root->setObjectForKey(inner, NSTR("inner"));
    return root;
}

std::string writtenOrderTree()
{
    NSmartPtr<NDictionary> tree = orderTree();
    std::string out = utf8(NJSON::JSONStringWithObject(tree)) + "\n";
    NSmartPtr<NArray> keys = tree->allKeys();
    for (uint64_t i = 0; i < keys->count(); ++i)
        out += canon(keys->objectAtIndexNR(i)) + "|";
    return out;
}

} // namespace

// One tree is written as the same text in every process, although its
// dictionaries hold their keys in another order in each (their hashes are
// keyed anew in each process): a new process of this program writes the
// same text, whose keys come in the order of their UTF-16 units, and Python
// reads it to the tree.
TEST(JSONPython, OneTreeIsTheSameTextInEveryProcess)
{
    const std::string here = writtenOrderTree();
    const std::string there =
        testsupport::runTestInNewProcess("JSONPython.DISABLED_WritesTheOrderTreeForAnotherProcess");
    const size_t end = here.find('\n');
    ASSERT_NE(end, std::string::npos);
    ASSERT_EQ(there.find('\n'), end) << there;
    EXPECT_EQ(there.substr(0, end), here.substr(0, end));
    // The two processes' tables did hold the keys in orders of their own.
    EXPECT_NE(there.substr(end), here.substr(end));

    std::string script = std::string(kCanonPython) + R"PY(
import json, sys
def check(pairs):
    keys = [k for k, _ in pairs]
    assert keys == sorted(keys, key=lambda k: k.encode("utf-16-be", "surrogatepass")), keys
    return dict(pairs)
print(canon(json.loads(sys.stdin.read(), object_pairs_hook=check)))
)PY";
    EXPECT_EQ(runPython(script, here.substr(0, end)), canon(orderTree()) + "\n");
}

TEST(JSONPython, DISABLED_WritesTheOrderTreeForAnotherProcess)
{
    if (!testsupport::startedByAnotherTest())
        GTEST_SKIP();
    testsupport::handBack(writtenOrderTree());
}

TEST(JSONPython, StrictPythonReadsEveryWriterOutputToEqualValues)
{
    std::u16string controls;
    for (char16_t c = 0; c < 32; ++c)
        controls.push_back(c);
    NSmartPtr<NMutableDictionary> nested = NMutableDictionary::mutableDictionary();
    nested->setObjectForKey(NArray::arrayWithObjectsS(NNull::null(), NNumber::numberWithBool(true)),
                            u16(u"k\u00E9y\n"));
    nested->setObjectForKey(NMutableDictionary::mutableDictionary(), NSTR(""));
    nested->setObjectForKey(NMutableArray::mutableArray(), NSTR("\"quoted\\"));
    NSmartPtr<NObject> values[] = {
        u16(controls),
        u16(u"\U0001F600 \U00010000 \U0010FFFF"),
        u16(std::u16string{char16_t(0xD800), u' ', char16_t(0xDFFF)}),
        u16(u"\u00E9\u20AC\u007F/\\\""),
        NNumber::numberWithDouble(1e-7),
        NNumber::numberWithDouble(1e300),
        NNumber::numberWithDouble(-DBL_MAX),
        NNumber::numberWithDouble(5e-324),
        NNumber::numberWithDouble(-0.0),
        NNumber::numberWithDouble(0.1),
        NNumber::numberWithDouble(12.0),
        NNumber::numberWithInteger(INT64_MIN),
        NNumber::numberWithInteger(INT64_MAX),
        NNumber::numberWithUInt64(UINT64_MAX),
        NNumber::numberWithInt(-2147483648),
        NNumber::numberWithBool(false),
        NNull::null(),
        nested,
        NArray::arrayWithObjectsS(nested, NArray::arrayWithObjectsS(NArray::arrayWithObjectsS(u16(u"deep")))),
    };
    std::string input;
    std::vector<std::string> expected;
    for (const NSmartPtr<NObject>& value : values) {
        NSmartPtr<NString> text = NJSON::JSONStringWithObject(value);
        ASSERT_NE(text.get(), nullptr) << canon(value);
        input += utf8(text) + "\n";
        expected.push_back(canon(value));
    }
    std::string script = std::string(kCanonPython) + R"PY(
import json, sys
for line in sys.stdin.read().split("\n")[:-1]:
    print(canon(json.loads(line)))
)PY";
    std::vector<std::string> got = ventolitest::splitLines(runPython(script, input));
    ASSERT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size(); ++i)
        EXPECT_EQ(got[i], expected[i]) << "value " << i;
}

TEST(JSONPython, NumberFormsBeyondJSONReadAsPythonsIntAndFloatReadThem)
{
    // The reader's lenient number forms (a plus sign, leading zeros, digits
    // on one side of the full stop only) and exponents beyond a double's
    // range: a token without full stop or exponent is the integer Python's
    // int() reads, any other the double its float() reads.
    const char* const tokens[] = {
        "+5",    "007", "-007", "+007", "0009", "00",    "-00",    "1.",    "-1.",    "+1.",    "0.",      "1.e3",
        "1.E-2", ".5",  "-.5",  "+.5",  ".5e1", "00.50", "-00.25", "1e400", "-1e400", "1e-400", "-1e-400",
    };
    std::string input;
    std::vector<std::string> ours;
    for (const char* token : tokens) {
        input += std::string(token) + "\n";
        NSmartPtr<NObject> value = NJSON::objectWithJSONString(NString::stringWithUTF8String(token));
        ours.push_back(value ? canon(value) : "refused");
        // The same inside an array, where the token ends at the comma.
        NSmartPtr<NObject> array = NJSON::objectWithJSONString(NString::stringWithFormat("[%s,1]", token));
        EXPECT_EQ(array ? canon(array) : "refused", "[" + ours.back() + ",i:1]") << token;
    }
    std::string script = std::string(kCanonPython) + R"PY(
import sys
for token in sys.stdin.read().split("\n")[:-1]:
    print(canon(float(token) if any(c in token for c in ".eE") else int(token)))
)PY";
    std::vector<std::string> python = ventolitest::splitLines(runPython(script, input));
    ASSERT_EQ(python.size(), ours.size());
    for (size_t i = 0; i < ours.size(); ++i)
        EXPECT_EQ(ours[i], python[i]) << tokens[i];
}

TEST(JSONPython, DocumentsDumpedByPythonReadBackEqual)
{
    // Random documents, written with and without ASCII escapes; each line
    // is the document, a tab and Python's typed text of it.
    std::string script = std::string(kCanonPython) + R"PY(
import json, random, sys
rng = random.Random(20261214)
def text():
    pool = [chr(c) for c in range(0, 0x80)] + ["\u00e9", "\u20ac", "\U0001F600", "\U00010000", "\uffff", "\u2028"]
    return "".join(rng.choice(pool) for _ in range(rng.randrange(0, 12)))
def number():
    kind = rng.randrange(5)
    if kind == 0:
        return rng.randrange(-2**31, 2**31)
    if kind == 1:
        return rng.randrange(-2**63, 2**63)
    if kind == 2:
        return rng.uniform(-1e6, 1e6)
    if kind == 3:
        return rng.choice([1e-300, 5e-324, 1.7976931348623157e308, -0.0, 0.1, 1e22, 123.0])
    return rng.random() * 10 ** rng.randrange(-20, 20)
def value(depth):
    kind = rng.randrange(7 if depth < 4 else 5)
    if kind == 0:
        return text()
    if kind == 1:
        return number()
    if kind == 2:
        return rng.choice([True, False])
    if kind == 3:
        return None
    if kind == 4:
        return number()
    if kind == 5:
        return [value(depth + 1) for _ in range(rng.randrange(0, 5))]
    return {text(): value(depth + 1) for _ in range(rng.randrange(0, 5))}
out = []
for i in range(200):
    v = value(0)
    for ascii_only in (True, False):
        indent = None if i % 2 else 1
        out.append(json.dumps(v, ensure_ascii=ascii_only, indent=indent).replace("\n", "\r") + "\t" + canon(v))
sys.stdout.write("\n".join(out) + "\n")
)PY";
    std::vector<std::string> got = ventolitest::splitLines(runPython(script, ""));
    ASSERT_EQ(got.size(), 400u);
    for (const std::string& line : got) {
        size_t tab = line.rfind('\t');
        ASSERT_NE(tab, std::string::npos);
        NSmartPtr<NString> text =
            NString::stringWithBytes(reinterpret_cast<const unsigned char*>(line.data()), tab, NUTF8StringEncoding);
        ASSERT_NE(text.get(), nullptr);
        NSmartPtr<NObject> value = NJSON::objectWithJSONString(text);
        ASSERT_NE(value.get(), nullptr) << line.substr(0, tab);
        EXPECT_EQ(canon(value), line.substr(tab + 1)) << line.substr(0, tab);
    }
}

TEST(JSONPython, GeoJSONOfFiveMegabytesGivesPythonsCoordinates)
{
    // Python writes a feature collection of polygons and multi-polygons and
    // the coordinates it reads from that text, as little-endian doubles.
    testsupport::TemporaryDirectory directory;
    std::string documentPath = directory.file("world.geo.json");
    std::string coordinatesPath = directory.file("coordinates.bin");
    std::string generator = R"PY(
import json, random, struct, sys
rng = random.Random(7)
def ring(n):
    pts = [[round(rng.uniform(-180, 180), rng.randrange(0, 15)), round(rng.uniform(-90, 90), 6)] for _ in range(n)]
    pts[rng.randrange(n)][0] = rng.randrange(-180, 181)
    return pts + [pts[0]]
features = []
size = 0
while size < 5_000_000:
    if rng.random() < 0.5:
        geometry = {"type": "Polygon", "coordinates": [ring(rng.randrange(50, 2000))]}
    else:
        geometry = {"type": "MultiPolygon", "coordinates": [[ring(rng.randrange(20, 500))] for _ in range(3)]}
    features.append({"type": "Feature", "properties": {"name": "land %d \u00e9" % len(features)}, "geometry": geometry})
    size += len(json.dumps(features[-1]))
text = json.dumps({"type": "FeatureCollection", "features": features}, ensure_ascii=False)
paths = sys.stdin.read().split()
open(paths[0], "w", encoding="utf-8").write(text)
flat = []
def walk(c):
    if isinstance(c, list) and c and not isinstance(c[0], list):
        flat.extend(float(x) for x in c)
    else:
        for x in c:
            walk(x)
for f in json.loads(text)["features"]:
    walk(f["geometry"]["coordinates"])
open(paths[1], "wb").write(struct.pack("<%dd" % len(flat), *flat))
)PY";
    runPython(generator, documentPath + " " + coordinatesPath);
    std::string coordinateBytes = testsupport::readFile(coordinatesPath);
    std::vector<double> expected(coordinateBytes.size() / sizeof(double));
    memcpy(expected.data(), coordinateBytes.data(), expected.size() * sizeof(double));
    ASSERT_GT(expected.size(), 100000u);

    NSmartPtr<NString> text =
        NString::stringWithContentsOfFile(NString::stringWithUTF8String(documentPath.c_str()), NUTF8StringEncoding);
    ASSERT_NE(text.get(), nullptr);
    EXPECT_GE(text->length(), 5000000u);
    NSmartPtr<NDictionary> root = NQueryClass<NDictionary>(NJSON::objectWithJSONString(text).get());
    ASSERT_NE(root.get(), nullptr);
    NSmartPtr<NArray> features = root->objectForKey<NArray>(NSTR("features"));
    ASSERT_NE(features.get(), nullptr);

    std::vector<double> got;
    got.reserve(expected.size());
    std::function<void(NObject*)> walk = [&](NObject* node) {
        NArray* list = NQueryClass<NArray>(node);
        ASSERT_NE(list, nullptr);
        for (uint64_t i = 0; i < list->count(); ++i) {
            NObject* item = list->objectAtIndexNR(i);
            if (NNumber* number = NQueryClass<NNumber>(item))
                got.push_back(number->doubleValue());
            else
                walk(item);
        }
    };
    for (uint64_t i = 0; i < features->count(); ++i) {
        NDictionary* feature = NQueryClass<NDictionary>(features->objectAtIndexNR(i));
        ASSERT_NE(feature, nullptr);
        NSmartPtr<NDictionary> geometry = feature->objectForKey<NDictionary>(NSTR("geometry"));
        ASSERT_NE(geometry.get(), nullptr);
        walk(geometry->objectForKey(NSTR("coordinates")));
    }
    ASSERT_EQ(got.size(), expected.size());
    size_t mismatches = 0;
    for (size_t i = 0; i < got.size(); ++i) {
        if (memcmp(&got[i], &expected[i], sizeof(double)) != 0 && mismatches++ < 5)
            ADD_FAILURE() << "coordinate " << i << ": " << got[i] << " instead of " << expected[i];
    }
    EXPECT_EQ(mismatches, 0u);
}
