#include "VctLayout.h"

#include <algorithm>
#include <cairo.h>
#include <cmath>
#include <cstring>
#include <list>
#include <unordered_map>

#include "VctFontDescription.h"

namespace vct::layout {

namespace {

// ------------------------------------------------------------ the thread's context

class ThreadContext {
public:
    ThreadContext()
    {
        // A font map of our own, released with the context, so that the
        // font caches go with the thread.
        m_fontMap = pango_cairo_font_map_new();
        m_context = pango_font_map_create_context(m_fontMap);
        cairo_font_options_t* options = cairo_font_options_create();
        cairo_font_options_set_antialias(options, CAIRO_ANTIALIAS_GRAY);
        cairo_font_options_set_hint_style(options, CAIRO_HINT_STYLE_NONE);
        cairo_font_options_set_hint_metrics(options, CAIRO_HINT_METRICS_OFF);
        pango_cairo_context_set_font_options(m_context, options);
        cairo_font_options_destroy(options);
        pango_cairo_context_set_resolution(m_context, 72);
        pango_context_set_round_glyph_positions(m_context, FALSE);
        if (FontRef font = Font::createWithName("Helvetica", 12))
            pango_context_set_font_description(m_context, font->layoutDescription().pango);
    }
    ~ThreadContext()
    {
        g_object_unref(m_context);
        g_object_unref(m_fontMap);
    }
    ThreadContext(const ThreadContext&) = delete;
    ThreadContext& operator=(const ThreadContext&) = delete;

