// The ASCII PLY reader of NGLModelLoader (see NGLModelLoader.h).
#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "NGLModelLoader.h"
#include "NModuleLog.h"

namespace {

using NGLModelFiles::refuse;

// Attribute kinds a PLY vertex property can feed, in record order.
enum Kind {
    // These values index widths and bases in loadPLY, and their order is the order of the
    // attributes inside a vertex record, whatever order the file declares them in.
    kPosition,
    kNormal,
    kTexCoord,
    kDiffuse,
    kKindCount,
    // Equal to the count, so it lies one past the end of the per-kind arrays. Code must test for
    // kSkipped before it indexes widths or bases with a kind.
    kSkipped = kKindCount
};

// What one header property line means for the data. Skipped properties are kept too, because their
// values still stand in each data line and have to be read past to reach the next one.
struct Property {
    Kind kind = kSkipped;
    double scale = 1;  // a uchar is divided by 255
    uint32_t slot = 0; // the float of the vertex record it fills
    bool list = false;
};

// The match is exact and case-sensitive. A name outside the table, such as "alpha", gives
// kSkipped, so its values are parsed but never stored.
Kind kindOfName(const std::string& name)
{
    static const struct {
        const char* name;
        Kind kind;
    } kNames[] = {{"x", kPosition},  {"y", kPosition},    {"z", kPosition},  {"nx", kNormal},
                  {"ny", kNormal},   {"nz", kNormal},     {"s", kTexCoord},  {"t", kTexCoord},
                  {"red", kDiffuse}, {"green", kDiffuse}, {"blue", kDiffuse}};
    for (const auto& entry : kNames) {
        if (name == entry.name)
            return entry.kind;
    }
    return kSkipped;
}

// A blank or a tab; a carriage return counts as one only before a line
// feed, so that lines may end either way.
bool isBlank(const char* at, const char* end)
{
    // The bound is tested before at[1] is read. A carriage return without a line feed after it is
    // not a separator; it stays in the token and makes the number parsers reject it.
    return *at == ' ' || *at == '\t' || (*at == '\r' && at + 1 < end && at[1] == '\n');
}

// The bytes after the header, read token by token. A token ends at a blank
// or a line end, and the blanks and line ends after it are passed over; a
// token that reaches the end of the data unterminated is no token.
class Tokens {
public:
    // Passing leading separators here sets up what next relies on: between calls m_at stands on
    // the first byte of a token or at the end of the data.
    Tokens(const char* at, const char* end) : m_at(at), m_end(end) { passSeparators(); }

    uint64_t remaining() const { return uint64_t(m_end - m_at); }

    // False at the end of the data.
    bool next(std::string& token)
    {
        const char* start = m_at;
        while (m_at < m_end && *m_at != '\n' && !isBlank(m_at, m_end))
            ++m_at;
        // Reaching m_end means no separator closed the token, so a number cut off by truncation,
        // say "12" left from "125", is refused instead of being read as a shorter one.
        if (m_at == m_end || m_at == start)
            return false;
        token.assign(start, m_at);
        passSeparators();
        return true;
    }

private:
    void passSeparators()
    {
        while (m_at < m_end && (*m_at == '\n' || isBlank(m_at, m_end)))
            ++m_at;
    }

