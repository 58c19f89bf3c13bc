// The shared models of one render manager, by model key, so that every
// sprite, layer and column draws with the same few vertex buffers.
//
// Keys are NNumber integers (the modelKey in a model's settings) or
// NGLModelKey objects (a kind and a parameter) for generated models. The
// repository starts with four built-in models, all without a bounding box
// and with 32-bit indices:
//   2 the sprite quad: the unit square at z = 0, position 3 and texCoord 2,
//     v flipped (v = 1 at y = 0);
//   3 the layer quad: the same square, v = y;
//   4 the piped model: the unit cube [0,1]^3, position 3 and flat normal 3,
//     four vertices and two triangles per face;
//   5 the sphere of 32 segments and 32 rings (NGLSphereModel).
// A generated model is made on the first ask for its key, from the model
// stored under the key's kind (copyWithModifier with the key's parameter),
// and kept until the repository goes; asking again answers the same
// object. Models are created unlinked: their users link them to a state
// manager.
//
// Models in the repository are shared and must not be changed. Every
// operation takes the repository's lock, so any thread may ask.
#pragma once

#include <cstdint>

#include "NGLModel.h"
#include "NGLModelKey.h"
#include "NInherits.h"
#include "NMutableDictionary.h"
#include "NMutexInlineRec.h"

class NNumber;

N_DECLARE_CLASSNAME(NGLVertexRepo);

class NGLVertexRepo : public NInherits<NGLVertexRepo, NObject, NGLVertexRepo_className> {
public:
    static constexpr int32_t kSpriteModelKey = 2;
    static constexpr int32_t kLayerModelKey = 3;
    static constexpr int32_t kPipedModelKey = 4;
    static constexpr int32_t kSphereModelKey = 5;
    // Keys 2 to this one name the shared models in use: the four above and
    // the chart's 6 to 9 (its flat and solid probe cubes, the disc that
    // markers draw as a billboard (8), the disc's border). A model read
    // from a file may not carry one of them, or the engine would take it
    // for the shared model; every other key is the files' own. A new
    // shared model takes the next key and moves this bound with it.
    static constexpr int32_t kLastSharedModelKey = 9;

    // Adds the four built-in models, in key order.
    NGLVertexRepo();

    // Stores the model under its settings' model key, replacing what was
    // there. The model must not be null.
    void addModel(NGLModel* model);
    // The model stored under the number, or null (also for a null number).
    NSmartPtr<NGLModel> modelForKey(int32_t key);
    NSmartPtr<NGLModel> modelForKey(NNumber* key);
    // The model stored under the key; otherwise, for a key with a
    // parameter, the model generated from the base model of the key's kind,
    // stored under the key. Null for a null key, a key without parameter
    // that is not stored, a kind without base model, or a parameter the
    // base model answers null for (nothing is stored then).
    NSmartPtr<NGLModel> modelForKey(NGLModelKey* key);

    // New instances of the built-in models.
    static NSmartPtr<NGLModel> spriteModel();
    static NSmartPtr<NGLModel> layerModel();
    static NSmartPtr<NGLModel> pipedModel();
    static NSmartPtr<NGLModel> sphereModel();

private:
    NMutexInlineRec m_mutex;
    NSmartPtr<NMutableDictionary> m_models;
};
