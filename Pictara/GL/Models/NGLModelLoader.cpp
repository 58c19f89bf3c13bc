#include "NGLModelLoader.h"

#include <cmath>
#include <cstring>
#include <limits>
#include <memory>

#include "NDebug.h"
#include "NGLModelBytes.h"
#include "NGLVertexRepo.h"
#include "NModuleLog.h"

namespace {

const char kQMFMagic[3] = {'Q', 'M', 'F'};

// The eleven component counts of a layout, in field order.
const uint32_t* componentCounts(const NGLModelSettings& settings) { return &settings.vertexSize; }
constexpr int kKinds = 11;

// Whether the layout is that of a wide-line strip (NGLModel::lineStripModel
// and the strip writer): three sequences, each a whole vertex past the one
// before, so that every vertex drawn sees its neighbours along the strip.
// Such a model holds a strip, open or closed, whose indices (two a point,
// and two more when closed) are drawn as a triangle strip, not in threes.
bool isStripLayout(const NGLModelSettings& settings)
{
    return settings.sequenceCount == 3 && settings.sequenceGap == settings.vertexComponents;
}

// What the layout and the indices of a QMF model break, or null: the
// reader refuses such a file, and the writer does not write one, so that
// every file written reads back. The counts are those of the file: V
// vertices of the settings' stride and I indices, each below 2^32.
const char* layoutProblem(const NGLModelSettings& settings, uint64_t vertexCount, const uint32_t* indices,
                          uint64_t indexCount)
{
    if (settings.modelKey >= 2 && settings.modelKey <= NGLVertexRepo::kLastSharedModelKey)
        return "malformed QMF, model key of a shared model";
    const uint64_t stride = settings.vertexComponents;
    if (stride == 0)
        return "malformed QMF, no vertex components";
    uint64_t used = 0;
    for (int kind = 0; kind < kKinds; ++kind) {
        if (componentCounts(settings)[kind] > 4)
            return "malformed QMF, more than 4 components of an attribute";
        used += componentCounts(settings)[kind];
    }
    if (used > stride)
        return "malformed QMF, components beyond the vertex stride";
    if (settings.sequenceCount == 0)
        return "malformed QMF, no sequences";
    if (settings.sequenceCount > 3)
        return "malformed QMF, more than 3 sequences";
    const uint64_t floatCount = vertexCount * stride; // below 2^64: both factors below 2^32
    if (floatCount > std::numeric_limits<uint32_t>::max())
        return "malformed QMF, too many vertices";
    // Drawing vertex k reads its attributes of every sequence: the floats
    // from k x stride up to this reach past it (below 2^40: every term is).
    const uint64_t reach = (used + settings.sequenceGap) * (settings.sequenceCount - 1) + used;
    if (reach > floatCount)
        return "malformed QMF, sequences beyond the vertices";
    if (indexCount % 3 != 0 && !isStripLayout(settings))
        return "malformed QMF, index count not a multiple of 3";
    for (uint64_t i = 0; i < indexCount; ++i) {
        if (indices[i] >= vertexCount)
            return "malformed QMF, index out of range";
        // Every vertex drawn, not only the first, must keep its reach
        // inside the vertices.
        if (indices[i] * stride + reach > floatCount)
            return "malformed QMF, sequences beyond the vertices";
    }
    return nullptr;
}

} // namespace

NSmartPtr<NGLModel> NGLModelFiles::refuse(const char* message)
{
    NModuleLog("GLModelLoader", nullptr, NLogLevelError, "%s", message);
    return nullptr;
}

bool NGLModelFiles::allFinite(const float* values, uint64_t count)
{
    for (uint64_t i = 0; i < count; ++i) {
        if (!std::isfinite(values[i]))
            return false;
    }
    return true;
}

NSmartPtr<NGLModel> NGLModelLoader::load(NData* data)
{
    if (!data || data->length() == 0)
        return NGLModelFiles::refuse("NGLModelLoader fatal error: no data");
    const uint64_t length = data->length();
    const char* bytes = static_cast<const char*>(data->bytes());
    if (length >= 3 && std::memcmp(bytes, kQMFMagic, 3) == 0)
        return loadQMF(data);
    if ((length >= 4 && std::memcmp(bytes, "ply\n", 4) == 0) || (length >= 5 && std::memcmp(bytes, "ply\r\n", 5) == 0))
        return loadPLY(data);
    return load3DS(data);
}

