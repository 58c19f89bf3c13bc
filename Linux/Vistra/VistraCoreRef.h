// An owning reference to an engine object, for the public classes that wrap
// one. The public headers name the engine's classes only by declaration:
// the reference keeps the object's engine base (NObject) beside the typed
// pointer, and retains and releases it through the library.
//
// Filled only inside the library (internal/VistraCore.h: assignCore), where
// the engine's types are complete.
#pragma once

#include "VistraExport.h"

class NObject;

namespace vistra {

namespace detail {
VISTRA_EXPORT void retainCore(NObject* object);
VISTRA_EXPORT void releaseCore(NObject* object);
} // namespace detail

template <class T> class CoreRef {
public:
    CoreRef() = default;
    ~CoreRef() { detail::releaseCore(m_object); }
    CoreRef(const CoreRef& other) : m_typed(other.m_typed), m_object(other.m_object) { detail::retainCore(m_object); }
    CoreRef& operator=(const CoreRef& other)
    {
        if (this != &other)
            reset(other.m_typed, other.m_object);
        return *this;
    }

    T* get() const { return m_typed; }
    explicit operator bool() const { return m_typed != nullptr; }

    // Takes a reference to `object` (the same object as `typed`) and drops
    // the one held before.
    void reset(T* typed, NObject* object)
    {
        detail::retainCore(object);
        detail::releaseCore(m_object);
        m_typed = typed;
        m_object = object;
    }

private:
    T* m_typed = nullptr;
    NObject* m_object = nullptr;
};

// The same reference one pointer wide, for the classes a chart holds one of
// for every point (the point and its states): it finds the engine base from
// the typed pointer, so its members compile only where T is complete, that
// is in the wrapping class's own members, which the library defines. The
// wrapping class declares its constructors and destructor out of line and
// cannot be copied. (The eight bytes it saves take a point, and a state,
// each one size of the allocator lower: 16 MB less apiece for a million
// points.)
template <class T> class CompactCoreRef {
public:
    CompactCoreRef() = default;
    ~CompactCoreRef() { detail::releaseCore(engineBase(m_typed)); }
    CompactCoreRef(const CompactCoreRef&) = delete;
    CompactCoreRef& operator=(const CompactCoreRef&) = delete;

    T* get() const { return m_typed; }
    explicit operator bool() const { return m_typed != nullptr; }

    // Takes a reference to `typed` and drops the one held before.
    void reset(T* typed)
    {
        detail::retainCore(engineBase(typed));
        detail::releaseCore(engineBase(m_typed));
        m_typed = typed;
    }

private:
    static NObject* engineBase(T* typed) { return typed; }

    T* m_typed = nullptr;
};

} // namespace vistra
