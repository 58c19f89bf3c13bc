// Image-file decoding: the front end over every decoder class that the
// class factory creates under "NImageDecoder" (this build has one,
// NImageDecoderQuartz, for PNG and JPEG).
//
// A decoder fills a bitmap with the image, resized to the image's size, row
// 0 the image's top row, colours premultiplied by alpha (the convention of
// NPlatformImage.h, so that encoding the bitmap again keeps its colours).
// The caller locks the bitmap around the call when its class requires it.
#pragma once

#include "NInherits.h"
#include "NResult.h"

class NBitmap;
class NData;

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NImageDecoder);

class NImageDecoder : public NInherits<NImageDecoder, NObject, NImageDecoder_className> {
public:
    // Decodes the bytes into the bitmap. NResultFail when either is null.
    // Otherwise decoders are made from the class factory in its order; the
    // platform decoders are tried first, then the others in their order. The
    // first success ends the search with NResultOK; when none succeeds the
    // last decoder's result is returned (NResultFail when there is none).
    static NResult decodeImage(NData* data, NBitmap* bitmap);

    // Whether the decoder uses the platform's image services.
    virtual bool isPlatformDecoder() = 0;
    // NResultOK when this decoder decoded the bytes into the bitmap.
    virtual NResult decodeImageInternal(NData* data, NBitmap* bitmap) = 0;
};
