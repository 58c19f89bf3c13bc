/*
 * Builds the quads, the cube and the sphere that scene objects share, and keeps them in one
 * dictionary. The constructor stores the built-in models under their numbers, which also serve as
 * the base kinds for generated models. A lookup by NGLModelKey first tries the dictionary, then
 * generates from the base model and stores the result, all under one lock.
 */
#include "NGLVertexRepo.h"

#include <algorithm>

#include "NDebug.h"
#include "NGLSphereModel.h"
#include "NNumber.h"

N_DEFINE_CLASSNAME(NGLVertexRepo);

namespace {

// Each vertex takes five floats, three for the position and then two for the texture coordinates,
// so the 20 floats of a quad are four vertices.
NGLModelSettings quadSettings(int32_t key)
{
    NGLModelSettings settings(key);
    settings.vertexComponents = 5;
    settings.vertexSize = 3;
    settings.texCoordSize = 2;
    return settings;
}

// The triangles 0-1-2 and 2-3-0 share the diagonal from corner 0 to corner 2, so the vertices must
// go round the square in order.
const uint32_t kQuadIndices[6] = {0, 1, 2, 2, 3, 0};

// Four vertices per face; the normal is the face's.
struct PipedFace {
    float normal[3];
    float corners[4][3];
};

const PipedFace kPipedFaces[6] = {
    {{0, 0, 1}, {{0, 0, 1}, {1, 0, 1}, {1, 1, 1}, {0, 1, 1}}},
    {{1, 0, 0}, {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {1, 1, 1}}},
    {{0, 0, -1}, {{1, 0, 0}, {0, 0, 0}, {0, 1, 0}, {1, 1, 0}}},
    {{-1, 0, 0}, {{0, 0, 1}, {0, 1, 1}, {0, 1, 0}, {0, 0, 0}}},
    {{0, -1, 0}, {{0, 0, 1}, {1, 0, 1}, {1, 0, 0}, {0, 0, 0}}},
    {{0, 1, 0}, {{0, 1, 1}, {1, 1, 1}, {1, 1, 0}, {0, 1, 0}}},
};

} // namespace

NGLVertexRepo::NGLVertexRepo() : m_models(NMutableDictionary::mutableDictionary())
{
    addModel(spriteModel());
    addModel(layerModel());
    addModel(pipedModel());
    addModel(sphereModel());
}

void NGLVertexRepo::addModel(NGLModel* model)
{
    NParameterAssert(model != nullptr);
    NSmartPtr<NNumber> key = NNumber::numberWithInt(model->modelKey());
    NMutexLocker lock(m_mutex);
    m_models->setObjectForKey(model, key);
}

NSmartPtr<NGLModel> NGLVertexRepo::modelForKey(int32_t key)
{
    NSmartPtr<NNumber> number = NNumber::numberWithInt(key);
    return modelForKey(number.get());
}

NSmartPtr<NGLModel> NGLVertexRepo::modelForKey(NNumber* key)
{
    if (!key)
        return nullptr;
    NMutexLocker lock(m_mutex);
    return m_models->objectForKey<NGLModel>(key);
}

NSmartPtr<NGLModel> NGLVertexRepo::modelForKey(NGLModelKey* key)
{
    if (!key)
        return nullptr;
    // Held from the lookup to the store, so that two threads asking for the same new key get one
    // model. The nested modelForKey call below locks m_mutex again on this thread, so the mutex
    // has to be recursive.
    NMutexLocker lock(m_mutex);
    if (NSmartPtr<NGLModel> stored = m_models->objectForKey<NGLModel>(key))
        return stored;
    if (!key->parameter())
        return nullptr;
    NSmartPtr<NGLModel> base = modelForKey(key->kind());
    if (!base)
        return nullptr;
    // A null result is not remembered: the next ask for this key tries to generate the model
    // again.
    NSmartPtr<NGLModel> generated = base->copyWithModifier(key->parameter());
    if (generated)
        m_models->setObjectForKey(generated, key);
    return generated;
}

NSmartPtr<NGLModel> NGLVertexRepo::spriteModel()
{
    const float vertices[20] = {0, 0, 0, 0, 1, 1, 0, 0, 1, 1, 1, 1, 0, 1, 0, 0, 1, 0, 0, 0};
    return NGLModel::modelCopyingVerticesAndIndices(quadSettings(kSpriteModelKey), vertices, 20, kQuadIndices, 6,
                                                    false);
}

NSmartPtr<NGLModel> NGLVertexRepo::layerModel()
{
    const float vertices[20] = {0, 0, 0, 0, 0, 1, 0, 0, 1, 0, 1, 1, 0, 1, 1, 0, 1, 0, 0, 1};
    return NGLModel::modelCopyingVerticesAndIndices(quadSettings(kLayerModelKey), vertices, 20, kQuadIndices, 6, false);
}

NSmartPtr<NGLModel> NGLVertexRepo::pipedModel()
{
    NGLModelSettings settings(kPipedModelKey);
    settings.vertexComponents = 6;
    settings.vertexSize = 3;
    settings.normalSize = 3;
    float vertices[6 * 4 * 6];
    uint32_t indices[6 * 6];
    float* out = vertices;
    for (uint32_t f = 0; f < 6; ++f) {
        for (const float* corner : kPipedFaces[f].corners) {
            out = std::copy(corner, corner + 3, out);
            out = std::copy(kPipedFaces[f].normal, kPipedFaces[f].normal + 3, out);
        }
        const uint32_t first = 4 * f;
        // The two triangles share the diagonal between the face's second and fourth corners. Face
        // 2 starts at vertex 8 and gives 8, 9, 11 and 11, 9, 10.
        const uint32_t face[6] = {first, first + 1, first + 3, first + 3, first + 1, first + 2};
        std::copy(face, face + 6, indices + 6 * f);
    }
    return NGLModel::modelCopyingVerticesAndIndices(settings, vertices, 144, indices, 36, false);
}

NSmartPtr<NGLModel> NGLVertexRepo::sphereModel()
{
    return NGLSphereModel::sphere(NGLSphereModel::kDefaultTessellation);
}
