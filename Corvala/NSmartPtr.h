// The owning reference to a reference-counted object.
#pragma once

#include <cstddef>
#include <type_traits>
#include <utility>

template <class T> class NSmartPtr {
public:
    typedef T element_type;

    NSmartPtr() noexcept : m_ptr(nullptr) {}
    NSmartPtr(std::nullptr_t) noexcept : m_ptr(nullptr) {}
    NSmartPtr(T* ptr) : m_ptr(ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    NSmartPtr(const NSmartPtr& other) : m_ptr(other.m_ptr)
    {
        if (m_ptr)
            m_ptr->retain();
    }
    NSmartPtr(NSmartPtr&& other) noexcept : m_ptr(other.m_ptr) { other.m_ptr = nullptr; }
    // From a smart pointer over a class that derives from or implements T.
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    NSmartPtr(const NSmartPtr<U>& other) : m_ptr(other.get())
    {
        if (m_ptr)
            m_ptr->retain();
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    NSmartPtr(NSmartPtr<U>&& other) noexcept : m_ptr(other.detach())
    {
    }
    ~NSmartPtr()
    {
        if (m_ptr)
            m_ptr->release();
    }

    // Retain the new object first, then release the old one, then store:
    // assigning an object to a pointer that already holds it is harmless.
    NSmartPtr& operator=(T* ptr)
    {
        if (ptr)
            ptr->retain();
        T* old = m_ptr;
        m_ptr = ptr;
        if (old)
            old->release();
        return *this;
    }
    NSmartPtr& operator=(const NSmartPtr& other) { return *this = other.m_ptr; }
    NSmartPtr& operator=(NSmartPtr&& other) noexcept
    {
        if (this != &other) {
            T* old = m_ptr;
            m_ptr = other.m_ptr;
            other.m_ptr = nullptr;
            if (old)
                old->release();
        }
        return *this;
    }
    template <class U, class = std::enable_if_t<std::is_convertible_v<U*, T*>>>
    NSmartPtr& operator=(const NSmartPtr<U>& other)
    {
        return *this = static_cast<T*>(other.get());
    }
    NSmartPtr& operator=(std::nullptr_t)
    {
        T* old = m_ptr;
        m_ptr = nullptr;
        if (old)
            old->release();
        return *this;
    }

    T* get() const noexcept { return m_ptr; }
    T* operator->() const noexcept { return m_ptr; }
    T& operator*() const noexcept { return *m_ptr; }
    operator T*() const noexcept { return m_ptr; }

    // Gives up ownership without releasing: the caller now owns the reference.
    T* detach() noexcept
    {
        T* ptr = m_ptr;
        m_ptr = nullptr;
        return ptr;
    }
    // Takes over a reference that the caller already owns, without retaining.
    static NSmartPtr adopt(T* ptr) noexcept
    {
        NSmartPtr result;
        result.m_ptr = ptr;
        return result;
    }

private:
    T* m_ptr;
};
