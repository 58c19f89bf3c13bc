// Model files: the fixtures Python writes (ModelFixtures.py) read back as
// Python parsed them and as assimp counts them, QMF round trips, and every
// truncated or corrupted file refused with its reason, never read past its
// end (the sanitizer build checks that: each input lies in a heap block of
// its exact size).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include "NArray.h"
#include "NGLLineStripWriter.h"
#include "NGLModelLoader.h"
#include "NGLSphereModel.h"
#include "NGLVertexRepo.h"
#include "NLogger.h"
#include "TestSupport.h"

namespace modelfiletests {

// One line of what the script prints: a file's bytes and what Python read from them, which the
// loader's result is measured against.
struct ModelFixture {
    std::vector<unsigned char> file;
    uint32_t stride = 0;
    // False when the script printed "-" in place of the floats: such a file has no expected model,
    // and tests that need a loadable one pass over it.
    bool accepted = false;
    // Kept as bytes, so that the comparison with the model is bit for bit and -0 or a last-bit
    // difference cannot pass as equal.
    std::vector<unsigned char> floats; // little-endian float32
    std::vector<uint32_t> indices;
};

const std::map<std::string, ModelFixture>& modelFixtures()
{
    // The script runs once, at the first call, and every later call gets the same map, so
    // references to its fixtures stay good for the whole run.
    static const std::map<std::string, ModelFixture> fixtures = [] {
        // The fixture script is run as if started from the command line with the argument
        // "fixtures"; sys.argv is replaced because Python itself was given only this wrapper.
        std::string script = "import runpy, sys\n"
                             "path = '" VISTRANE_TEST_MODEL_FIXTURES "'\n"
                             "sys.argv = [path, 'fixtures']\n"
                             "runpy.run_path(path, run_name='__main__')\n";
        std::istringstream lines(testsupport::runPython(script, ""));
        std::map<std::string, ModelFixture> result;
        std::string name, file, floats, indices;
        ModelFixture fixture;
        // Each line has five fields parted by blanks: name, file in hex, stride, floats in hex,
        // indices. None may be empty, or the next would slide into its place; that is why "-"
        // stands for nothing.
        while (lines >> name >> file >> fixture.stride >> floats >> indices) {
            fixture.file = testsupport::fromHex(file);
            fixture.accepted = floats != "-";
            fixture.floats = fixture.accepted ? testsupport::fromHex(floats) : std::vector<unsigned char>();
            // One fixture object serves all the lines, so the indices of the line before must be
            // cleared or the new ones would be added to them.
            fixture.indices.clear();
            // "0,1,2" gives {0, 1, 2}; "-" becomes an empty text, from which getline reads
            // nothing.
            std::istringstream list(indices == "-" ? "" : indices);
            for (std::string index; std::getline(list, index, ',');)
                fixture.indices.push_back(uint32_t(std::stoul(index)));
            result[name] = fixture;
        }
        return result;
    }();
    return fixtures;
}

// An unknown name fails the test but still answers an empty fixture, so the caller goes on without
// using the end iterator. That fixture is static because a reference to it is returned.
const ModelFixture& modelFixture(const std::string& name)
{
    auto found = modelFixtures().find(name);
    EXPECT_NE(found, modelFixtures().end()) << name;
    static const ModelFixture none;
    return found == modelFixtures().end() ? none : found->second;
}

// The bytes in a heap block of their exact size, so that reading past the
// end is a sanitizer error.
NSmartPtr<NData> exactData(const std::vector<unsigned char>& bytes, size_t length)
{
    // `length` may cut the bytes short, which is how the truncation test works, but must not
    // exceed their number.
    return NData::dataWithBytes(bytes.data(), length);
}

NSmartPtr<NData> exactData(const std::vector<unsigned char>& bytes) { return exactData(bytes, bytes.size()); }

std::vector<unsigned char> bytesOf(NData* data)
{
    const unsigned char* at = static_cast<const unsigned char*>(data->bytes());
    return std::vector<unsigned char>(at, at + data->length());
}

std::vector<unsigned char> bytesOf(const std::string& text)
{
    return std::vector<unsigned char>(text.begin(), text.end());
}

// The loader's log lines from the `first`-th line of the memory log on.
std::vector<std::string> loaderLines(uint64_t first)
{
    std::vector<std::string> result;
    // Lines are picked by number and then by the loader's tag, so what other parts of the engine
    // log does not count. No lines array at all gives an empty result.
    NSmartPtr<NArray> lines = NLogger::defaultLogger()->lines();
    for (uint64_t i = first; lines && i < lines->count(); ++i) {
        std::string line = testsupport::utf8(static_cast<NString*>(lines->objectAtIndexNR(i)));
        if (line.find("[GLModelLoader") != std::string::npos)
            result.push_back(line);
    }
    return result;
}

// Starts the default logger's memory output afresh (with its usual 500
// lines), so that the lines a call logs can be told apart even when the
// output was full; answers where they will start.
uint64_t freshLog()
{
    NLogger::defaultLogger()->setLogMemoryEnabled(500);
    return 0;
}

// Whether the loader refused the bytes, logging exactly one line that
// holds the reason.
::testing::AssertionResult refused(const std::vector<unsigned char>& bytes, const std::string& reason)
{
    // The log is restarted before the load, or lines of an earlier call would be counted as this
    // one's.
    const uint64_t before = freshLog();
    NSmartPtr<NGLModel> model = NGLModelLoader::load(exactData(bytes));
    std::vector<std::string> lines = loaderLines(before);
    if (model)
        return ::testing::AssertionFailure() << "loaded a model";
    // Exactly one line: none would be a silent refusal, and two would leave open which of them is
    // the reason. A different reason fails too, so a file refused by accident for something else
    // is noticed.
    if (lines.size() != 1 || lines[0].find(reason) == std::string::npos)
        return ::testing::AssertionFailure() << "logged " << ::testing::PrintToString(lines);
    return ::testing::AssertionSuccess();
}

std::vector<unsigned char> floatBytes(const NGLModel* model)
{
    const unsigned char* at = reinterpret_cast<const unsigned char*>(model->vertices());
    return std::vector<unsigned char>(at, at + size_t(model->vertexFloatCount()) * 4);
}

std::vector<uint32_t> indicesOf(const NGLModel* model)
{
    return std::vector<uint32_t>(model->indices(), model->indices() + model->indexCount());
}

// A model of 4 vertices of 5 floats and 6 indices, with every settings
// byte that a file must carry set to something of its own.
NSmartPtr<NGLModel> fiveFloatModel()
{
    NGLModelSettings settings(90);
    settings.vertexComponents = 5;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    settings.reserved0 = 0xA5A5A5A5;
    settings.dynamicVertices = 1;
    settings.dynamicIndices = 1;
    settings.reserved1 = 0x5A;
    settings.sequenceGap = 0;
    // The positions are (0,0,0), (2,0,0), (2,3,-1) and (0,3,4), each followed by its two texture
    // coordinates. Their box starts at (0,0,-1) and measures 2 by 3 by 5, which the round-trip
    // test expects.
    const float vertices[20] = {0, 0, 0, 0, 0, 2, 0, 0, 1, 0, 2, 3, -1, 1, 1, 0, 3, 4, 0, 1};
    const uint32_t indices[6] = {0, 1, 2, 2, 3, 0};
    return NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 20, indices, 6, false);
}

