// The interface of a bitmap whose pixel memory must not be written in place:
// writers make a copy of the whole pixel memory, change the copy and hand it
// back as a complete new image.
#pragma once

#include "NInherits.h"

N_DECLARE_CLASSNAME(MBitmapReadOnly);

class MBitmapReadOnly : public NMixin<MBitmapReadOnly, MBitmapReadOnly_className> {
public:
    // A complete image in the bitmap's own format: the pixels, their width
    // and height and the length of a row in bytes.
    virtual void writePixels(const void* pixels, int64_t width, int64_t height, int64_t bytesPerRow) = 0;
};
