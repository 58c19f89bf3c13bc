// The interface of an encoder that writes a platform image (NPlatformImage)
// straight into an image file.
#pragma once

#include "NInherits.h"
#include "NPlatformImage.h"
#include "NResult.h"

class NMutableData;

// Defined with the encoder.
N_DECLARE_CLASSNAME(MImageEncoderQuartz);

class MImageEncoderQuartz : public NMixin<MImageEncoderQuartz, MImageEncoderQuartz_className> {
public:
    // Appends the image, encoded in the encoder's format, to the data;
    // NResultFail (and the data unchanged) when encoding fails.
    virtual NResult encodeCGImage(NPlatformImage* image, NMutableData* data) = 0;
};
