/*
 * Supplies the defaults a class gets until it overrides them: equality by identity, a hash from
 * the address to match, the class name as description, and copies that assert and answer null.
 * MObject's versions forward through nobject(), so a call through either base reaches the same
 * override.
 */
#include "NObject.h"

#include "NDebug.h"
#include "NMemoryManager.h"
#include "NString.h"

N_DEFINE_CLASSNAME(MObject);
N_DEFINE_CLASSNAME(NObject);

// Names are compared by address, not text, so a query must pass the class-name constant itself.
void* MObject::queryClass(const char* name) { return name == MObject_className ? this : nullptr; }

void MObject::deleteThis() { delete this; }

bool MObject::isEqual(NObject* other) { return nobject()->isEqual(other); }
uint64_t MObject::hash() { return nobject()->hash(); }
NSmartPtr<NString> MObject::description() { return nobject()->description(); }
NSmartPtr<NObject> MObject::copy() { return nobject()->copy(); }
NSmartPtr<NObject> MObject::mutableCopy() { return nobject()->mutableCopy(); }

void* NObject::operator new(size_t size) { return NMalloc(size); }
void NObject::operator delete(void* block) noexcept { NFree(block); }

void* NObject::queryClass(const char* name)
{
    if (name == NObject_className)
        return this;
    // The cast yields the MObject part's own address, which a void pointer could not be adjusted
    // to later.
    if (name == MObject_className)
        return static_cast<MObject*>(this);
    return nullptr;
}

bool NObject::isEqual(NObject* other) { return other == this; }

uint64_t NObject::hash() { return reinterpret_cast<uintptr_t>(this); }

NSmartPtr<NString> NObject::description() { return NString::stringWithUTF8String(className()); }

NSmartPtr<NObject> NObject::copy()
{
    NAssert(false, "Attempting to copy NObject not implementing ::copy()");
    return nullptr;
}

NSmartPtr<NObject> NObject::mutableCopy()
{
    NAssert(false, "Attempting to copy NObject not implementing ::mutableCopy()");
    return nullptr;
}

void* NObject::nsObject()
{
    NAssert(false, "");
    return nullptr;
}

bool NObject_IsEqual(NObject* a, NObject* b)
{
    if (a == nullptr || b == nullptr)
        return a == b;
    // Only a's override decides, so mixed types may answer differently when swapped.
    return a->isEqual(b);
}
