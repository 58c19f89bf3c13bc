// Model files from outside: the bytes go to the loader (which picks a
// reader by the first bytes) and to each of the three readers directly, so
// that every reader sees every input. A model that loads must hold whole
// vertices of finite values, whole triangles of indices below its vertex
// count (a line strip's layout, three sequences a vertex apart, holds a
// strip's indices, any number of them), a key of no shared model and a
// layout that keeps every vertex drawn inside the vertices, and must
// survive a save and a load in the engine's own format unchanged.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "NData.h"
#include "NDebug.h"
#include "NGLModelLoader.h"
#include "NGLVertexRepo.h"
#include "NLogger.h"

namespace {

void check(NGLModel* model)
{
    if (!model)
        return;
    const NGLModelSettings& settings = model->settings();
    const uint32_t stride = settings.vertexComponents;
    NAssert(stride != 0 && model->vertexFloatCount() % stride == 0, "fuzz: a model of partial vertices");
    NAssert(settings.modelKey < 2 || settings.modelKey > NGLVertexRepo::kLastSharedModelKey,
            "fuzz: the key of a shared model");
    for (uint32_t i = 0; i < model->vertexFloatCount(); ++i)
        NAssert(std::isfinite(model->vertices()[i]), "fuzz: a vertex value that is not finite");
    const bool strip = settings.sequenceCount == 3 && settings.sequenceGap == stride;
    NAssert(strip || model->indexCount() % 3 == 0, "fuzz: a partial triangle");
    // What drawing a vertex reads: its attributes in every sequence.
    uint64_t used = 0;
    for (const uint32_t* count = &settings.vertexSize; count <= &settings.borderAmbientSize; ++count)
        used += *count;
    NAssert(used <= stride && settings.sequenceCount >= 1, "fuzz: a layout past the stride");
    const uint64_t reach = (used + settings.sequenceGap) * (settings.sequenceCount - 1u) + used;
    for (uint32_t i = 0; i < model->indexCount(); ++i) {
        NAssert(model->indices()[i] < model->vertexCount(), "fuzz: an index past the vertices");
        NAssert(uint64_t(model->indices()[i]) * stride + reach <= model->vertexFloatCount(),
                "fuzz: a vertex drawn past the vertices");
    }
    NSmartPtr<NMutableData> saved = NGLModelSaver::saveQMF(model);
    NSmartPtr<NGLModel> again = NGLModelLoader::loadQMF(saved);
    NAssert(again != nullptr, "fuzz: a saved model does not load");
    NAssert(std::memcmp(&again->settings(), &model->settings(), sizeof(NGLModelSettings)) == 0,
            "fuzz: the settings change through a file");
    NAssert(again->vertexFloatCount() == model->vertexFloatCount() && again->indexCount() == model->indexCount(),
            "fuzz: the counts change through a file");
    NAssert(model->vertexFloatCount() == 0
                || std::memcmp(again->vertices(), model->vertices(), size_t(model->vertexFloatCount()) * 4) == 0,
            "fuzz: the vertices change through a file");
    NAssert(model->indexCount() == 0
                || std::memcmp(again->indices(), model->indices(), size_t(model->indexCount()) * 4) == 0,
            "fuzz: the indices change through a file");
}

} // namespace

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
    NSmartPtr<NData> bytes = NData::dataWithBytesNoCopy(const_cast<uint8_t*>(data), size, false);
    check(NGLModelLoader::load(bytes));
    check(NGLModelLoader::loadQMF(bytes));
    check(NGLModelLoader::loadPLY(bytes));
    check(NGLModelLoader::load3DS(bytes));
    return 0;
}
