/*
 * Holds the class name definition; the constructor and layout are inline.
 */
#include "NLoggerOutput.h"

N_DEFINE_CLASSNAME(NLoggerOutput);
