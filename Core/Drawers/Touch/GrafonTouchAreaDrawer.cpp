/*
 * Turns the touch areas of the visible series into one triangle model and draws it in step with
 * the background picture. On the update side updateData collects the areas, gives them picking
 * colours and posts model, debug effect and picture through the render manager's transaction.
 * setValueForProp takes them over by key on the render side, where render reads them. prepare must
 * run before render in a frame, because it computes the fit that render multiplies into its
 * matrix.
 */
#include "GrafonTouchAreaDrawer.h"

#include <algorithm>
#include <cstddef>
#include <memory>
#include <vector>

#include "Grafon.h"
#include "GrafonHierarchySeries.h"
#include "GrafonSeriesSettings.h"
#include "NBitmap.h"
#include "NGLEffect.h"
#include "NGLModel.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLShaderRepo.h"
#include "NGLTexture.h"
#include "NGLVertexBuffer.h"
#include "NNumber.h"
#include "NWTextureBrush.h"

N_DEFINE_CLASSNAME(GrafonTouchAreaDrawer);

namespace {

// The settings' picture, when the background is a texture brush with one.
NBitmap* backgroundBitmap(GrafonTouchAreaSeriesSettings* settings)
{
    // Missing settings, another kind of background and a brush without a picture all end as null,
    // which updateData and correctContentRect take as having no picture.
    NWTextureBrush* brush = settings ? NQueryClass<NWTextureBrush>(settings->background()) : nullptr;
    return brush ? brush->bitmap() : nullptr;
}

void finishEffect(NGLEffect* effect)
{
    // Closes the activate and begin calls that both draw paths in render open.
    effect->deactivate();
    effect->end();
}

} // namespace

GrafonTouchAreaDrawer::GrafonTouchAreaDrawer() = default;

GrafonTouchAreaDrawer::~GrafonTouchAreaDrawer()
{
    // A frame being drawn may still use them: they go at the next commit.
    if (NGLRenderManager* manager = renderManager()) {
        // The casts give the list one element type. Without a manager nothing is deferred and the
        // smart pointers just drop their references.
        for (NObject* object : {static_cast<NObject*>(m_backgroundTexture.get()),
                                static_cast<NObject*>(m_areasModel.get()), static_cast<NObject*>(m_debugEffect.get())})
            if (object)
                manager->addToTransactionForDestruction(object);
    }
}

void GrafonTouchAreaDrawer::setDefaultsFromRenderManager(NGLRenderManager* renderManager)
{
    setRenderManager(renderManager);
    setModelKey(kQuadModelKey);
    setEffectKey(kTextureEffectKey);
    // This effect suits the picking pass because updateData writes each area's picking colour into
    // its vertices; the debug overlay uses the fill effect with one colour for all areas instead.
    setSelectionEffectKey(kVertexColorEffectKey);
}

// ------------------------------------------------------------ update side

