/*
 * Checks how fonts are found by name, descriptor or traits, which sizes they accept, and whether
 * their metrics agree with the font file. Expected faces come from the pinned regular and bold
 * files, and expected metrics from fontTables(), which reads those files without the text layer.
 * The last test measures text with one font object on two threads. The exact names and files hold
 * only while the pinned fonts are the ones installed.
 */
#include <cmath>
#include <gtest/gtest.h>
#include <thread>

#include "CoreTextTestSupport.h"
#include "VctLine.h"

using namespace cttest;

// Names are looked up as family names or PostScript names, and the result is checked by the file
// behind the face, not just by the name it reports.
TEST(Font, NamesResolveToInstalledFaces)
{
    // A family that is not installed gets fontconfig's substitute; the
    // pinned set has DejaVu Sans alone.
    vct::FontRef helvetica = vct::Font::createWithName("Helvetica", 12);
    ASSERT_TRUE(helvetica);
    EXPECT_EQ(helvetica->familyName(), "DejaVu Sans");
    EXPECT_EQ(helvetica->postScriptName(), "DejaVuSans");
    EXPECT_EQ(helvetica->fontDescriptor()->face().file, testsupport::kPinnedRegularFont);
    EXPECT_EQ(helvetica->symbolicTraits(), 0u);

    // A PostScript name picks that very face.
    vct::FontRef bold = vct::Font::createWithName("DejaVuSans-Bold", 20);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->fontDescriptor()->face().file, testsupport::kPinnedBoldFont);
    EXPECT_EQ(bold->symbolicTraits(), uint32_t(vct::FontTraitBold));
    EXPECT_EQ(bold->size(), 20);

    // Zero and negative sizes fall back to the default, unlike the non-finite sizes in the next
    // test, which give no font.
    EXPECT_EQ(vct::Font::createWithName("DejaVu Sans", 0)->size(), 12) << "size 0 means 12";
    EXPECT_EQ(vct::Font::createWithName("DejaVu Sans", -3)->size(), 12);
    EXPECT_FALSE(vct::Font::createWithName(nullptr, 12));

    // A descriptor carries the face to another size.
    vct::FontRef big = vct::Font::createWithFontDescriptor(bold->fontDescriptor(), 30);
    EXPECT_EQ(big->postScriptName(), "DejaVuSans-Bold");
    EXPECT_EQ(big->size(), 30);
    EXPECT_FALSE(vct::Font::createWithFontDescriptor(nullptr, 12));
}

// Goes through the three ways to make a font, since each takes a size of its own and has to apply
// the same limits.
TEST(Font, SizesAreFiniteAndWithinTheLimits)
{
    vct::FontRef font = regular(12);
    for (double size : {double(INFINITY), -double(INFINITY), double(NAN)}) {
        EXPECT_FALSE(vct::Font::createWithName("DejaVuSans", size)) << size;
        EXPECT_FALSE(vct::Font::createWithFontDescriptor(font->fontDescriptor(), size)) << size;
        EXPECT_FALSE(font->createCopyWithSymbolicTraits(size, vct::FontTraitBold, vct::FontTraitBold)) << size;
    }
    // Finite positive sizes are clamped rather than refused: 1e30 comes back as kMaximumSize and
    // 0.001 as kMinimumSize, while 4096 and 0.5 lie within the limits and stay as asked.
    struct Case {
        double asked, made;
    } cases[] = {{1e30, vct::Font::kMaximumSize},  {1e5, vct::Font::kMaximumSize},   {4096, 4096},
                 {1e-30, vct::Font::kMinimumSize}, {0.001, vct::Font::kMinimumSize}, {0.5, 0.5}};
    for (const Case& c : cases) {
        vct::FontRef made = vct::Font::createWithName("DejaVuSans", c.asked);
        ASSERT_TRUE(made) << c.asked;
        EXPECT_EQ(made->size(), c.made) << c.asked;
        // Metrics follow the clamped size, not the asked one. The tolerance grows with the size
        // because rounding errors do: at 4096 it is about 4e-6.
        EXPECT_NEAR(made->ascent(), font->ascent() * c.made / 12, 1e-9 * c.made) << c.asked;
        EXPECT_EQ(vct::Font::createWithFontDescriptor(font->fontDescriptor(), c.asked)->size(), c.made);
        EXPECT_EQ(font->createCopyWithSymbolicTraits(c.asked, vct::FontTraitBold, vct::FontTraitBold)->size(), c.made);
    }
}