NSmartPtr<NGLModel> NGLModelLoader::loadQMF(NData* data)
{
    using NGLModelFiles::refuse;
    if (!data || data->length() == 0)
        return refuse("NGLModelLoader fatal error: no data");
    const uint64_t length = data->length();
    const uint8_t* bytes = static_cast<const uint8_t*>(data->bytes());
    if (length < 3 || std::memcmp(bytes, kQMFMagic, 3) != 0)
        return refuse("NGLModelLoader fatal error: wrong format");
    if (length < kQMFHeaderSize)
        return refuse("NGLModelLoader fatal error: unexpected end of file");

    const int32_t indexSize = int32_t(NGLModelReadUInt32(bytes + 3));
    NGLModelSettings settings;
    static_assert(sizeof settings == 64);
    std::memcpy(static_cast<void*>(&settings), bytes + 7, sizeof settings);
    const uint64_t vertexCount = NGLModelReadUInt32(bytes + 71);
    const uint64_t indexCount = NGLModelReadUInt32(bytes + 75);

    // Counts the header claims are checked against the bytes present
    // before anything is allocated.
    if (settings.vertexComponents == 0)
        return refuse("NGLModelLoader fatal error: malformed QMF, no vertex components");
    const uint64_t floatCount = vertexCount * settings.vertexComponents; // both factors below 2^32
    if (floatCount > std::numeric_limits<uint32_t>::max())
        return refuse("NGLModelLoader fatal error: malformed QMF, too many vertices");
    const uint64_t elementSize = indexSize == 2 ? 2 : 4;
    const uint64_t vertexBytes = floatCount * 4;
    if (vertexBytes > length - kQMFHeaderSize || indexCount * elementSize > length - kQMFHeaderSize - vertexBytes)
        return refuse("NGLModelLoader fatal error: unexpected end of file");

    std::unique_ptr<uint32_t[]> indices;
    if (indexCount != 0) {
        indices.reset(new uint32_t[indexCount]);
        const uint8_t* at = bytes + kQMFHeaderSize + vertexBytes;
        for (uint64_t i = 0; i < indexCount; ++i) {
            if (elementSize == 2) {
                uint16_t narrow;
                std::memcpy(&narrow, at + 2 * i, 2);
                indices[i] = narrow;
            } else {
                indices[i] = NGLModelReadUInt32(at + 4 * i);
            }
        }
    }
    if (const char* problem = layoutProblem(settings, vertexCount, indices.get(), indexCount)) {
        NModuleLog("GLModelLoader", nullptr, NLogLevelError, "NGLModelLoader fatal error: %s", problem);
        return nullptr;
    }
    NSmartPtr<NGLModel> model = NGLModel::model(settings);
    if (floatCount != 0) {
        std::unique_ptr<float[]> vertices(new float[floatCount]);
        std::memcpy(vertices.get(), bytes + kQMFHeaderSize, vertexBytes);
        if (!NGLModelFiles::allFinite(vertices.get(), floatCount))
            return NGLModelFiles::refuse(NGLModelFiles::kNotFinite);
        model->setVertices(std::move(vertices), uint32_t(floatCount), true);
    }
    model->setIndices(std::move(indices), uint32_t(indexCount));
    return model;
}

NSmartPtr<NMutableData> NGLModelSaver::saveQMF(NGLModel* model)
{
    NParameterAssert(model != nullptr);
    const NGLModelSettings& settings = model->settings();
    const int32_t indexSize = 4;
    const uint32_t vertexCount = model->vertexCount();
    const uint32_t indexCount = model->indexCount();
    // Only what the reader takes is written: a file that would not load
    // again (the key of a shared model, a partial vertex, a value that is
    // not finite) is refused here.
    const char* problem = layoutProblem(settings, vertexCount, model->indices(), indexCount);
    if (!problem && model->vertexFloatCount() != uint64_t(vertexCount) * settings.vertexComponents)
        problem = "a partial vertex";
    if (!problem && !NGLModelFiles::allFinite(model->vertices(), model->vertexFloatCount()))
        problem = "vertex value not finite";
    if (problem) {
        NModuleLog("GLModelLoader", nullptr, NLogLevelError, "NGLModelSaver error: the model cannot be written: %s",
                   problem);
        return nullptr;
    }
    NSmartPtr<NMutableData> file = NMutableData::mutableData();
    file->appendBytes(kQMFMagic, 3);
    file->appendBytes(&indexSize, 4);
    file->appendBytes(&settings, sizeof settings);
    file->appendBytes(&vertexCount, 4);
    file->appendBytes(&indexCount, 4);
    if (model->vertexFloatCount() != 0)
        file->appendBytes(model->vertices(), uint64_t(model->vertexFloatCount()) * 4);
    if (indexCount != 0)
        file->appendBytes(model->indices(), uint64_t(indexCount) * 4);
    return file;
}
