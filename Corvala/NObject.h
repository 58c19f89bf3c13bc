// The root class of every reference-counted object.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>

#include "MObject.h"
#include "NSmartPtr.h"

class NSelector;
class NRunLoop;

class NObject : public MObject {
public:
    static constexpr const char* kClassName = NObject_className;

    NObject() noexcept : m_retainCount(0) {}
    NObject(const NObject&) = delete;
    NObject& operator=(const NObject&) = delete;
    ~NObject() override {}

    // Objects live in memory from NMalloc and go back through NFree.
    static void* operator new(size_t size);
    static void operator delete(void* block) noexcept;

    const char* className() const override { return NObject_className; }
    NObject* nobject() override { return this; }
    void* queryClass(const char* name) override;

    virtual bool isEqual(NObject* other);
    virtual uint64_t hash();
    virtual NSmartPtr<NString> description();
    virtual NSmartPtr<NObject> copy();
    virtual NSmartPtr<NObject> mutableCopy();
    // The platform counterpart of the object; there is none on this platform
    // unless a class provides one.
    virtual void* nsObject();

    // Counting goes straight to this object's count.
    void retain() noexcept { m_retainCount.fetch_add(1, std::memory_order_seq_cst); }
    void release()
    {
        if (m_retainCount.fetch_sub(1, std::memory_order_seq_cst) == 1)
            deleteThis();
    }
    int32_t retainCount() const noexcept { return m_retainCount.load(std::memory_order_relaxed); }
    // Takes a reference unless the count has already reached zero (the
    // object is being destroyed); for holders of plain pointers that learn
    // of the destruction through a lock the destructor also takes.
    bool tryRetain() noexcept
    {
        int32_t count = m_retainCount.load(std::memory_order_relaxed);
        while (count > 0)
            if (m_retainCount.compare_exchange_weak(count, count + 1, std::memory_order_seq_cst))
                return true;
        return false;
    }

    // Runs the selector on the main thread; with `wait` the caller blocks
    // until it has run (at once when the caller is the main thread). Without
    // `wait` it runs later, from the main thread's queue, even when posted on
    // the main thread. A selector with count 0 is destroyed after its run.
    static void performSelectorOnMainThread(NSelector* selector, bool wait);
    // Runs the selector on the main thread after that many seconds.
    static void performSelectorOnMainThreadAfterDelay(NSelector* selector, double seconds);
    // The same through a run loop (NRunLoop.h): on the loop's thread; a null
    // run loop means the main thread.
    static void performSelector(NSelector* selector, NRunLoop* runLoop, bool wait);
    static void performSelectorAfterDelay(NSelector* selector, NRunLoop* runLoop, double seconds);

private:
    std::atomic<int32_t> m_retainCount;
};

// Null-safe equality: both null is equal, one null is not.
bool NObject_IsEqual(NObject* a, NObject* b);

// Makes a new object and hands it out held by one smart pointer.
template <class T, class... Args> inline NSmartPtr<T> NNew(Args&&... args)
{
    return NSmartPtr<T>(new T(std::forward<Args>(args)...));
}

inline void MObject::retain() { nobject()->retain(); }
inline void MObject::release() { nobject()->release(); }
inline int32_t MObject::retainCount() { return nobject()->retainCount(); }

template <class T> NSmartPtr<T> MObject::tCopy()
{
    NSmartPtr<NObject> copied = copy();
    return NSmartPtr<T>(NQueryClass<T>(copied.get()));
}

template <class T> NSmartPtr<T> MObject::mCopy()
{
    NSmartPtr<NObject> copied = mutableCopy();
    return NSmartPtr<T>(NQueryClass<T>(copied.get()));
}
