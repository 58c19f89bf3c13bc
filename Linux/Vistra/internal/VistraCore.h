// Inside the library: filling a CoreRef (or a CompactCoreRef) and reaching
// the engine objects the public classes wrap (their ...3D accessors).
#pragma once

#include "NObject.h"
#include "NSmartPtr.h"
#include "VistraCoreRef.h"

namespace vistra {

// Takes a reference to the object (null clears the reference).
template <class T> void assignCore(CoreRef<T>& ref, T* object) { ref.reset(object, object); }
template <class T> void assignCore(CompactCoreRef<T>& ref, T* object) { ref.reset(object); }

// One more owning reference to what the CoreRef holds.
template <class T> NSmartPtr<T> strongCore(const CoreRef<T>& ref) { return NSmartPtr<T>(ref.get()); }

} // namespace vistra