    const char* m_at;
    const char* m_end;
};

// The next line from `at` (which moves past its line feed) without its
// line end, or false when no line feed ends it.
bool nextLine(const char*& at, const char* end, std::string& line)
{
    // At the end of the data the length is 0, memchr finds nothing and the line is reported as
    // missing, so a truncated header ends the loop in loadPLY.
    const char* lineEnd = static_cast<const char*>(std::memchr(at, '\n', size_t(end - at)));
    if (!lineEnd)
        return false;
    // The test lineEnd > at keeps an empty line at the start of the buffer from reading the byte
    // before it. One carriage return at most is dropped.
    line.assign(at, lineEnd > at && lineEnd[-1] == '\r' ? lineEnd - 1 : lineEnd);
    at = lineEnd + 1;
    return true;
}

// The fields of a header line, split at runs of blanks and tabs.
std::vector<std::string> fieldsOf(const std::string& line)
{
    // An empty or blank line gives no fields, so callers check the size before indexing. "element
    // vertex 8 " gives three fields: the double blank and the trailing one add no empty entries.
    std::vector<std::string> fields;
    size_t at = 0;
    while (at < line.size()) {
        const size_t start = line.find_first_not_of(" \t", at);
        if (start == std::string::npos)
            break;
        at = line.find_first_of(" \t", start);
        fields.push_back(line.substr(start, at == std::string::npos ? std::string::npos : at - start));
    }
    return fields;
}

// A decimal number that fills the whole token, read the same in every
// locale.
bool parseNumber(const std::string& token, double& value)
{
    const char* first = token.data();
    const char* last = first + token.size();
    // std::from_chars takes a minus sign but no leading plus, so the plus is stepped over here.
    if (first != last && *first == '+')
        ++first;
    const std::from_chars_result result = std::from_chars(first, last, value);
    // Both tests are needed: from_chars stops without an error at the first character it can't
    // use, so "1.5x" parses as 1.5 and only the pointer comparison rejects it.
    return result.ec == std::errc() && result.ptr == last;
}

// A count or an index: decimal digits only, below 2^32.
bool parseCount(const std::string& token, uint64_t& value)
{
    // Ten digits are enough for 4294967295, and the largest ten-digit number, 9999999999, fits
    // easily in 64 bits. The sum below therefore can't wrap before the final range test.
    if (token.empty() || token.size() > 10)
        return false;
    value = 0;
    for (char digit : token) {
        if (digit < '0' || digit > '9')
            return false;
        value = value * 10 + uint64_t(digit - '0');
    }
    return value <= 0xFFFFFFFFu;
}

} // namespace

