// The name of a generated model in the vertex repository and other model
// caches: an integer kind (the model key of the base model it is made
// from) and a parameter object (say, an NNumber resolution), which may be
// absent.
//
// Usable as a dictionary key: two keys are equal when their kinds are and
// their parameters are equal (isEqual), or both absent; a key never equals
// an object of another class. The hash is the kind without a parameter,
// else kind x 31 + the parameter's hash + 22103 (in 64-bit arithmetic).
// A key is immutable; it retains its parameter, which must not change
// while the key is stored.
#pragma once

#include <cstdint>

#include "NInherits.h"

N_DECLARE_CLASSNAME(NGLModelKey);

class NGLModelKey : public NInherits<NGLModelKey, NObject, NGLModelKey_className> {
public:
    static NSmartPtr<NGLModelKey> modelKey(int32_t kind, NObject* parameter);

    NGLModelKey(int32_t kind, NObject* parameter);

    int32_t kind() const { return m_kind; }
    NObject* parameter() const { return m_parameter.get(); }

    bool isEqual(NObject* other) override;
    uint64_t hash() override;

private:
    int32_t m_kind;
    NSmartPtr<NObject> m_parameter;
};