// The fixture bytes with `replacement` put at `offset`.
std::vector<unsigned char> patched(std::vector<unsigned char> bytes, size_t offset,
                                   std::vector<unsigned char> replacement)
{
    // Bytes are overwritten and none added, so the file keeps its length and all its offsets;
    // `bytes` is taken by value, so the caller's fixture stays as it was.
    EXPECT_LE(offset + replacement.size(), bytes.size());
    std::copy(replacement.begin(), replacement.end(), bytes.begin() + long(offset));
    return bytes;
}

std::vector<unsigned char> littleEndian(uint32_t value, size_t size)
{
    // The lowest byte comes first: 0xFFFF in 2 bytes is FF FF, 4 in 4 bytes is 04 00 00 00. Bits
    // beyond `size` bytes are dropped; `size` may be 4 at most for the shift to be valid.
    std::vector<unsigned char> bytes(size);
    for (size_t i = 0; i < size; ++i)
        bytes[i] = (unsigned char)(value >> (8 * i));
    return bytes;
}

// The text with the first `from` replaced by `to`.
std::vector<unsigned char> edited(const std::vector<unsigned char>& bytes, const std::string& from,
                                  const std::string& to)
{
    std::string text(bytes.begin(), bytes.end());
    const size_t at = text.find(from);
    // Text that is not found must fail the test; otherwise the unchanged file would be tested
    // under the name of a corruption.
    EXPECT_NE(at, std::string::npos) << from;
    if (at != std::string::npos)
        text.replace(at, from.size(), to);
    return bytesOf(text);
}

// Where the first chunk of that id starts in a 3DS fixture.
size_t chunkAt(const std::vector<unsigned char>& bytes, uint16_t id)
{
    // Bytes are compared at every offset instead of walking the chunks: 0x4110 is looked for as 10
    // 41. This relies on the fixture not holding those two bytes earlier by chance. The 6 is a
    // chunk's header, a 2-byte id and a 4-byte length.
    for (size_t at = 0; at + 6 <= bytes.size(); ++at) {
        if (bytes[at] == (id & 0xFF) && bytes[at + 1] == (id >> 8))
            return at;
    }
    ADD_FAILURE() << "no chunk " << id;
    return 0;
}

std::string runAssimp(const std::string& path)
{
    std::string output;
    // -r asks for a raw import without post-processing, so that the counts are those of the file.
    // The path stands in single quotes and must hold none itself; the error output is joined to
    // the report for the failure messages.
    FILE* pipe = popen(("assimp info '" + path + "' -r 2>&1").c_str(), "r");
    if (!pipe)
        return output;
    char buffer[4096];
    size_t n;
    // The output is read to its end before pclose(), which waits for the program; a full pipe
    // would otherwise keep it from ending.
    while ((n = fread(buffer, 1, sizeof buffer, pipe)) > 0)
        output.append(buffer, n);
    EXPECT_EQ(pclose(pipe), 0) << output;
    return output;
}

// The numbers after `label` in assimp's report.
std::vector<double> assimpNumbers(const std::string& report, const std::string& label)
{
    std::vector<double> numbers;
    // The label counts only at the start of a line, hence the line feed in front of it, so the
    // report's very first line is not searched. A missing label gives no numbers, which the
    // callers' size checks catch.
    const size_t at = report.find("\n" + label);
    if (at == std::string::npos)
        return numbers;
    std::string line = report.substr(at + 1 + label.size(), report.find('\n', at + 1) - at - 1 - label.size());
    // Parentheses become blanks so that a point written as "(0.5 1 2)" reads as three numbers;
    // reading stops at the first thing that is none.
    for (char& c : line) {
        if (c == '(' || c == ')')
            c = ' ';
    }
    std::istringstream values(line);
    for (double value; values >> value;)
        numbers.push_back(value);
    return numbers;
}

} // namespace modelfiletests

using namespace modelfiletests;

// ---------------------------------------------------------------- fixtures

TEST(ModelFiles, PythonsFixturesLoadAsPythonParsedThem)
{
    // Without this check a script that printed nothing would let the loop, and the test, pass with
    // nothing compared.
    ASSERT_FALSE(modelFixtures().empty());
    for (const auto& [name, fixture] : modelFixtures()) {
        if (!fixture.accepted)
            continue;
        NSmartPtr<NGLModel> model = NGLModelLoader::load(exactData(fixture.file));
        ASSERT_NE(model, nullptr) << name;
        EXPECT_EQ(model->settings().vertexComponents, fixture.stride) << name;
        EXPECT_EQ(testsupport::toHex(floatBytes(model).data(), floatBytes(model).size()),
                  testsupport::toHex(fixture.floats.data(), fixture.floats.size()))
            << name;
        EXPECT_EQ(indicesOf(model), fixture.indices) << name;
    }
}

