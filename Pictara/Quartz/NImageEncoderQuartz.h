// The platform encoder of this build: PNG (libpng) and JPEG (libjpeg-turbo)
// files from bitmaps of every format. Created by the class factory for
// "NImageEncoder".
//
// The bitmap's platform image (NBitmap::cgImage) is what is written; its
// colours are premultiplied by alpha. PNG files are 8-bit RGBA with the
// colours divided by alpha again, so that decoding a written file gives
// the bitmap's pixels back exactly. JPEG files (baseline, 2 × 2 chroma
// subsampling) hold the image over black, at the quality of libjpeg's
// scale: the encoding quality × 100, rounded (0.7 gives the standard
// quality-70 tables).
//
// The format is set before every use; the quality starts at 0.7.
#pragma once

#include "MImageEncoderQuality.h"
#include "MImageEncoderQuartz.h"
#include "NImageEncoder.h"

// Defined with the class-factory table.
N_DECLARE_CLASSNAME(NImageEncoderQuartz);

class NImageEncoderQuartz : public NInheritsImplements2<NImageEncoderQuartz, NImageEncoder, MImageEncoderQuality,
                                                        MImageEncoderQuartz, NImageEncoderQuartz_className> {
public:
    // NResultFail for a null bitmap or data, a bitmap without an image (an
    // unknown format) and a failed encoding (for instance an image without
    // pixels, or one too large for the format); the data is then unchanged.
    NResult encodeImage(NBitmap* bitmap, NMutableData* data) override;
    bool doesSupportFormat(NImageEncoderFormat format) override { return uint32_t(format) < 2; }
    NResult setFormat(NImageEncoderFormat format) override;

    // Stored as given; clamped to 0..1 when used.
    void setEncodingQuality(float quality) override { m_encodingQuality = quality; }
    float encodingQuality() const { return m_encodingQuality; }
    NImageEncoderFormat format() const { return m_format; }

    NResult encodeCGImage(NPlatformImage* image, NMutableData* data) override;

private:
    NImageEncoderFormat m_format = NImageEncoderFormatPNG;
    float m_encodingQuality = 0.7f;
};