    PangoContext* get() const { return m_context; }

private:
    PangoFontMap* m_fontMap;
    PangoContext* m_context;
};

PangoContext* threadContext()
{
    static thread_local ThreadContext s_context;
    return s_context.get();
}

// ------------------------------------------------------------ separators

// The length of the line or paragraph separator that starts at the byte,
// or 0.
size_t separatorLength(const std::string& text, size_t at)
{
    unsigned char byte = static_cast<unsigned char>(text[at]);
    if (byte == '\n' || byte == '\r')
        return 1;
    if (byte == 0xC2 && at + 1 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x85)
        return 2;
    if (byte == 0xE2 && at + 2 < text.size() && static_cast<unsigned char>(text[at + 1]) == 0x80
        && (static_cast<unsigned char>(text[at + 2]) == 0xA8 || static_cast<unsigned char>(text[at + 2]) == 0xA9))
        return 3;
    return 0;
}

// The text with each separator replaced by a zero width space, which the
// layout engine neither shows nor breaks at in one paragraph (it would
// show a symbol for the separator), and the new offset of each old one.
void hideSeparators(const std::string& text, std::string& hidden, std::vector<size_t>& offsets)
{
    hidden.clear();
    offsets.resize(text.size() + 1);
    size_t at = 0;
    while (at < text.size()) {
        if (size_t length = separatorLength(text, at)) {
            for (size_t i = 0; i < length; ++i)
                offsets[at + i] = hidden.size();
            hidden += "\xE2\x80\x8B";
            at += length;
        } else {
            offsets[at] = hidden.size();
            hidden += text[at++];
        }
    }
    offsets[text.size()] = hidden.size();
}

// ------------------------------------------------------------ recipes

// What a layout is made of: the font and foreground colour that cover the
// whole text (the last setting over all of it wins over the earlier ones),
// and the settings that become attributes.
struct Recipe {
    const AttributedString::Span* font = nullptr;
    const AttributedString::Span* foreground = nullptr;
    std::vector<const AttributedString::Span*> ranged;
};

Recipe recipeOf(const AttributedString& text)
{
    Recipe recipe;
    const std::vector<AttributedString::Span>& spans = text.spans();
    size_t end = text.utf8().size();
    // The last font and foreground spans over the whole text.
    size_t wholeFont = spans.size(), wholeForeground = spans.size();
    for (size_t i = 0; i < spans.size(); ++i) {
        bool whole = spans[i].start == 0 && spans[i].end == end;
        if (whole && spans[i].kind == AttributedString::Kind::Font)
            wholeFont = i;
        if (whole && spans[i].kind == AttributedString::Kind::Foreground)
            wholeForeground = i;
    }
    for (size_t i = 0; i < spans.size(); ++i) {
        const AttributedString::Span& span = spans[i];
        if (span.start == span.end || span.kind == AttributedString::Kind::Paragraph)
            continue;
        if (span.kind == AttributedString::Kind::Font && wholeFont < spans.size()) {
            if (i == wholeFont)
                recipe.font = &span;
            if (i <= wholeFont)
                continue;
        }
        if (span.kind == AttributedString::Kind::Foreground && wholeForeground < spans.size()) {
            if (i == wholeForeground)
                recipe.foreground = &span;
            if (i <= wholeForeground)
                continue;
        }
        if (span.kind == AttributedString::Kind::Background && !span.color)
            continue;
        recipe.ranged.push_back(&span);
    }
    return recipe;
}

// The smallest and largest font size of a recipe's text (where no font
// is given, the layout context's Helvetica at 12).
std::pair<double, double> sizesOf(const Recipe& recipe)
{
    constexpr double kFallback = 12;
    double smallest = kFallback, largest = kFallback;
    bool first = true;
    auto add = [&](const FontRef& font) {
        double size = font ? font->size() : kFallback;
        smallest = first ? size : std::min(smallest, size);
        largest = first ? size : std::max(largest, size);
        first = false;
    };
    if (recipe.font)
        add(recipe.font->font);
    else
        add(nullptr);
    for (const AttributedString::Span* span : recipe.ranged)
        if (span->kind == AttributedString::Kind::Font)
            add(span->font);
    return {smallest, largest};
}

void appendBytes(std::string& key, const void* bytes, size_t length)
{
    key.append(static_cast<const char*>(bytes), length);
}

void appendFont(std::string& key, const FontRef& font)
{
    const void* face = font ? font->fontDescriptor()->sharedFace().get() : nullptr;
    double size = font ? font->size() : 0;
    appendBytes(key, &face, sizeof face);
    appendBytes(key, &size, sizeof size);
}

// Everything that shapes the layout of a recipe (not the whole-text
// colour, which is applied when drawing).
std::string keyOf(const AttributedString& text, const Recipe& recipe)
{
    std::string key = text.utf8();
    key += '\0';
    if (recipe.font)
        appendFont(key, recipe.font->font);
    for (const AttributedString::Span* span : recipe.ranged) {
        key += char(span->kind);
        appendBytes(key, &span->start, sizeof span->start);
        appendBytes(key, &span->end, sizeof span->end);
        if (span->kind == AttributedString::Kind::Font)
            appendFont(key, span->font);
        else if (span->kind == AttributedString::Kind::Ligatures)
            key += char(span->ligatures);
        else if (span->color)
            appendBytes(key, span->color->components(), 4 * sizeof(double));
    }
    return key;
}

guint16 channel(double value) { return guint16(value * 65535 + 0.5); }

// Alpha 0 is not an alpha to the layout engine; 1 of 65535 draws nothing
// either.
guint16 alpha(double value) { return std::max<guint16>(1, channel(value)); }

void add(PangoAttrList* list, PangoAttribute* attribute, size_t start, size_t end)
{
    attribute->start_index = guint(start);
    attribute->end_index = guint(end);
    pango_attr_list_change(list, attribute);
}

void addSpan(PangoAttrList* list, const AttributedString::Span& span, size_t start, size_t end,
             const PangoFontDescription* fallback)
{
    static const double kBlack[4] = {0, 0, 0, 1};
    const double* c = span.color ? span.color->components() : kBlack;
    switch (span.kind) {
    case AttributedString::Kind::Font:
        add(list, pango_attr_font_desc_new(span.font ? span.font->layoutDescription().pango : fallback), start, end);
        break;
    case AttributedString::Kind::Foreground:
        add(list, pango_attr_foreground_new(channel(c[0]), channel(c[1]), channel(c[2])), start, end);
        add(list, pango_attr_foreground_alpha_new(alpha(c[3])), start, end);
        break;
    case AttributedString::Kind::Background:
        add(list, pango_attr_background_new(channel(c[0]), channel(c[1]), channel(c[2])), start, end);
        add(list, pango_attr_background_alpha_new(alpha(c[3])), start, end);
        break;
    case AttributedString::Kind::Ligatures:
        add(list, pango_attr_font_features_new(span.ligatures ? "liga 1" : "liga 0"), start, end);
        break;
    case AttributedString::Kind::Paragraph:
        break;
    }
}

thread_local size_t t_laidOutBytes = 0;

// A layout of the text, or of its first `length` bytes.
Layout make(const AttributedString& text, const Recipe& recipe, bool singleParagraph, size_t length = std::string::npos)
{
    PangoContext* context = threadContext();
    PangoLayout* layout = pango_layout_new(context);
    pango_layout_set_single_paragraph_mode(layout, singleParagraph);
    std::string hidden;
    std::vector<size_t> offsets;
    bool moved = singleParagraph && hasSeparators(text.utf8());
    if (moved)
        hideSeparators(text.utf8(), hidden, offsets);
    const std::string& utf8 = moved ? hidden : text.utf8();
    length = std::min(length, utf8.size());
    pango_layout_set_text(layout, utf8.data(), int(length));
    t_laidOutBytes += length;
    const PangoFontDescription* fallback = pango_context_get_font_description(context);
    if (recipe.font)
        pango_layout_set_font_description(layout,
                                          recipe.font->font ? recipe.font->font->layoutDescription().pango : fallback);
    if (!recipe.ranged.empty() || !singleParagraph) {
        PangoAttrList* list = pango_attr_list_new();
        if (!singleParagraph)
            pango_attr_list_insert(list, pango_attr_insert_hyphens_new(FALSE));
        for (const AttributedString::Span* span : recipe.ranged)
            addSpan(list, *span, moved ? offsets[span->start] : span->start, moved ? offsets[span->end] : span->end,
                    fallback);
        pango_layout_set_attributes(layout, list);
        pango_attr_list_unref(list);
    }
    static const double kBlack[4] = {0, 0, 0, 1};
    const double* foreground =
        recipe.foreground && recipe.foreground->color ? recipe.foreground->color->components() : kBlack;
    auto [smallest, largest] = sizesOf(recipe);
    return Layout(layout, foreground, smallest, largest);
}

// ------------------------------------------------------------ the cache

// The thread's most recently used single-paragraph layouts: enough for
// the labels of a chart (a few kilobytes each).
class LineCache {
public:
    static constexpr size_t kCapacity = 1024;

