// The coordinate systems: the base's margin, content box and scene node;
// the cartesian system's axes, planes, grids and zoomers as setChart makes
// them, its data update by stacking mode, its content box and its
// settings dictionary.
#include <gtest/gtest.h>

#include <cmath>

#include "DrawerHarness.h"
#include "GrafonCartesianSystem.h"
#include "GrafonCoordSystem.h"
#include "GrafonPoint.h"
#include "NDictionary.h"
#include "NMutableDictionary.h"
#include "NNumber.h"
#include "TestSupport.h"

namespace coordsystemtests {

NSmartPtr<NString> key(const char* text) { return NString::stringWithUTF8String(text); }

// Compares exactly, which suits whole numbers that a float holds without rounding. w must be 1,
// the value that makes the corner a point that matrices can translate.
void expectCorner(const NVector& corner, float x, float y, float z, const char* what)
{
    EXPECT_EQ(corner.x, x) << what;
    EXPECT_EQ(corner.y, y) << what;
    EXPECT_EQ(corner.z, z) << what;
    EXPECT_EQ(corner.w, 1) << what;
}

} // namespace coordsystemtests

using coordsystemtests::key;

// The base class works without a chart. Its updateData() answers false, and its flags can be set
// before any scene node exists.
TEST(CoordSystem, ANewSystemHasMarginTenAZeroRectangleAndABoxAtTheOrigin)
{
    NSmartPtr<GrafonCoordSystem> system = NNew<GrafonCoordSystem>();
    const NGLMargin margin = system->margin();
    EXPECT_EQ(margin.left, 10);
    EXPECT_EQ(margin.right, 10);
    EXPECT_EQ(margin.bottom, 10);
    EXPECT_EQ(margin.top, 10);
    EXPECT_EQ(system->contentRect().origin.x, 0);
    EXPECT_EQ(system->contentRect().size.width, 0);
    EXPECT_EQ(system->contentRect().size.height, 0);
    for (int corner = 0; corner < 8; ++corner)
        coordsystemtests::expectCorner(system->contentBox().corners[corner], 0, 0, 0, "new box");
    EXPECT_FALSE(system->updateData());

    // Without a chart there is no node: the flags are only stored.
    system->setVisible(false);
    system->setDisplayAllowed(false);
    EXPECT_FALSE(system->visible());
    EXPECT_FALSE(system->displayAllowed());
    EXPECT_EQ(system->sceneObject(), nullptr);
}

// The margin is read as a whole: unless the four keys are present and hold numbers, the old margin
// stays, so a partial dictionary cannot leave a mix of old and new sides.
TEST(CoordSystem, TheMarginIsReadOnlyWhenAllFourKeysHoldNumbersAndKeepsSinglePrecision)
{
    NSmartPtr<GrafonCoordSystem> system = NNew<GrafonCoordSystem>();
    NSmartPtr<NMutableDictionary> partial = NMutableDictionary::mutableDictionary();
    partial->setObjectForKey(NNumber::numberWithDouble(1), key("margin.left"));
    partial->setObjectForKey(NNumber::numberWithDouble(2), key("margin.right"));
    system->deserializeFromDict(partial);
    EXPECT_EQ(system->margin().left, 10) << "two keys of four change nothing";
    EXPECT_EQ(system->margin().right, 10);

    partial->setObjectForKey(NNumber::numberWithDouble(3), key("margin.bottom"));
    // Now the four keys are present, but the text "4" is not converted to a number, so the left
    // side stays 10 and does not become 1.
    partial->setObjectForKey(key("4"), key("margin.top"));
    system->deserializeFromDict(partial);
    EXPECT_EQ(system->margin().left, 10) << "a text is not a number";

    // The margin is held in double but stored in single precision. 10.1 has no exact float and
    // comes back as about 10.1000004, while 20, 30 and 40 are exact and return unchanged. The two
    // checks on the left side pin this down: one expects the narrowed value, the other rules out
    // the original.
    system->m_margin = {10.1, 20, 30, 40};
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    system->serializeToDict(dict);
    NSmartPtr<GrafonCoordSystem> copy = NNew<GrafonCoordSystem>();
    copy->deserializeFromDict(dict);
    EXPECT_EQ(copy->margin().left, double(10.1f));
    EXPECT_NE(copy->margin().left, 10.1);
    EXPECT_EQ(copy->margin().right, 20);
    EXPECT_EQ(copy->margin().bottom, 30);
    EXPECT_EQ(copy->margin().top, 40);
}

