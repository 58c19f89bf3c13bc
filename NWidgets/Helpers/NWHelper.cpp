/*
 * Works out tick steps, measures text and builds coloured triangle models for brushes. The two
 * model builders share one vertex layout: addVertex writes the seven floats that modelSettings
 * describes, so the two must change together. The functions keep no state of their own; sizeOfText
 * leaves its measuring bitmap with the caller.
 */
#include "NWHelper.h"

#include <algorithm>
#include <cmath>
#include <vector>

#include "NArray.h"
#include "NBitmap.h"
#include "NColor.h"
#include "NGLRenderManager.h"
#include "NWBrush.h"
#include "NWGradientBrush.h"

namespace {

constexpr uint32_t kStride = 7;

// Premultiplied components, zero without a colour.
void premultiplied(NColor* color, float* components)
{
    if (color)
        color->floatComponentsRGBAPremul(components);
    else
        std::fill(components, components + 4, 0.0f);
}

void addVertex(std::vector<float>& vertices, float x, float y, const float* color)
{
    vertices.insert(vertices.end(), {x, y, 0.0f, color[0], color[1], color[2], color[3]});
}

void addRow(std::vector<float>& vertices, float y, const float* color)
{
    addVertex(vertices, 0, y, color);
    addVertex(vertices, 1, y, color);
}

} // namespace

long long NWHelper::clampTickCount(long long maxCount, long long count, long long& step, bool oddStep)
{
    if (count <= 0 || maxCount <= 0) {
        step = -1;
        return 0;
    }
    // round(count / s) <= maxCount holds exactly when s > 2 count / (2
    // maxCount + 1), so the smallest such step is computed, not searched
    // for (a count of 2^53 against a few labels would take days). The
    // rounding of the quotient in doubles may move that edge by one, which
    // the two short walks settle; larger steps only give fewer ticks, so
    // an even step turned odd still fits.
    auto fits = [count, maxCount](long long s) { return std::llround(double(count) / double(s)) <= maxCount; };
    long long s = 1;
    // A count that already fits keeps step 1. For 100 ticks and at most 7, 200 / 15 gives 13, plus
    // 1 is 14: 100 / 14 rounds to 7, while 100 / 13 would round to 8. The 128-bit products keep
    // the doubling from overflowing.
    if (count > maxCount)
        s = (long long)(__int128(2) * count / (__int128(2) * maxCount + 1)) + 1;
    while (s > 1 && fits(s - 1))
        --s;
    while (!fits(s))
        ++s;
    // For 10 ticks and at most 5 the step is 2 with 5 ticks; made odd it is 3 with 3 ticks, which
    // is why the count is worked out again from the final step.
    if (oddStep && s % 2 == 0)
        ++s;
    step = s;
    return std::llround(double(count) / double(s));
}

NGLModelSettings NWHelper::modelSettings()
{
    NGLModelSettings settings;
    settings.vertexComponents = kStride;
    settings.vertexSize = 3;
    settings.diffuseSize = 4;
    return settings;
}

NSmartPtr<NGLModel> NWHelper::createModelForSolidColor(NWSolidColorBrush* brush)
{
    if (!brush || !brush->color())
        return nullptr;
    float color[4];
    brush->color()->floatComponentsRGBAPremul(color);
    std::vector<float> vertices;
    addVertex(vertices, 0, 0, color);
    addVertex(vertices, 1, 0, color);
    addVertex(vertices, 1, 1, color);
    addVertex(vertices, 0, 1, color);
    // Both triangles share the diagonal from corner 0 to corner 2.
    static const uint32_t kIndices[] = {0, 1, 2, 2, 3, 0};
    return NGLModel::modelCopyingVerticesAndIndices(modelSettings(), vertices.data(), uint32_t(vertices.size()),
                                                    kIndices, 6, true);
}

NSmartPtr<NGLModel> NWHelper::createModelForLinearGradient(NWLinearGradientBrush* brush)
{
    if (!brush || !brush->gradientStops() || brush->gradientStops()->count() == 0)
        return nullptr;
    NArray* stops = brush->gradientStops();
    std::vector<float> vertices;
    // Both variables outlive the loop: they end up with the last stop's colour and offset, which
    // the closing row needs.
    float color[4] = {0, 0, 0, 0};
    float offset = 1;
    bool anyRow = false;
    for (uint64_t i = 0; i < stops->count(); ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndexNR(i));
        if (!stop)
            continue;
        premultiplied(stop->color(), color);
        offset = float(stop->offset());
        // Offsets 0.25 and 0.75 give rows at 0, 0.25, 0.75 and 1, so the parts outside the stops
        // have a flat colour.
        if (!anyRow && offset > 0)
            addRow(vertices, 0, color);
        addRow(vertices, offset, color);
        anyRow = true;
    }
    if (anyRow && offset < 1)
        addRow(vertices, 1, color);

    uint32_t vertexCount = uint32_t(vertices.size() / kStride);
    std::vector<uint32_t> indices;
    // Each step moves on one row and joins it to the next: 4 rows are 8 vertices, so i takes 0, 2
    // and 4 and 18 indices result. Fewer than two rows give none.
    for (uint32_t i = 0; i + 4 <= vertexCount; i += 2)
        indices.insert(indices.end(), {i, i + 1, i + 3, i + 3, i + 2, i});

    NSmartPtr<NGLModel> model = NGLModel::model(modelSettings());
    model->copyVertices(vertices.data(), uint32_t(vertices.size()), true);
    model->copyIndices(indices.data(), uint32_t(indices.size()));
    return model;
}

NSize NWHelper::sizeOfText(NGLRenderManager* manager, NSmartPtr<NBitmap>& scratch, NString* text, NFont* font,
                           _NLineBreakMode mode, NSize limit)
{
    if (manager)
        return manager->sizeOfStringConstrainedToSize(text, font, mode, limit);
    // One pixel is enough, since the bitmap serves only to measure text and is not drawn into.
    if (!scratch) {
        scratch = NBitmap::platformBitmapWithFormat(NBitmapFormatBGRA32, nullptr);
        scratch->setSize(NIntSize{1, 1});
    }
    MBitmapDrawing* drawing = NQueryClass<MBitmapDrawing>(scratch.get());
    if (!drawing)
        return NSize{0, 0};
    // The size goes into a local so that the bitmap is unlocked again before returning.
    scratch->lock();
    NSize size = drawing->sizeOfStringConstrainedToSize(text, font, mode, limit);
    scratch->unlock();
    return size;
}
