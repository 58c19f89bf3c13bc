#include "NNull.h"

#include "NClassFactoryTable.h"
#include "NClassFactory.h"

static NClassFactoryRegistration s_registration(NNull_className, []() -> NObject* { return new NNull(); });

NSmartPtr<NNull> NNull::null() { return NClassFactory::singleton<NNull>(); }