void GrafonTouchAreaDrawer::updateData()
{
    GrafonSolidDrawer::updateData();
    Grafon* grafon = chart();
    NGLRenderManager* manager = renderManager();
    if (!grafon || !manager)
        return;
    NSmartPtr<GrafonTouchAreaSeriesSettings> settings = grafon->seriesSettings<GrafonTouchAreaSeriesSettings>();
    // A bitmap implies non-null settings, which the debug test below relies on when it reads
    // areasDebugMode.
    NBitmap* bitmap = backgroundBitmap(settings);
    // Posted even when null, so that a removed background drops the texture, and before the return
    // for empty areas, so that a chart without areas still shows its picture.
    manager->addToTransaction(this, bitmap, GrafonTouchAreaDrawerBackgroundPropKey);
    // Switching the debug mode off takes the overlay away.
    manager->addToTransaction(this,
                              bitmap && settings->areasDebugMode ? NNumber::numberWithInt(kFillEffectKey) : nullptr,
                              GrafonTouchAreaDrawerDebugEffectPropKey);
    std::vector<GrafonTouchArea*> areas;
    std::vector<bool> selectable;
    if (bitmap) {
        for (uint64_t s = 0; s < series()->count(); ++s) {
            GrafonTouchAreaSeries* one = NQueryClass<GrafonTouchAreaSeries>(series()->objectAtIndexNR(s));
            NArray* points = one && one->visible() ? one->points() : nullptr;
            const bool pick = one && pointSelectionEnabled(one);
            for (uint64_t p = 0, n = points ? points->count() : 0; p < n; ++p)
                if (GrafonTouchArea* area = NQueryClass<GrafonTouchArea>(points->objectAtIndexNR(p))) {
                    // The two vectors grow together: selectable[i] belongs to areas[i], and i is
                    // also the quad's position in the model.
                    areas.push_back(area);
                    selectable.push_back(pick);
                }
        }
    } else {
        // The areas are drawn over the background picture and picked on
        // it: without one nothing is seen or picked.
        for (uint64_t s = 0; s < series()->count(); ++s) {
            GrafonTouchAreaSeries* one = NQueryClass<GrafonTouchAreaSeries>(series()->objectAtIndexNR(s));
            if (one && one->visible() && one->points() && one->points()->count() > 0)
                one->noteUnseen("touch-area series", "a texture brush with a picture as its settings' background");
        }
    }
    if (areas.empty()) {
        // Nothing to draw or pick: no area of an earlier update stays.
        manager->addToTransaction(this, nullptr, GrafonTouchAreaDrawerAreasPropKey);
        return;
    }

    // Picking colours of the areas whose series take part in selection;
    // the others keep colour 0, which names no point.
    std::vector<float> colors(4 * areas.size(), 0.0f);
    // With point selection off for the chart nothing is registered and every area keeps colour 0.
    if (grafon->pointSelectionEnabled()) {
        std::vector<GrafonPoint*> pickPoints;
        std::vector<uint64_t> owners;
        for (uint64_t i = 0; i < areas.size(); ++i)
            if (selectable[i]) {
                pickPoints.push_back(areas[i]);
                owners.push_back(i);
            }
        std::vector<float> picked(4 * pickPoints.size(), 0.0f);
        registerPickingPoints(pickPoints.data(), unsigned(pickPoints.size()), picked.data());
        // Spreads the packed colours back to their areas. With three areas of which the middle one
        // is not selectable, owners is {0, 2}, so picked floats 4 to 7 land in colors 8 to 11.
        for (uint64_t i = 0; i < owners.size(); ++i)
            std::copy_n(picked.begin() + ptrdiff_t(4 * i), 4, colors.begin() + ptrdiff_t(4 * owners[i]));
    }

    const uint64_t n = areas.size();
    // An area takes 28 floats, four vertices of seven. The array starts uninitialised, so the loop
    // must write all seven floats of each vertex.
    std::unique_ptr<float[]> vertices(new float[4 * n * kAreaStride]);
    std::unique_ptr<uint32_t[]> indices(new uint32_t[6 * n]);
    for (uint64_t i = 0; i < n; ++i) {
        GrafonTouchArea* area = areas[i];
        const NRect& r = area->area();
        const float x = float(r.origin.x), y = float(r.origin.y);
        const float w = float(r.size.width), h = float(r.size.height);
        // Runs from the bottom left corner counterclockwise, with y flipped to point upwards. The
        // area (0.1, 0.2, 0.3, 0.4) spans x from 0.1 to 0.4 and y from 0.4 to 0.8.
        const float corners[4][2] = {{x, 1 - y - h}, {x + w, 1 - y - h}, {x + w, 1 - y}, {x, 1 - y}};
        const uint32_t u = uint32_t(4 * i);
        for (uint32_t k = 0; k < 4; ++k) {
            float* v = vertices.get() + (u + k) * kAreaStride;
            v[0] = corners[k][0], v[1] = corners[k][1], v[2] = 0;
            std::copy_n(colors.begin() + ptrdiff_t(4 * i), 4, v + 3);
        }
        // Two triangles sharing the diagonal from u to u + 2; the second area has u = 4 and gives
        // 4, 5, 6, 6, 7, 4.
        const uint32_t quad[6] = {u, u + 1, u + 2, u + 2, u + 3, u};
        std::copy_n(quad, 6, indices.get() + 6 * i);

        // The highlighter testControlPoint makes takes the area's centre as
        // every anchor and attaches its tooltip and label there.
        if (area->testControlPoint()) {
            // Uses the same flipped y as the corners: the area (0.1, 0.2, 0.3, 0.4) has its centre
            // at (0.25, 0.6).
            const NVector centre(x + w / 2, 1 - y - h / 2, 0, 1);
            anchorPoint(area, nullptr, centre, centre, centre, centre);
        }
    }
    // Must match the loop above: three position floats followed by four colour floats make the
    // stride of 7.
    NGLModelSettings layout;
    layout.vertexComponents = kAreaStride;
    layout.vertexSize = 3;
    layout.diffuseSize = 4;
    // The arrays are moved into the call and must not be used afterwards. The first count is in
    // floats, not vertices.
    NSmartPtr<NGLModel> model = NGLModel::modelSettingVerticesAndIndices(
        layout, std::move(vertices), uint32_t(4 * n * kAreaStride), std::move(indices), uint32_t(6 * n), false);
    manager->addToTransaction(this, model, GrafonTouchAreaDrawerAreasPropKey);
}

