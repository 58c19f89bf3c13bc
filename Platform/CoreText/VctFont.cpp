/*
 * Turns font requests into Font objects: fontconfig picks a file and face index, FaceRegistry
 * loads that face's metrics once, and a Font joins the face to a size and its own Pango
 * description. Lookups by name and by traits both end in fontForPattern, while a descriptor
 * already holds its face and skips the search. Metrics stay in font units and are scaled when
 * asked for. The registry is shared by all threads, and its mutex also covers the FreeType library
 * that readMetrics uses.
 */
#include "VctFont.h"

#include <algorithm>
#include <cmath>
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include <hb-ft.h>
#include <hb-ot.h>
#include <hb.h>
#include <map>
#include <mutex>
#include <pango/pangofc-fontmap.h>
#include <strings.h>
#include <utility>

#include "VctFontDescription.h"

namespace vct {

namespace {

constexpr double kDefaultSize = 12;

// The size a font is made at: 12 for 0 or less, else the size within
// the limits; not a number for a size that is not finite.
double usableSize(double size)
{
    // Without this test an infinite size would be clamped to the maximum, or become 12 if
    // negative.
    if (!std::isfinite(size))
        return NAN;
    if (size <= 0)
        return kDefaultSize;
    return std::clamp(size, Font::kMinimumSize, Font::kMaximumSize);
}

std::string patternString(FcPattern* pattern, const char* object)
{
    // The string belongs to the pattern, so it is returned as a copy that can outlive it.
    FcChar8* value = nullptr;
    if (FcPatternGetString(pattern, object, 0, &value) == FcResultMatch && value)
        return reinterpret_cast<const char*>(value);
    return std::string();
}

int patternInteger(FcPattern* pattern, const char* object, int fallback)
{
    int value = 0;
    if (FcPatternGetInteger(pattern, object, 0, &value) == FcResultMatch)
        return value;
    double real = 0;
    if (FcPatternGetDouble(pattern, object, 0, &real) == FcResultMatch)
        return int(real);
    return fallback;
}

// Reads the metrics of a face from its file; false when FreeType cannot
// open it.
bool readMetrics(FontFace& face)
{
    // This has no lock of its own: faceForPattern, the caller, holds the registry's mutex.
    static FT_Library s_library = nullptr;
    if (!s_library && FT_Init_FreeType(&s_library) != 0)
        return false;
    FT_Face ftFace = nullptr;
    if (FT_New_Face(s_library, face.file.c_str(), face.index, &ftFace) != 0)
        return false;
    // A face that is not scalable can report 0 units per em; 1000 keeps scaled() from dividing by
    // zero.
    face.unitsPerEm = ftFace->units_per_EM ? ftFace->units_per_EM : 1000;
    if (face.postScriptName.empty()) {
        const char* name = FT_Get_Postscript_Name(ftFace);
        face.postScriptName = name ? name : face.family;
    }
    // The HarfBuzz face takes its own reference to the FreeType face, so each is released
    // separately below.
    hb_face_t* hbFace = hb_ft_face_create_referenced(ftFace);
    hb_font_t* font = hb_font_create(hbFace);
    int scale = int(face.unitsPerEm);
    // With the scale set to the units per em, HarfBuzz reports its metrics in font units, as
    // scaled() expects.
    hb_font_set_scale(font, scale, scale);
    hb_ot_font_set_funcs(font);
    hb_font_extents_t extents{};
    hb_font_get_h_extents(font, &extents);
    face.ascender = extents.ascender;
    // HarfBuzz counts the descender upwards, so -200 below the baseline is stored as 200.
    face.descender = -extents.descender;
    face.lineGap = extents.line_gap;
    hb_position_t position = 0;
    // The fallback variant sets a position even when the font lacks the metric, so the x-height
    // read below cannot inherit the cap height.
    hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_CAP_HEIGHT, &position);
    face.capHeight = position;
    hb_ot_metrics_get_position_with_fallback(font, HB_OT_METRICS_TAG_X_HEIGHT, &position);
    face.xHeight = position;
    hb_font_destroy(font);
    hb_face_destroy(hbFace);
    FT_Done_Face(ftFace);
    return true;
}

// Faces by file and index, read once for the life of the process.
class FaceRegistry {
public:
    std::shared_ptr<const FontFace> faceForPattern(FcPattern* pattern)
    {
        std::string file = patternString(pattern, FC_FILE);
        if (file.empty())
            return nullptr;
        int index = patternInteger(pattern, FC_INDEX, 0);
        // Held from the lookup to the insertion, so that two threads asking for the same new face
        // do not both load it.
        std::lock_guard<std::mutex> lock(m_mutex);
        auto found = m_faces.find({file, index});
        if (found != m_faces.end())
            return found->second;
        auto face = std::make_shared<FontFace>();
        face->file = file;
        face->index = index;
        face->family = patternString(pattern, FC_FAMILY);
        face->styleName = patternString(pattern, FC_STYLE);
        face->postScriptName = patternString(pattern, FC_POSTSCRIPT_NAME);
        face->weight = patternInteger(pattern, FC_WEIGHT, FC_WEIGHT_REGULAR);
        face->slant = patternInteger(pattern, FC_SLANT, FC_SLANT_ROMAN);
        face->width = patternInteger(pattern, FC_WIDTH, FC_WIDTH_NORMAL);
        // A face that cannot be read is not stored, so a later request tries it again.
        if (!readMetrics(*face))
            return nullptr;
        // FALSE leaves the size out, because fonts of different sizes share this description.
        face->layoutDescription =
            std::make_shared<const layout::FontDescription>(pango_fc_font_description_from_pattern(pattern, FALSE));
        m_faces.emplace(std::make_pair(file, index), face);
        return face;
    }

