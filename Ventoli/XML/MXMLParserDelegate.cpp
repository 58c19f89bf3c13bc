/*
 * Defines the class name that the header declares for the mixin.
 */
#include "MXMLParserDelegate.h"

N_DEFINE_CLASSNAME(MXMLParserDelegate);
