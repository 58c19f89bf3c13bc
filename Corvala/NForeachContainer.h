// The for-each form of the program:
//
//     for (NString* name : NForeach<NString>(array)) { ... }
//
// walks the container in order and hands each element to the body as a T
// (by class query); an element of another class reaches the body as null
// and the walk goes on. The body may break out. The cursor holds the
// container for the whole walk; over a container whose elements can leave
// during the walk (a mutable one) it also holds the current element, so the
// body may remove it.
//
// Arrays are walked by default; a container kind names its own cursor by
// specialising NForeachTraits (dictionaries walk their keys).
#pragma once

#include <type_traits>
#include <utility>

#include "NArrayIterator.h"

template <class Cont> struct NForeachTraits {
    typedef NArrayIterator Iterator;
};

template <class Iterator, class T> class NForeachCursor {
public:
    explicit NForeachCursor(Iterator&& iterator)
        : m_iterator(std::move(iterator)), m_current(nullptr), m_holdsCurrent(m_iterator.elementsMayLeave())
    {
    }
    ~NForeachCursor()
    {
        if (m_holdsCurrent && m_current)
            m_current->release();
    }
    NForeachCursor(const NForeachCursor&) = delete;
    NForeachCursor& operator=(const NForeachCursor&) = delete;

    // Steps to the next element and gives it as a T: null when it is of
    // another class, or when the walk is over (hasCurrent then is false).
    T* nextObject()
    {
        NObject* next = m_iterator.nextObjectNR();
        if (m_holdsCurrent) {
            if (next)
                next->retain();
            NObject* previous = m_current;
            m_current = next;
            if (previous)
                previous->release();
        } else {
            m_current = next;
        }
        if constexpr (std::is_same_v<T, NObject>)
            return next;
        else
            return NQueryClass<T>(next);
    }
    bool hasCurrent() const { return m_current != nullptr; }
    NObject* current() const { return m_current; }

    // Range-for support.
    struct End {};
    class Step {
    public:
        Step(NForeachCursor* cursor, T* value) : m_cursor(cursor), m_value(value) {}
        T* operator*() const { return m_value; }
        Step& operator++()
        {
            m_value = m_cursor->nextObject();
            return *this;
        }
        bool operator!=(End) const { return m_cursor->hasCurrent(); }

    private:
        NForeachCursor* m_cursor;
        T* m_value;
    };
    Step begin()
    {
        T* first = nextObject();
        return Step(this, first);
    }
    End end() { return End(); }

private:
    Iterator m_iterator;
    NObject* m_current;
    bool m_holdsCurrent;
};

template <class Cont, class T>
class NForeachContainer : public NForeachCursor<typename NForeachTraits<Cont>::Iterator, T> {
    typedef typename NForeachTraits<Cont>::Iterator Iterator;

public:
    explicit NForeachContainer(Cont* container) : NForeachCursor<Iterator, T>(Iterator(container)) {}
};

template <class T = NObject, class Cont> NForeachContainer<Cont, T> NForeach(Cont* container)
{
    return NForeachContainer<Cont, T>(container);
}

template <class T = NObject, class Cont> NForeachContainer<Cont, T> NForeach(const NSmartPtr<Cont>& container)
{
    return NForeachContainer<Cont, T>(container.get());
}
