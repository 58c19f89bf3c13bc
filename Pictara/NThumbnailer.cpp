/*
 * Scales part of a bitmap into a reused thumbnail bitmap and encodes the result. The public
 * thumbnail calls end in one method that checks sizes, picks the target bitmap, locks both
 * bitmaps, lets draw size and fill the target, and then encodes it. All proportions are worked out
 * in draw and fillSize, which rely on sizes with area.
 */
#include "NThumbnailer.h"

#include "NBitmap.h"
#include "NBitmapCanvas.h"
#include "NDebug.h"
#include "NImageEncoder.h"
#include "NMutableData.h"

N_DEFINE_CLASSNAME(NThumbnailer);

namespace {

bool hasArea(NIntSize size) { return size.width > 0 && size.height > 0; }

} // namespace

NSmartPtr<NThumbnailer> NThumbnailer::thumbnailer(NIntSize size, NImageEncoder* encoder)
{
    return NNew<NThumbnailer>(size, encoder);
}

NThumbnailer::NThumbnailer(NIntSize size, NImageEncoder* encoder) : m_encoder(encoder), m_thumbnailSize(size) {}

NThumbnailer::~NThumbnailer() = default;

NIntSize NThumbnailer::fillSize(NIntSize source, NIntSize box)
{
    if (!hasArea(source) || !hasArea(box))
        return NIntSize{0, 0};
    // Compares the aspects by cross-multiplying, so no fraction is lost. A 400 × 200 source in a
    // 100 × 100 box gives 20000 < 40000, hence 100 wide and 200 * 100 / 400 = 50 high.
    if (source.height * box.width < source.width * box.height)
        return NIntSize{box.width, source.height * box.width / source.width};
    return NIntSize{source.width * box.height / source.height, box.height};
}

NSmartPtr<NMutableData> NThumbnailer::thumbnail(NBitmap* source, NThumbnailerAspectMode mode, NColorRGBA32 fill)
{
    NParameterAssert(source);
    return thumbnail(source, NIntRect{NIntPoint{0, 0}, source->size()}, mode, fill);
}

NSmartPtr<NMutableData> NThumbnailer::thumbnail(NBitmap* source, NIntRect sourceRect, NThumbnailerAspectMode mode,
                                                NColorRGBA32 fill)
{
    NParameterAssert(source);
    // Tested before any bitmap is replaced or locked, so a refused call leaves the previous
    // thumbnail bitmap in place.
    if (!m_encoder || !hasArea(sourceRect.size) || !hasArea(m_thumbnailSize))
        return nullptr;
    if (!m_thumbnailBitmap || m_thumbnailBitmap->format() != source->format())
        m_thumbnailBitmap = NBitmap::bitmapWithFormat(source->format());
    // Both locks are held until encoding is over, because the encoder reads the thumbnail bitmap
    // that draw has just filled. An early return added in between would have to release both.
    source->lock();
    m_thumbnailBitmap->lock();
    draw(source, sourceRect, mode, fill);
    NSmartPtr<NMutableData> data = NMutableData::mutableData();
    NResult result = m_encoder->encodeImage(m_thumbnailBitmap.get(), data.get());
    m_thumbnailBitmap->unlock();
    source->unlock();
    return result == NResultOK ? data : nullptr;
}

void NThumbnailer::draw(NBitmap* source, NIntRect sourceRect, NThumbnailerAspectMode mode, NColorRGBA32 fill)
{
    const int64_t tw = m_thumbnailSize.width, th = m_thumbnailSize.height;
    const NIntSize s = sourceRect.size;
    NBitmap* target = m_thumbnailBitmap.get();
    NSmartPtr<NBitmapCanvas> canvas = NBitmapCanvas::canvasWithBitmap(target);
    switch (mode) {
    case NThumbnailerAspectModeCrop: {
        target->setSize(m_thumbnailSize);
        float aspect = float(tw) / float(th);
        NIntRect crop = sourceRect;
        // Trims only the dimension that is too long and moves the origin by half the excess. For
        // 400 × 200 into 100 × 100 the aspect is 1, so the crop is 200 wide and starts 100 further
        // right.
        if (float(s.width) / float(s.height) > aspect) {
            crop.size.width = int64_t(aspect * float(s.height));
            crop.origin.x += (s.width - crop.size.width) / 2;
        } else {
            crop.size.height = int64_t(float(s.width) / aspect);
            crop.origin.y += (s.height - crop.size.height) / 2;
        }
        canvas->drawBitmap(source, crop, NIntRect{NIntPoint{0, 0}, m_thumbnailSize});
        break;
    }
    case NThumbnailerAspectModeFitWithBars: {
        target->setSize(m_thumbnailSize);
        NIntSize fitted = fillSize(s, m_thumbnailSize);
        int64_t x0 = (tw - fitted.width) / 2, y0 = (th - fitted.height) / 2;
        // This has to agree with the comparison in fillSize, which decides whether the bars lie
        // above and below or at the sides. Equal aspects take the else branch with x0 = 0 and two
        // empty bars.
        if (s.width * th > s.height * tw) {
            canvas->fillColorRGBA32(fill, NIntRect{NIntPoint{0, 0}, NIntSize{tw, y0}});
            // The second bar takes whatever is left, so an odd remainder is still covered: a
            // fitted height of 51 in 100 gives y0 = 24 and bars of 24 and 25.
            canvas->fillColorRGBA32(fill,
                                    NIntRect{NIntPoint{0, y0 + fitted.height}, NIntSize{tw, th - y0 - fitted.height}});
        } else {
            canvas->fillColorRGBA32(fill, NIntRect{NIntPoint{0, 0}, NIntSize{x0, th}});
            canvas->fillColorRGBA32(fill,
                                    NIntRect{NIntPoint{x0 + fitted.width, 0}, NIntSize{tw - x0 - fitted.width, th}});
        }
        canvas->drawBitmap(source, sourceRect, NIntRect{NIntPoint{x0, y0}, fitted});
        break;
    }
    case NThumbnailerAspectModeStretch:
        target->setSize(m_thumbnailSize);
        canvas->drawBitmap(source, sourceRect, NIntRect{NIntPoint{0, 0}, m_thumbnailSize});
        break;
    case NThumbnailerAspectModeFit: {
        // Gives the same proportions as fillSize, but the bitmap itself shrinks to them: 400 × 200
        // into 100 × 100 makes a 100 × 50 bitmap without bars.
        NIntSize fitted = th * s.width <= tw * s.height ? NIntSize{th * s.width / s.height, th}
                                                        : NIntSize{tw, tw * s.height / s.width};
        target->setSize(fitted);
        canvas->drawBitmap(source, sourceRect, NIntRect{NIntPoint{0, 0}, fitted});
        break;
    }
    }
}