    ~LineCache()
    {
        for (auto& entry : m_entries)
            g_object_unref(entry.second);
    }

    // The layout made for the key, or null.
    PangoLayout* find(const std::string& key)
    {
        auto found = m_index.find(key);
        if (found == m_index.end())
            return nullptr;
        m_entries.splice(m_entries.begin(), m_entries, found->second);
        return found->second->second;
    }

    void insert(std::string key, PangoLayout* layout)
    {
        if (m_entries.size() == kCapacity) {
            g_object_unref(m_entries.back().second);
            m_index.erase(m_entries.back().first);
            m_entries.pop_back();
        }
        g_object_ref(layout);
        m_entries.emplace_front(std::move(key), layout);
        m_index.emplace(m_entries.front().first, m_entries.begin());
    }

private:
    std::list<std::pair<std::string, PangoLayout*>> m_entries;
    std::unordered_map<std::string, std::list<std::pair<std::string, PangoLayout*>>::iterator> m_index;
};

LineCache& lineCache()
{
    static thread_local LineCache s_cache;
    return s_cache;
}

// Widths from this on are unlimited: the layout engine counts in 32-bit
// fixed point with 10 bits of fraction.
constexpr double kMaxWidth = 2.0e6;

} // namespace

Layout::Layout(PangoLayout* layout, const double* foreground, double smallestSize, double largestSize)
    : m_layout(layout), m_smallestSize(smallestSize), m_largestSize(largestSize)
{
    std::copy(foreground, foreground + 4, m_foreground);
}

Layout::Layout(const Layout& other)
    : m_layout(other.m_layout), m_smallestSize(other.m_smallestSize), m_largestSize(other.m_largestSize)
{
    if (m_layout)
        g_object_ref(m_layout);
    std::copy(other.m_foreground, other.m_foreground + 4, m_foreground);
}

Layout& Layout::operator=(const Layout& other)
{
    if (other.m_layout)
        g_object_ref(other.m_layout);
    if (m_layout)
        g_object_unref(m_layout);
    m_layout = other.m_layout;
    std::copy(other.m_foreground, other.m_foreground + 4, m_foreground);
    m_smallestSize = other.m_smallestSize;
    m_largestSize = other.m_largestSize;
    return *this;
}

Layout::~Layout()
{
    if (m_layout)
        g_object_unref(m_layout);
}

bool hasSeparators(const std::string& utf8)
{
    for (size_t at = 0; at < utf8.size(); ++at)
        if (separatorLength(utf8, at))
            return true;
    return false;
}

Layout lineLayout(const AttributedString& text)
{
    Recipe recipe = recipeOf(text);
    std::string key = keyOf(text, recipe);
    LineCache& cache = lineCache();
    if (PangoLayout* cached = cache.find(key)) {
        static const double kBlack[4] = {0, 0, 0, 1};
        g_object_ref(cached);
        auto [smallest, largest] = sizesOf(recipe);
        return Layout(cached,
                      recipe.foreground && recipe.foreground->color ? recipe.foreground->color->components() : kBlack,
                      smallest, largest);
    }
    Layout made = make(text, recipe, true);
    // Laid out now, so that the cached layout is only read from here on.
    pango_layout_get_line_readonly(made.get(), 0);
    cache.insert(std::move(key), made.get());
    return made;
}

Layout paragraphLayout(const AttributedString& text) { return make(text, recipeOf(text), false); }

size_t laidOutBytes() { return t_laidOutBytes; }

namespace {

// The first byte from `at` on where the text may be cut without changing
// how the part before it is laid out: preferably just after a space, and
// never inside a character, before a mark or joiner that belongs to the
// character before, or between CR and LF.
size_t cutAt(const std::string& utf8, size_t at)
{
    constexpr size_t kLookForSpace = 64;
    for (size_t i = at; i < utf8.size() && i < at + kLookForSpace; ++i)
        if (utf8[i] == ' ') {
            at = i + 1;
            break;
        }
    while (at < utf8.size()) {
        if ((static_cast<unsigned char>(utf8[at]) & 0xC0) == 0x80) {
            ++at;
            continue;
        }
        gunichar next = g_utf8_get_char(utf8.data() + at);
        bool joined = g_unichar_ismark(next) || g_unichar_iszerowidth(next) || next == 0x200D
            || (next == '\n' && at > 0 && utf8[at - 1] == '\r');
        if (!joined)
            break;
        at += size_t(g_unichar_to_utf8(next, nullptr));
    }
    return std::min(at, utf8.size());
}

} // namespace

Layout frameLayout(const AttributedString& text, ParagraphStyle style, double width, double height,
                   std::vector<PlacedLine>& lines)
{
    Recipe recipe = recipeOf(text);
    const std::string& utf8 = text.utf8();
    // Without a limit to the width, lines are aligned to the widest of
    // them all (unless clipped or left-aligned): all of them are needed.
    bool widest = unlimited(width) && style.lineBreakMode != LineBreakMode::Clipping
        && (style.alignment == TextAlignment::Right || style.alignment == TextAlignment::Center);
    // A first part about as long as the lines that fit could hold, were
    // every character as narrow as a fifth of the smallest size.
    double smallest = sizesOf(recipe).first;
    double estimate = (std::max(height, 0.0) / smallest + 3) * (std::max(width, 0.0) / (0.2 * smallest) + 2);
    size_t firstPart = size_t(std::clamp(estimate, 64.0, 4096.0));
    size_t length = unlimited(height) || widest ? utf8.size() : cutAt(utf8, std::min(utf8.size(), firstPart));
    for (;;) {
        Layout layout = make(text, recipe, false, length);
        applyParagraphStyle(layout.get(), style, width);
        lines = placeLines(layout.get(), style, width, height);
        // Lines are broken one after the other: those that fit are final
        // once the first that does not fit, and two more, are laid out.
        if (length == utf8.size() || pango_layout_get_line_count(layout.get()) >= int(lines.size()) + 3)
            return layout;
        length = cutAt(utf8, 2 * length);
    }
}

bool unlimited(double width) { return !(width < kMaxWidth); }

void applyParagraphStyle(PangoLayout* layout, ParagraphStyle style, double width)
{
    if (!(width > 0))
        width = 0;
    bool clip = style.lineBreakMode == LineBreakMode::Clipping;
    pango_layout_set_width(layout, clip || unlimited(width) ? -1 : int(width * PANGO_SCALE));
    PangoEllipsizeMode ellipsis = PANGO_ELLIPSIZE_NONE;
    switch (style.lineBreakMode) {
    case LineBreakMode::WordWrapping:
        pango_layout_set_wrap(layout, PANGO_WRAP_WORD_CHAR);
        break;
    case LineBreakMode::CharWrapping:
        pango_layout_set_wrap(layout, PANGO_WRAP_CHAR);
        break;
    case LineBreakMode::Clipping:
        break;
    case LineBreakMode::TruncatingHead:
        ellipsis = PANGO_ELLIPSIZE_START;
        break;
    case LineBreakMode::TruncatingTail:
        ellipsis = PANGO_ELLIPSIZE_END;
        break;
    case LineBreakMode::TruncatingMiddle:
        ellipsis = PANGO_ELLIPSIZE_MIDDLE;
        break;
    }
    pango_layout_set_ellipsize(layout, ellipsis);
    PangoAlignment alignment = PANGO_ALIGN_LEFT;
    if (!clip && style.alignment == TextAlignment::Right)
        alignment = PANGO_ALIGN_RIGHT;
    else if (!clip && style.alignment == TextAlignment::Center)
        alignment = PANGO_ALIGN_CENTER;
    pango_layout_set_alignment(layout, alignment);
    pango_layout_set_justify(layout, !clip && style.alignment == TextAlignment::Justified);
}

std::vector<PlacedLine> placeLines(PangoLayout* layout, ParagraphStyle style, double width, double height)
{
    std::vector<PlacedLine> lines;
    bool place = style.lineBreakMode == LineBreakMode::Clipping && !unlimited(width);
    PangoLayoutIter* iterator = pango_layout_get_iter(layout);
    int index = 0;
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(iterator, nullptr, &logical);
        PlacedLine line{index++, pixels(logical.x), pixels(pango_layout_iter_get_baseline(iterator)),
                        pixels(logical.width), pixels(logical.y + logical.height)};
        if (!fits(line.bottom, height))
            break;
        if (place) {
            if (style.alignment == TextAlignment::Right)
                line.x = width - line.width;
            else if (style.alignment == TextAlignment::Center)
                line.x = (width - line.width) / 2;
        }
        lines.push_back(line);
    } while (pango_layout_iter_next_line(iterator));
    pango_layout_iter_free(iterator);
    return lines;
}

