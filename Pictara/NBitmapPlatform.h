// The platform's bitmap: the abstract class that the class factory creates
// under "NBitmapPlatform" (see NBitmap::platformBitmapWithFormat). Its
// implementation keeps its pixels where the platform's drawing library can
// draw into them, and draws shapes and text (MBitmapDrawing).
#pragma once

#include "MBitmapDrawing.h"
#include "NBitmap.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NBitmapPlatform);

class NBitmapPlatform
    : public NInheritsImplements1<NBitmapPlatform, NBitmap, MBitmapDrawing, NBitmapPlatform_className> {
public:
    // Hands the bitmap a platform drawing context; the base ignores it.
    virtual void setContext(void* context) { (void)context; }
};
