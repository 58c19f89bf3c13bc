// Image-file encoding: the front end over every encoder class that the
// class factory creates under "NImageEncoder" (this build has one,
// NImageEncoderQuartz, for PNG and JPEG).
//
// Encoders read the bitmap through its platform image (NBitmap::cgImage),
// whose colours are premultiplied by alpha; they append the file's bytes to
// the caller's data on success and leave it untouched on failure.
#pragma once

#include "NInherits.h"
#include "NResult.h"

class NBitmap;
class NMutableData;

enum NImageEncoderFormat : int32_t {
    NImageEncoderFormatPNG = 0,
    NImageEncoderFormatJPEG = 1,
};

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NImageEncoder);

class NImageEncoder : public NInherits<NImageEncoder, NObject, NImageEncoder_className> {
public:
    // The first encoder (in the class factory's order) that supports the
    // format, already set to it; null when none does.
    static NSmartPtr<NImageEncoder> encoderForFormat(NImageEncoderFormat format);
    // Tries every encoder that supports the format, in order, until one
    // succeeds (NResultOK); otherwise the last result, NResultFail when no
    // encoder supports the format.
    static NResult encodeImage(NBitmap* bitmap, NMutableData* data, NImageEncoderFormat format);

    // Appends the bitmap's image in the current format to the data.
    virtual NResult encodeImage(NBitmap* bitmap, NMutableData* data) = 0;
    virtual bool doesSupportFormat(NImageEncoderFormat format) = 0;
    // NResultFail, changing nothing, for a format the encoder cannot write.
    virtual NResult setFormat(NImageEncoderFormat format) = 0;
};
