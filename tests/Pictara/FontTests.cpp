/*
 * Checks how fonts are created, measured and compared. The factories on NFont return a Core Text
 * font, which coreText() unwraps so that a test can see the face behind the requested name.
 * PlainFont has no platform font and shows what the base class answers alone, as well as how a
 * font without a descriptor is copied. The expected faces belong to the DejaVu family, so the
 * tests need it installed.
 */
#include <gtest/gtest.h>

#include "NClassFactory.h"
#include "NFontCoreText.h"
#include "NMutableDictionary.h"
#include "QuartzTestSupport.h"

using namespace quartztest;
using testsupport::utf8;

namespace {

// The query gives null for a font of another class, which is why tests assert on the result before
// they use it.
NFontCoreText* coreText(const NSmartPtr<NFont>& font) { return NQueryClass<NFontCoreText>(font.get()); }

N_DECLARE_CLASSNAME(PlainFont);
N_DEFINE_CLASSNAME(PlainFont);

// A font without a platform font: the base class's answers.
class PlainFont : public NInherits<PlainFont, NFont, PlainFont_className> {
public:
    // Stores the request and measures nothing, so the width and line height stay 0 even when
    // `measure` is true.
    NResult create(NString* name, float size, NFontStyle style, bool measure) override
    {
        m_name = name;
        m_size = size;
        m_style = style;
        m_measureGlyphMetrics = measure;
        return NResultOK;
    }
    NSmartPtr<NString> systemFontName() override { return NSTR("Plain"); }
    NSmartPtr<NString> systemBoldFontName() override { return NSTR("Plain"); }
};

} // namespace

// The font keeps the name that was asked for, while the platform font behind it is the installed
// face that was found.
TEST(Font, SystemFontsAreHelveticaResolvedToAnInstalledFace)
{
    NSmartPtr<NFont> font = NFont::systemFontOfSize(12);
    ASSERT_TRUE(coreText(font));
    EXPECT_EQ(utf8(font->name()), "Helvetica");
    EXPECT_EQ(font->size(), 12);
    EXPECT_EQ(font->style(), NFontStyleRegular);
    EXPECT_EQ(coreText(font)->ctFont()->familyName(), "DejaVu Sans");
    EXPECT_EQ(coreText(font)->ctFont()->size(), 12);

    NSmartPtr<NFont> bold = NFont::systemBoldFontOfSize(12);
    ASSERT_TRUE(bold);
    EXPECT_EQ(utf8(bold->name()), "Helvetica");
    EXPECT_EQ(bold->style(), NFontStyleBold);
    // Boldness has to reach the platform font too, not just the stored style.
    EXPECT_EQ(coreText(bold)->ctFont()->symbolicTraits(), uint32_t(vct::FontTraitBold));

    // The class factory makes this build's font for "NFont".
    EXPECT_TRUE(NQueryClass<NFontCoreText>(NClassFactory::instance<NFont>().get()));
}

// Separates the two ways a request can miss: an unknown family gets a substitute, but a known
// family without the wanted style gives null.
TEST(Font, NamesStylesAndFailures)
{
    // An unknown family draws with a substitute under the name asked for.
    NSmartPtr<NFont> substitute = NFont::fontWithName(NSTR("No Such Family"), 10);
    ASSERT_TRUE(substitute);
    EXPECT_EQ(utf8(substitute->name()), "No Such Family");
    EXPECT_EQ(coreText(substitute)->ctFont()->postScriptName(), "DejaVuSans");

    // No face with the style: no font.
    EXPECT_FALSE(NFont::fontWithName(NSTR("DejaVu Sans"), 10, NFontStyleItalic, false));
    EXPECT_FALSE(NFont::fontWithName(NSTR("DejaVu Sans"), 10, NFontStyleBoldItalic, false));
    EXPECT_FALSE(NFont::fontWithName(nullptr, 10));
    NSmartPtr<NFont> bold = NFont::fontWithName(NSTR("DejaVu Sans"), 10, NFontStyleBold, false);
    ASSERT_TRUE(bold);
    EXPECT_EQ(coreText(bold)->ctFont()->postScriptName(), "DejaVuSans-Bold");

    // Bold and italic map to separate bits, 2 and 1, so bold italic is 3. A value outside the
    // enumeration, such as 7, maps to no traits.
    struct Case {
        NFontStyle style;
        uint32_t traits;
    } traits[] = {{NFontStyleRegular, 0},
                  {NFontStyleBold, 2},
                  {NFontStyleItalic, 1},
                  {NFontStyleBoldItalic, 3},
                  {NFontStyle(7), 0}};
    for (const Case& c : traits)
        EXPECT_EQ(NFontCoreText::convertStyle(c.style), c.traits) << int(c.style);

    // Renaming keeps the platform font.
    bold->setName(NSTR("Renamed"));
    // The name is a label after creation: changing it doesn't look up another face.
    EXPECT_EQ(utf8(bold->name()), "Renamed");
    EXPECT_EQ(coreText(bold)->ctFont()->postScriptName(), "DejaVuSans-Bold");
}

