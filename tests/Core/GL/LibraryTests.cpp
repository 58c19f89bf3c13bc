// The chart's function library as spirv-cross reads it: every function the
// Metal rows name, reading its attributes at the numbers and with the
// component counts the Metal vertex states bind, and its uniforms at the
// offsets the rows register.
#include <map>
#include <set>
#include <sstream>

#include "GrafonTestSupport.h"
#include "NGLMetalShaderCreatorGenerated.h"

using namespace grafontest;
using testsupport::utf8;

namespace librarytests {

// What one library function declares, filled record by record in reflectLibrary and compared by
// both tests below. A default-made entry has an empty stage and empty containers, and that is how
// a lookup of a name the library lacks shows up.
struct Function {
    // Compared with "vert" for vertex functions and "frag" for pixel functions; it stays empty
    // until a function record supplies it.
    std::string stage;
    std::map<int, int> inputs;                        // location to components
    // Set 0 is compared with the vertex stage's uniforms and set 1 with the pixel stage's, so the
    // set number doubles as the stage number in the second test.
    std::map<int, std::map<std::string, int>> blocks; // set to member name to offset
    std::set<std::pair<int, int>> textures;           // set, binding
    std::set<std::pair<int, int>> samplers;
};

// Writes the embedded library to a temporary file, has the Python script reflect it and parses the
// script's output as whitespace-separated words. Each record opens with its kind, followed by a
// fixed number of fields, so line breaks carry no meaning here. Output without records gives an
// empty map, which the count in the first test turns into a failure.
std::map<std::string, Function> reflectLibrary()
{
    testsupport::TemporaryDirectory directory;
    std::string path = directory.file("chart.vslb");
    // The explicit length matters: the library is binary, and a string built from the pointer
    // alone would end at the first zero byte.
    testsupport::writeFile(
        path, std::string(reinterpret_cast<const char*>(__metallibchart_metallib), __metallibchart_metallib_len));
    std::string script = testsupport::readFile(GRAFON_REFLECT_SCRIPT);
    std::istringstream lines(testsupport::runPython(script, path + "\n" + GRAFON_SPIRV_CROSS + "\n"));
    std::map<std::string, Function> functions;
    // The function that input, member, texture and sampler records belong to. It is null until the
    // first function record, so the script has to name a function before it describes one.
    Function* current = nullptr;
    std::string word;
    while (lines >> word) {
        if (word == "function") {
            std::string name;
            lines >> name;
            // Keeping the address is sound because std::map does not move its elements when later
            // functions are inserted.
            current = &functions[name];
            lines >> current->stage;
        } else if (word == "input") {
            int location, components;
            lines >> location >> components;
            current->inputs[location] = components;
        } else if (word == "member") {
            int set, offset;
            std::string name;
            lines >> set >> name >> offset;
            // Members are filed under their set alone, so two blocks in the same set would share
            // one name map, and a repeated name would keep the last offset.
            current->blocks[set][name] = offset;
        } else {
            // Takes every remaining kind: "texture" goes to the textures and any other word to the
            // samplers. A new record kind therefore needs its own branch ahead of this one.
            int set, binding;
            lines >> set >> binding;
            (word == "texture" ? current->textures : current->samplers).insert({set, binding});
        }
    }
    return functions;
}

// The attributes each vertex function reads: number and components.
const std::map<std::string, std::map<int, int>> kAttributes = {
    {"texturing_alpha_test_vertex", {{0, 3}, {2, 2}}},
    {"pie2d_vertex", {{0, 4}, {5, 4}, {6, 4}, {10, 4}}},
    {"pie2d_selection_vertex", {{0, 4}, {7, 4}}},
    {"pie3d_vertex", {{0, 4}, {1, 3}, {2, 3}, {5, 4}, {6, 4}}},
    {"pie3d_plain_vertex", {{0, 4}, {2, 3}, {5, 4}, {6, 4}}},
    {"pie3d_selection_vertex", {{0, 4}, {2, 3}, {7, 4}}},
    {"pie2d_highlight_vertex", {{0, 4}, {5, 4}, {6, 4}, {10, 4}}},
    {"pie2d_highlight_selection_vertex", {{0, 4}, {7, 4}}},
    {"pie3d_highlight_vertex", {{0, 4}, {1, 3}, {2, 3}, {5, 4}, {6, 4}}},
    {"pie3d_highlight_plain_vertex", {{0, 4}, {2, 3}, {5, 4}, {6, 4}}},
    {"pie3d_highlight_selection_vertex", {{0, 4}, {2, 3}, {7, 4}}},
    {"pie_border_vertex", {{0, 4}, {1, 2}, {2, 3}, {5, 4}, {6, 4}, {11, 4}, {12, 2}, {13, 3}}},
    {"pie_border_highlight_vertex", {{0, 4}, {1, 2}, {2, 3}, {5, 4}, {6, 4}, {11, 4}, {12, 2}, {13, 3}}},
    {"plane2d_vertex", {{0, 3}, {5, 4}}},
    {"plane3d_vertex", {{0, 3}, {1, 3}, {5, 4}}},
    {"lines_vertex", {{0, 4}, {3, 3}, {5, 4}, {6, 4}, {11, 4}, {14, 3}}},
    {"lines_strip_vertex", {{0, 4}, {3, 3}, {11, 4}, {14, 3}, {16, 4}, {17, 4}, {22, 4}, {25, 3}}},
    {"lines_highlight_vertex", {{0, 4}, {3, 3}, {5, 4}, {6, 4}, {11, 4}, {14, 3}}},
    {"sankey_edge_vertex", {{0, 4}, {3, 3}, {11, 4}, {14, 3}, {16, 4}, {17, 4}, {22, 4}, {25, 3}}},
    {"bordered_plain_vertex", {{0, 3}, {4, 3}}},
    {"color_marker_phong_vertex", {{0, 3}, {1, 3}}},
    {"textured_marker_phong_vertex", {{0, 3}, {1, 3}, {2, 2}}},
    {"area2d_vertex", {{0, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"area2d_scale_vertex", {{0, 3}, {3, 3}, {5, 4}}},
    {"area3d_vertex", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"surface_vertex", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"surface_scale_vertex", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}}},
    {"surface_lite_vertex", {{0, 3}, {1, 3}, {5, 4}}},
    {"surface_lite_scale_vertex", {{0, 3}, {1, 3}, {5, 4}}},
    {"highlight2d_vertex", {{0, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"highlight3d_vertex", {{0, 3}, {1, 3}, {2, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"candlestick_vertex", {{0, 3}, {1, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"candlestick_highlight_vertex", {{0, 3}, {1, 3}, {3, 3}, {5, 4}, {6, 4}}},
    {"column2d_vertex", {{0, 4}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {8, 3}, {9, 3}, {10, 4}}},
    {"column2d_lite_vertex", {{0, 4}, {3, 3}, {5, 4}, {6, 4}, {10, 4}}},
    {"column3d_vertex", {{0, 4}, {1, 3}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {8, 3}, {9, 3}}},
    {"column3d_lite_vertex", {{0, 4}, {1, 3}, {5, 4}}},
    {"column_selection_vertex", {{0, 4}, {7, 3}}},
    {"column_corner_selection_vertex", {{0, 4}, {7, 3}, {10, 4}}},
    {"column2d_highlight_vertex", {{0, 4}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {8, 3}, {9, 3}, {10, 4}}},
    {"column3d_highlight_vertex", {{0, 4}, {1, 3}, {3, 3}, {4, 3}, {5, 4}, {6, 4}, {8, 3}, {9, 3}}},
    {"fxaa_vertex", {{0, 3}, {2, 2}}},
    {"polar_grid_vertex", {{0, 4}, {11, 4}, {16, 4}, {22, 4}}},
    {"polar_radii_vertex", {{0, 4}, {5, 4}, {11, 4}}},
    {"screen_dashed_line_vertex", {{0, 4}, {2, 2}, {5, 4}, {11, 4}, {13, 2}}},
    {"scene_dashed_line_vertex", {{0, 4}, {2, 2}, {5, 4}, {11, 4}}},
    {"screen_dashed_grid_vertex", {{0, 4}, {11, 4}, {13, 2}, {16, 4}, {22, 4}, {24, 2}}},
    {"scene_dashed_grid_vertex", {{0, 4}, {11, 4}, {13, 2}, {16, 4}, {22, 4}}},
    {"screen_dashed_crosshair_vertex", {{0, 4}, {3, 3}, {5, 4}, {6, 4}, {8, 3}, {9, 3}, {11, 4}, {14, 3}}},
    {"scene_dashed_crosshair_vertex", {{0, 4}, {3, 3}, {5, 4}, {6, 4}, {8, 3}, {9, 3}, {11, 4}, {14, 3}}},
    {"dashed_lines_strip_vertex", {{0, 4}, {3, 3}, {11, 4}, {13, 2}, {14, 3}, {16, 4}, {17, 4}, {22, 4}, {25, 3}}},
    {"map_border_vertex", {{0, 4}, {11, 4}, {22, 4}}},
};

// Only the presence and stage of these are checked by name; their uniforms, textures and samplers
// are compared through the effects that use them. A function added here also changes the total the
// first test expects.
const char* const kPixelFunctions[] = {
    "standart_pixel",
    "texturing_alpha_test_pixel",
    "pie2d_pixel",
    "bordered_plain_pixel",
    "color_marker_phong_pixel",
    "textured_marker_phong_pixel",
    "area2d_scale_pixel",
    "surface_scale_pixel",
    "column2d_pixel",
    "column3d_pixel",
    "fxaa_pixel",
    "dashed_lines_pixel",
    "dashed_lines_strip_pixel",
};

// A block's members as registered uniforms: a 3x3 matrix is three columns
// of three floats 16 bytes apart, declared as three vectors.
std::map<std::string, int> asUniforms(const std::map<std::string, int>& members)
{
    std::map<std::string, int> uniforms;
    for (const auto& [name, offset] : members) {
        // For example, mColumn0 at 64, mColumn1 at 80 and mColumn2 at 96 become the single uniform
        // m at 64. Columns other than 0 are dropped, so only the first column's offset reaches the
        // comparison. A uniform's own name must not contain "Column", or it would be cut or
        // dropped too.
        size_t column = name.find("Column");
        if (column == std::string::npos)
            uniforms[name] = offset;
        else if (name.substr(column) == "Column0")
            uniforms[name.substr(0, column)] = offset;
    }
    return uniforms;
}

TEST(ChartFunctionLibrary, HoldsExactlyTheNamedFunctionsReadingTheirAttributes)
{
    std::map<std::string, Function> functions = reflectLibrary();
    // 52 vertex functions in the table plus 13 pixel functions. Together with the lookups below
    // this rules out extra functions as well as absent ones. It has to come before any indexing,
    // since operator[] inserts names it does not find.
    EXPECT_EQ(functions.size(), 65u);
    for (const auto& [name, attributes] : kAttributes) {
        SCOPED_TRACE(name);
        // Stops the test before the indexing below could insert an empty entry and report
        // misleading differences.
        ASSERT_TRUE(functions.count(name));
        EXPECT_EQ(functions[name].stage, "vert");
        EXPECT_EQ(functions[name].inputs, attributes);
    }
    for (const char* name : kPixelFunctions) {
        ASSERT_TRUE(functions.count(name)) << name;
        EXPECT_EQ(functions[name].stage, "frag") << name;
    }
}

// Walks every effect key and compares, in both directions, what its row registers with what its
// two functions declare: a uniform present on one side only fails just like one at a different
// offset.
TEST(ChartFunctionLibrary, FunctionsReadTheirUniformsWhereTheRowsPutThem)
{
    std::map<std::string, Function> functions = reflectLibrary();
    NSmartPtr<NGLShaderRepo> repository = chartRepository(NGLAPIMetal);
    for (int32_t key = kFirstKey; key <= kLastKey; ++key) {
        SCOPED_TRACE(key);
        NGLEffectTypedLibraryNames* code = libraryCode(repository, key);
        ASSERT_NE(code, nullptr);
        // An unknown name inserts an empty Function here, and the stage assertions below then fail
        // because its stage is empty.
        Function& vertex = functions[utf8(code->vertexFunction())];
        Function& pixel = functions[utf8(code->pixelFunction())];
        ASSERT_EQ(vertex.stage, "vert");
        ASSERT_EQ(pixel.stage, "frag");

        // Stage to uniform name to byte offset, shaped like Function::blocks so the two can be
        // compared directly. A stage without uniforms compares as an empty map.
        std::map<int, std::map<std::string, int>> registered;
        bool texture = false;
        NSmartPtr<NArray> names = code->uniforms()->allKeys();
        for (uint64_t i = 0; i < names->count(); ++i) {
            auto* name = NQueryClass<NString>(names->objectAtIndexNR(i));
            NGLUniform uniform = code->uniformNamed(name);
            EXPECT_EQ(uniform.reserved, 0);
            // The texture and its sampler are registered among the uniforms but are not block
            // members, so they are checked here and kept out of the offset comparison. Either name
            // alone makes the test expect both resources below.
            if (utf8(name) == "u_map_0" || utf8(name) == "SampleState0") {
                EXPECT_EQ(uniform.location, 0);
                EXPECT_EQ(uniform.stage, 1);
                texture = true;
                continue;
            }
            registered[uniform.stage][utf8(name)] = uniform.location;
        }
        EXPECT_EQ(asUniforms(vertex.blocks[0]), registered[0]);
        EXPECT_EQ(asUniforms(pixel.blocks[1]), registered[1]);
        EXPECT_TRUE(vertex.textures.empty());
        using Slots = std::set<std::pair<int, int>>;
        // With a texture the pixel function must declare exactly one, at set 2 binding 0, and one
        // sampler at binding 4 of that set, although both names register location 0. Without one,
        // both sets must be empty.
        EXPECT_EQ(pixel.textures, texture ? Slots({{2, 0}}) : Slots());
        EXPECT_EQ(pixel.samplers, texture ? Slots({{2, 4}}) : Slots());
        // No layout reaches past byte 224.
        for (const auto& [stage, members] : registered)
            for (const auto& [name, offset] : members)
                EXPECT_LE(offset, 224 - 4) << name;
    }
}

} // namespace librarytests
