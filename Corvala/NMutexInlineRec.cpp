/*
 * Creates the pthread mutex with the recursive type, so a thread that holds it may lock it again,
 * with one unlock per lock.
 */
#include "NMutexInlineRec.h"

N_DEFINE_CLASSNAME(NMutex);

NMutexInlineRec::NMutexInlineRec()
{
    pthread_mutexattr_t attributes;
    pthread_mutexattr_init(&attributes);
    pthread_mutexattr_settype(&attributes, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&m_mutex, &attributes);
    pthread_mutexattr_destroy(&attributes);
}

NMutexInlineRec::~NMutexInlineRec() { pthread_mutex_destroy(&m_mutex); }

NSmartPtr<NMutex> NMutex::mutex() { return NNew<NMutex>(); }
