/*
 * Supplies the text tests with expected metrics read straight from a font file, and with short
 * ways to make a font or a string in one font. fontTables() passes the path and the characters to
 * a Python script on standard input, and the script prints one name and one number per line. These
 * are parsed into a map, still in the file's own font units, so a caller multiplies by size /
 * unitsPerEm before comparing. text() and regular() build objects of the text layer itself.
 */
#include "CoreTextTestSupport.h"

#include <sstream>

#include "TestSupport.h"

namespace cttest {

// Besides the names given in the header, the map holds "os2Version", "top:H" and "top:x".
// "xHeight" and "capHeight" are there only from OS/2 version 2 on, so check the version first:
// operator[] on the map turns a missing name into 0.
std::map<std::string, double> fontTables(const std::string& file, const std::u16string& characters)
{
    // The character map is read as segments of start code, end code, delta and range offset, so
    // the font needs a (3, 1) subtable in that layout. Glyphs past the last hmtx entry share its
    // advance, hence the min(). Short loca offsets are stored halved, hence the doubling.
    static const char* const kScript = R"(
import struct, sys
path, chars = sys.stdin.read().split('\n', 1)
data = open(path, 'rb').read()
tables = {}
count = struct.unpack('>H', data[4:6])[0]
for i in range(count):
    tag, _, offset, length = struct.unpack('>4sIII', data[12 + 16 * i:28 + 16 * i])
    tables[tag.decode()] = offset
head, hhea, os2 = tables['head'], tables['hhea'], tables['OS/2']
print('unitsPerEm', struct.unpack('>H', data[head + 18:head + 20])[0])
ascender, descender, gap = struct.unpack('>hhh', data[hhea + 4:hhea + 10])
print('ascender', ascender); print('descender', descender); print('lineGap', gap)
metrics = struct.unpack('>H', data[hhea + 34:hhea + 36])[0]
print('os2Version', struct.unpack('>H', data[os2:os2 + 2])[0])
if struct.unpack('>H', data[os2:os2 + 2])[0] >= 2:
    x_height, cap_height = struct.unpack('>hh', data[os2 + 86:os2 + 90])
    print('xHeight', x_height); print('capHeight', cap_height)
cmap = tables['cmap']
sub = None
for i in range(struct.unpack('>H', data[cmap + 2:cmap + 4])[0]):
    platform, encoding, offset = struct.unpack('>HHI', data[cmap + 4 + 8 * i:cmap + 12 + 8 * i])
    if (platform, encoding) == (3, 1):
        sub = cmap + offset
segments = struct.unpack('>H', data[sub + 6:sub + 8])[0] // 2
ends = struct.unpack('>%dH' % segments, data[sub + 14:sub + 14 + 2 * segments])
base = sub + 16 + 2 * segments
starts = struct.unpack('>%dH' % segments, data[base:base + 2 * segments])
deltas = struct.unpack('>%dh' % segments, data[base + 2 * segments:base + 4 * segments])
range_base = base + 4 * segments
ranges = struct.unpack('>%dH' % segments, data[range_base:range_base + 2 * segments])
def glyph(code):
    for i in range(segments):
        if starts[i] <= code <= ends[i]:
            if ranges[i] == 0:
                return (code + deltas[i]) & 0xFFFF
            at = range_base + 2 * i + ranges[i] + 2 * (code - starts[i])
            g = struct.unpack('>H', data[at:at + 2])[0]
            return (g + deltas[i]) & 0xFFFF if g else 0
    return 0
hmtx = tables['hmtx']
for c in chars:
    g = min(glyph(ord(c)), metrics - 1)
    print('advance:' + c, struct.unpack('>H', data[hmtx + 4 * g:hmtx + 4 * g + 2])[0])
long_offsets = struct.unpack('>h', data[head + 50:head + 52])[0] == 1
loca, glyf = tables['loca'], tables['glyf']
for c in 'Hx':
    g = glyph(ord(c))
    start = struct.unpack('>I', data[loca + 4 * g:loca + 4 * g + 4])[0] if long_offsets else 2 * struct.unpack('>H', data[loca + 2 * g:loca + 2 * g + 2])[0]
    print('top:' + c, struct.unpack('>h', data[glyf + start + 8:glyf + start + 10])[0])
)";
    std::string utf8;
    for (char16_t unit : characters)
        utf8 += char(unit); // ASCII only
    // The script splits its input at the first newline, so the path must not contain one.
    std::istringstream lines(testsupport::runPython(kScript, file + "\n" + utf8));
    std::map<std::string, double> values;
    std::string key;
    double value;
    // Reading stops at the first pair that does not parse, so empty output gives an empty map.
    while (lines >> key >> value)
        values[key] = value;
    return values;
}

vct::AttributedStringRef text(const std::u16string& units, const vct::FontRef& font)
{
    vct::AttributedStringRef string = vct::AttributedString::create(units.data(), units.size());
    string->setFont(string->wholeRange(), font);
    return string;
}

vct::FontRef regular(double size) { return vct::Font::createWithName("DejaVuSans", size); }

} // namespace cttest
