/*
 * Supplies the out-of-line class-name definition that the stream base class needs.
 */
#include "NStream.h"

N_DEFINE_CLASSNAME(NStream);
