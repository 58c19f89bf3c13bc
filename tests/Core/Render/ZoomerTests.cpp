// The zoomer's transform: what applyTransform makes of a point for each
// zoom direction, the matrix itself against GLM's translate and scale, and
// what prepare applies under each kind of per-frame record.
#include <gtest/gtest.h>

#include <glm/gtc/matrix_transform.hpp>
#include <glm/gtc/type_ptr.hpp>

#include <string>

#include "GrafonZoomer.h"
#include "NGLContext.h"
#include "NGLEvent.h"
#include "NGLInterpolatableValues.h"
#include "NGLRenderInfo.h"
#include "NGLRenderManager.h"
#include "NGLValueBoxes.h"
#include "NMainThreadDispatcher.h"
#include "NNumber.h"

namespace zoomertests {

NVector mapped(const NTransform& transform, float x, float y)
{
    NVector v{x, y, 0, 1};
    transform.transform(v);
    return v;
}

// A transform that is neither identity nor a pure scale: rotated, scaled
// and moved, so a step appended on the wrong side shows.
NTransform skewedBase()
{
    NTransform base = NTransform::makeTranslation(0.25f, -0.5f, 0.75f);
    base.scale(2, 3, 1);
    base *= NTransform::makeRotationZ(0.3f);
    return base;
}

glm::mat4 toGlm(const NTransform& transform) { return glm::make_mat4(transform.m); }

// Each row maps one content point through applyTransform on identity: the
// pivot lands on the centre of the size and distances from it grow by the
// zoom, along the direction's axes only.
TEST(ZoomerTransform, MovesThePivotToTheCentreAndScalesAlongTheDirection)
{
    const struct {
        int32_t direction;
        NPoint pivot, zoom;
        NSize size;
        float x, y;         // content point
        float wantX, wantY; // where it lands
    } rows[] = {
        // Both axes by the mean of (2, 4): 3.
        {1, {0.5, 0.5}, {2, 4}, {1, 1}, 0.5f, 0.5f, 0.5f, 0.5f},
        {1, {0.5, 0.5}, {2, 4}, {1, 1}, 1.5f, 1.0f, 3.5f, 2.0f},
        {1, {0.2, 0.7}, {2, 4}, {2, 4}, 0.2f, 0.7f, 1.0f, 2.0f},
        // Horizontal: only x by 2, only x moved by the pivot.
        {2, {0.25, 0.75}, {2, 4}, {1, 1}, 0.25f, 0.75f, 0.5f, 0.75f},
        {2, {0.25, 0.75}, {2, 4}, {1, 1}, 1.0f, 0.1f, 2.0f, 0.1f},
        // Vertical: only y by 4.
        {3, {0.25, 0.75}, {2, 4}, {1, 1}, 0.3f, 0.75f, 0.3f, 0.5f},
        {3, {0.25, 0.75}, {2, 4}, {1, 1}, 0.3f, 1.0f, 0.3f, 1.5f},
        // Both axes independently.
        {4, {0.25, 0.75}, {2, 4}, {1, 1}, 0.75f, 1.0f, 1.5f, 1.5f},
        {4, {1, 2}, {3, 0.5}, {4, 2}, 2.0f, 4.0f, 5.0f, 2.0f},
        // At rest (pivot on the centre, zoom 1) nothing moves.
        {4, {0.5, 0.5}, {1, 1}, {1, 1}, 0.9f, 0.1f, 0.9f, 0.1f},
        // A zero size (the null value of key 10) puts the pivot on the origin.
        {4, {0.5, 0.5}, {2, 2}, {0, 0}, 0.5f, 0.5f, 0.0f, 0.0f},
        // No zoom outside 1 to 4.
        {0, {0.3, 0.3}, {5, 5}, {1, 1}, 0.9f, 0.1f, 0.9f, 0.1f},
        {5, {0.3, 0.3}, {5, 5}, {1, 1}, 0.9f, 0.1f, 0.9f, 0.1f},
        {-1, {0.3, 0.3}, {5, 5}, {1, 1}, 0.9f, 0.1f, 0.9f, 0.1f},
    };
    for (const auto& row : rows) {
        NTransform transform;
        GrafonZoomer::applyTransform(transform, GrafonZoomDirection(row.direction), row.pivot, row.zoom, row.size);
        NVector v = mapped(transform, row.x, row.y);
        SCOPED_TRACE("direction " + std::to_string(row.direction) + " point (" + std::to_string(row.x) + ", "
                     + std::to_string(row.y) + ")");
        EXPECT_NEAR(v.x, row.wantX, 1e-6);
        EXPECT_NEAR(v.y, row.wantY, 1e-6);
        EXPECT_NEAR(v.z, 0.0f, 1e-6);
    }
}

// The zoom is appended on the right of the incoming transform, as GLM's
// translate and scale append theirs; directions outside 1 to 4 and the
// resting case (pivot (0.5, 0.5), zoom 1, size 1, direction 4) give T.
TEST(ZoomerTransform, AppendsToTheIncomingTransformAsGlmDoes)
{
    const struct {
        int32_t direction;
        glm::vec3 first, scale, second;
    } rows[] = {
        {1, {0.75f, 1.0f, 0}, {3, 3, 1}, {-0.2f, -0.6f, 0}},
        {2, {0.75f, 0, 0}, {2, 1, 1}, {-0.2f, 0, 0}},
        {3, {0, 1.0f, 0}, {1, 4, 1}, {0, -0.6f, 0}},
        {4, {0.75f, 1.0f, 0}, {2, 4, 1}, {-0.2f, -0.6f, 0}},
    };
    const NTransform base = skewedBase();
    for (const auto& row : rows) {
        NTransform transform = base;
        GrafonZoomer::applyTransform(transform, GrafonZoomDirection(row.direction), NPoint{0.2, 0.6}, NPoint{2, 4},
                                     NSize{1.5, 2.0});
        glm::mat4 want = glm::translate(toGlm(base), row.first);
        want = glm::scale(want, row.scale);
        want = glm::translate(want, row.second);
        const float* wanted = glm::value_ptr(want);
        for (int i = 0; i < 16; ++i)
            EXPECT_NEAR(transform.m[i], wanted[i], 1e-5) << "direction " << row.direction << " element " << i;
    }
    for (int32_t direction : {0, 5, 100}) {
        NTransform transform = base;
        GrafonZoomer::applyTransform(transform, GrafonZoomDirection(direction), NPoint{0.2, 0.6}, NPoint{2, 4},
                                     NSize{1.5, 2.0});
        EXPECT_TRUE(transform == base) << direction;
    }
    NTransform resting = base;
    GrafonZoomer::applyTransform(resting, GrafonZoomDirectionIndependent, NPoint{0.5, 0.5}, NPoint{1, 1}, NSize{1, 1});
    for (int i = 0; i < 16; ++i)
        EXPECT_NEAR(resting.m[i], base.m[i], 1e-6) << i;
}

// A render manager over the recording back end, for objects that post
// through its transactions.
class Zoomers : public ::testing::Test {
protected:
    void SetUp() override
    {
        NGLContextParams params;
        params.api = NGLAPIRecording;
        manager = NGLRenderManager::renderManager(NGLContext::context(params));
    }
    void TearDown() override
    {
        manager->cleanup();
        NMainThreadDispatcher::shared().runUntilIdle();
    }
    void commit()
    {
        NMainThreadDispatcher::shared().runUntilIdle();
        manager->commitTransaction();
    }
    NSmartPtr<NGLPrepareInfo> prepareInfo(const NTransform& parent, NObject* record)
    {
        NSmartPtr<NGLPrepareInfo> info = NGLPrepareInfo::prepareInfo(
            parent, NTransform::makeScale(2, 2, 1), NTransform::makeIdentity(), NRect{{0, 0}, {100, 100}},
            NRect{{0, 0}, {100, 100}}, 0, false, false, 1, NPoint{0, 0});
        info->userInfo = record;
        return info;
    }

