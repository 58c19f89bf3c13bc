/*
 * Defines the class names for the two test bitmap classes.
 */
#include "CanvasTestSupport.h"

namespace canvastest {

N_DEFINE_CLASSNAME(CountingBitmap);
N_DEFINE_CLASSNAME(ReadOnlyBitmap);

} // namespace canvastest
