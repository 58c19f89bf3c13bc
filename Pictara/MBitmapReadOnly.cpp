/*
 * Defines the class name for the interface that takes complete images.
 */
#include "MBitmapReadOnly.h"

N_DEFINE_CLASSNAME(MBitmapReadOnly);
