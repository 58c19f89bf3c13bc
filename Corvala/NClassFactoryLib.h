// An extension library of the class factory: classes the table does not know.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(NClassFactoryLib);

class NClassFactoryLib : public NInherits<NClassFactoryLib, NObject, NClassFactoryLib_className> {
public:
    // A new instance of the library's class with that id and mode, or null.
    virtual NSmartPtr<NObject> instanceById(int64_t libraryId, int64_t mode) = 0;
    // The library's id for a class name (by pointer, or by text), or NIndexNotFound.
    virtual uint64_t findEntryByName(bool byPointer, const char* name) = 0;
    // A new instance by class name and mode, or null.
    virtual NSmartPtr<NObject> instanceByName(bool byPointer, const char* name, int64_t mode) = 0;
};
