// The selecting displayer: its picking id, the accessibility areas found
// in the picking image, and the taps and mouse-overs its colour reports.
#include "GrafonMarkerDisplayer.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <unordered_map>
#include <vector>

#include "GrafonMarkerDisplayerShared.h"
#include "GrafonPoint.h"
#include "NColor.h"
#include "NGLRenderManager.h"

N_DEFINE_CLASSNAME(GrafonSelectingDisplayer);

GrafonSelectingDisplayer::~GrafonSelectingDisplayer()
{
    if (m_renderManager && pickingIds().count() > 0)
        dropSelectionColor();
}

// Needs m_renderManager set. Asks for one id in the lookup table and makes its colour the
// selection colour, so a picked pixel leads back to this object. If the table gives no id, the
// colour stays as it was.
void GrafonSelectingDisplayer::initSelection()
{
    setSelectionEffectKey(grafonmarker::kFillEffectKey);
    m_renderManager->addObjectToLookupColorTable(this, 1, pickingIds());
    if (pickingIds().count() == 0)
        return;
    float rgba[4] = {0, 0, 0, 0};
    NGLRenderManager::decodeLookupColor(pickingIds()[0], rgba);
    std::memcpy(m_selectionColor, rgba, sizeof rgba);
    setSelectionColor(NColor::colorWithRGBAFloat(rgba[0], rgba[1], rgba[2], rgba[3]));
}

// The ids are emptied after they are given back, so the destructor's count test doesn't return
// them a second time.
void GrafonSelectingDisplayer::dropSelectionColor()
{
    m_renderManager->removeFromLookupColorTable(pickingIds());
    pickingIds().resize(0);
}

// Asks the render manager about each pixel of the picking image and gathers those that lead to
// this displayer. The first one sets the point's frame, one pixel in size, and the later ones
// widen it. The chart's callback is performed even if no pixel was found.
void GrafonSelectingDisplayer::buildAccessibilityArea(NGLColorPickingCache* cache)
{
    GrafonPoint* point = pointNonatomic();
    if (!cache || !point || !m_renderManager)
        return;
    const NIntSize size = cache->size();
    const float scale = m_contentScale > 0 ? m_contentScale : 1.0f;
    const uint8_t* bytes = cache->bytes();
    bool first = true;
    for (int64_t row = 0; row < size.height; ++row) {
        for (int64_t column = 0; column < size.width; ++column) {
            unsigned int id = 0;
            const uint8_t* pixel = bytes + 4 * (row * size.width + column);
            if (m_renderManager->objectFromLookupColorTable(pixel, id) != this)
                continue;
            const NPoint at{double(column) / scale, double(row) / scale};
            if (first) {
                point->setAccessibilityFrame(NRect{at, NSize{1.0 / scale, 1.0 / scale}});
                first = false;
            } else {
                point->enclosePointByFrame(at);
            }
        }
    }
    if (Grafon* chart = point->chart())
        chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
}

// Does the work of buildAccessibilityArea for many displayers in a single pass over the image.
// Displayers that are null, have no point or have no render manager are left out.
void GrafonSelectingDisplayer::buildAccessibilityAreas(NGLColorPickingCache* cache,
                                                       const std::vector<GrafonSelectingDisplayer*>& displayers)
{
    if (!cache)
        return;
    // The first place of each displayer taking part in the list, and the
    // render managers that own their colours.
    std::unordered_map<const NGLSceneObject*, size_t> indexOf;
    std::vector<NGLRenderManager*> managers;
    for (size_t i = 0; i < displayers.size(); ++i) {
        GrafonSelectingDisplayer* d = displayers[i];
        if (!d || !d->pointNonatomic() || !d->m_renderManager)
            continue;
        // A displayer listed twice keeps its first index, under which its pixels are gathered.
        indexOf.emplace(d, i);
        if (std::find(managers.begin(), managers.end(), d->m_renderManager) == managers.end())
            managers.push_back(d->m_renderManager);
    }
    if (indexOf.empty())
        return;

    constexpr size_t kNone = SIZE_MAX;
    std::vector<grafonmarker::GrafonAccessibilityPixels> pixels(displayers.size());
    // A picking image holds few colours in long runs: each colour is looked
    // up once, and a run of one colour not at all.
    std::unordered_map<unsigned int, size_t> ownerOfKey;
    // A separate flag is needed because 0 may be a real key and can't stand for no run yet.
    bool haveRun = false;
    unsigned int runKey = 0;
    size_t runOwner = kNone;
    const NIntSize size = cache->size();
    const uint8_t* bytes = cache->bytes();
    for (int64_t row = 0; row < size.height; ++row) {
        for (int64_t column = 0; column < size.width; ++column) {
            const uint8_t* pixel = bytes + 4 * (row * size.width + column);
            const unsigned int key = NGLColorKey(pixel);
            if (!haveRun || key != runKey) {
                auto known = ownerOfKey.find(key);
                if (known == ownerOfKey.end()) {
                    size_t owner = kNone;
                    for (NGLRenderManager* manager : managers) {
                        unsigned int id = 0;
                        auto found = indexOf.find(manager->objectFromLookupColorTable(pixel, id));
                        // Two render managers may use the same colour for different objects, so a
                        // hit counts only when it comes from the manager that the displayer itself
                        // belongs to.
                        if (found != indexOf.end() && displayers[found->second]->m_renderManager == manager) {
                            owner = found->second;
                            break;
                        }
                    }
                    // A colour without an owner is remembered as well, so a background colour
                    // costs one search through the managers and not one per pixel.
                    known = ownerOfKey.emplace(key, owner).first;
                }
                haveRun = true;
                runKey = key;
                runOwner = known->second;
            }
            if (runOwner != kNone)
                pixels[runOwner].add(row, column);
        }
    }

    // Goes through the list and not the map, so the callbacks come in list order, and twice for a
    // displayer listed twice.
    for (GrafonSelectingDisplayer* d : displayers) {
        auto found = d ? indexOf.find(d) : indexOf.end();
        if (found == indexOf.end())
            continue;
        GrafonPoint* point = d->pointNonatomic();
        const grafonmarker::GrafonAccessibilityPixels& own = pixels[found->second];
        if (own.found) {
            // The frame of the first pixel grown over the others: its
            // bounds' two corners enclose them all.
            const double scale = d->m_contentScale > 0 ? double(d->m_contentScale) : 1.0;
            point->setAccessibilityFrame(NRect{NPoint{double(own.firstColumn) / scale, double(own.firstRow) / scale},
                                               NSize{1.0 / scale, 1.0 / scale}});
            // Both corners are needed, because the first pixel in row order need not be the
            // leftmost. If it lies in column 8 and the bounds run from 5 to 9, the minimum pulls
            // the frame left and the maximum extends it right.
            point->enclosePointByFrame(NPoint{double(own.minColumn) / scale, double(own.minRow) / scale});
            point->enclosePointByFrame(NPoint{double(own.maxColumn) / scale, double(own.maxRow) / scale});
        }
        if (Grafon* chart = point->chart())
            chart->accessibilityAreaBuiltCallback.perform(NSmartPtr<GrafonPoint>(point));
    }
}

void GrafonSelectingDisplayer::handleHiLevelEvent(NGLHiLevelEvent* event)
{
    grafonmarker::reportPointEvent(pointNonatomic(), event);
}
