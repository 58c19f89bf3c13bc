/*
 * Checks how text is broken into lines, sized, aligned, truncated, clipped and drawn within a
 * rectangle. The helpers make a string with a paragraph style, measure a text as a single line,
 * and lay a string out in a rectangular path. Expected values come from the font's ascent and
 * descent and from those single-line widths, and drawn results are checked by which pixels carry
 * ink. Layout coordinates run upwards from the bottom, while image rows count downwards from the
 * top, so the drawing tests convert between them. The last test also limits how much text is laid
 * out for a small frame.
 */
#include <cmath>
#include <gtest/gtest.h>

#include "CoreTextTestSupport.h"
#include "VctFramesetter.h"
#include "VctLine.h"

using namespace cgtest;
using namespace cttest;

namespace {

// The style covers the whole string, so each paragraph in it gets the same alignment and break
// mode.
vct::AttributedStringRef styled(const std::u16string& units, vct::TextAlignment alignment, vct::LineBreakMode mode)
{
    vct::AttributedStringRef string = text(units, regular(12));
    string->setParagraphStyle(string->wholeRange(), vct::ParagraphStyle{alignment, mode});
    return string;
}

// Width without any wrapping, in the same font and size that styled() uses, so the two can be
// compared directly.
double lineWidth(const std::u16string& units)
{
    return vct::Line::create(*text(units, regular(12)))->typographicBounds(nullptr, nullptr, nullptr);
}

// The path and the framesetter are gone when this returns, so the frame has to work without them.
vct::FrameRef frameIn(const vct::AttributedStringRef& string, vcg::Rect rect)
{
    vcg::Path path;
    path.addRect(rect);
    return vct::Framesetter::create(string)->createFrame(path);
}

} // namespace

// Unless a style is given, the strings come from text(), which sets none, so these cases also fix
// the default break mode as word wrapping.
TEST(Framesetter, SuggestedSizesWrapAndStopAtTheHeight)
{
    vct::FontRef font = regular(12);
    double lineHeight = font->ascent() + font->descent();
    std::u16string words = u"one two three four five six";
    vct::AttributedStringRef string = text(words, font);
    vct::FramesetterRef setter = vct::Framesetter::create(string);

    vcg::Size oneLine = setter->suggestFrameSize(vcg::Size{1e6, 1e6});
    EXPECT_NEAR(oneLine.width, lineWidth(words), 1e-9);
    EXPECT_NEAR(oneLine.height, lineHeight, 1.0 / 256);
    // An infinite width has to behave like a very large one and not spoil the arithmetic.
    EXPECT_EQ(setter->suggestFrameSize(vcg::Size{INFINITY, INFINITY}).width, oneLine.width);

    vcg::Size wrapped = setter->suggestFrameSize(vcg::Size{60, 1e6});
    EXPECT_LE(wrapped.width, 60);
    // Rounding recovers the line count from the height, and the check below then shows that the
    // height is a whole number of lines.
    int lines = int(std::lround(wrapped.height / lineHeight));
    EXPECT_GE(lines, 3);
    EXPECT_NEAR(wrapped.height, lines * lineHeight, 0.05);

    // Only whole lines that fit into the height count.
    vcg::Size twoLines = setter->suggestFrameSize(vcg::Size{60, 2.5 * lineHeight});
    // Room for 2.5 lines gives two, and room for half a line gives a height of 0.
    EXPECT_NEAR(twoLines.height, 2 * lineHeight, 0.05);
    EXPECT_EQ(setter->suggestFrameSize(vcg::Size{60, lineHeight / 2}).height, 0);

    // Word wrapping breaks between words, inside a word only when it is
    // too long for a line; character wrapping breaks anywhere.
    vcg::Size byWord =
        vct::Framesetter::create(styled(u"abcdef abcdef", vct::TextAlignment::Left, vct::LineBreakMode::WordWrapping))
            ->suggestFrameSize(vcg::Size{lineWidth(u"abcdef a") + 0.5, 1e6});
    // The width would hold "abcdef a", yet the second word moves down whole. The suggested width
    // is that of "abcdef" alone, without the space at the break.
    EXPECT_NEAR(byWord.height, 2 * lineHeight, 0.05);
    EXPECT_NEAR(byWord.width, lineWidth(u"abcdef"), 0.5);
    vcg::Size byCharacter =
        vct::Framesetter::create(styled(u"abcdefghijkl", vct::TextAlignment::Left, vct::LineBreakMode::CharWrapping))
            ->suggestFrameSize(vcg::Size{lineWidth(u"abcdefg") + 0.5, 1e6});
    // Seven of the twelve letters fit on the first line and the other five go on a second, so the
    // first line sets the width.
    EXPECT_NEAR(byCharacter.width, lineWidth(u"abcdefg"), 0.5);
    EXPECT_NEAR(byCharacter.height, 2 * lineHeight, 0.05);
    vcg::Size longWord = vct::Framesetter::create(text(u"abcdefghijkl", font))->suggestFrameSize(vcg::Size{30, 1e6});
    EXPECT_LE(longWord.width, 30);
    EXPECT_GE(longWord.height, 2 * lineHeight) << "a word too long for a line is broken";
}