void GrafonTouchAreaDrawer::correctContentRect(NRect& contentRect, const NRect& bounds)
{
    Grafon* grafon = chart();
    NBitmap* bitmap = grafon ? backgroundBitmap(grafon->seriesSettings<GrafonTouchAreaSeriesSettings>()) : nullptr;
    if (!bitmap)
        return;
    const NIntSize size = bitmap->size();
    // Keeps the divisions below away from zero; the content rectangle and the minimum zoom then
    // stay as they were.
    if (size.width <= 0 || size.height <= 0 || bounds.size.width <= 0 || bounds.size.height <= 0)
        return;
    // The larger factor makes the picture cover the bounds. A 200 by 100 picture in 100 by 100
    // bounds gives fx 0.5, fy 1 and m 1, hence a content size of 2 by 1 with its origin at (-0.5,
    // 0).
    const float fx = float(bounds.size.width) / float(size.width);
    const float fy = float(bounds.size.height) / float(size.height);
    const float m = std::max(fx, fy);
    contentRect.size.width = double(float(size.width) / float(bounds.size.width) * m);
    contentRect.size.height = double(float(size.height) / float(bounds.size.height) * m);
    contentRect.origin.x = (1 - contentRect.size.width) / 2;
    contentRect.origin.y = (1 - contentRect.size.height) / 2;
    // At this zoom the overflowing side just fits: in the example 0.5 / 1 = 0.5, which brings the
    // content width of 2 down to 1.
    grafon->setMinZoom(std::min(fx, fy) / m);
}

// ------------------------------------------------------------ render side

bool GrafonTouchAreaDrawer::setValueForProp(NObject* value, int key)
{
    NGLRenderManager* manager = renderManager();
    switch (key) {
    case GrafonTouchAreaDrawerAreasPropKey:
        // A null value, posted when there are no areas, empties the member, and drawAreas then
        // draws nothing.
        m_areasModel = NQueryClass<NGLModel>(value);
        if (m_areasModel && manager)
            m_areasModel->link(manager->stateManager());
        return true;
    case GrafonTouchAreaDrawerDebugEffectPropKey: {
        NNumber* number = NQueryClass<NNumber>(value);
        NGLShaderRepo* repository = manager ? manager->shaderRepo() : nullptr;
        // Only the key crosses from the update side; the effect is looked up here. Without a
        // number or a repository the member becomes null and the overlay disappears.
        m_debugEffect = number && repository ? repository->effectForKey(number->intValue()) : nullptr;
        if (m_debugEffect && manager)
            m_debugEffect->link(manager->stateManager());
        return true;
    }
    case GrafonTouchAreaDrawerBackgroundPropKey:
        setBackgroundNonatomic(value);
        return true;
    default:
        return GrafonSolidDrawer::setValueForProp(value, key);
    }
}