    static FaceRegistry& shared()
    {
        // Never deleted, so the registry stays usable while static objects are destroyed at exit.
        static FaceRegistry* s_registry = new FaceRegistry();
        return *s_registry;
    }

private:
    std::mutex m_mutex;
    std::map<std::pair<std::string, int>, std::shared_ptr<const FontFace>> m_faces;
};

struct PatternDeleter {
    void operator()(FcPattern* pattern) const { FcPatternDestroy(pattern); }
};
typedef std::unique_ptr<FcPattern, PatternDeleter> PatternPtr;

// The installed face with this PostScript name, if any.
PatternPtr faceWithPostScriptName(const char* name)
{
    PatternPtr query(FcPatternCreate());
    FcPatternAddString(query.get(), FC_POSTSCRIPT_NAME, reinterpret_cast<const FcChar8*>(name));
    // Listed patterns carry only the properties named here. faceForPattern reads all but the
    // format, and one left out would silently take its fallback value.
    FcObjectSet* objects = FcObjectSetBuild(FC_FILE, FC_INDEX, FC_FAMILY, FC_STYLE, FC_POSTSCRIPT_NAME, FC_WEIGHT,
                                            FC_SLANT, FC_WIDTH, FC_FONTFORMAT, nullptr);
    FcFontSet* fonts = FcFontList(nullptr, query.get(), objects);
    FcObjectSetDestroy(objects);
    PatternPtr result;
    if (fonts) {
        // The first by file name, so that the choice does not depend on
        // the order of the cache.
        FcPattern* best = nullptr;
        std::string bestFile;
        for (int i = 0; i < fonts->nfont; ++i) {
            std::string file = patternString(fonts->fonts[i], FC_FILE);
            if (!best || file < bestFile) {
                best = fonts->fonts[i];
                bestFile = file;
            }
        }
        if (best) {
            // The set releases its patterns when destroyed below; the extra reference keeps the
            // chosen one alive for the result.
            FcPatternReference(best);
            result.reset(best);
        }
        FcFontSetDestroy(fonts);
    }
    return result;
}

// fontconfig's best face for the request, after the configuration's
// substitutions.
PatternPtr matchFace(FcPattern* request)
{
    // FcFontMatch expects both steps first, in this order: the configuration's rules, then
    // defaults for what is still unset.
    FcConfigSubstitute(nullptr, request, FcMatchPattern);
    FcDefaultSubstitute(request);
    FcResult result = FcResultNoMatch;
    return PatternPtr(FcFontMatch(nullptr, request, &result));
}

FontRef fontForPattern(FcPattern* pattern, double size)
{
    if (!pattern || !std::isfinite(size))
        return nullptr;
    std::shared_ptr<const FontFace> face = FaceRegistry::shared().faceForPattern(pattern);
    if (!face)
        return nullptr;
    return std::make_shared<const Font>(std::make_shared<const FontDescriptor>(face), size);
}

// Demibold and heavier count as bold, and oblique counts as italic. Trait requests are checked
// against the same two tests.
bool isBold(int weight) { return weight >= FC_WEIGHT_DEMIBOLD; }
bool isItalic(int slant) { return slant != FC_SLANT_ROMAN; }

} // namespace