TEST(Framesetter, TruncationFitsTheWidthWithAnEllipsis)
{
    std::u16string longText = u"a rather long caption for a small box";
    for (vct::LineBreakMode mode : {vct::LineBreakMode::TruncatingHead, vct::LineBreakMode::TruncatingTail,
                                    vct::LineBreakMode::TruncatingMiddle}) {
        vct::AttributedStringRef string = styled(longText, vct::TextAlignment::Left, mode);
        vcg::Size size = vct::Framesetter::create(string)->suggestFrameSize(vcg::Size{80, 1e6});
        EXPECT_LE(size.width, 80);
        // The lower bound catches a truncation that drops far more text than the 80 pixels
        // require.
        EXPECT_GT(size.width, 50);
        EXPECT_NEAR(size.height, regular(12)->ascent() + regular(12)->descent(), 0.05) << "one line";

        vcg::ContextRef context = makeContext(120, 30);
        frameIn(string, vcg::makeRect(10, 0, 80, 30))->draw(*context);
        auto columns = inkedColumns(*context);
        // The box covers columns 10 to 89. The ellipsis has to stay within it, wherever in the
        // line it is put.
        EXPECT_GE(columns.first, 10);
        EXPECT_LT(columns.second, 90) << picture(*context);
    }
}

TEST(Frame, LinesStartAtTheTopAndAlign)
{
    vct::FontRef font = regular(12);
    vct::AttributedStringRef string =
        styled(u"first\nsecond\nthird", vct::TextAlignment::Right, vct::LineBreakMode::WordWrapping);
    // The height is two and a half lines, so two of the three lines fit. The bottom edge is at 5,
    // which puts the top at 5 plus that height.
    vct::FrameRef frame = frameIn(string, vcg::makeRect(10, 5, 100, 2.5 * (font->ascent() + font->descent())));
    ASSERT_TRUE(frame);
    std::vector<vct::Frame::LineOrigin> origins = frame->lineOrigins();
    ASSERT_EQ(origins.size(), 2u) << "the third line does not fit";
    double top = 5 + 2.5 * (font->ascent() + font->descent());
    // Origins lie on the baseline, so the first is one ascent below the top, and the next a
    // further ascent plus descent below that.
    EXPECT_NEAR(origins[0].origin.y, top - font->ascent(), 0.01);
    EXPECT_NEAR(origins[0].origin.y - origins[1].origin.y, font->ascent() + font->descent(), 0.01);
    EXPECT_NEAR(origins[0].origin.x + origins[0].width, 110, 0.01) << "right-aligned";
    EXPECT_NEAR(origins[1].origin.x + origins[1].width, 110, 0.01);

    for (auto [alignment, expectedX] : {std::pair{vct::TextAlignment::Left, 10.0},
                                        std::pair{vct::TextAlignment::Center, 10 + (100 - lineWidth(u"first")) / 2}}) {
        for (vct::LineBreakMode mode : {vct::LineBreakMode::WordWrapping, vct::LineBreakMode::Clipping}) {
            vct::FrameRef placed = frameIn(styled(u"first", alignment, mode), vcg::makeRect(10, 0, 100, 40));
            EXPECT_NEAR(placed->lineOrigins()[0].origin.x, expectedX, 0.01) << int(alignment) << " " << int(mode);
        }
    }
    // An empty path has no area to fill, and the result is a null frame rather than an empty one.
    EXPECT_FALSE(vct::Framesetter::create(string)->createFrame(vcg::Path()));
}

