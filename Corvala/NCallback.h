// A multicast callback: a list of bound calls, performed in connection
// order. The callback owns its entries and never retains their targets: an
// owner disconnects its target (or the callback goes away) first.
//
// Entries may be connected and disconnected from inside a call: an entry
// removed during perform is not called afterwards and is destroyed only
// when the outermost perform has finished; an entry added is called in the
// same pass.
#pragma once

#include <vector>

#include "NSelector.h"

template <class... Args> class NCallback {
public:
    NCallback() = default;
    ~NCallback()
    {
        for (Entry& entry : m_entries)
            delete entry.method;
    }
    NCallback(const NCallback&) = delete;
    NCallback& operator=(const NCallback&) = delete;

    template <class T> void connect(T* target, void (T::*method)(Args...))
    {
        append(new NSpecificSelectorMethod<T, Args...>(target, method));
    }
    // Each call runs later on the main thread.
    template <class T> void connectMT(T* target, void (T::*method)(Args...))
    {
        append(new NSpecificSelectorThreadMethod<T, Args...>(target, method));
    }
    // A foreign callable, identified by `target` for disconnect.
    void connect(const void* target, std::function<void(Args...)> function)
    {
        append(new NObjCSelectorMethod<Args...>(target, std::move(function)));
    }
    void connectMT(const void* target, std::function<void(Args...)> function)
    {
        append(new NObjCSelectorMainThreadMethod<Args...>(target, std::move(function)));
    }

    // Removes every entry whose target is the pointer, keeping the order of the rest.
    void disconnect(const void* target)
    {
        for (Entry& entry : m_entries) {
            if (!entry.removed && entry.method->targetIsEqual(target)) {
                entry.removed = true;
                m_hasRemoved = true;
            }
        }
        if (m_performDepth == 0)
            sweep();
    }

    void perform(Args... args)
    {
        ++m_performDepth;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].removed)
                continue;
            m_entries[i].method->perform(args...);
        }
        if (--m_performDepth == 0 && m_hasRemoved)
            sweep();
    }

    size_t count() const
    {
        size_t n = 0;
        for (const Entry& entry : m_entries)
            n += entry.removed ? 0 : 1;
        return n;
    }
    bool isEmpty() const { return count() == 0; }

private:
    struct Entry {
        NSelectorMethod<Args...>* method;
        bool removed;
    };

    void append(NSelectorMethod<Args...>* method) { m_entries.push_back(Entry{method, false}); }

    void sweep()
    {
        size_t kept = 0;
        for (size_t i = 0; i < m_entries.size(); ++i) {
            if (m_entries[i].removed)
                delete m_entries[i].method;
            else
                m_entries[kept++] = m_entries[i];
        }
        m_entries.resize(kept);
        m_hasRemoved = false;
    }

    std::vector<Entry> m_entries;
    int m_performDepth = 0;
    bool m_hasRemoved = false;
};