// Works in three passes: the header yields counts and property lists, the properties yield the
// layout of a vertex record, and the data is then read token by token into two arrays. Each
// refusal returns at once, and the unique_ptrs release what was allocated by then.
NSmartPtr<NGLModel> NGLModelLoader::loadPLY(NData* data)
{
    if (!data || data->length() == 0)
        return refuse("NGLModelLoader fatal error: no data");
    const char* begin = static_cast<const char*>(data->bytes());
    const char* end = begin + data->length();
    const char* at = begin;
    std::string line;
    if (!nextLine(at, end, line) || line != "ply")
        return refuse("NGLModelLoader fatal error: wrong format");
    if (!nextLine(at, end, line) || fieldsOf(line) != std::vector<std::string>{"format", "ascii", "1.0"})
        return refuse("NGLModelLoader fatal error: wrong format, only ascii 1.0 for PLY is supported");

    // ------------------------------------------------------------- header
    enum Element {
        kNone,
        kVertex,
        kFace
    } element = kNone;
    uint64_t vertexCount = 0;
    uint64_t faceCount = 0;
    std::vector<Property> vertexProperties;
    std::vector<Property> faceProperties;
    for (;;) {
        if (!nextLine(at, end, line))
            return refuse("NGLModelLoader fatal error: unexpected end of file");
        const std::vector<std::string> fields = fieldsOf(line);
        const std::string first = fields.empty() ? std::string() : fields[0];
        if (first == "end_header" && fields.size() == 1)
            break;
        // A first field starting with 'e' must be a well-formed element line, so "end_header"
        // followed by another field is refused here instead of being passed over as unknown.
        if (!first.empty() && first[0] == 'e') {
            if (first != "element" || fields.size() < 2)
                return refuse("NGLModelLoader fatal error: element description expected");
            const bool vertex = fields[1] == "vertex";
            if (!vertex && fields[1] != "face")
                return refuse("NGLModelLoader fatal error: face description expected");
            // The data lists the vertices, then the faces, each once.
            if (vertex ? element != kNone : element != kVertex)
                return refuse("NGLModelLoader fatal error: element description expected");
            uint64_t count = 0;
            if (fields.size() != 3 || !parseCount(fields[2], count)) {
                return refuse(vertex ? "NGLModelLoader fatal error: vertex count is too big to be accepted by host"
                                     : "NGLModelLoader fatal error: face count not specified");
            }
            (vertex ? vertexCount : faceCount) = count;
            element = vertex ? kVertex : kFace;
            continue;
        }
        if (!first.empty() && first[0] == 'p') {
            if (first != "property" || fields.size() < 2)
                return refuse("NGLModelLoader fatal error: property description expected");
            Property property;
            // For a list this field is the type of its count, as "uchar" in "property list uchar
            // int vertex_indices". It does no harm, since lists are excluded from the name lookup
            // below.
            const std::string name = fields.size() > 2 ? fields[2] : std::string();
            if (fields[1] == "list") {
                property.list = true;
            } else if (fields[1] == "uchar") {
                property.scale = 255;
            } else if (fields[1] != "float" && fields[1] != "double") {
                NModuleLog("GLModelLoader", nullptr, NLogLevelWarning,
                           "NGLModelLoader warning: unsupported property type, skipping");
            }
            // Only scalars of these three types get a kind. Lists and other types keep kSkipped
            // and are still pushed, so the data loops stay in step with the columns.
            const bool read = fields[1] == "float" || fields[1] == "double" || fields[1] == "uchar";
            if (read && !name.empty()) {
                property.kind = kindOfName(name);
                if (property.kind == kSkipped && element == kVertex)
                    NModuleLog("GLModelLoader", nullptr, NLogLevelWarning,
                               "NGLModelLoader warning: unsupported property name, skipping");
            }
            if (element == kVertex)
                vertexProperties.push_back(property);
            else if (element == kFace)
                faceProperties.push_back(property);
            else
                return refuse("NGLModelLoader fatal error: element description expected");
            continue;
        }
        // Any other line (comments, obj_info) is passed over.
    }
    if (vertexCount == 0)
        return refuse("NGLModelLoader fatal error: vertex count not specified");
    if (faceCount == 0)
        return refuse("NGLModelLoader fatal error: face count not specified");

    // The vertex record: the kinds in order, each as wide as its properties.
    uint32_t widths[kKindCount] = {0, 0, 0, 0};
    // First pass: number the properties within their kind and find each kind's width. The final
    // slot must wait for the second pass, since a later property can still widen an earlier kind.
    for (Property& property : vertexProperties) {
        if (property.kind == kSkipped)
            continue;
        if (widths[property.kind] == 4)
            return refuse("NGLModelLoader fatal error: more than 4 components of an attribute");
        property.slot = widths[property.kind]++;
    }
    uint32_t stride = 0;
    uint32_t bases[kKindCount];
    // With x y z, nx ny nz and red green blue the widths are 3, 3, 0, 3, the bases 0, 3, 6, 6 and
    // the stride 9. Red, slot 0 of its kind, then lands in float 6.
    for (int kind = 0; kind < kKindCount; ++kind) {
        bases[kind] = stride;
        stride += widths[kind];
    }
    if (stride == 0)
        return refuse("NGLModelLoader fatal error: no vertex properties");
    for (Property& property : vertexProperties) {
        if (property.kind != kSkipped)
            property.slot += bases[property.kind];
    }
    bool faceList = false;
    for (const Property& property : faceProperties)
        faceList = faceList || property.list;
    if (!faceList)
        return refuse("NGLModelLoader fatal error: face description expected");

    // Every value takes a digit and a separator at least, a face "3 a b c":
    // the counts must fit the bytes left before anything is allocated.
    Tokens tokens(at, end);
    // Both factors are small enough for 64 bits, since parseCount caps the count below 2^32. Three
    // vertices of x y z make 9 values, so at least 18 bytes, and one face adds 8: fewer than 26
    // bytes left is refused.
    const uint64_t vertexValues = vertexCount * vertexProperties.size();
    // The first comparison must come first: it guarantees that the subtraction in the second can't
    // go below zero. The last two keep both array lengths within the uint32_t casts at the end.
    if (vertexValues > tokens.remaining() / 2 || faceCount > (tokens.remaining() - 2 * vertexValues) / 8
        || vertexCount * stride > 0xFFFFFFFFu || faceCount * 3 > 0xFFFFFFFFu)
        return refuse("NGLModelLoader fatal error: unexpected end of file");

    // ----------------------------------------------------------- vertices
    std::unique_ptr<float[]> vertices(new float[vertexCount * stride]);
    std::string token;
    for (uint64_t vertex = 0; vertex < vertexCount; ++vertex) {
        float* record = vertices.get() + vertex * stride;
        for (const Property& property : vertexProperties) {
            // A scalar is handled as a run of one value, while a list first names its own length.
            // List values of a vertex are checked as numbers and dropped.
            uint64_t count = 1;
            if (property.list) {
                if (!tokens.next(token))
                    return refuse("NGLModelLoader fatal error: not all vertices listed");
                if (!parseCount(token, count))
                    return refuse("NGLModelLoader fatal error: malformed number");
            }
            for (uint64_t i = 0; i < count; ++i) {
                double value = 0;
                if (!tokens.next(token))
                    return refuse("NGLModelLoader fatal error: not all vertices listed");
                if (!parseNumber(token, value))
                    return refuse("NGLModelLoader fatal error: malformed number");
                if (property.kind != kSkipped && !property.list) {
                    // A double beyond a float's range becomes infinite here.
                    const float kept = float(value / property.scale);
                    // This also stops "inf" and "nan", which from_chars accepts as numbers.
                    if (!std::isfinite(kept))
                        return refuse(NGLModelFiles::kNotFinite);
                    record[property.slot] = kept;
                }
            }
        }
    }

    // -------------------------------------------------------------- faces
    std::unique_ptr<uint32_t[]> indices(new uint32_t[faceCount * 3]);
    for (uint64_t face = 0; face < faceCount; ++face) {
        // The first list of a face is taken as its vertex indices, whatever its name. Scalars and
        // later lists are only checked as numbers.
        bool indicesRead = false;
        for (const Property& property : faceProperties) {
            uint64_t count = 1;
            if (property.list) {
                if (!tokens.next(token))
                    return refuse("NGLModelLoader fatal error: unexpected end of file");
                if (!parseCount(token, count))
                    return refuse("NGLModelLoader fatal error: malformed number");
                // Besides limiting the model to triangles, this bounds i below 3 in the write to
                // indices. Later lists may have any length, as nothing of them is stored.
                if (!indicesRead && count != 3)
                    return refuse("NGLModelLoader fatal error: non-triangle face found");
            }
            for (uint64_t i = 0; i < count; ++i) {
                if (!tokens.next(token))
                    return refuse("NGLModelLoader fatal error: unexpected end of file");
                if (property.list && !indicesRead) {
                    uint64_t index = 0;
                    if (!parseCount(token, index))
                        return refuse("NGLModelLoader fatal error: malformed number");
                    // Passing this test also makes the narrowing to uint32_t lossless, since
                    // vertexCount itself is below 2^32.
                    if (index >= vertexCount)
                        return refuse("NGLModelLoader fatal error: face index out of range");
                    indices[face * 3 + i] = uint32_t(index);
                } else {
                    double ignored = 0;
                    if (!parseNumber(token, ignored))
                        return refuse("NGLModelLoader fatal error: malformed number");
                }
            }
            // Set only after the whole list is read; setting it inside the loop would send the
            // second and third index down the ignoring branch.
            indicesRead = indicesRead || property.list;
        }
    }

    NGLModelSettings settings;
    // Sizes are counted in floats, not bytes, and a kind the file lacks has size 0. The four sizes
    // add up to the stride.
    settings.vertexComponents = stride;
    settings.vertexSize = widths[kPosition];
    settings.normalSize = widths[kNormal];
    settings.texCoordSize = widths[kTexCoord];
    settings.diffuseSize = widths[kDiffuse];
    return NGLModel::modelSettingVerticesAndIndices(settings, std::move(vertices), uint32_t(vertexCount * stride),
                                                    std::move(indices), uint32_t(faceCount * 3), true);
}
