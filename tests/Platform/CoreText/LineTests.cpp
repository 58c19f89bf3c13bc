#include <cmath>
#include <gtest/gtest.h>

#include "CoreTextTestSupport.h"
#include "VctLine.h"

using namespace cgtest;
using namespace cttest;

namespace {

double width(const vct::LineRef& line) { return line->typographicBounds(nullptr, nullptr, nullptr); }

} // namespace

TEST(Line, AdvancesAreTheFontsOwnAndAddUp)
{
    // Without hinting, each advance is the hmtx value scaled to the size
    // (letters that the face does not kern against each other).
    std::map<std::string, double> tables = fontTables(testsupport::kPinnedRegularFont, u"Hmnx0|");
    vct::FontRef font = regular(17);
    vct::AttributedStringRef string = text(u"Hmnx0|", font);
    string->setLigatures(string->wholeRange(), false);
    vct::LineRef line = vct::Line::create(*string);
    std::vector<vct::GlyphRun> runs = line->glyphRuns();
    ASSERT_EQ(runs.size(), 1u);
    ASSERT_EQ(runs[0].advances.size(), 6u);
    std::u16string characters = u"Hmnx0|";
    double sum = 0;
    for (size_t i = 0; i < 6; ++i) {
        double expected = tables["advance:" + std::string(1, char(characters[i]))] * 17 / tables["unitsPerEm"];
        EXPECT_NEAR(runs[0].advances[i], expected, 1.0 / 1024) << char(characters[i]);
        sum += runs[0].advances[i];
    }
    double ascent, descent, leading;
    EXPECT_NEAR(line->typographicBounds(&ascent, &descent, &leading), sum, 1e-9);
    EXPECT_NEAR(ascent, font->ascent(), 1.0 / 512);
    EXPECT_NEAR(descent, font->descent(), 1.0 / 512);
    EXPECT_EQ(leading, font->leading());

    // Doubling the size doubles the width (to the layout's 1/1024 pixel).
    EXPECT_NEAR(width(vct::Line::create(*text(u"Hmnx0|", regular(34)))), 2 * sum, 6.0 / 1024);

    // Kerning pairs come closer than their advances.
    std::map<std::string, double> pair = fontTables(testsupport::kPinnedRegularFont, u"AV");
    EXPECT_LT(width(vct::Line::create(*text(u"AV", font))),
              (pair["advance:A"] + pair["advance:V"]) * 17 / pair["unitsPerEm"] - 0.1);
}

TEST(Line, LigaturesCanBeTurnedOff)
{
    vct::FontRef font = regular(12);
    EXPECT_EQ(vct::Line::create(*text(u"fi", font))->glyphCount(), 1u) << "the face has an fi ligature";
    vct::AttributedStringRef off = text(u"fi", font);
    off->setLigatures(off->wholeRange(), false);
    EXPECT_EQ(vct::Line::create(*off)->glyphCount(), 2u);
}

TEST(Line, RunsFollowTheAttributes)
{
    vct::FontRef font = regular(12);
    vct::FontRef bold = vct::Font::createWithName("DejaVuSans-Bold", 12);
    vct::AttributedStringRef mixed = text(u"mmmm", font);
    mixed->setFont(vct::Range{2, 2}, bold);
    std::vector<vct::GlyphRun> runs = vct::Line::create(*mixed)->glyphRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GT(runs[1].advances[0], runs[0].advances[0]) << "bold m is wider";
    EXPECT_EQ(runs[0].typographicWidth() + runs[1].typographicWidth(), width(vct::Line::create(*mixed)));

    // A range past the end is cut; a later setting replaces an earlier one.
    mixed->setFont(vct::Range{3, 50}, font);
    runs = vct::Line::create(*mixed)->glyphRuns();
    ASSERT_EQ(runs.size(), 3u);
    EXPECT_EQ(runs[2].advances[0], runs[0].advances[0]);
}

