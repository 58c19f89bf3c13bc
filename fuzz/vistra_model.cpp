// Model files through the public interface: the bytes go to
// VistraModel::modelWithData, as an application's would. A model that
// loads reports whole vertices and whole triangles of what the engine read
// and holds no index past its vertices; one that does not reports 0 for
// both. A marker given the model takes the custom shape exactly when
// there is a model, and gets its old shape back when the model goes.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "NDebug.h"
#include "NGLModel.h"
#include "NLogger.h"
#include "VistraMarker.h"
#include "VistraMarkerAccess.h"
#include "VistraModel.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Every refused input logs a line: keep them off the fuzzer's output.
    static const bool s_quiet = [] {
        NSmartPtr<NLogger> logger = NLogger::defaultLogger();
        logger->setLogDebug(nullptr);
        logger->setLogMemoryEnabled(0);
        return true;
    }();
    (void)s_quiet;
    std::shared_ptr<vistra::VistraModel> model =
        vistra::VistraModel::modelWithData(std::vector<uint8_t>(data, data + size));
    NAssert(model != nullptr, "fuzz: no model object");
    NGLModel* model3D = vistra::ModelAccess::model3D(model.get());
    if (!model3D) {
        NAssert(model->vertexCount() == 0 && model->trianglesCount() == 0, "fuzz: counts without a model");
    } else {
        const uint32_t stride = model3D->vertexComponents();
        NAssert(stride != 0 && int64_t(model3D->vertexFloatCount()) == model->vertexCount() * int64_t(stride),
                "fuzz: the vertex count is not of whole vertices");
        NAssert(model->trianglesCount() == int64_t(model3D->indexCount() / 3), "fuzz: the triangle count");
        for (uint32_t i = 0; i < model3D->indexCount(); ++i)
            NAssert(int64_t(model3D->indices()[i]) < model->vertexCount(), "fuzz: an index past the vertices");
    }
    std::shared_ptr<vistra::VistraMarker> marker = vistra::VistraMarker::create();
    marker->setShape(2);
    marker->setModel(model);
    NAssert(marker->shape() == (model3D ? 3 : 2), "fuzz: the marker's shape with the model");
    marker->setModel(nullptr);
    NAssert(marker->shape() == 2, "fuzz: the marker's shape after the model");
    return 0;
}
