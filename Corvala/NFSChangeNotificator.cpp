/*
 * Chooses the concrete notificator in one place, so callers depend only on the abstract base.
 */
#include "NFSChangeNotificator.h"

#include "Linux/NFSChangeNotificatorApple.h"

N_DEFINE_CLASSNAME(NFSChangeNotificator);

NSmartPtr<NFSChangeNotificator> NFSChangeNotificator::notificator() { return NNew<NFSChangeNotificatorApple>(); }