// The arguments are size, trait values and mask. Only bits set in the mask are taken from the
// values; the others come from the font being copied.
TEST(Font, TraitCopiesNeedAFaceWithTheTraits)
{
    vct::FontRef font = regular(12);
    vct::FontRef bold = font->createCopyWithSymbolicTraits(0, vct::FontTraitBold, vct::FontTraitBold);
    ASSERT_TRUE(bold);
    EXPECT_EQ(bold->postScriptName(), "DejaVuSans-Bold");
    EXPECT_EQ(bold->size(), 12) << "size 0 keeps the size";
    // Back to regular by clearing the bit under the mask.
    vct::FontRef plain = bold->createCopyWithSymbolicTraits(16, 0, vct::FontTraitBold);
    ASSERT_TRUE(plain);
    EXPECT_EQ(plain->postScriptName(), "DejaVuSans");
    EXPECT_EQ(plain->size(), 16);
    // The pinned set has no oblique face: no italic copy, bold or not.
    EXPECT_FALSE(font->createCopyWithSymbolicTraits(0, vct::FontTraitItalic, vct::FontTraitItalic));
    EXPECT_FALSE(font->createCopyWithSymbolicTraits(0, vct::FontTraitItalic | vct::FontTraitBold,
                                                    vct::FontTraitItalic | vct::FontTraitBold));
    // Bits outside the mask keep the face's traits.
    vct::FontRef stillBold = bold->createCopyWithSymbolicTraits(0, 0, vct::FontTraitItalic);
    ASSERT_TRUE(stillBold);
    EXPECT_EQ(stillBold->postScriptName(), "DejaVuSans-Bold");
    // The value asks for bold but the mask is 0, so nothing is requested and the face stays as it
    // was.
    vct::FontRef same = bold->createCopyWithSymbolicTraits(0, vct::FontTraitBold, 0);
    ASSERT_TRUE(same);
    EXPECT_EQ(same->postScriptName(), "DejaVuSans-Bold");
}

// Font units become pixels by size / unitsPerEm, here with size 24. The file stores the descender
// as a negative number while descent() is positive, hence the minus sign: -500 at 1000 units per
// em would give 12.
TEST(Font, MetricsAreTheFileTablesScaledToTheSize)
{
    for (const char* file : {testsupport::kPinnedRegularFont, testsupport::kPinnedBoldFont}) {
        std::map<std::string, double> tables = fontTables(file, u"w");
        // A missing entry reads as 0, so this must be checked before em is used as a divisor.
        double em = tables["unitsPerEm"];
        ASSERT_GT(em, 0) << file;
        vct::FontRef font = vct::Font::createWithName(
            file == std::string(testsupport::kPinnedBoldFont) ? "DejaVuSans-Bold" : "DejaVuSans", 24);
        EXPECT_NEAR(font->ascent(), tables["ascender"] * 24 / em, 1e-9) << file;
        EXPECT_NEAR(font->descent(), -tables["descender"] * 24 / em, 1e-9) << file;
        EXPECT_NEAR(font->leading(), tables["lineGap"] * 24 / em, 1e-9) << file;
        // Without them in the OS/2 table, the heights of H and x (from
        // their outlines, which may differ from the stored box by a few
        // font units).
        bool stored = tables["os2Version"] >= 2;
        // The tolerance is in font units and is scaled like the metrics. Four units at 2048 per em
        // and size 24 allow about 0.05 pixel.
        double units = stored ? 1e-6 : 4;
        EXPECT_NEAR(font->capHeight(), tables[stored ? "capHeight" : "top:H"] * 24 / em, units * 24 / em) << file;
        EXPECT_NEAR(font->xHeight(), tables[stored ? "xHeight" : "top:x"] * 24 / em, units * 24 / em) << file;
        EXPECT_GT(font->capHeight(), font->xHeight());
    }
}

// The font is made on this thread and used on the other, where the same text must measure to
// exactly the same width.
TEST(Font, DescriptorsAndFontsAreSharedAcrossThreads)
{
    vct::FontRef font = regular(12);
    double mine = vct::Line::create(*text(u"threads", font))->typographicBounds(nullptr, nullptr, nullptr);
    double theirs = 0;
    std::thread other(
        [&] { theirs = vct::Line::create(*text(u"threads", font))->typographicBounds(nullptr, nullptr, nullptr); });
    // The join must come before theirs is read: it ends the other thread's use of the captured
    // locals and makes its result visible here.
    other.join();
    EXPECT_GT(mine, 0);
    EXPECT_EQ(mine, theirs);
}
