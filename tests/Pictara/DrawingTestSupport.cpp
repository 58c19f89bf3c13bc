/*
 * Holds the single definition of the class name declared in the header.
 */
#include "DrawingTestSupport.h"

namespace drawingtest {

N_DEFINE_CLASSNAME(LoggingDrawingBitmap);

} // namespace drawingtest
