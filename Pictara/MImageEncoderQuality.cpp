/*
 * Defines the class name under which the interface in the header is declared.
 */
#include "MImageEncoderQuality.h"

N_DEFINE_CLASSNAME(MImageEncoderQuality);