TEST(Frame, JustifiedLinesFillTheWidthButTheLast)
{
    vct::AttributedStringRef string =
        styled(u"aa bb cc dd ee ff gg hh ii", vct::TextAlignment::Justified, vct::LineBreakMode::WordWrapping);
    vct::FrameRef frame = frameIn(string, vcg::makeRect(0, 0, 70, 200));
    std::vector<vct::Frame::LineOrigin> origins = frame->lineOrigins();
    ASSERT_GE(origins.size(), 2u);
    vcg::ContextRef context = makeContext(100, 200);
    frame->draw(*context);
    // The first line's ink reaches the right edge; the last line's not.
    size_t firstRow = size_t(200 - origins[0].origin.y - 3);
    size_t lastRow = size_t(200 - origins.back().origin.y - 3);
    // Columns 65 to 69 are the last five of the 70-pixel box. Left-aligned text could leave them
    // blank, so ink there shows that the spaces were stretched.
    EXPECT_GT(inked(*context, 65, firstRow, 5, 1), 0) << picture(*context);
    EXPECT_EQ(inked(*context, 65, lastRow, 5, 1), 0);
}

TEST(Frame, ClippedTextIsCutAtTheEdges)
{
    vct::AttributedStringRef string =
        styled(u"much too long to fit on this line", vct::TextAlignment::Left, vct::LineBreakMode::Clipping);
    vcg::ContextRef context = makeContext(100, 30);
    vct::FrameRef frame = frameIn(string, vcg::makeRect(10, 0, 50, 30));
    ASSERT_EQ(frame->lineOrigins().size(), 1u);
    frame->draw(*context);
    auto columns = inkedColumns(*context);
    EXPECT_GE(columns.first, 10);
    // The box ends at column 60, so ink in column 59 shows that the text is cut at the edge itself
    // and not at the last whole letter before it.
    EXPECT_EQ(columns.second, 59) << picture(*context);
}

namespace {

// Words of six letters and a space, `length` characters.
std::u16string sixLetterWords(size_t length)
{
    std::u16string text;
    // One character is added each turn, so the length is exact. Indexes 6, 13, 20 and so on become
    // spaces, giving "abcdef hijklm ". A character depends only on its index, so a shorter text is
    // a prefix of a longer one.
    for (size_t i = 0; text.size() < length; ++i)
        text += (i % 7 == 6) ? u' ' : char16_t(u'a' + i % 26);
    return text;
}

} // namespace

