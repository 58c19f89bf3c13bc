// The recursive mutex that lock-holding classes embed by value, and the
// small lock objects built on it.
#pragma once

#include <pthread.h>

#include "NInherits.h"

class NMutexInlineRec {
public:
    NMutexInlineRec();
    ~NMutexInlineRec();
    NMutexInlineRec(const NMutexInlineRec&) = delete;
    NMutexInlineRec& operator=(const NMutexInlineRec&) = delete;

    void lock() { pthread_mutex_lock(&m_mutex); }
    void unlock() { pthread_mutex_unlock(&m_mutex); }
    bool tryLock() { return pthread_mutex_trylock(&m_mutex) == 0; }
    pthread_mutex_t* systemMutex() { return &m_mutex; }

private:
    pthread_mutex_t m_mutex;
};

// Holds a mutex locked for the length of a scope.
class NMutexLocker {
public:
    explicit NMutexLocker(NMutexInlineRec& mutex) : m_mutex(mutex) { m_mutex.lock(); }
    ~NMutexLocker() { m_mutex.unlock(); }
    NMutexLocker(const NMutexLocker&) = delete;
    NMutexLocker& operator=(const NMutexLocker&) = delete;

private:
    NMutexInlineRec& m_mutex;
};

N_DECLARE_CLASSNAME(NMutex);

// A recursive mutex as an object.
class NMutex : public NInherits<NMutex, NObject, NMutex_className> {
public:
    static NSmartPtr<NMutex> mutex();
    void lock() { m_mutex.lock(); }
    void unlock() { m_mutex.unlock(); }
    NMutexInlineRec& inlineMutex() { return m_mutex; }

private:
    NMutexInlineRec m_mutex;
};
