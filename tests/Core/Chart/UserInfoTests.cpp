// The per-frame records as their readers meet them: taken out of a prepare
// information's user-info slot and told apart by class query.
#include <gtest/gtest.h>

#include "GrafonUserInfo.h"
#include "NGLRenderInfo.h"

namespace userinfotests {

// Checks that zoom and wheel records stored as plain objects are still recognised by class query
// after the prepare information carrying them is copied, and that the factories fill the fields
// they are given. A table row pairs a record with the answers the two specific queries must give;
// the second test reads the records' fields directly.
struct RecordCase {
    const char* name;
    NSmartPtr<NObject> record;
    bool isZoom;
    bool isWheel;
};

TEST(UserInfo, ReadersTellTheRecordsApartThroughThePrepareInformation)
{
    RecordCase cases[] = {
        {"user", GrafonUserInfo::userInfo(false, 0.25f), false, false},
        {"zoom", GrafonZoomInfo::zoomInfo(true, 0.25f, GrafonZoomDirectionHorizontal, {2, 3}, {0.4, 0.6}), true, false},
        {"wheel", GrafonWheelInfo::wheelInfo(false, 0.25f, 1.5f, true), false, true},
    };
    for (const RecordCase& c : cases) {
        NSmartPtr<NGLPrepareInfo> info = NNew<NGLPrepareInfo>();
        info->userInfo = c.record;
        // A child's copy of the information keeps the same record.
        NSmartPtr<NGLPrepareInfo> copy = NGLPrepareInfo::prepareInfo(info.get());
        // The base class query has to succeed for all three rows, so zoom and wheel records count
        // as user info too. The fatal check after it keeps the reads of value and transition off a
        // null pointer.
        GrafonUserInfo* user = NQueryClass<GrafonUserInfo>(copy->userInfo.get());
        ASSERT_NE(user, nullptr) << c.name;
        EXPECT_EQ(user->value, 0.25f) << c.name;
        EXPECT_EQ(user->transition, 1.0f) << c.name;
        EXPECT_EQ(NQueryClass<GrafonZoomInfo>(copy->userInfo.get()) != nullptr, c.isZoom) << c.name;
        EXPECT_EQ(NQueryClass<GrafonWheelInfo>(copy->userInfo.get()) != nullptr, c.isWheel) << c.name;
    }
}

TEST(UserInfo, FactoriesKeepWhatTheyAreGivenAndDefaultsAreAtRest)
{
    NSmartPtr<GrafonZoomInfo> zoom =
        GrafonZoomInfo::zoomInfo(true, 0.5f, GrafonZoomDirectionVertical, {1.5, 4}, {0.25, 0.75});
    EXPECT_TRUE(zoom->flag);
    EXPECT_EQ(zoom->direction, GrafonZoomDirectionVertical);
    EXPECT_EQ(zoom->zoom.x, 1.5);
    EXPECT_EQ(zoom->zoom.y, 4);
    EXPECT_EQ(zoom->pivot.x, 0.25);
    EXPECT_EQ(zoom->pivot.y, 0.75);

    NSmartPtr<GrafonWheelInfo> wheel = GrafonWheelInfo::wheelInfo(false, 2, -0.5f, true);
    EXPECT_FALSE(wheel->flag);
    EXPECT_EQ(wheel->angle, -0.5f);
    EXPECT_TRUE(wheel->offscreen);

    // Built without a factory, so the fields show their defaults. A zoom query on it must give
    // null, because a base record is not a zoom record.
    GrafonUserInfo plain;
    EXPECT_FALSE(plain.flag);
    EXPECT_EQ(plain.value, 0);
    EXPECT_EQ(plain.transition, 1.0f);
    EXPECT_EQ(NQueryClass<GrafonZoomInfo>(&plain), nullptr);
}

} // namespace userinfotests
