#include "NInputStream.h"

N_DEFINE_CLASSNAME(NInputStream);
