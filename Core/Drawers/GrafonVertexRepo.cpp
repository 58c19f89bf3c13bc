/*
 * Builds the chart's shared probe and circle models as bare position data, apart from the disc
 * that GrafonCircleModel supplies, and hands the four to a vertex repository in one call.
 */
#include "GrafonVertexRepo.h"

#include <cmath>
#include <memory>

#include "GrafonCircleModel.h"
#include "NGLVertexRepo.h"

namespace {

NGLModelSettings positionsOnly(int32_t key)
{
    NGLModelSettings settings(key);
    settings.vertexComponents = 3;
    settings.vertexSize = 3;
    return settings;
}

} // namespace

namespace GrafonVertexRepo {

NSmartPtr<NGLModel> probeCube2D()
{
    static const float vertices[] = {-1, -1, 0, 1, -1, 0, 1, 1, 0, -1, 1, 0};
    // Both triangles share the diagonal between corners 1 and 3. The counts passed below are
    // floats and indices, so 12 means four vertices of three floats.
    static const uint32_t indices[] = {0, 1, 3, 3, 1, 2};
    return NGLModel::modelCopyingVerticesAndIndices(positionsOnly(6), vertices, 12, indices, 6, false);
}

NSmartPtr<NGLModel> probeCube3D()
{
    static const float vertices[] = {-1, -1, 1,  1, -1, 1,  1, 1, 1,  -1, 1, 1,
                                     -1, -1, -1, 1, -1, -1, 1, 1, -1, -1, 1, -1};
    static const uint32_t indices[] = {0, 1, 3, 3, 1, 2, 1, 5, 2, 2, 5, 6, 5, 4, 6, 6, 4, 7,
                                       4, 0, 7, 7, 0, 3, 0, 1, 4, 4, 1, 5, 3, 2, 7, 7, 2, 6};
    return NGLModel::modelCopyingVerticesAndIndices(positionsOnly(7), vertices, 24, indices, 36, false);
}

NSmartPtr<NGLModel> circleBody() { return GrafonCircleModel::circle(20); }

NSmartPtr<NGLModel> circleBorder()
{
    constexpr uint32_t kPoints = 20;
    std::unique_ptr<float[]> vertices(new float[kPoints * 3]);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[kPoints]);
    // Twenty steps make one turn, so the last point, at about 5.97 radians, stops one step short
    // of the first. Index 0 is not repeated: a strip leaves that gap open, a loop closes it.
    float angle = 0;
    for (uint32_t i = 0; i < kPoints; ++i, angle += 0.31415927f) {
        vertices[3 * i] = float(std::cos(double(angle)));
        vertices[3 * i + 1] = float(std::sin(double(angle)));
        vertices[3 * i + 2] = 0;
        indices[i] = i;
    }
    // The arrays are moved into the call and must not be used here afterwards.
    return NGLModel::modelSettingVerticesAndIndices(positionsOnly(9), std::move(vertices), kPoints * 3,
                                                    std::move(indices), kPoints, false);
}

void addModelToVertexRepo(NGLVertexRepo* repository)
{
    repository->addModel(probeCube2D());
    repository->addModel(probeCube3D());
    repository->addModel(circleBody());
    repository->addModel(circleBorder());
}

} // namespace GrafonVertexRepo