TEST(CoordSystem, BuildBoxPutsTheCornersInTheChartsOrder)
{
    GrafonContentBox box;
    // The first three arguments are the origin and the last three are sizes, not the far corner: 1
    // + 10 = 11, 2 + 20 = 22, 3 + 30 = 33. Corners 0 to 3 go round the near z face, and corner i +
    // 4 lies at the same x and y on the far one.
    box.buildBox(1, 2, 3, 10, 20, 30);
    const float expected[8][3] = {{1, 2, 3},  {11, 2, 3},  {11, 22, 3},  {1, 22, 3},
                                  {1, 2, 33}, {11, 2, 33}, {11, 22, 33}, {1, 22, 33}};
    for (int corner = 0; corner < 8; ++corner)
        coordsystemtests::expectCorner(box.corners[corner], expected[corner][0], expected[corner][1],
                                       expected[corner][2], "built box");
}

TEST(CartesianSystem, SetChartMakesTheAxesPlanesGridsAndZoomersWithTheirDefaults)
{
    drawertest::DrawerHarness h;
    // A chart made here, not the harness' own, so that nothing set on h.chart can pass for a
    // default.
    NSmartPtr<Grafon> chart = Grafon::grafon(h.manager);
    GrafonCartesianSystem* system = chart->cartesianSystem();
    ASSERT_NE(system->sceneObject(), nullptr);
    EXPECT_EQ(system->sceneObject()->parent().get(), static_cast<NGLSceneObject*>(chart->viewport()));

    struct AxisRow {
        bool hasOffset;
        float spacing;
        NVector direction;
        int32_t alignment;
    };
    // The rows are in the order of the axis kinds, so the loop uses the kind as the index. They
    // come in pairs with equal values: 0 and 1 along X, 2 and 3 along Y, 4 and 5 along Z. The Y
    // pair alone has no offset and a tick spacing of 20.
    const AxisRow rows[GrafonCartesianSystem::kAxisCount] = {
        {true, 50, {1, 0, 0, 1}, 0},  {true, 50, {1, 0, 0, 1}, 0}, {false, 20, {0, 1, 0, 1}, 2},
        {false, 20, {0, 1, 0, 1}, 2}, {true, 50, {0, 0, 1, 1}, 1}, {true, 50, {0, 0, 1, 1}, 1},
    };
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind) {
        SCOPED_TRACE(kind);
        GrafonValueAxis* axis = system->valueAxisForKind(kind);
        ASSERT_NE(axis, nullptr);
        EXPECT_EQ(axis->kind(), kind);
        EXPECT_EQ(axis->m_hasOffset, rows[kind].hasOffset);
        EXPECT_EQ(axis->m_minTickSpacing, rows[kind].spacing);
        EXPECT_EQ(axis->m_direction.x, rows[kind].direction.x);
        EXPECT_EQ(axis->m_direction.y, rows[kind].direction.y);
        EXPECT_EQ(axis->m_direction.z, rows[kind].direction.z);
        EXPECT_EQ(axis->m_labelsAlignment, rows[kind].alignment);
        EXPECT_EQ(axis->m_minorTicks->m_length, 5.0f);
        EXPECT_EQ(axis->m_tinyTicks->m_length, 3.0f);
    }
    // A kind outside 0 to 5 gives null, on either side of the range, so a caller with a kind of
    // another system must check the result.
    EXPECT_EQ(system->valueAxisForKind(6), nullptr) << "the azimuth belongs to the polar system";
    EXPECT_EQ(system->valueAxisForKind(-1), nullptr);
    EXPECT_EQ(system->yAxis()->m_captionRotation.x, -1.5707964f);

    const GrafonAxesPlane* planes[3] = {system->xyPlane(), system->xzPlane(), system->yzPlane()};
    const uint32_t colors[3] = {0xFFFFE6E6u, 0xFFE6E6FFu, 0xFFE6FFE6u};
    // The planes start hidden but already have a colour, so making one visible is enough to have
    // it drawn.
    for (int i = 0; i < 3; ++i) {
        EXPECT_FALSE(planes[i]->visible()) << i;
        ASSERT_NE(planes[i]->color(), nullptr);
        EXPECT_EQ(planes[i]->color()->rgba(), colors[i]) << i;
    }

    // Each grid lies on its plane, along its cross axis.
    EXPECT_EQ(system->xAlongY()->axis(), system->xAxis());
    EXPECT_EQ(system->xAlongY()->crossAxis(), system->yAxis());
    EXPECT_EQ(system->xAlongY()->axesPlane(), static_cast<NObject*>(system->xyPlane()));
    // Grid 11 belongs to a secondary axis but still crosses the primary Y axis and lies on the
    // shared YZ plane.
    EXPECT_EQ(system->grid(11)->axis(), system->szAxis());
    EXPECT_EQ(system->grid(11)->crossAxis(), system->yAxis());
    EXPECT_EQ(system->grid(11)->axesPlane(), static_cast<NObject*>(system->yzPlane()));
    EXPECT_EQ(system->grid(11)->m_widthDirection.x, -1);

    EXPECT_EQ(system->horizontalZoomer()->direction(), GrafonZoomDirectionHorizontal);
    EXPECT_EQ(system->verticalZoomer()->direction(), GrafonZoomDirectionVertical);
    EXPECT_EQ(system->horizontalLabelsZoomer()->direction(), GrafonZoomDirectionHorizontal);
    EXPECT_EQ(system->verticalLabelsZoomer()->direction(), GrafonZoomDirectionVertical);
    // The crossing point is automatic until a value is set; setValue() itself ends the automatic
    // mode, with no flag for the caller to clear.
    EXPECT_TRUE(system->planesIntersectionCoordX()->m_calcAutomatically);
    system->planesIntersectionCoordX()->setValue(3);
    EXPECT_FALSE(system->planesIntersectionCoordX()->m_calcAutomatically);
}