void drawLine(vcg::Context& context, const Layout& layout, int line, const vcg::AffineTransform& textMatrix)
{
    if (context.paintsNothing() || !textMatrix.isInvertible())
        return;
    cairo_t* cairo = context.cairoContext();
    cairo_matrix_t matrix{textMatrix.a, textMatrix.b, textMatrix.c, textMatrix.d, textMatrix.tx, textMatrix.ty};
    // Glyphs whose size on the device lies beyond the fonts' limits are
    // not drawn: FreeType and Cairo's glyph images cannot hold them, and
    // a failed glyph would leave the fonts of the thread unusable.
    cairo_matrix_t device;
    cairo_get_matrix(cairo, &device);
    cairo_matrix_multiply(&device, &matrix, &device);
    double sum = device.xx * device.xx + device.yx * device.yx + device.xy * device.xy + device.yy * device.yy;
    double determinant = std::fabs(device.xx * device.yy - device.yx * device.xy);
    double spread = std::sqrt(std::max(0.0, sum * sum - 4 * determinant * determinant));
    double largestScale = std::sqrt((sum + spread) / 2);
    double smallestScale = largestScale > 0 ? determinant / largestScale : 0;
    if (!(largestScale * layout.largestSize() <= Font::kMaximumSize)
        || !(smallestScale * layout.smallestSize() >= Font::kMinimumSize))
        return;
    cairo_save(cairo);
    cairo_transform(cairo, &matrix);
    // Text space is y-up like user space; the layout engine draws y-down.
    cairo_scale(cairo, 1, -1);
    cairo_move_to(cairo, 0, 0);
    const double* c = layout.foreground();
    cairo_set_source_rgba(cairo, c[0], c[1], c[2], c[3]);
    pango_cairo_show_layout_line(cairo, pango_layout_get_line_readonly(layout.get(), line));
    cairo_restore(cairo);
}

} // namespace vct::layout
