// The effects of one render manager. The shader creators of its context's
// graphics interface register them under integer keys when it gets a
// context (addEffect; registering a key again replaces its effect), and
// drawing code asks for them by key.
//
// A variant of a registered effect with extra preprocessor defines is
// asked for with an NGLEffectKey: the first request makes it from the
// registered effect (shallowCopyConcatenatingDefines) and stores it under
// the key object, so equal keys (same integer, equal defines) find the
// same variant afterwards. A key without defines (missing or empty), or
// whose integer has no registered effect, finds nothing and stores
// nothing. Variants are kept
// for the repository's lifetime and linked by their users like any
// effect.
//
// Effects are registered while the render manager is set up and read from
// any thread afterwards: the table is guarded by its own lock.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NMutableDictionary.h"
#include "NMutexInlineRec.h"

class NGLEffect;
class NGLEffectKey;
class NNumber;

N_DECLARE_CLASSNAME(NGLShaderRepo);

class NGLShaderRepo : public NInherits<NGLShaderRepo, NObject, NGLShaderRepo_className> {
public:
    NGLShaderRepo();
    ~NGLShaderRepo() override;

    // Stores the effect under its own key, replacing an effect of that key.
    void addEffect(NGLEffect* effect);
    // Also sets the effect's key. Null removes the key's effect.
    void registerEffect(NGLEffect* effect, int32_t key);
    // The effect registered under the key, or null.
    NSmartPtr<NGLEffect> effectForKey(int32_t key);
    NSmartPtr<NGLEffect> effectForKey(NNumber* key);
    // The variant named by the key (see above); null for a null key.
    virtual NSmartPtr<NGLEffect> effectForKey(NGLEffectKey* key);
    // Registered effects and variants.
    uint64_t effectCount();

private:
    NMutexInlineRec m_mutex;
    NSmartPtr<NMutableDictionary> m_effects; // NNumber or NGLEffectKey to NGLEffect
};
