// Public models: the counts a model reports for files made in Python (the
// model fixtures' QMF writer, which shares nothing with the readers), and
// the files that give a model without one.
#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

#include "TestSupport.h"
#include "VistraMarkerAccess.h"
#include "VistraModel.h"

namespace modelpublictests {

// One line a file: name, bytes (hex), vertices, triangles.
const char* const kScript = R"(import sys
sys.path.insert(0, sys.stdin.readline().strip())
from ModelFixtures import qmf

def settings(stride, sizes):
    return ([1, stride] + sizes + [0] * (11 - len(sizes)) + [0], (0, 0, 1, 0), 0)

def case(name, stride, sizes, floats, indices, index_size=4):
    data = qmf(index_size, settings(stride, sizes), floats, indices)
    print(name, data.hex(), len(floats) // stride, len(indices) // 3)

eight = [float(i % 5) for i in range(24)]
case('eight-floats-a-vertex', 8, [3, 3, 2], eight, [0, 1, 2] * 12)
# Indices are whole triangles: a fourth one makes the file refused.
print('indices-past-a-whole-triangle', qmf(4, settings(8, [3, 3, 2]), eight, [0, 1, 2, 1]).hex(), 0, 0)
case('no-indices', 8, [3, 3, 2], eight, [])
case('short-indices', 3, [3], [0, 0, 0, 1, 0, 0, 1, 1, 0, 0, 1, 0], [0, 1, 2, 2, 3, 0], 2)
whole = qmf(4, settings(8, [3, 3, 2]), eight, [0, 1, 2])
print('cut-in-the-indices', whole[:-2].hex(), 0, 0)
print('index-past-the-vertices', qmf(4, settings(8, [3, 3, 2]), eight, [0, 1, 3]).hex(), 0, 0)
)";

TEST(ModelPublic, CountsWholeVerticesAndTrianglesOfFilesMadeInPython)
{
    // The script's first input line is the directory of its fixtures module, which it puts on the
    // import path before importing the writer.
    std::istringstream lines(testsupport::runPython(kScript, std::string(VISTRANE_TEST_MODEL_FIXTURES_DIR) + "\n"));
    std::string name, hex;
    int64_t vertices = 0, triangles = 0;
    // Counts the lines really checked. If the script printed nothing, the loop would not run at
    // all and only the comparison with 6 after it would fail.
    int cases = 0;
    // The four fields are separated by white space, so the loop stops at the end of the output or
    // at the first line that does not fit.
    while (lines >> name >> hex >> vertices >> triangles) {
        SCOPED_TRACE(name);
        ++cases;
        const std::vector<unsigned char> bytes = testsupport::fromHex(hex);
        std::shared_ptr<vistra::VistraModel> model =
            vistra::VistraModel::modelWithData(std::vector<uint8_t>(bytes.begin(), bytes.end()));
        ASSERT_TRUE(model);
        // The expected counts come from the script's own division: 24 floats at 8 a vertex are 3
        // vertices, and 36 indices are 12 triangles. In the short-index case 12 floats at 3 a
        // vertex are 4 vertices, and 6 indices are 2 triangles.
        EXPECT_EQ(model->vertexCount(), vertices);
        EXPECT_EQ(model->trianglesCount(), triangles);
        // A core model exists exactly when there are vertices. The file without indices therefore
        // has one despite its 0 triangles, while the refused files have none.
        EXPECT_EQ(vistra::ModelAccess::model3D(model.get()) != nullptr, vertices > 0);

        // The same bytes are read once more from disk, in a fresh directory for each case, and
        // must give the same counts as reading from memory.
        testsupport::TemporaryDirectory directory;
        testsupport::writeFile(directory.file("model.qmf"), std::string(bytes.begin(), bytes.end()));
        std::shared_ptr<vistra::VistraModel> read =
            vistra::VistraModel::modelWithContentsOfFile(directory.file("model.qmf"));
        EXPECT_EQ(read->vertexCount(), vertices);
        EXPECT_EQ(read->trianglesCount(), triangles);
    }
    EXPECT_EQ(cases, 6);

    // Nothing to read: no model, both counts 0.
    std::shared_ptr<vistra::VistraModel> empty = vistra::VistraModel::modelWithData({});
    EXPECT_EQ(vistra::ModelAccess::model3D(empty.get()), nullptr);
    EXPECT_EQ(empty->vertexCount(), 0);
    EXPECT_EQ(empty->trianglesCount(), 0);
    testsupport::TemporaryDirectory directory;
    testsupport::writeFile(directory.file("empty.qmf"), "");
    EXPECT_EQ(vistra::VistraModel::modelWithContentsOfFile(directory.file("empty.qmf"))->vertexCount(), 0);
    // A directory given in place of a file is handled like an empty file: a model object comes
    // back and its count is 0.
    EXPECT_EQ(vistra::VistraModel::modelWithContentsOfFile(directory.path())->vertexCount(), 0);
}

} // namespace modelpublictests