void GrafonTouchAreaDrawer::setBackgroundNonatomic(NObject* value)
{
    NBitmap* bitmap = NQueryClass<NBitmap>(value);
    NGLRenderManager* manager = renderManager();
    if (!bitmap || !manager) {
        m_backgroundTexture = nullptr;
        return;
    }
    // updateData posts the picture each time, so a texture already held takes the new bitmap
    // instead of being replaced.
    if (m_backgroundTexture)
        (void)m_backgroundTexture->setBitmap(bitmap);
    else
        m_backgroundTexture = NGLTexture::textureWithBitmap(manager->stateManager(), bitmap);
}

bool GrafonTouchAreaDrawer::textureReady() const
{
    // Also guards the divisions by the texture's size in prepare.
    return m_backgroundTexture && m_backgroundTexture->size().width > 0 && m_backgroundTexture->size().height > 0;
}

NTransform GrafonTouchAreaDrawer::prepare(NGLPrepareInfo* info)
{
    NTransform prepared = GrafonSolidDrawer::prepare(info);
    // Reset first, so that the early returns below leave the identity and not the fit of an
    // earlier frame.
    m_fit = NTransform();
    if (!textureReady() || !info)
        return prepared;
    const float tw = float(m_backgroundTexture->size().width), th = float(m_backgroundTexture->size().height);
    const float vw = float(info->viewport.size.width), vh = float(info->viewport.size.height);
    if (vw <= 0 || vh <= 0)
        return prepared;
    // The same covering rule as in correctContentRect, here against the viewport: a 200 by 100
    // texture in a 100 by 100 viewport gives e = 1, scales 2 and 1, and offsets -0.5 and 0.
    const float e = std::max(vw / tw, vh / th);
    const float sx = tw / vw * e, sy = th / vh * e;
    m_fit = NTransform::makeScaleTranslate(sx, sy, 1, (1 - sx) / 2, (1 - sy) / 2, 0);
    return prepared;
}

void GrafonTouchAreaDrawer::render(NGLRenderInfo* info)
{
    NGLModel* quad = modelNonatomic();
    NGLEffect* effect = effectNonatomic();
    if (!textureReady() || !quad || !effect)
        return;
    // Picture, picking quads and overlay share this one matrix, which keeps the tappable
    // rectangles aligned with what is seen.
    const NTransform mvp = mvpTransform(info) * m_fit;
    auto drawAreas = [&](NGLEffect* with, const float* color) {
        if (!m_areasModel || !m_areasModel->vertexBuffer())
            return;
        with->activate();
        with->begin();
        with->setMVP(mvp.m);
        // The picking call passes no colour, since its effect reads the colours stored in the
        // vertices.
        if (color)
            with->setColor(color);
        m_areasModel->vertexBuffer()->bind();
        m_areasModel->vertexBuffer()->connectToEffect(with, 0);
        m_areasModel->vertexBuffer()->draw(NGLPolygonTypeTriangles, m_areasModel->indexCount(), 0);
        finishEffect(with);
    };
    // Returns before the picture is drawn, so that only area colours reach the picking result.
    if (info->picking) {
        if (NGLEffect* selection = selectionEffectNonatomic())
            drawAreas(selection, nullptr);
        return;
    }
    if (quad->vertexBuffer()) {
        effect->activate();
        effect->begin();
        effect->setMVP(mvp.m);
        effect->setAlpha(m_backgroundAlpha);
        float size[2];
        pixelSize(info, size);
        // A size of zero or less gives 0 instead of a division by zero; 200 gives 0.005.
        const float pixel[2] = {size[0] > 0 ? 1 / size[0] : 0, size[1] > 0 ? 1 / size[1] : 0};
        effect->setPixelSize(pixel);
        effect->setTexture(m_backgroundTexture, 0);
        quad->vertexBuffer()->bind();
        quad->vertexBuffer()->connectToEffect(effect, 0);
        quad->vertexBuffer()->draw(NGLPolygonTypeTriangles);
        finishEffect(effect);
    }
    // Drawn after the picture so that the half-transparent red blends over it.
    if (m_debugEffect) {
        const float red[4] = {1, 0, 0, 0.5f};
        drawAreas(m_debugEffect, red);
    }
}
