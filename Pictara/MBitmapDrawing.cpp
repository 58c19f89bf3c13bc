/*
 * Defines the class name for the drawing interface, whose methods are pure virtual.
 */
#include "MBitmapDrawing.h"

N_DEFINE_CLASSNAME(MBitmapDrawing);
