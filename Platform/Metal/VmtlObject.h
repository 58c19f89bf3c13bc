// Reference counting of the GPU layer's objects.
//
// The layer stands beside the rest of the program and uses none of its
// libraries, so it carries its own small object model: every object counts its
// references atomically and is deleted when the last one goes; Ref<T> is the
// owning reference. Factories ("new..." operations) return a Ref that the
// caller owns.
#pragma once

#include <atomic>
#include <cstdint>
#include <utility>

namespace vmtl {

class Object {
public:
    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;

    void retain() const { m_referenceCount.fetch_add(1, std::memory_order_relaxed); }
    void release() const
    {
        if (m_referenceCount.fetch_sub(1, std::memory_order_acq_rel) == 1)
            delete this;
    }
    uint32_t retainCount() const { return m_referenceCount.load(std::memory_order_relaxed); }

protected:
    Object() = default;
    virtual ~Object() = default;

private:
    friend class VulkanCommandBuffer;

    mutable std::atomic<uint32_t> m_referenceCount{0};
    // Serial of the last command buffer that retained this object, so that a
    // command buffer keeps each object it uses only once.
    mutable std::atomic<uint64_t> m_lastUseSerial{0};
};

template <class T> class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* object) : m_object(object)
    {
        if (m_object)
            m_object->retain();
    }
    Ref(const Ref& other) : Ref(other.m_object) {}
    Ref(Ref&& other) noexcept : m_object(std::exchange(other.m_object, nullptr)) {}
    template <class U> Ref(const Ref<U>& other) : Ref(static_cast<T*>(other.get())) {}
    ~Ref()
    {
        if (m_object)
            m_object->release();
    }

    Ref& operator=(const Ref& other)
    {
        Ref(other).swap(*this);
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept
    {
        Ref(std::move(other)).swap(*this);
        return *this;
    }
    Ref& operator=(std::nullptr_t)
    {
        Ref().swap(*this);
        return *this;
    }

    T* get() const { return m_object; }
    T* operator->() const { return m_object; }
    T& operator*() const { return *m_object; }
    explicit operator bool() const { return m_object != nullptr; }
    bool operator==(const Ref& other) const { return m_object == other.m_object; }
    bool operator==(const T* other) const { return m_object == other; }

    void swap(Ref& other) noexcept { std::swap(m_object, other.m_object); }

private:
    T* m_object = nullptr;
};

// Creates an object and hands out the first reference to it.
template <class T, class... Args> Ref<T> make(Args&&... args) { return Ref<T>(new T(std::forward<Args>(args)...)); }

} // namespace vmtl