    NSmartPtr<NGLRenderManager> manager;
};

// A zoomer of each direction under every kind of record: only a zoom
// record zooms, by the zoomer's own direction (never the record's), with
// its zooming content size; wheel and 3D records and none pass the
// transform through.
TEST_F(Zoomers, PrepareZoomsOnlyUnderAZoomRecordAlongItsOwnDirection)
{
    const NTransform parent = skewedBase();
    const NTransform own = NTransform::makeTranslation(0.1f, 0.2f, 0);
    const NPoint zoom{2, 4};
    const NPoint pivot{0.25, 0.75};
    const NSize size{1.5, 0.5};
    NSmartPtr<NObject> zoomRecord = GrafonZoomInfo::zoomInfo(true, 0.01f, GrafonZoomDirectionVertical, zoom, pivot);
    NSmartPtr<NObject> wheelRecord = GrafonWheelInfo::wheelInfo(false, 0.01f, 1.0f, false);
    NSmartPtr<NObject> plainRecord = GrafonUserInfo::userInfo(false, 0.01f);
    const struct {
        NObject* record;
        bool zooms;
    } records[] = {{zoomRecord.get(), true}, {wheelRecord.get(), false}, {plainRecord.get(), false}, {nullptr, false}};
    for (int32_t direction : {0, 1, 2, 3, 4}) {
        for (const auto& row : records) {
            NSmartPtr<GrafonZoomer> zoomer = manager->createDefaultGLObject<GrafonZoomer>();
            zoomer->setDirection(GrafonZoomDirection(direction));
            zoomer->setValueForProp(NNew<NGLNSizeValue>(size), GrafonZoomerZoomingContentSizePropKey);
            zoomer->setValueForProp(NGLTransformValue::transformValue(own), NGLSceneObjectTransformPropKey);
            NSmartPtr<NGLPrepareInfo> info = prepareInfo(parent, row.record);
            NTransform want = parent * own;
            if (row.zooms)
                GrafonZoomer::applyTransform(want, GrafonZoomDirection(direction), pivot, zoom, size);
            NTransform world = zoomer->prepare(info);
            SCOPED_TRACE("direction " + std::to_string(direction) + " record "
                         + (row.record ? std::string(row.record->className()) : "none"));
            EXPECT_TRUE(world == want);
            EXPECT_TRUE(zoomer->worldTransformNonatomic() == want);
            EXPECT_TRUE(zoomer->projectionNonatomic() == NTransform::makeScale(2, 2, 1));
            // The info itself is left for the zoomer's siblings.
            EXPECT_TRUE(info->parentTransform == parent);
        }
    }
}

// Key 10 through the transactions, its null value, the defaults, the hit
// tests and the two holders' factories.
TEST_F(Zoomers, KeepTheirContentSizeAreHitByEveryPointerAndHoldersKeepPlacement)
{
    NSmartPtr<GrafonZoomer> zoomer = manager->createDefaultGLObject<GrafonZoomer>();
    EXPECT_EQ(zoomer->direction(), GrafonZoomDirectionIndependent);
    EXPECT_FALSE(zoomer->firstGroupingFlag());
    EXPECT_FALSE(zoomer->secondGroupingFlag());
    EXPECT_FALSE(zoomer->attached());
    EXPECT_EQ(zoomer->zoomingContentSize().width, 1.0);
    EXPECT_EQ(zoomer->zoomingContentSize().height, 1.0);
    zoomer->setZoomingContentSize(NSize{3, 5});
    // Pending: the getter sees it, the render side not yet.
    EXPECT_EQ(zoomer->zoomingContentSize().width, 3.0);
    EXPECT_EQ(zoomer->zoomingContentSizeNonatomic().width, 1.0);
    commit();
    EXPECT_EQ(zoomer->zoomingContentSizeNonatomic().width, 3.0);
    EXPECT_EQ(zoomer->zoomingContentSizeNonatomic().height, 5.0);
    zoomer->setValueForProp(nullptr, GrafonZoomerZoomingContentSizePropKey);
    EXPECT_EQ(zoomer->zoomingContentSizeNonatomic().width, 0.0);
    EXPECT_EQ(zoomer->zoomingContentSizeNonatomic().height, 0.0);
    // Other keys reach the scene object.
    EXPECT_TRUE(zoomer->setValueForProp(NNumber::numberWithBool(false), NGLSceneObjectVisiblePropKey));
    EXPECT_FALSE(zoomer->visibleNonatomic());

    NSmartPtr<NGLMouseEvent> mouse = NGLMouseEvent::buttonEvent(NPoint{-50, 1e6}, NGLMouseButtonLeft, true);
    NSmartPtr<NGLTapEvent> tap = NGLTapEvent::tapEvent(NPoint{-50, 1e6}, 1, 1);
    NSmartPtr<NGLSceneObject> plain = manager->createDefaultGLObject<NGLSceneObject>();
    EXPECT_TRUE(zoomer->hitWithMouseEvent(mouse));
    EXPECT_TRUE(zoomer->hitWithHiLevelEvent(tap));
    EXPECT_TRUE(zoomer->hitWithTouch(nullptr));
    EXPECT_FALSE(plain->hitWithMouseEvent(mouse));
    EXPECT_FALSE(plain->hitWithHiLevelEvent(tap));
    EXPECT_FALSE(zoomer->hitWithTabletEvent(nullptr));

    for (bool placement : {false, true}) {
        NSmartPtr<GrafonCrosshairZoomer> crosshairs = GrafonCrosshairZoomer::crosshairZoomer(manager, placement);
        NSmartPtr<GrafonPlanesZoomer> planes = GrafonPlanesZoomer::planesZoomer(manager, placement);
        EXPECT_EQ(crosshairs->placement(), placement);
        EXPECT_EQ(planes->placement(), placement);
        EXPECT_EQ(crosshairs->renderManager(), manager.get());
        EXPECT_STREQ(crosshairs->className(), "GrafonCrosshairZoomer");
        EXPECT_STREQ(planes->className(), "GrafonPlanesZoomer");
        EXPECT_TRUE(NQueryClass<GrafonZoomer>(crosshairs.get()));
        EXPECT_FALSE(NQueryClass<GrafonPlanesZoomer>(crosshairs.get()));
    }
    EXPECT_TRUE(NNew<GrafonCrosshairZoomer>()->placement());
    EXPECT_FALSE(NNew<GrafonPlanesZoomer>()->placement());
}

// The chart's holder lookups over its zoomer list. Each row starts from a
// list described by letters (Z plain zoomer, C/c crosshair zoomer placed
// last/first, P/p planes zoomer placed last/first), asks for a holder and
// shows the list after it with the holder in brackets.
TEST_F(Zoomers, HoldersReuseTheEndTheirPlacementNamesOrPutANewOneThere)
{
    auto make = [&](char letter) -> NSmartPtr<GrafonZoomer> {
        switch (letter) {
        case 'C':
        case 'c':
            return GrafonCrosshairZoomer::crosshairZoomer(manager, letter == 'C');
        case 'P':
        case 'p':
            return GrafonPlanesZoomer::planesZoomer(manager, letter == 'P');
        default:
            return manager->createDefaultGLObject<GrafonZoomer>();
        }
    };
    auto describe = [](NMutableArray* list, NObject* holder) {
        std::string text;
        for (uint64_t i = 0; i < list->count(); ++i) {
            NObject* object = list->objectAtIndexNR(i);
            char letter = 'Z';
            if (auto* crosshairs = NQueryClass<GrafonCrosshairZoomer>(object))
                letter = crosshairs->placement() ? 'C' : 'c';
            else if (auto* planes = NQueryClass<GrafonPlanesZoomer>(object))
                letter = planes->placement() ? 'P' : 'p';
            text += object == holder ? "[" + std::string(1, letter) + "]" : std::string(1, letter);
        }
        return text;
    };
    const struct {
        const char* list;
        char kind; // C crosshairs, P planes
        bool placement;
        const char* after;
    } rows[] = {
        {"", 'C', true, "[C]"},        {"", 'C', false, "[c]"},       {"ZZC", 'C', true, "ZZ[C]"},
        {"ZZc", 'C', true, "ZZc[C]"},  {"ZZ", 'C', true, "ZZ[C]"},    {"cZZ", 'C', false, "[c]ZZ"},
        {"CZZ", 'C', false, "[c]CZZ"}, {"ZZC", 'C', false, "[c]ZZC"}, {"cZC", 'C', true, "cZ[C]"},
        {"PZ", 'C', false, "[c]PZ"},   {"ZP", 'P', true, "Z[P]"},     {"ZC", 'P', true, "ZC[P]"},
        {"pZ", 'P', false, "[p]Z"},    {"cZ", 'P', false, "[p]cZ"},   {"", 'P', false, "[p]"},
    };
    for (const auto& row : rows) {
        NSmartPtr<NMutableArray> list = NNew<NMutableArray>();
        for (const char* letter = row.list; *letter; ++letter)
            list->addObject(make(*letter));
        NSmartPtr<GrafonZoomer> holder;
        if (row.kind == 'C')
            holder = GrafonCrosshairZoomer::holder(manager, list, row.placement);
        else
            holder = GrafonPlanesZoomer::holder(manager, list, row.placement);
        EXPECT_EQ(describe(list, holder), row.after) << row.list << " " << row.kind << row.placement;
        EXPECT_EQ(holder->renderManager(), manager.get());
    }
}

} // namespace zoomertests
