// Fixed bytes, either owned (freed with NFree on destruction) or borrowed.
#pragma once

#include "NData.h"

N_DECLARE_CLASSNAME(NConstData);

class NConstData : public NInherits<NConstData, NData, NConstData_className> {
public:
    // Empty: no bytes, a null pointer.
    NConstData();
    // A copy of the bytes.
    NConstData(const void* bytes, uint64_t length);
    // Takes the buffer as it is; frees it on destruction when `freeWhenDone`.
    NConstData(void* bytes, uint64_t length, bool freeWhenDone);
    ~NConstData() override;

    const void* bytes() override { return m_bytes; }
    uint64_t length() override { return m_length; }

private:
    bool m_borrowed;
    unsigned char* m_bytes;
    uint64_t m_length;
};
