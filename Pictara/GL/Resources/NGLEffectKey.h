// The name of an effect variant in the shader repository: the integer key
// of the registered effect it is made from and the extra preprocessor
// defines (name to value) it is built with, which may be absent.
//
// Usable as a dictionary key. Two keys are equal when their integers are
// and their defines are equal (NDictionary::isEqual); missing and empty
// defines count as the same, whichever side has which, so equality is
// symmetric. A key never equals an object of another class. The hash is
// the integer when the defines are missing or empty, else key x 31 + the
// defines' hash + 22103 (in 64-bit arithmetic), so equal keys hash alike.
// A key is immutable; it retains its defines, which must not change while
// the key is stored.
#pragma once

#include <cstdint>

#include "NDictionary.h"
#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLEffectKey);

class NGLEffectKey : public NInherits<NGLEffectKey, NObject, NGLEffectKey_className> {
public:
    static NSmartPtr<NGLEffectKey> effectKey(int32_t key, NDictionary* defines);

    NGLEffectKey(int32_t key, NDictionary* defines);

    int32_t key() const { return m_key; }
    NDictionary* defines() const { return m_defines.get(); }
    // Whether there is at least one define.
    bool hasDefines() const;

    bool isEqual(NObject* other) override;
    uint64_t hash() override;

private:
    int32_t m_key;
    NSmartPtr<NDictionary> m_defines;
};