TEST(Frame, LongTextsAreLaidOutOnlyAsFarAsTheFrameShows)
{
    // A frame that shows two or three lines of a text of 100,000
    // characters has the lines (and a framesetter suggests the size) of
    // the text's first few hundred characters, and lays out little more.
    std::u16string full = sixLetterWords(100000), start = full.substr(0, 700);
    // Both modes are tried because they look for a break differently, and the widths run from less
    // than a letter m to several words.
    for (vct::LineBreakMode mode : {vct::LineBreakMode::WordWrapping, vct::LineBreakMode::CharWrapping}) {
        for (double width : {3.0, 40.0, 300.0}) {
            vcg::Rect box = vcg::makeRect(0, 0, width, 40);
            // The counter is a running total, so only the difference around the calls counts. The
            // frame and the suggested size together must stay under the limit, a tenth of the
            // text's 100,000 characters.
            size_t before = vct::laidOutBytes();
            vct::FrameRef frame = frameIn(styled(full, vct::TextAlignment::Left, mode), box);
            vcg::Size size = vct::Framesetter::create(styled(full, vct::TextAlignment::Left, mode))
                                 ->suggestFrameSize(vcg::Size{width, 40});
            size_t laid = vct::laidOutBytes() - before;
            EXPECT_LT(laid, 10000u) << int(mode) << " " << width;

            // The same layout from the first 700 characters alone. Those are more than the box
            // shows, so stopping early in the full text must not change a single line.
            vct::FrameRef reference = frameIn(styled(start, vct::TextAlignment::Left, mode), box);
            std::vector<vct::Frame::LineOrigin> lines = frame->lineOrigins(), expected = reference->lineOrigins();
            // Must stop the test on a mismatch, since the loop below indexes both lists with one
            // counter.
            ASSERT_EQ(lines.size(), expected.size()) << int(mode) << " " << width;
            EXPECT_GE(lines.size(), 2u);
            for (size_t i = 0; i < lines.size(); ++i) {
                // Compared exactly, not within a tolerance: both texts start alike and should go
                // through the same arithmetic.
                EXPECT_EQ(lines[i].origin.x, expected[i].origin.x) << i;
                EXPECT_EQ(lines[i].origin.y, expected[i].origin.y) << i;
                EXPECT_EQ(lines[i].width, expected[i].width) << i;
            }
            vcg::Size expectedSize = vct::Framesetter::create(styled(start, vct::TextAlignment::Left, mode))
                                         ->suggestFrameSize(vcg::Size{width, 40});
            EXPECT_EQ(size.width, expectedSize.width);
            EXPECT_EQ(size.height, expectedSize.height);

            // Drawn, the same pixels.
            vcg::ContextRef drawn = makeContext(320, 40), drawnReference = makeContext(320, 40);
            frame->draw(*drawn);
            reference->draw(*drawnReference);
            // Two blank pictures would also be equal, so there must be some ink before the
            // comparison means anything.
            EXPECT_GT(inked(*drawn), 0);
            // Gathered into one flag so that a difference gives one failure instead of up to 320 *
            // 40 = 12,800.
            bool same = true;
            for (size_t y = 0; y < 40; ++y)
                for (size_t x = 0; x < 320; ++x)
                    same = same && pixel(*drawn, x, y) == pixel(*drawnReference, x, y);
            EXPECT_TRUE(same) << int(mode) << " " << width;
        }
    }

    // A height that holds many lines lays out further, to the same lines
    // as the whole text; an unlimited one measures the whole text.
    std::u16string medium = full.substr(0, 3000);
    vct::FramesetterRef setter =
        vct::Framesetter::create(styled(medium, vct::TextAlignment::Left, vct::LineBreakMode::WordWrapping));
    // The unlimited height gives the full size of the text, which the two limited heights below
    // are measured against.
    vcg::Size all = setter->suggestFrameSize(vcg::Size{60, INFINITY});
    EXPECT_GT(all.height, 300);
    vcg::Size tall = setter->suggestFrameSize(vcg::Size{60, 1e5});
    EXPECT_EQ(tall.width, all.width);
    EXPECT_EQ(tall.height, all.height);
    vcg::Size part = setter->suggestFrameSize(vcg::Size{60, all.height / 2});
    EXPECT_LE(part.height, all.height / 2);
    // Only whole lines count, so less than one line of the allowed height may be left over, and a
    // line at size 12 is lower than 20.
    EXPECT_GT(part.height, all.height / 2 - 20);
}