// fontWithFont takes one of two routes: through the descriptor if the source font has one,
// otherwise through name, style and measuring flag.
TEST(Font, FontWithFontGoesThroughTheDescriptor)
{
    EXPECT_FALSE(NFont::fontWithFont(nullptr, 10));
    NSmartPtr<NFont> bold = NFont::systemBoldFontOfSize(12);
    void* descriptor = bold->descriptor();
    ASSERT_TRUE(descriptor);
    EXPECT_EQ(bold->descriptor(), descriptor) << "made once and kept";
    NSmartPtr<NFont> bigger = NFont::fontWithFont(bold, 20);
    ASSERT_TRUE(bigger);
    // The descriptor names the exact face, so the new font carries the PostScript name and not
    // "Helvetica".
    EXPECT_EQ(utf8(bigger->name()), "DejaVuSans-Bold");
    // The style reads regular although the face is bold, so the check for boldness has to ask the
    // platform font.
    EXPECT_EQ(bigger->style(), NFontStyleRegular) << "the descriptor carries the traits";
    EXPECT_EQ(bigger->size(), 20);
    EXPECT_EQ(coreText(bigger)->ctFont()->symbolicTraits(), uint32_t(vct::FontTraitBold));
    // The ascent grows in proportion to the size, here from 12 to 20; the tolerance allows for
    // float rounding.
    EXPECT_NEAR(coreText(bigger)->ascent(), coreText(bold)->ascent() * 20 / 12, 1e-4);

    // A font without a descriptor: by name, style and flag.
    NSmartPtr<PlainFont> plain = NNew<PlainFont>();
    plain->create(NSTR("DejaVu Sans"), 9, NFontStyleBold, true);
    NSmartPtr<NFont> copied = NFont::fontWithFont(plain, 18);
    ASSERT_TRUE(coreText(copied));
    EXPECT_EQ(utf8(copied->name()), "DejaVu Sans");
    EXPECT_EQ(copied->style(), NFontStyleBold);
    EXPECT_EQ(copied->size(), 18);
    EXPECT_TRUE(copied->measureGlyphMetrics());
    // PlainFont had a width of 0, so a positive one shows that the copy was measured afresh.
    EXPECT_GT(copied->widthOfW(), 0);

    EXPECT_FALSE(NFont::fontWithDescriptor(nullptr, 10));
}

// create() is not called here: the zeros and the null descriptor are the base class's defaults.
TEST(Font, TheAbstractFontHasNoPlatformMetrics)
{
    NSmartPtr<PlainFont> plain = NNew<PlainFont>();
    EXPECT_EQ(plain->descent(), 0);
    EXPECT_EQ(plain->capHeight(), 0);
    EXPECT_EQ(plain->xHeight(), 0);
    EXPECT_EQ(plain->descriptor(), nullptr);
    // Tells a caller that descriptors are unsupported, as distinct from a descriptor that failed.
    EXPECT_EQ(plain->createWithDescriptor(nullptr, 10), NResultNotImplemented);
    EXPECT_EQ(plain->widthOfW(), 0);
    EXPECT_EQ(plain->lineHeight(), 0);
}