TEST(ModelFiles, PLYColoursAreBytesOver255AndUnsupportedPropertiesAreSkipped)
{
    NSmartPtr<NGLModel> colours = NGLModelLoader::load(exactData(modelFixture("colours.ply").file));
    ASSERT_NE(colours, nullptr);
    // 3 floats of position and 3 of colour; vertices()[3] is therefore the first vertex's red, and
    // 255 / 255 = 1.
    EXPECT_EQ(colours->settings().vertexComponents, 6u);
    EXPECT_EQ(colours->settings().vertexSize, 3u);
    EXPECT_EQ(colours->settings().diffuseSize, 3u);
    EXPECT_EQ(colours->vertices()[3], 1.0f) << "red 255";
    EXPECT_EQ(colours->boundingBox().depth, 0.5);

    const uint64_t before = freshLog();
    NSmartPtr<NGLModel> everything = NGLModelLoader::load(exactData(modelFixture("everything.ply").file));
    ASSERT_NE(everything, nullptr);
    const NGLModelSettings& settings = everything->settings();
    EXPECT_EQ(
        std::vector<uint32_t>({settings.vertexSize, settings.normalSize, settings.texCoordSize, settings.diffuseSize}),
        std::vector<uint32_t>({3, 3, 2, 3}));
    std::vector<std::string> lines = loaderLines(before);
    // Skipping is not refusing: the model loads, and the log holds one warning for the type and
    // one for the name, in that order.
    ASSERT_EQ(lines.size(), 2u) << ::testing::PrintToString(lines);
    EXPECT_NE(lines[0].find("NGLModelLoader warning: unsupported property type, skipping"), std::string::npos);
    EXPECT_NE(lines[1].find("NGLModelLoader warning: unsupported property name, skipping"), std::string::npos);
}

TEST(ModelFiles, ThreeDSNormalsAreUnitSumsOfTheFacesAndZeroOutsideThem)
{
    NSmartPtr<NGLModel> triangle = NGLModelLoader::load(exactData(modelFixture("triangle.3ds").file));
    ASSERT_NE(triangle, nullptr);
    const NGLModelSettings& settings = triangle->settings();
    EXPECT_EQ(std::vector<uint32_t>(
                  {settings.vertexComponents, settings.vertexSize, settings.normalSize, settings.texCoordSize}),
              std::vector<uint32_t>({8, 3, 3, 2}));
    for (int v = 0; v < 3; ++v) {
        // Position, normal and texture coordinates make 8 floats, so the normal of vertex v starts
        // at v * 8 + 3.
        const float* normal = triangle->vertices() + v * 8 + 3;
        EXPECT_EQ(std::vector<float>(normal, normal + 3), std::vector<float>({0, 0, 1})) << "vertex " << v;
    }

    NSmartPtr<NGLModel> pyramid = NGLModelLoader::load(exactData(modelFixture("pyramid.3ds").file));
    ASSERT_NE(pyramid, nullptr);
    ASSERT_EQ(pyramid->vertexCount(), 5u);
    // Vertex 4's normal, at float 4 * 8 + 3 = 35. No face adds to it, so its sum is zero and must
    // stay zero: dividing by its length would give NaN.
    const float* unused = pyramid->vertices() + 4 * 8 + 3;
    EXPECT_EQ(std::vector<float>(unused, unused + 3), std::vector<float>({0, 0, 0})) << "a vertex in no face";
    EXPECT_EQ(pyramid->boundingBox().width, 5) << "the box spans every vertex";
}

TEST(ModelFiles, ThreeDSObjectsKeepTheirOwnVerticesAndFacelessObjectsAreLeftOut)
{
    // The first object's 4 vertices, then the second's, whose faces are
    // shifted past the first's: every face stays inside its own object
    // (x below 10 for the first, from 10 on for the second).
    NSmartPtr<NGLModel> two = NGLModelLoader::load(exactData(modelFixture("two-objects.3ds").file));
    ASSERT_NE(two, nullptr);
    // Eight vertices are 4 for each object; 15 indices are one face of the first and four of the
    // second, which is why the second starts at index 3.
    ASSERT_EQ(two->vertexCount(), 8u);
    ASSERT_EQ(two->indexCount(), 15u);
    for (uint32_t i = 0; i < two->indexCount(); ++i) {
        const bool second = i >= 3;
        // The index must be 4 or more exactly for the second object; the next check looks the
        // vertex up and tests its x, the first of its 8 floats, so a wrong shift of either
        // vertices or faces shows.
        EXPECT_EQ(two->indices()[i] >= 4, second) << "index " << i;
        EXPECT_EQ(two->vertices()[two->indices()[i] * 8] >= 10, second) << "index " << i;
    }
    EXPECT_EQ(two->boundingBox().width, 11) << "the box spans both objects";

    // Vertices without faces after a mesh change nothing of it.
    NSmartPtr<NGLModel> cloud = NGLModelLoader::load(exactData(modelFixture("points-after-mesh.3ds").file));
    NSmartPtr<NGLModel> alone = NGLModelLoader::load(exactData(modelFixture("triangle.3ds").file));
    ASSERT_NE(cloud, nullptr);
    ASSERT_NE(alone, nullptr);
    EXPECT_EQ(floatBytes(cloud), floatBytes(alone));
    EXPECT_EQ(indicesOf(cloud), indicesOf(alone));
}

