/*
 * Loads a triangle model from bytes or from a file and answers its counts. Both factories return a
 * wrapper in every case and call the loader only when there is data to read, so a failed load
 * shows in the counts and not as a null pointer.
 */
#include "VistraModel.h"

#include "NData.h"
#include "NGLModel.h"
#include "NGLModelLoader.h"
#include "NString.h"
#include "internal/VistraCore.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

VistraModel::VistraModel() = default;

VistraModel::~VistraModel() = default;

std::shared_ptr<VistraModel> VistraModel::modelWithData(const std::vector<uint8_t>& data)
{
    std::shared_ptr<VistraModel> model = std::make_shared<VistraModel>();
    if (!data.empty())
        assignCore(model->m_model3D, NGLModelLoader::load(NData::dataWithBytes(data.data(), data.size())).get());
    return model;
}

std::shared_ptr<VistraModel> VistraModel::modelWithContentsOfFile(const std::string& path)
{
    std::shared_ptr<VistraModel> model = std::make_shared<VistraModel>();
    // A null result and an empty file both skip the loader below.
    NSmartPtr<NData> data = NData::dataWithContentsOfFile(VistraTypesConverter::convertString(path));
    if (data && data->length() > 0)
        assignCore(model->m_model3D, NGLModelLoader::load(data).get());
    return model;
}

int64_t VistraModel::vertexCount() const
{
    NGLModel* model = m_model3D.get();
    // No model counts as zero components, so one test covers both and keeps the division from
    // dividing by zero; 24 floats at 8 per vertex give 3.
    const uint32_t components = model ? model->vertexComponents() : 0;
    return components ? int64_t(model->vertexFloatCount() / components) : 0;
}

int64_t VistraModel::trianglesCount() const
{
    NGLModel* model = m_model3D.get();
    return model ? int64_t(model->indexCount() / 3) : 0;
}

} // namespace vistra