TEST(Line, SeparatorsDoNotBreakOrShow)
{
    vct::FontRef font = regular(12);
    double plain = width(vct::Line::create(*text(u"ab", font)));
    for (const char16_t* separated : {u"a\nb", u"a\r\nb", u"a\u2028b", u"a\u2029b"}) {
        vct::LineRef line = vct::Line::create(*text(separated, font));
        EXPECT_NEAR(width(line), plain, 1e-9);
        EXPECT_EQ(line->imageBounds().size.width, vct::Line::create(*text(u"ab", font))->imageBounds().size.width);
    }
    // Attributes after a separator still land on their characters.
    vct::AttributedStringRef string = text(u"x\r\nmm", font);
    string->setFont(vct::Range{4, 1}, vct::Font::createWithName("DejaVuSans-Bold", 12));
    std::vector<vct::GlyphRun> runs = vct::Line::create(*string)->glyphRuns();
    ASSERT_EQ(runs.size(), 2u);
    EXPECT_GT(runs[1].advances[0], runs[0].advances.back());
}

TEST(Line, UnpairedSurrogatesAndPairs)
{
    vct::FontRef font = regular(12);
    const char16_t lone[] = {u'a', 0xD800, u'b'};
    vct::AttributedStringRef broken = vct::AttributedString::create(lone, 3);
    broken->setFont(broken->wholeRange(), font);
    EXPECT_EQ(broken->utf8(),
              "a\xEF\xBF\xBD"
              "b");
    const char16_t pair[] = {0xD83D, 0xDE00, u'x'};
    vct::AttributedStringRef emoji = vct::AttributedString::create(pair, 3);
    emoji->setForegroundColor(vct::Range{1, 2}, vcg::Color::createRGB(1, 0, 0, 1));
    EXPECT_EQ(emoji->utf8(), "\xF0\x9F\x98\x80x");
    EXPECT_EQ(emoji->spans()[0].start, 4u) << "the range does not split the pair";
    EXPECT_GT(vct::Line::create(*broken)->glyphCount(), 0u);
}

TEST(Line, DrawsAtTheTextPositionWithTheBaselineThere)
{
    vcg::ContextRef context = makeContext(80, 40);
    vct::FontRef font = regular(20);
    vct::LineRef line = vct::Line::create(*text(u"Hg", font));
    context->setTextPosition(10, 15); // image row 25 is the first below the baseline
    line->draw(*context);
    auto rows = inkedRows(*context);
    EXPECT_LT(rows.first, 25) << picture(*context);
    EXPECT_GE(rows.second, 25) << "g descends below the baseline";
    // H stands on the baseline: its cap height of ink above it.
    EXPECT_NEAR(25 - rows.first, font->capHeight(), 1.5);
    EXPECT_NEAR(rows.second + 1 - 25, -line->imageBounds().origin.y, 1.5);
    auto columns = inkedColumns(*context);
    EXPECT_NEAR(columns.first, 10 + line->imageBounds().origin.x, 1);
    EXPECT_NEAR(columns.second + 1, 10 + line->imageBounds().origin.x + line->imageBounds().size.width, 1.5);
    EXPECT_EQ(pixel(*context, 12, 20) & 0xFFFFFF, 0u) << "black when no colour was given";

    // Ink bounds: relative to the baseline origin, y up.
    vcg::Rect bounds = line->imageBounds();
    EXPECT_LT(bounds.origin.y, 0);
    EXPECT_GT(bounds.origin.y + bounds.size.height, font->capHeight() - 0.5);
    EXPECT_EQ(vct::Line::create(*text(u"   ", font))->imageBounds().size.width, 0) << "spaces have no ink";
}

