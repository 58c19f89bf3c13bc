// NConstStringPool: one string object per constant UTF-16 text, keyed by
// the text's address.
//
// A constant text is a zero-terminated u"..." literal (or any UTF-16 text
// that lives as long as the process). The pool wraps it without copying,
// as NSTR does, and hands out the same wrapper for the same address from
// every thread. One pool exists per process, made on first use; dispose of
// it only when no thread uses it any more.
#pragma once

#include "NMutexInlineRec.h"
#include "NString.h"
#include "NTRawArray.h"

class NMutableArray;

class NConstStringPool {
public:
    // The process's pool, made on first use.
    static NConstStringPool* constStringPool();
    // Releases the wrappers and frees the pool; the next constStringPool()
    // makes a new one.
    static void constStringPoolDispose();

    NConstStringPool();
    ~NConstStringPool();
    NConstStringPool(const NConstStringPool&) = delete;
    NConstStringPool& operator=(const NConstStringPool&) = delete;

    // The wrapper of the zero-terminated UTF-16 text at that address, which
    // must not be null; the same object for every call with that address.
    NSmartPtr<NString> stringWithConstVoid(const void* address);
    // How many texts the pool holds.
    uint64_t count();

private:
    NMutexInlineRec m_mutex;
    NTRawArray<const void*> m_addresses; // sorted by address
    NSmartPtr<NMutableArray> m_strings;  // the wrapper of each address, at its index
};