TEST(Font, MeasuredMetrics)
{
    struct Case {
        // The results match the sum of ascent and descent, rounded to the nearest integer, plus
        // one: 9.2 + 2.2 = 11.4 gives 11 + 1 = 12, and 9.25 + 2.25 = 11.5 gives 12 + 1 = 13.
        // Rounding the two parts separately would give 12 for the latter.
        double ascent, descent, lineHeight;
    } cases[] = {{9.2, 2.9, 13}, {9.2, 2.2, 12}, {9.25, 2.25, 13}, {0, 0, 1}, {11.138672, 2.830078, 15}};
    for (const Case& c : cases)
        EXPECT_EQ(NFont::lineHeightForMetrics(c.ascent, c.descent), c.lineHeight) << c.ascent << " " << c.descent;

    // Without the flag both values stay 0, so code that needs them must check measureGlyphMetrics
    // first.
    NSmartPtr<NFont> unmeasured = NFont::fontWithName(NSTR("DejaVuSans"), 12, NFontStyleRegular, false);
    EXPECT_EQ(unmeasured->widthOfW(), 0);
    EXPECT_EQ(unmeasured->lineHeight(), 0);

    NSmartPtr<NFont> measured = NFont::fontWithName(NSTR("DejaVuSans"), 12, NFontStyleRegular, true);
    ASSERT_TRUE(measured);
    EXPECT_TRUE(measured->measureGlyphMetrics());
    NFontCoreText* platform = coreText(measured);
    EXPECT_EQ(measured->lineHeight(), NFont::lineHeightForMetrics(platform->ascent(), platform->descent()));
    NTArray<double> widths;
    // An empty bitmap is enough, as measuring needs no pixels. The measured width is that of the
    // lower-case letter.
    makeQuartz(0, 0)->glyphWidthsForString(NSTR("w"), measured, widths);
    ASSERT_EQ(widths.count(), 1u);
    EXPECT_DOUBLE_EQ(measured->widthOfW(), widths[0]);

    // Order and sign are checked instead of exact numbers, which would depend on the installed
    // font file.
    EXPECT_GT(platform->ascent(), measured->capHeight());
    EXPECT_GT(measured->capHeight(), measured->xHeight());
    EXPECT_GT(measured->xHeight(), 0);
    EXPECT_GT(measured->descent(), 0);
    EXPECT_GE(platform->leading(), 0);
}

// Name, size and style make up a font's identity. Equality and hash must use the same parts, or
// fonts would be lost as dictionary keys.
TEST(Font, EqualFontsHashEqual)
{
    NSmartPtr<NFont> a = NFont::fontWithName(NSTR("DejaVu Sans"), 12, NFontStyleRegular, false);
    NSmartPtr<NFont> b = NFont::fontWithName(NSTR("DejaVu Sans"), 12, NFontStyleRegular, true);
    NSmartPtr<NFont> bold = NFont::fontWithName(NSTR("DejaVu Sans"), 12, NFontStyleBold, false);
    NSmartPtr<NFont> bigger = NFont::fontWithName(NSTR("DejaVu Sans"), 12.5f, NFontStyleRegular, false);
    NSmartPtr<NFont> other = NFont::fontWithName(NSTR("Helvetica"), 12, NFontStyleRegular, false);
    EXPECT_TRUE(a->isEqual(b)) << "the measuring flag does not count";
    EXPECT_EQ(a->hash(), b->hash());
    EXPECT_FALSE(a->isEqual(bold)) << "the style counts, as in the hash";
    EXPECT_FALSE(a->isEqual(bigger));
    EXPECT_FALSE(a->isEqual(other));
    EXPECT_FALSE(a->isEqual(nullptr));
    EXPECT_FALSE(a->isEqual(color(0, 0, 0)));
    // The hash is the name's hash XOR the style XOR the size times 100: 12 becomes 1200. Regular
    // is 0 and leaves no trace; bold adds the 1 below.
    EXPECT_EQ(a->hash(), NSTR("DejaVu Sans")->hash() ^ 1200u);
    EXPECT_EQ(bold->hash(), NSTR("DejaVu Sans")->hash() ^ 1u ^ 1200u);

    // As dictionary keys: equal fonts are one key.
    NSmartPtr<NMutableDictionary> byFont = NMutableDictionary::mutableDictionary();
    byFont->setObjectForKey(NSTR("a"), a);
    // `b` equals `a`, so this replaces the first entry, and with the bold font two keys remain.
    byFont->setObjectForKey(NSTR("b"), b);
    byFont->setObjectForKey(NSTR("bold"), bold);
    EXPECT_EQ(byFont->count(), 2u);
}
