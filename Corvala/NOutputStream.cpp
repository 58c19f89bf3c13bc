#include "NOutputStream.h"

N_DEFINE_CLASSNAME(NOutputStream);
