// The effects of one render manager, registered under integer keys by the
// shader creators of its context's graphics interface when it gets a
// context. Registering a key again replaces its effect. Effects are
// registered while the render manager is set up and read from any thread
// afterwards: the table is guarded by its own lock.
#pragma once

#include <cstdint>

#include "NInherits.h"
#include "NMutableDictionary.h"
#include "NMutexInlineRec.h"

class NGLEffect;

N_DECLARE_CLASSNAME(NGLShaderRepo);

class NGLShaderRepo : public NInherits<NGLShaderRepo, NObject, NGLShaderRepo_className> {
public:
    NGLShaderRepo();
    ~NGLShaderRepo() override;

    // Also sets the effect's key. Null removes the key's effect.
    void registerEffect(NGLEffect* effect, int32_t key);
    // The effect registered under the key, or null.
    NSmartPtr<NGLEffect> effectForKey(int32_t key);
    uint64_t effectCount();

private:
    NMutexInlineRec m_mutex;
    NSmartPtr<NMutableDictionary> m_effects; // NNumber key to NGLEffect
};
