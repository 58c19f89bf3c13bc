// The loader over dlopen(3), with lazy binding.
#pragma once

#include "NDLL.h"

N_DECLARE_CLASSNAME(NDLLPosix);

class NDLLPosix : public NInherits<NDLLPosix, NDLL, NDLLPosix_className> {
public:
    NDLLPosix() = default;

    NResult load(NString* path) override;
    void* findByName(NString* name) override;
    void* findByOrdinal(int ordinal) override;

private:
    // The handle from the latest load; null before the first one and after a failed one.
    void* m_handle = nullptr;
};