// The descriptor must not be null. The description is built from m_descriptor, which is declared
// before it and so already set, and it is a copy because the face's own is shared and must stay
// without a size.
Font::Font(FontDescriptorRef descriptor, double size)
    : m_descriptor(std::move(descriptor)), m_size(std::isfinite(size) ? usableSize(size) : kDefaultSize),
      m_description(std::make_unique<layout::FontDescription>(
          pango_font_description_copy(m_descriptor->face().layoutDescription->pango)))
{
    // Pango counts 1024 units to the pixel, so size 12 is set as 12288; an absolute size is not
    // scaled by the resolution.
    pango_font_description_set_absolute_size(m_description->pango, m_size * PANGO_SCALE);
}

// Defined here because deleting the description needs the complete type, which the header only
// declares.
Font::~Font() = default;

FontRef Font::createWithName(const char* name, double size)
{
    if (!name || !std::isfinite(size))
        return nullptr;
    // An exact PostScript name is tried first, since the family match below may settle for a
    // substitute.
    PatternPtr pattern = faceWithPostScriptName(name);
    if (!pattern) {
        PatternPtr request(FcPatternCreate());
        FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(name));
        pattern = matchFace(request.get());
    }
    return fontForPattern(pattern.get(), size);
}

FontRef Font::createWithFontDescriptor(const FontDescriptorRef& descriptor, double size)
{
    if (!descriptor || !std::isfinite(size))
        return nullptr;
    return std::make_shared<const Font>(descriptor, size);
}

FontRef Font::createCopyWithSymbolicTraits(double size, uint32_t traits, uint32_t mask) const
{
    if (!std::isfinite(size))
        return nullptr;
    const FontFace& face = m_descriptor->face();
    bool bold = (mask & FontTraitBold) ? (traits & FontTraitBold) != 0 : isBold(face.weight);
    bool italic = (mask & FontTraitItalic) ? (traits & FontTraitItalic) != 0 : isItalic(face.slant);
    // A trait in the mask asks for the plain bold or regular value; one outside it keeps the
    // face's exact number, so adding italic to a demibold face still asks for demibold.
    int weight = (mask & FontTraitBold) ? (bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR) : face.weight;
    int slant = (mask & FontTraitItalic) ? (italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN) : face.slant;
    PatternPtr request(FcPatternCreate());
    FcPatternAddString(request.get(), FC_FAMILY, reinterpret_cast<const FcChar8*>(face.family.c_str()));
    FcPatternAddInteger(request.get(), FC_WEIGHT, weight);
    FcPatternAddInteger(request.get(), FC_SLANT, slant);
    FcPatternAddInteger(request.get(), FC_WIDTH, face.width);
    PatternPtr match = matchFace(request.get());
    if (!match)
        return nullptr;
    // Another family, or a face without the traits asked for: the family
    // has no such variant.
    if (strcasecmp(patternString(match.get(), FC_FAMILY).c_str(), face.family.c_str()) != 0
        || isBold(patternInteger(match.get(), FC_WEIGHT, FC_WEIGHT_REGULAR)) != bold
        || isItalic(patternInteger(match.get(), FC_SLANT, FC_SLANT_ROMAN)) != italic)
        return nullptr;
    // A size of 0 or less is replaced here, before the constructor would turn it into 12.
    return fontForPattern(match.get(), size > 0 ? size : m_size);
}

// An ascender of 800 at size 12 with 1000 units per em gives 9.6.
double Font::scaled(double units) const { return units * m_size / m_descriptor->face().unitsPerEm; }

double Font::ascent() const { return scaled(m_descriptor->face().ascender); }
double Font::descent() const { return scaled(m_descriptor->face().descender); }
double Font::leading() const { return scaled(m_descriptor->face().lineGap); }
double Font::capHeight() const { return scaled(m_descriptor->face().capHeight); }
double Font::xHeight() const { return scaled(m_descriptor->face().xHeight); }

uint32_t Font::symbolicTraits() const
{
    const FontFace& face = m_descriptor->face();
    return (isBold(face.weight) ? FontTraitBold : 0u) | (isItalic(face.slant) ? FontTraitItalic : 0u);
}

} // namespace vct
