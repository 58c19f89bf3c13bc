// Loads a dynamic library and finds its symbols.
#pragma once

#include "NInherits.h"
#include "NResult.h"

class NString;

N_DECLARE_CLASSNAME(NDLL);

class NDLL : public NInherits<NDLL, NObject, NDLL_className> {
public:
    // A loader without a library.
    static NSmartPtr<NDLL> dll();

    // Loads the library at the path (the program itself for a null or empty
    // path): 0, or -1 when it cannot be loaded. Loading again lets go of the
    // library loaded before; the last one loaded stays loaded for the rest of
    // the process, so that the addresses found in it stay valid.
    virtual NResult load(NString* path) = 0;
    // The symbol's address, or null.
    virtual void* findByName(NString* name) = 0;
    // Not offered: always null.
    virtual void* findByOrdinal(int ordinal) = 0;

protected:
    NDLL() = default;
};
