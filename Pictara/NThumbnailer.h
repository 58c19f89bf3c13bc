// Thumbnails: a rectangle of a bitmap scaled into a fixed size with one of
// four aspect modes, then encoded (PNG or JPEG, by the encoder given).
//
// The thumbnailer keeps its encoder and the bitmap it draws into; the
// bitmap is reused while the sources keep one format and replaced by a new
// generic bitmap of the source's format when it changes. Scaling is the
// canvas's bilinear drawBitmap.
//
// Sizes without area (a zero or negative width or height, of the source
// rectangle or of the thumbnail) give no thumbnail: fillSize answers 0 × 0
// and thumbnail null, where the proportions would divide by zero.
#pragma once

#include "NColorTypes.h"
#include "NGeometry.h"
#include "NInherits.h"

class NBitmap;
class NImageEncoder;
class NMutableData;

enum NThumbnailerAspectMode : int32_t {
    // The centre of the source with the thumbnail's aspect fills the whole
    // thumbnail.
    NThumbnailerAspectModeCrop = 0,
    // The whole source fitted inside and centred; the uncovered bars get
    // the fill colour.
    NThumbnailerAspectModeFitWithBars = 1,
    // The source scaled to the thumbnail size, aspect ignored.
    NThumbnailerAspectModeStretch = 2,
    // The whole source fitted inside; the thumbnail takes the fitted size.
    NThumbnailerAspectModeFit = 3,
};

N_DECLARE_CLASSNAME(NThumbnailer);

class NThumbnailer : public NInherits<NThumbnailer, NObject, NThumbnailer_className> {
public:
    // A thumbnailer of that size, holding the encoder (which may be null:
    // every thumbnail is then null).
    static NSmartPtr<NThumbnailer> thumbnailer(NIntSize size, NImageEncoder* encoder);

    // The largest size with the source's aspect inside the box, dimensions
    // truncated: (box.w, source.h × box.w / source.w) when the source is
    // relatively wider than the box, else (source.w × box.h / source.h,
    // box.h). 0 × 0 when either has no area.
    static NIntSize fillSize(NIntSize source, NIntSize box);

    // The thumbnail of the whole source.
    NSmartPtr<NMutableData> thumbnail(NBitmap* source, NThumbnailerAspectMode mode, NColorRGBA32 fill);
    // The thumbnail of a rectangle of the source, which must lie inside it;
    // null when the rectangle or the thumbnail size has no area or encoding
    // fails. The fill colour (mode 1) is written as given, so a translucent
    // one is premultiplied like the bitmaps' pixels.
    NSmartPtr<NMutableData> thumbnail(NBitmap* source, NIntRect sourceRect, NThumbnailerAspectMode mode,
                                      NColorRGBA32 fill);

    NIntSize thumbnailSize() const { return m_thumbnailSize; }
    // The bitmap of the last thumbnail (null before the first).
    NBitmap* thumbnailBitmap() const { return m_thumbnailBitmap.get(); }
    NImageEncoder* encoder() const { return m_encoder.get(); }

    NThumbnailer(NIntSize size, NImageEncoder* encoder);
    ~NThumbnailer() override;

private:
    // Draws the rectangle into the thumbnail bitmap by the mode; both are locked.
    void draw(NBitmap* source, NIntRect sourceRect, NThumbnailerAspectMode mode, NColorRGBA32 fill);

    NSmartPtr<NImageEncoder> m_encoder;
    NIntSize m_thumbnailSize;
    NSmartPtr<NBitmap> m_thumbnailBitmap;
};
