// The root interface of the object model and the class-identity constants.
//
// Every class and every interface X has exactly one global constant
// X_className whose *address* is the identity of X. Declare it in the header
// with N_DECLARE_CLASSNAME(X) and define it once in a source file with
// N_DEFINE_CLASSNAME(X). Class queries compare these addresses, never text.
#pragma once

#include <cstdint>

#include "NTypes.h"

class NObject;
class NString;
template <class T> class NSmartPtr;

#define N_DECLARE_CLASSNAME(X) extern const char X##_className[]
#define N_DEFINE_CLASSNAME(X) extern const char X##_className[] = #X

N_DECLARE_CLASSNAME(MObject);
N_DECLARE_CLASSNAME(NObject);

class MObject {
public:
    static constexpr const char* kClassName = MObject_className;

    virtual ~MObject() = default;
    // The class-name constant of the object's concrete class.
    virtual const char* className() const { return MObject_className; }
    // The object that carries this object's reference count; null for a bare interface.
    virtual NObject* nobject() { return nullptr; }
    // The sub-object of the class or interface named by that constant, or null.
    virtual void* queryClass(const char* name);
    // Destroys the object and frees its memory; no class overrides it.
    virtual void deleteThis();

    // Reference counting and the common operations, all through nobject().
    void retain();
    void release();
    int32_t retainCount();
    bool isEqual(NObject* other);
    uint64_t hash();
    NSmartPtr<NString> description();
    NSmartPtr<NObject> copy();
    NSmartPtr<NObject> mutableCopy();

    // Typed copies: null when the copy is null or is not a T.
    template <class T> NSmartPtr<T> tCopy();
    template <class T> NSmartPtr<T> mCopy();
};

// The safe cast of the object model: the T part of an object, or null.
template <class T> inline T* NQueryClass(MObject* object)
{
    return object ? static_cast<T*>(object->queryClass(T::kClassName)) : nullptr;
}