TEST(ModelFiles, PLYWithWindowsLineEndsTabsAndDoublesReadsAsOtherProgramsWriteIt)
{
    NSmartPtr<NGLModel> colours = NGLModelLoader::load(exactData(modelFixture("colours.ply").file));
    NSmartPtr<NGLModel> crlf = NGLModelLoader::load(exactData(modelFixture("crlf.ply").file));
    ASSERT_NE(colours, nullptr);
    ASSERT_NE(crlf, nullptr) << "line ends of a carriage return and a line feed";
    EXPECT_EQ(std::memcmp(&crlf->settings(), &colours->settings(), sizeof(NGLModelSettings)), 0);
    EXPECT_EQ(floatBytes(crlf), floatBytes(colours));
    EXPECT_EQ(indicesOf(crlf), indicesOf(colours));

    NSmartPtr<NGLModel> tabs = NGLModelLoader::load(exactData(modelFixture("tabs.ply").file));
    ASSERT_NE(tabs, nullptr) << "tabs and runs of blanks between fields";
    EXPECT_EQ(tabs->settings().vertexSize, 3u);

    NSmartPtr<NGLModel> doubles = NGLModelLoader::load(exactData(modelFixture("doubles.ply").file));
    ASSERT_NE(doubles, nullptr) << "double properties";
    const NGLModelSettings& settings = doubles->settings();
    // The file gives one normal component only, and it is kept: 3 + 1 = 4 floats a vertex.
    EXPECT_EQ(std::vector<uint32_t>({settings.vertexComponents, settings.vertexSize, settings.normalSize}),
              std::vector<uint32_t>({4, 3, 1}));

    // A carriage return stands only before a line feed: one alone ends no
    // field, so a file cut between the two is refused (the truncation test
    // cuts every fixture everywhere) and a lone one inside a line spoils
    // the number.
    std::vector<unsigned char> lone = edited(modelFixture("crlf.ply").file, "1 0 0 0 255 0\r\n", "1\r0 0 0 255 0\r\n");
    EXPECT_TRUE(refused(lone, "malformed number"));
}

TEST(ModelFiles, AssimpCountsTheSameVerticesAndFaces)
{
    testsupport::TemporaryDirectory folder;
    for (const auto& [name, fixture] : modelFixtures()) {
        const bool ply = name.find(".ply") != std::string::npos;
        // Only PLY and 3DS are compared; the QMF fixtures are passed over, as are those meant to
        // be refused.
        if (!fixture.accepted || (!ply && name.find(".3ds") == std::string::npos))
            continue;
        const std::string path = folder.file(name);
        testsupport::writeFile(path, std::string(fixture.file.begin(), fixture.file.end()));
        const std::string report = runAssimp(path);
        NSmartPtr<NGLModel> model = NGLModelLoader::load(exactData(fixture.file));
        ASSERT_NE(model, nullptr) << name;
        const std::vector<double> vertices = assimpNumbers(report, "Vertices:");
        const std::vector<double> faces = assimpNumbers(report, "Faces:");
        ASSERT_EQ(vertices.size(), 1u) << report;
        ASSERT_EQ(faces.size(), 1u) << report;
        EXPECT_EQ(faces[0], model->indexCount() / 3) << name;
        // assimp gives each face corner of a 3DS mesh a vertex of its own.
        EXPECT_EQ(vertices[0], ply ? model->vertexCount() : model->indexCount()) << name;
        if (!ply)
            continue;
        // Its box spans the same positions (to the six decimals it prints).
        const std::vector<double> low = assimpNumbers(report, "Minimum point");
        const std::vector<double> high = assimpNumbers(report, "Maximum point");
        ASSERT_EQ(low.size(), 3u) << report;
        ASSERT_EQ(high.size(), 3u) << report;
        const NGLBoundingBox& box = model->boundingBox();
        // The box is kept as origin and size while assimp prints two corners, so the size is added
        // to the origin for the high one.
        const double ours[6] = {box.x, box.y, box.z, box.x + box.width, box.y + box.height, box.z + box.depth};
        for (int i = 0; i < 3; ++i) {
            // The allowance is 1e-5 for values up to 1 and grows with them: at 200 it is 0.002.
            EXPECT_NEAR(ours[i], low[i], 1e-5 * std::max(1.0, std::fabs(low[i]))) << name << " axis " << i;
            EXPECT_NEAR(ours[3 + i], high[i], 1e-5 * std::max(1.0, std::fabs(high[i]))) << name << " axis " << i;
        }
    }
}

// -------------------------------------------------------------------- QMF

TEST(ModelFiles, SavedModelsLoadBackWithTheirSettingsBytes)
{
    NSmartPtr<NGLModel> original = fiveFloatModel();
    NSmartPtr<NMutableData> file = NGLModelSaver::saveQMF(original);
    // A 79-byte header, then 20 floats and 6 indices of 4 bytes each.
    ASSERT_EQ(file->length(), 183u) << "79 + 80 + 24";
    NSmartPtr<NGLModel> loaded = NGLModelLoader::load(exactData(bytesOf(file)));
    ASSERT_NE(loaded, nullptr);
    EXPECT_EQ(std::memcmp(&loaded->settings(), &original->settings(), sizeof(NGLModelSettings)), 0)
        << "every settings byte";
    EXPECT_EQ(floatBytes(loaded), floatBytes(original));
    EXPECT_EQ(indicesOf(loaded), indicesOf(original));
    const NGLBoundingBox& box = loaded->boundingBox();
    EXPECT_EQ(std::vector<double>({box.x, box.y, box.z, box.width, box.height, box.depth}),
              std::vector<double>({0, 0, -1, 2, 3, 5}))
        << "recomputed from the vertices";

    NSmartPtr<NGLModel> shortIndices = NGLModelLoader::load(exactData(modelFixture("short-indices.qmf").file));
    ASSERT_NE(shortIndices, nullptr);
    EXPECT_EQ(indicesOf(shortIndices), std::vector<uint32_t>({0, 1, 2, 2, 3, 0})) << "widened to 32 bits";
    const NGLModelSettings& settings = shortIndices->settings();
    EXPECT_EQ(settings.modelKey, 70);
    EXPECT_EQ(settings.reserved0, 0x55u);
    EXPECT_EQ(settings.dynamicVertices, 1);
    EXPECT_EQ(settings.reserved1, 9);
    NSmartPtr<NMutableData> again = NGLModelSaver::saveQMF(shortIndices);
    // 48 bytes are 12 floats and 24 are 6 indices of 4 bytes: saving does not go back to the
    // narrower indices of the fixture.
    EXPECT_EQ(again->length(), 79u + 48 + 24) << "written with 32-bit indices";
}