TEST(Line, TheTextMatrixOrientsTheGlyphs)
{
    // Turned half way round about the origin: the text runs leftwards and
    // hangs below the baseline.
    vcg::ContextRef context = makeContext(80, 40);
    context->setTextMatrix(vcg::AffineTransform{-1, 0, 0, -1, 60, 20});
    vct::Line::create(*text(u"HHH", regular(20)))->draw(*context);
    auto rows = inkedRows(*context);
    auto columns = inkedColumns(*context);
    EXPECT_GE(rows.first, 20) << picture(*context);
    EXPECT_LE(columns.second, 60);
    EXPECT_GT(columns.second - columns.first, 30);

    // A singular matrix draws nothing.
    vcg::ContextRef flat = makeContext(20, 20);
    flat->setTextMatrix(vcg::AffineTransform{0, 0, 0, 0, 5, 5});
    vct::Line::create(*text(u"H", regular(12)))->draw(*flat);
    EXPECT_EQ(inked(*flat), 0);
}

TEST(Line, ColoursOfForegroundAndBackground)
{
    vcg::ContextRef context = makeContext(60, 30);
    vct::AttributedStringRef string = text(u"HH", regular(20));
    string->setForegroundColor(vct::Range{0, 1}, vcg::Color::createRGB(1, 0, 0, 1));
    string->setBackgroundColor(vct::Range{1, 1}, vcg::Color::createRGB(0, 0, 1, 1));
    context->setTextPosition(5, 10);
    vct::LineRef line = vct::Line::create(*string);
    line->draw(*context);
    double first = line->glyphRuns()[0].advances[0];
    // The red H's left stem, and the blue box behind the second H from the
    // line's ascent down to its descent.
    bool red = false;
    for (size_t x = 5; x < size_t(5 + first); ++x)
        red = red || pixel(*context, x, 15) == 0xFFFF0000u;
    EXPECT_TRUE(red) << picture(*context);
    size_t boxX = size_t(5 + first + 1);
    EXPECT_EQ(pixel(*context, boxX, size_t(30 - 10 - regular(20)->ascent() + 1)), 0xFF0000FFu);
    EXPECT_EQ(pixel(*context, boxX, size_t(30 - 10 + regular(20)->descent() - 1)), 0xFF0000FFu);
    EXPECT_EQ(alpha(*context, 4, 15), 0);
}

TEST(Line, LinesOfTheSameTextKeepTheirOwnColoursAndFonts)
{
    // Lines of one text share their layout; the colour over the whole text
    // is each line's own, and anything else makes another layout.
    vct::FontRef font = regular(20);
    struct Case {
        double red, green, blue;
        uint32_t expected;
    } cases[] = {{1, 0, 0, 0xFFFF0000u}, {0, 0, 1, 0xFF0000FFu}, {1, 0, 0, 0xFFFF0000u}};
    for (const Case& c : cases) {
        vct::AttributedStringRef string = text(u"I", font);
        string->setForegroundColor(string->wholeRange(), vcg::Color::createRGB(c.red, c.green, c.blue, 1));
        vcg::ContextRef context = makeContext(20, 30);
        context->setTextPosition(5, 5);
        vct::Line::create(*string)->draw(*context);
        bool found = false;
        for (size_t x = 0; x < 20 && !found; ++x)
            found = pixel(*context, x, 15) == c.expected;
        EXPECT_TRUE(found) << std::hex << c.expected << "\n" << picture(*context);
    }
    double regularWidth = width(vct::Line::create(*text(u"mm", regular(12))));
    double boldWidth = width(vct::Line::create(*text(u"mm", vct::Font::createWithName("DejaVuSans-Bold", 12))));
    double biggerWidth = width(vct::Line::create(*text(u"mm", regular(13))));
    EXPECT_LT(regularWidth, boldWidth);
    EXPECT_LT(regularWidth, biggerWidth);
    // Equal faces at equal sizes lay out alike, whichever font object.
    EXPECT_EQ(regularWidth, width(vct::Line::create(*text(u"mm", vct::Font::createWithName("Helvetica", 12)))));

    // Many other texts later, the first still lays out the same.
    for (int i = 0; i < 3000; ++i) {
        std::u16string number;
        for (char c : std::to_string(i))
            number += char16_t(c);
        vct::Line::create(*text(number, font));
    }
    EXPECT_EQ(regularWidth, width(vct::Line::create(*text(u"mm", regular(12)))));
}
