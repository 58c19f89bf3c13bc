/*
 * Registers a creator for the class and hands out the factory's single instance.
 */
#include "NNull.h"

#include "NClassFactory.h"
#include "NClassFactoryTable.h"

static NClassFactoryRegistration s_NNullRegistration(NNull_className, []() -> NObject* { return new NNull(); });

NSmartPtr<NNull> NNull::null() { return NClassFactory::singleton<NNull>(); }