TEST(ModelFiles, EngineLineModelsLoadBackWithTheirSequences)
{
    // The wide-line models read the next vertices of each one drawn (two
    // or three sequences); their indices stop short of the vertices'
    // end, which is what makes them safe to draw.
    NGLModelSettings settings;
    settings.vertexComponents = 4;
    settings.vertexSize = 4;
    // Three points of 4 floats. The line list takes the first 8 floats, one line between two
    // points; the strip takes all 12.
    const float points[12] = {0, 0, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
    for (NSmartPtr<NGLModel> model : {NGLModel::linesModel(settings, points, 8, nullptr, 0),
                                      NGLModel::lineStripModel(settings, points, 12, nullptr, 0, false)}) {
        ASSERT_NE(model, nullptr);
        NSmartPtr<NGLModel> loaded = NGLModelLoader::load(exactData(bytesOf(NGLModelSaver::saveQMF(model))));
        ASSERT_NE(loaded, nullptr) << int(model->settings().sequenceCount) << " sequences";
        EXPECT_EQ(std::memcmp(&loaded->settings(), &model->settings(), sizeof(NGLModelSettings)), 0);
        EXPECT_EQ(indicesOf(loaded), indicesOf(model));
    }
}

// Every line model the engine makes, and its meshes, written and read
// back: the same settings, floats and indices. A strip's indices run along
// it, two a point (two more when closed), so its index count is no
// multiple of 3 for most counts; the file knows it by its layout. A closed
// strip of n points has as many vertices as an open one of n + 1: only its
// floats (the last point first) tell them apart, and they come back as
// they were.
TEST(ModelFiles, EveryLineModelAndMeshTheEngineMakesReadsBackEqual)
{
    NGLModelSettings lineSettings;
    lineSettings.vertexComponents = 4;
    lineSettings.vertexSize = 4;
    NGLModelSettings colouredLines = lineSettings;
    colouredLines.vertexComponents = 8;
    colouredLines.diffuseSize = 4;
    // Component 3 is always 0; the others depend on both the point and the component. For c = 0
    // the points run 0, 0.5, 1, 4.5, 5, so no two are alike and a swapped or repeated one shows.
    auto points = [](uint32_t count, uint32_t stride) {
        std::vector<float> floats;
        for (uint32_t i = 0; i < count; ++i)
            for (uint32_t c = 0; c < stride; ++c)
                floats.push_back(c == 3 ? 0.0f : float(i) * 1.5f + float(c * c) - float(i % 3));
        return floats;
    };
    struct Case {
        std::string what;
        NSmartPtr<NGLModel> model;
    };
    std::vector<Case> cases;
    // An open strip of n points has 2n indices and a closed one 2n + 2, so these counts give
    // multiples of 3, such as 6 for an open strip of 3, and others, such as 8 for an open strip of
    // 4.
    for (uint32_t n : {2u, 3u, 4u, 5u, 6u, 7u, 50u}) {
        const std::vector<float> line = points(n, 4);
        for (bool closed : {false, true})
            cases.push_back(
                {(closed ? "closed strip of " : "open strip of ") + std::to_string(n),
                 NGLModel::lineStripModel(lineSettings, line.data(), uint32_t(line.size()), nullptr, 0, closed)});
        const std::vector<float> pairs = points(2 * n, 4);
        cases.push_back({"line list of " + std::to_string(n),
                         NGLModel::linesModel(lineSettings, pairs.data(), uint32_t(pairs.size()), nullptr, 0)});
        NGLLineStripWriter writer(4);
        for (uint32_t i = 0; i < n; ++i)
            writer.addPoint(line.data() + 4 * i);
        cases.push_back({"written strip of " + std::to_string(n), writer.takeModel(lineSettings)});
    }
    const std::vector<float> wide = points(5, 8);
    const uint32_t order[4] = {4, 0, 2, 1};
    cases.push_back({"closed strip of 8 floats a point, through indices",
                     NGLModel::lineStripModel(colouredLines, wide.data(), uint32_t(wide.size()), order, 4, true)});
    cases.push_back({"open strip of 8 floats a point",
                     NGLModel::lineStripModel(colouredLines, wide.data(), uint32_t(wide.size()), nullptr, 0, false)});
    cases.push_back({"line list through indices",
                     NGLModel::linesModel(colouredLines, wide.data(), uint32_t(wide.size()), order, 4)});
    cases.push_back({"triangles of 5 floats a vertex", fiveFloatModel()});
    // The generated sphere's mesh under a key of its own (the shared
    // model's key is the engine's, see below).
    NSmartPtr<NGLSphereModel> sphere = NGLSphereModel::sphere(6, 5);
    NGLModelSettings sphereSettings = sphere->settings();
    // Under the sphere's own key the model would not be written, as the test of unwritable models
    // shows; the settings are a copy, so the sphere itself keeps its key.
    sphereSettings.modelKey = 1;
    cases.push_back(
        {"sphere mesh",
         NGLModel::modelCopyingVerticesAndIndices(sphereSettings, sphere->vertices(), sphere->vertexFloatCount(),
                                                  sphere->indices(), sphere->indexCount(), true)});
    const std::vector<float> loose = points(3, 4);
    cases.push_back({"vertices without indices",
                     NGLModel::modelCopyingVerticesAndIndices(lineSettings, loose.data(), 12, nullptr, 0, true)});

    for (const Case& c : cases) {
        ASSERT_NE(c.model, nullptr) << c.what;
        const uint64_t before = freshLog();
        NSmartPtr<NMutableData> file = NGLModelSaver::saveQMF(c.model);
        ASSERT_NE(file, nullptr) << c.what << ": " << ::testing::PrintToString(loaderLines(before));
        // Four bytes for each float and each index after the header of 79, whatever the kind of
        // model.
        EXPECT_EQ(file->length(), 79 + 4 * uint64_t(c.model->vertexFloatCount()) + 4 * uint64_t(c.model->indexCount()))
            << c.what;
        NSmartPtr<NGLModel> loaded = NGLModelLoader::load(exactData(bytesOf(file)));
        ASSERT_NE(loaded, nullptr) << c.what << ": " << ::testing::PrintToString(loaderLines(before));
        EXPECT_EQ(std::memcmp(&loaded->settings(), &c.model->settings(), sizeof(NGLModelSettings)), 0) << c.what;
        EXPECT_EQ(floatBytes(loaded), floatBytes(c.model)) << c.what;
        // A model without indices is compared with an empty list, so its index pointer is not
        // touched.
        EXPECT_EQ(indicesOf(loaded), c.model->indexCount() ? indicesOf(c.model) : std::vector<uint32_t>()) << c.what;
    }
}

// What would not read back is not written: the writer refuses it with the
// reason the reader would give, and writes nothing.
TEST(ModelFiles, ModelsAFileCannotHoldAreNotWritten)
{
    NGLModelSettings shared = fiveFloatModel()->settings();
    shared.modelKey = 8;
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float finite[10] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1};
    // The NaN is float 6, the second vertex's y; the other values are finite, so nothing else can
    // cause the refusal.
    const float notFinite[10] = {0, 0, 0, 0, 0, 1, nan, 1, 1, 1};
    // 11 floats are two vertices of 5 and one left over.
    const float partial[11] = {0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 2};
    // Both indices used, 0 and 1, are in range for two vertices, so the triangle itself gives no
    // reason to refuse, however flat it is.
    const uint32_t triangle[3] = {0, 1, 1};
    // Four is also the index count of an open strip of two points, which can be written, so this
    // refusal cannot come from the count alone.
    const uint32_t fourIndices[4] = {0, 1, 1, 0};
    NGLModelSettings five;
    five.vertexComponents = 5;
    five.vertexSize = 3;
    struct Case {
        const char* what;
        NSmartPtr<NGLModel> model;
        const char* reason;
    } cases[] = {
        {"the marker disc's key", NGLModel::modelCopyingVerticesAndIndices(shared, finite, 10, triangle, 3, false),
         "model key of a shared model"},
        {"the repository's sphere", NGLSphereModel::sphere(6, 5), "model key of a shared model"},
        {"a NaN", NGLModel::modelCopyingVerticesAndIndices(five, notFinite, 10, triangle, 3, false),
         "vertex value not finite"},
        {"half a vertex", NGLModel::modelCopyingVerticesAndIndices(five, partial, 11, triangle, 3, false),
         "a partial vertex"},
        {"4 indices outside a strip's layout",
         NGLModel::modelCopyingVerticesAndIndices(five, finite, 10, fourIndices, 4, false),
         "index count not a multiple of 3"},
    };
    for (const Case& c : cases) {
        ASSERT_NE(c.model, nullptr) << c.what;
        const uint64_t before = freshLog();
        EXPECT_EQ(NGLModelSaver::saveQMF(c.model), nullptr) << c.what;
        const std::vector<std::string> lines = loaderLines(before);
        ASSERT_EQ(lines.size(), 1u) << c.what;
        EXPECT_NE(lines[0].find("NGLModelSaver error: the model cannot be written: "), std::string::npos) << lines[0];
        EXPECT_NE(lines[0].find(c.reason), std::string::npos) << lines[0];
    }
    // The same vertices under an ordinary key and with whole triangles are
    // written, and read back.
    NSmartPtr<NGLModel> whole = NGLModel::modelCopyingVerticesAndIndices(five, finite, 10, triangle, 3, false);
    NSmartPtr<NMutableData> file = NGLModelSaver::saveQMF(whole);
    ASSERT_NE(file, nullptr);
    EXPECT_NE(NGLModelLoader::load(exactData(bytesOf(file))), nullptr);
}