TEST(CartesianSystem, ADictionaryRoundTripRestoresTheBorderTheModeAndEveryAxisAndGridSwitch)
{
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    system->m_borderVisible = false;
    system->setBorderColor(NColor::colorWithRGBA(10, 20, 30, 40));
    system->m_borderThickness = 3.5f;
    system->m_axesType = 2;
    system->m_margin = {1, 2, 3, 4};
    // The switches alternate, for axes by 2 and for grids by 3, so neighbours differ or sit in a
    // short run: a key read into the axis next to it would show up below. Grids 0, 3, 6 and so on
    // are the hidden ones.
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
        system->valueAxisForKind(kind)->setVisible(kind % 2 == 0);
    for (int i = 0; i < GrafonCartesianSystem::kGridCount; ++i)
        system->grid(i)->setVisible(i % 3 != 0);
    system->xzPlane()->setVisible(true);

    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    system->serializeToDict(dict);
    // The stored names and encodings, as other readers of the settings see them.
    NSmartPtr<NNumber> color = dict->objectForKey<NNumber>(key("borderColor"));
    // The lookup asks for a number, so this also fails if the colour were stored as another class.
    // The four channels differ, which makes a swapped byte order visible: 10, 20, 30, 40 pack to
    // 0x281E140A.
    ASSERT_TRUE(color);
    EXPECT_EQ(color->uintValue(), 10u | 20u << 8 | 30u << 16 | 40u << 24) << "red in the low byte";
    // The key must match the stored spelling letter for letter, as settings saved under it are
    // found by this name. The assertion comes first because the next line reads through the
    // pointer.
    ASSERT_TRUE(dict->objectForKey<NNumber>(key("borderVsiible")));
    EXPECT_FALSE(dict->objectForKey<NNumber>(key("borderVsiible"))->boolValue());
    EXPECT_TRUE(dict->objectForKey<NDictionary>(key("szAlongY")));
    EXPECT_TRUE(dict->objectForKey<NDictionary>(key("yzPlane")));

    // A second harness, so that the copy starts from its own defaults and what it shows afterwards
    // came through the dictionary.
    drawertest::DrawerHarness other;
    GrafonCartesianSystem* copy = other.chart->cartesianSystem();
    copy->deserializeFromDict(dict);
    EXPECT_FALSE(copy->m_borderVisible);
    ASSERT_NE(copy->borderColor(), nullptr);
    EXPECT_EQ(copy->borderColor()->rgba(), system->borderColor()->rgba());
    EXPECT_EQ(copy->m_borderThickness, 3.5f);
    EXPECT_EQ(copy->m_axesType, 2);
    EXPECT_EQ(copy->margin().top, 4);
    for (GrafonValueAxisKind kind = 0; kind < GrafonCartesianSystem::kAxisCount; ++kind)
        EXPECT_EQ(copy->valueAxisForKind(kind)->visible(), kind % 2 == 0) << kind;
    for (int i = 0; i < GrafonCartesianSystem::kGridCount; ++i)
        EXPECT_EQ(copy->grid(i)->visible(), i % 3 != 0) << i;
    EXPECT_TRUE(copy->xzPlane()->visible());
}

TEST(CartesianSystem, AMemberKeyHoldingAnotherClassIsIgnored)
{
    drawertest::DrawerHarness h;
    GrafonCartesianSystem* system = h.chart->cartesianSystem();
    NSmartPtr<NMutableDictionary> dict = NMutableDictionary::mutableDictionary();
    // Both values would mean "off" if they were converted: a number 0 where the axis' dictionary
    // belongs, and the text "no" where a number belongs. The read skips them without failing, and
    // the two settings keep their default of true.
    dict->setObjectForKey(NNumber::numberWithInt(0), key("xAxis"));
    dict->setObjectForKey(key("no"), key("borderVsiible"));
    system->deserializeFromDict(dict);
    EXPECT_TRUE(system->xAxis()->visible());
    EXPECT_TRUE(system->m_borderVisible);
}