// --------------------------------------------------------------- refusals

TEST(ModelFiles, NoDataAndTheFixturesMeantToFailAreRefused)
{
    // An empty list of bytes gives data of length 0; the next line passes no data object at all.
    EXPECT_TRUE(refused({}, "NGLModelLoader fatal error: no data"));
    EXPECT_EQ(NGLModelLoader::load(nullptr), nullptr);
    EXPECT_TRUE(refused(modelFixture("quad.ply").file, "NGLModelLoader fatal error: non-triangle face found"));
    EXPECT_TRUE(refused(modelFixture("unmapped.3ds").file,
                        "NGLModelLoader fatal error: number of coordinates is not equal to number of texture "
                        "coordinates"));
    // The readers of one format are called here directly with another's file, past whatever load()
    // does to choose one.
    EXPECT_EQ(NGLModelLoader::loadQMF(exactData(modelFixture("colours.ply").file)), nullptr);
    EXPECT_EQ(NGLModelLoader::loadPLY(exactData(modelFixture("triangle.3ds").file)), nullptr);
}

TEST(ModelFiles, QMFLayoutsThatReadPastTheVerticesOrCollideWithSharedModelsAreRefused)
{
    struct Case {
        const char* fixture;
        const char* reason;
    } cases[] = {
        {"components-past-the-stride.qmf", "malformed QMF, components beyond the vertex stride"},
        {"sequences-past-the-vertices.qmf", "malformed QMF, sequences beyond the vertices"},
        {"no-sequences.qmf", "malformed QMF, no sequences"},
        {"partial-triangle.qmf", "malformed QMF, index count not a multiple of 3"},
        {"billboard-key.qmf", "malformed QMF, model key of a shared model"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(refused(modelFixture(c.fixture).file, c.reason)) << c.fixture;

    // The keys of the shared models in use run from 2 to 9; 1 (an ordinary
    // model) and every key after them are the files' own.
    EXPECT_EQ(NGLVertexRepo::kLastSharedModelKey, 9);
    // The model key is the 4 bytes at offset 7. One sound file is patched there, so between
    // refused and accepted keys nothing but the key differs.
    const std::vector<unsigned char> file = bytesOf(NGLModelSaver::saveQMF(fiveFloatModel()));
    for (int32_t key : {2, 3, 4, 5, 6, 7, 8, 9})
        EXPECT_TRUE(refused(patched(file, 7, littleEndian(uint32_t(key), 4)), "model key of a shared model")) << key;
    for (int32_t key : {1, 10, 11, 63, 64, 70}) {
        NSmartPtr<NGLModel> model = NGLModelLoader::load(exactData(patched(file, 7, littleEndian(uint32_t(key), 4))));
        ASSERT_NE(model, nullptr) << key;
        EXPECT_EQ(model->modelKey(), key);
    }
}

TEST(ModelFiles, VertexValuesThatAreNotFiniteAreRefusedByEveryReader)
{
    for (const char* fixture :
         {"nan.qmf", "infinite.qmf", "nan.ply", "infinite.ply", "beyond-float.ply", "nan.3ds", "infinite-mapping.3ds"})
        EXPECT_TRUE(refused(modelFixture(fixture).file, "NGLModelLoader fatal error: vertex value not finite"))
            << fixture;
    // Values of properties the model does not keep are not vertex values.
    const std::vector<unsigned char> skipped =
        edited(edited(modelFixture("everything.ply").file, "property float confidence", "property double confidence"),
               " 0.5 ", " nan ");
    EXPECT_NE(NGLModelLoader::load(exactData(skipped)), nullptr);
}

TEST(ModelFiles, EveryTruncationIsRefused)
{
    std::map<std::string, std::vector<unsigned char>> files;
    for (const auto& [name, fixture] : modelFixtures()) {
        // Files that are refused whole would prove nothing when cut.
        if (fixture.accepted)
            files[name] = fixture.file;
    }
    files["saved.qmf"] = bytesOf(NGLModelSaver::saveQMF(fiveFloatModel()));
    for (const auto& [name, bytes] : files) {
        // The whole file has to load first, so that every refusal below is owed to the cut.
        ASSERT_NE(NGLModelLoader::load(exactData(bytes)), nullptr) << name << " whole";
        // Every length from 0 to one byte short, so even the loss of the last byte has to be
        // noticed. With exactData() each cut ends its heap block, and a read past it is an error
        // in a sanitizer build.
        for (size_t length = 0; length < bytes.size(); ++length)
            EXPECT_EQ(NGLModelLoader::load(exactData(bytes, length)), nullptr) << name << " cut to " << length;
    }
}

TEST(ModelFiles, CorruptedQMFHeadersAreRefused)
{
    const std::vector<unsigned char> file = bytesOf(NGLModelSaver::saveQMF(fiveFloatModel()));
    // The offsets follow the file's layout: the stride at 11, the position size at 15, the
    // sequence count at 65, the vertex count at 71, the index count at 75. Floats start at 79 and
    // indices at 79 + 80 = 159, so the last case sets the third index to 4, one past the last of
    // the 4 vertices.
    struct Case {
        const char* what;
        size_t offset;
        std::vector<unsigned char> bytes;
        // The file has 183 bytes. 5 vertices would need 79 + 100 + 24 = 203 and 9 indices 79 + 80
        // + 36 = 195, so both run out of file, while 2^32 - 1 vertices are stopped by their
        // number.
        const char* reason;
    } cases[] = {
        {"no stride", 11, littleEndian(0, 4), "no vertex components"},
        {"5 position components", 15, littleEndian(5, 4), "more than 4 components"},
        {"4 sequences", 65, {4}, "more than 3 sequences"},
        {"a gap past the vertices before a second sequence",
         65,
         {2, 0, 0xF0, 0xFF, 0xFF, 0xFF},
         "sequences beyond the vertices"},
        {"3 sequences of 5 + 2", 65, {3, 0, 2, 0, 0, 0}, "sequences beyond the vertices"},
        {"2^32 - 1 vertices", 71, littleEndian(0xFFFFFFFFu, 4), "too many vertices"},
        {"5 vertices", 71, littleEndian(5, 4), "unexpected end of file"},
        {"9 indices", 75, littleEndian(9, 4), "unexpected end of file"},
        {"2^32 - 1 indices", 75, littleEndian(0xFFFFFFFFu, 4), "unexpected end of file"},
        {"an index past the vertices", 79 + 80 + 8, littleEndian(4, 4), "index out of range"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(refused(patched(file, c.offset, c.bytes), c.reason)) << c.what;
    // With its first three bytes changed the file is refused even by the QMF reader called
    // directly.
    EXPECT_EQ(NGLModelLoader::loadQMF(exactData(patched(file, 0, bytesOf("QMX")))), nullptr);
}

TEST(ModelFiles, CorruptedPLYHeadersAndFacesAreRefused)
{
    const std::vector<unsigned char>& file = modelFixture("colours.ply").file;
    struct Case {
        // Each case changes the first occurrence of `from`. Some numbers sit on limits: 4294967296
        // is 2^32 and does not fit in 32 bits, 4000000000 does and fails only when the file runs
        // out; with 4 vertices the face index 4 is the first out of range.
        const char* from;
        const char* to;
        const char* reason;
    } cases[] = {
        {"format ascii 1.0", "format binary 1.0", "only ascii 1.0 for PLY is supported"},
        {"element vertex 4", "element vertex 4000000000", "unexpected end of file"},
        {"element vertex 4", "element vertex 4294967296", "vertex count is too big to be accepted by host"},
        {"element vertex 4", "element vertex 0", "vertex count not specified"},
        {"element vertex 4", "element vertex 5", "unexpected end of file"}, // the faces read as a vertex
        {"element vertex 4", "element vertex four", "vertex count is too big to be accepted by host"},
        {"element face 2", "element face 0", "face count not specified"},
        {"element face 2", "element face 3", "unexpected end of file"},
        {"element face 2", "element edge 2", "face description expected"},
        {"element face 2", "elephant face 2", "element description expected"},
        {"property float x", "proper float x", "property description expected"},
        {"property list uchar int vertex_indices", "property float weight", "face description expected"},
        {"3 1 3 2", "3 1 3 4", "face index out of range"},
        {"3 1 3 2", "3 1 3 -2", "malformed number"},
        {"3 1 3 2", "2 1 3 2", "non-triangle face found"},
        {"1 1 0.5", "1 1 0,5", "malformed number"},
        {"end_header", "end_headers", "element description expected"},
        {"end_header", "nd_header", "unexpected end of file"}, // the header never ends
    };
    for (const Case& c : cases) {
        EXPECT_TRUE(refused(edited(file, c.from, c.to), c.reason)) << c.from << " -> " << c.to;
        // The edits hold no line ends, so they fit the CRLF fixture as well, which must give the
        // same reasons.
        EXPECT_TRUE(refused(edited(modelFixture("crlf.ply").file, c.from, c.to), c.reason))
            << c.from << " -> " << c.to << " with CRLF line ends";
    }
}

TEST(ModelFiles, Corrupted3DSChunksAreRefused)
{
    const std::vector<unsigned char>& file = modelFixture("triangle.3ds").file;
    // Every chunk starts with a 2-byte id and a 4-byte length, so + 2 is the length and + 6 the
    // first content. In the vertex and face lists that is a 2-byte count; the faces follow at + 8,
    // and + 8 + 4 is the first face's third index.
    const size_t object = chunkAt(file, 0x4000);
    const size_t vertices = chunkAt(file, 0x4110);
    const size_t faces = chunkAt(file, 0x4120);
    const uint32_t length = uint32_t(file.size());
    struct Case {
        const char* what;
        size_t offset;
        std::vector<unsigned char> bytes;
        // The shortest length allowed is 6, the header itself, so 5 is refused. With 3 vertices,
        // index 3 is the first out of range. The bytes 0x60, 0x41 are the id 0x4160, low byte
        // first, which leaves the mesh without a face list.
        const char* reason;
    } cases[] = {
        {"a main chunk of length 0", 2, littleEndian(0, 4), "chunk shorter than its header"},
        {"a main chunk of length 5", 2, littleEndian(5, 4), "chunk shorter than its header"},
        {"a main chunk past the end", 2, littleEndian(length + 1, 4), "chunk beyond its parent"},
        {"an object past the editor", object + 2, littleEndian(length, 4), "chunk beyond its parent"},
        {"a vertex list shorter than its header", vertices + 2, littleEndian(3, 4), "chunk shorter than its header"},
        {"4 vertices in the room of 3", vertices + 6, littleEndian(4, 2), "vertex list beyond its chunk"},
        {"a face index past the vertices", faces + 8 + 4, littleEndian(3, 2), "face index out of range"},
        {"the largest face index", faces + 8, littleEndian(0xFFFF, 2), "face index out of range"},
        {"no faces", faces + 6, littleEndian(0, 2), "zero size of face chunk"},
        {"9000 faces", faces + 6, littleEndian(9000, 2), "face list beyond its chunk"},
        {"a face list turned local axes", faces, {0x60, 0x41}, "no triangle mesh"},
    };
    for (const Case& c : cases)
        EXPECT_TRUE(refused(patched(file, c.offset, c.bytes), c.reason)) << c.what;

    // A second list of a kind in the same mesh would replace the first,
    // which the mesh's other lists were read against.
    const struct {
        uint16_t id;
        const char* reason;
    } lists[] = {
        {0x4110, "malformed 3DS, multiple vertex chunks"},
        {0x4120, "malformed 3DS, multiple face chunks"},
        {0x4140, "malformed 3DS, multiple mapping chunks"},
    };
    // For each kind a copy of the list is put right in front of the original. Once the lengths
    // around them are mended, the file holds two whole lists and the second one is its only fault.
    for (const auto& list : lists) {
        const size_t at = chunkAt(file, list.id);
        std::vector<unsigned char> twice = file;
        // Only the two low bytes of the length are read, which is enough for chunks under 65536
        // bytes, as in this small fixture.
        const uint32_t listLength = uint32_t(file[at + 2]) | uint32_t(file[at + 3]) << 8;
        twice.insert(twice.begin() + long(at), file.begin() + long(at), file.begin() + long(at + listLength));
        // The copy lies inside four chunks, each of which must grow by its length; otherwise the
        // reader would stop at a chunk beyond its parent. All four start before the copy, so their
        // offsets in the original file still hold.
        for (size_t parent : {size_t(0), chunkAt(file, 0x3D3D), object, chunkAt(file, 0x4100)}) {
            const uint32_t grown = (uint32_t(twice[parent + 2]) | uint32_t(twice[parent + 3]) << 8) + listLength;
            twice = patched(twice, parent + 2, littleEndian(grown, 4));
        }
        EXPECT_TRUE(refused(twice, list.reason)) << std::hex << list.id;
    }

    // An object name running to the end of its chunk: no zero inside it.
    std::vector<unsigned char> nameless = {0x00, 0x40, 10, 0, 0, 0, 'a', 'b', 'c', 'd'};
    // The length of 10 is the 6-byte header and the four letters, so the chunk itself is whole and
    // the name's missing zero is what the reader has to notice.
    EXPECT_TRUE(refused(nameless, "object name without end"));
}
