// Point states: every factory's values and presence flags, the shared
// storage of the integer, double and date forms, and the prices that only
// price states carry.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "GrafonPoint.h"
#include "VistraPointState.h"
#include "VistraSeriesInternals.h"

using vistra::Date;
using vistra::VistraPointState;

namespace pointstatetests {

// Runs point state factories and setters and checks what can be read back, both through the public
// wrapper and from the core state beneath it. factoryCases() supplies a table of calls with their
// expected values and flags, and the first test walks it, using core() to reach the wrapped object
// and compare the two sides. The other two tests build their own states and change them step by
// step, so within them the order of the calls matters: each expectation rests on the writes before
// it. No state object is shared between tests.
constexpr uint32_t X = vistra::VistraPointStateHasX, Y = vistra::VistraPointStateHasY, Z = vistra::VistraPointStateHasZ,
                   CIRCLE = vistra::VistraPointStateHasCircle, VALUE = vistra::VistraPointStateHasValue,
                   HEIGHT = vistra::VistraPointStateHasHeight, LOW = vistra::VistraPointStateHasLow,
                   CLOSE = vistra::VistraPointStateHasClose, OPEN = vistra::VistraPointStateHasOpen,
                   HIGH = vistra::VistraPointStateHasHigh;

// One row of the table: a factory call and all that must be readable from its result. Slots a
// factory does not fill are expected to read 0, so a value landing in the wrong slot fails twice,
// once where it is missing and once where it turned up.
struct FactoryCase {
    const char* name;
    // Holds the call rather than a finished state, so the state is built inside the test loop,
    // after the row's name is on the trace. The lambdas need no captures because the dates and the
    // big integer live at namespace scope.
    std::function<std::shared_ptr<VistraPointState>()> make;
    // x, y, z, value, low, open, close, high as read back.
    double values[8];
    // The exact mask, compared for equality: an extra bit fails the row just as a missing one
    // does.
    uint32_t flags;
    // Whether the core state must be a GrafonExtendedPointState; checked in both directions.
    bool prices;
};

// Dates of 1969 and 2001 (negative and large seconds) and integers that
// do not fit in 32 bits.
const Date kBefore1970{-86400.5};
// The quarter second needs a double: near 978307200 neighbouring floats lie 64 apart, so a pass
// through float would lose the .25.
const Date kIn2001{978307200.25};
// Cut to 32 bits this would read back as 705032704 instead of 5e9.
constexpr int64_t kBig = 5000000000;

// Builds the rows afresh on each call. Many factories share a name and differ only in parameter
// types, so the int64_t casts and the decimal literals in the calls spell out which form a row
// means; keep them when editing.
std::vector<FactoryCase> factoryCases()
{
    // Expected values follow the storage, not the argument order: withCircle(2, 10, 5) reads back
    // 2 in the x slot, 5 in the y slot and 10 in the value slot, yet its flags name circle, value
    // and height, not X or Y.
    return {
        {"alignedToX(int, y)",
         [] { return VistraPointState::alignedToX(3, 2.5); },
         {3, 2.5, 0, 0, 0, 0, 0, 0},
         X | Y,
         false},
        {"alignedToX(date, y)",
         [] { return VistraPointState::alignedToX(kBefore1970, 2.5); },
         {-86400.5, 2.5, 0, 0, 0, 0, 0, 0},
         X | Y,
         false},
        {"alignedToXZ(int, y, int)",
         [] { return VistraPointState::alignedToXZ(kBig, 1.5, -7); },
         {5e9, 1.5, -7, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToXZ(date, y, date)",
         [] { return VistraPointState::alignedToXZ(kIn2001, 1.5, kBefore1970); },
         {978307200.25, 1.5, -86400.5, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToXZ(date, y, int)",
         [] { return VistraPointState::alignedToXZ(kIn2001, 1.5, int64_t(4)); },
         {978307200.25, 1.5, 4, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToXZ(int, y, date)",
         [] { return VistraPointState::alignedToXZ(int64_t(4), 1.5, kIn2001); },
         {4, 1.5, 978307200.25, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToY(x, int)",
         [] { return VistraPointState::alignedToY(0.25, int64_t(9)); },
         {0.25, 9, 0, 0, 0, 0, 0, 0},
         X | Y,
         false},
        {"alignedToY(x, date)",
         [] { return VistraPointState::alignedToY(0.25, kIn2001); },
         {0.25, 978307200.25, 0, 0, 0, 0, 0, 0},
         X | Y,
         false},
        {"alignedToYZ(x, int, int)",
         [] { return VistraPointState::alignedToYZ(0.25, int64_t(2), int64_t(3)); },
         {0.25, 2, 3, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToYZ(x, date, date)",
         [] { return VistraPointState::alignedToYZ(0.25, kIn2001, kBefore1970); },
         {0.25, 978307200.25, -86400.5, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToYZ(x, date, int)",
         [] { return VistraPointState::alignedToYZ(0.25, kIn2001, int64_t(3)); },
         {0.25, 978307200.25, 3, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"alignedToYZ(x, int, date)",
         [] { return VistraPointState::alignedToYZ(0.25, int64_t(2), kBefore1970); },
         {0.25, 2, -86400.5, 0, 0, 0, 0, 0},
         X | Y | Z,
         false},
        {"withValue", [] { return VistraPointState::withValue(-4.5); }, {0, 0, 0, -4.5, 0, 0, 0, 0}, VALUE, false},
        {"withCircle(circle, value)",
         [] { return VistraPointState::withCircle(2, 10); },
         {2, 0, 0, 10, 0, 0, 0, 0},
         CIRCLE | VALUE,
         false},
        {"withCircle(circle, value, height)",
         [] { return VistraPointState::withCircle(2, 10, 5); },
         {2, 5, 0, 10, 0, 0, 0, 0},
         CIRCLE | VALUE | HEIGHT,
         false},
        {"withXYZ", [] { return VistraPointState::withXYZ(1, 2, 3); }, {1, 2, 3, 0, 0, 0, 0, 0}, X | Y | Z, false},
        {"withXYValue",
         [] { return VistraPointState::withXYValue(1, 2, 7); },
         {1, 2, 0, 7, 0, 0, 0, 0},
         X | Y | VALUE,
         false},
        {"withXYZValue",
         [] { return VistraPointState::withXYZValue(1, 2, 3, 7); },
         {1, 2, 3, 7, 0, 0, 0, 0},
         X | Y | Z | VALUE,
         false},
        {"alignedToX(int, low, open, close, high)",
         [] { return VistraPointState::alignedToX(6, 1, 2, 3, 4); },
         {6, 0, 0, 0, 1, 2, 3, 4},
         X | LOW | OPEN | CLOSE | HIGH,
         true},
        {"alignedToX(date, low, open, close, high)",
         [] { return VistraPointState::alignedToX(kBefore1970, 1, 2, 3, 4); },
         {-86400.5, 0, 0, 0, 1, 2, 3, 4},
         X | LOW | OPEN | CLOSE | HIGH,
         true},
        {"alignedToX(int, low, high)",
         [] { return VistraPointState::alignedToX(6, 1.0, 4.0); },
         {6, 0, 0, 0, 1, 0, 0, 4},
         X | LOW | HIGH,
         true},
        {"alignedToX(date, low, high)",
         [] { return VistraPointState::alignedToX(kIn2001, 1.0, 4.0); },
         {978307200.25, 0, 0, 0, 1, 0, 0, 4},
         X | LOW | HIGH,
         true},
        {"alignedToY(int, open, close)",
         [] { return VistraPointState::alignedToY(int64_t(8), 2.0, 3.0); },
         {0, 8, 0, 0, 0, 2, 3, 0},
         Y | OPEN | CLOSE,
         true},
        {"alignedToY(date, open, close)",
         [] { return VistraPointState::alignedToY(kIn2001, 2.0, 3.0); },
         {0, 978307200.25, 0, 0, 0, 2, 3, 0},
         Y | OPEN | CLOSE,
         true},
        {"alignedToXZ(int, int, prices)",
         [] { return VistraPointState::alignedToXZ(int64_t(6), int64_t(9), 1, 2, 3, 4); },
         {6, 0, 9, 0, 1, 2, 3, 4},
         X | Z | LOW | OPEN | CLOSE | HIGH,
         true},
        {"alignedToXZ(date, date, prices)",
         [] { return VistraPointState::alignedToXZ(kIn2001, kBefore1970, 1, 2, 3, 4); },
         {978307200.25, 0, -86400.5, 0, 1, 2, 3, 4},
         X | Z | LOW | OPEN | CLOSE | HIGH,
         true},
        {"alignedToXZ(date, int, prices)",
         [] { return VistraPointState::alignedToXZ(kIn2001, int64_t(9), 1, 2, 3, 4); },
         {978307200.25, 0, 9, 0, 1, 2, 3, 4},
         X | Z | LOW | OPEN | CLOSE | HIGH,
         true},
        {"alignedToXZ(int, date, prices)",
         [] { return VistraPointState::alignedToXZ(int64_t(6), kBefore1970, 1, 2, 3, 4); },
         {6, 0, -86400.5, 0, 1, 2, 3, 4},
         X | Z | LOW | OPEN | CLOSE | HIGH,
         true},
    };
}

GrafonPointState* core(const VistraPointState& state) { return vistra::PointStateAccess::pointState3D(state); }

} // namespace pointstatetests

using namespace pointstatetests;

TEST(PointState, EveryFactorySetsItsValuesAndOnlyItsFlags)
{
    std::vector<FactoryCase> cases = factoryCases();
    // Change this count together with the table; it catches a row dropped by accident.
    ASSERT_EQ(cases.size(), 28u);
    for (const FactoryCase& c : cases) {
        SCOPED_TRACE(c.name);
        std::shared_ptr<VistraPointState> state = c.make();
        // Stops the whole test, not just this row, because the lines below dereference the state.
        ASSERT_TRUE(state);
        EXPECT_DOUBLE_EQ(state->doubleX(), c.values[0]);
        EXPECT_DOUBLE_EQ(state->doubleY(), c.values[1]);
        EXPECT_DOUBLE_EQ(state->doubleZ(), c.values[2]);
        EXPECT_DOUBLE_EQ(state->value(), c.values[3]);
        // Prices are read from plain states too, where all four must answer 0.
        EXPECT_DOUBLE_EQ(state->low(), c.values[4]);
        EXPECT_DOUBLE_EQ(state->open(), c.values[5]);
        EXPECT_DOUBLE_EQ(state->close(), c.values[6]);
        EXPECT_DOUBLE_EQ(state->high(), c.values[7]);
        EXPECT_EQ(state->flags(), c.flags);
        // The core state is the one the drawers read, of the price class
        // exactly for the price forms.
        GrafonPointState* state3D = core(*state);
        ASSERT_TRUE(state3D);
        EXPECT_EQ(state3D->flags(), c.flags);
        EXPECT_DOUBLE_EQ(state3D->x(), c.values[0]);
        // Comparing the cast's success with the row's bool also fails a plain factory that yields
        // the price class.
        EXPECT_EQ(NQueryClass<GrafonExtendedPointState>(state3D) != nullptr, c.prices);
    }
}

TEST(PointState, IntegerDoubleAndDateFormsShareOneCoordinate)
{
    std::shared_ptr<VistraPointState> state = VistraPointState::alignedToX(3, 2.5);
    // The 3 was written once, as an integer, and is read here as an integer and below as seconds.
    EXPECT_EQ(state->intX(), 3);
    EXPECT_EQ(state->dateX().secondsSince1970, 3.0);
    EXPECT_EQ(state->value(), 0);
    EXPECT_EQ(state->low(), 0);

    // The integer form cuts toward zero: -2.7 gives -2, where rounding down would give -3, and 2.7
    // gives 2, where rounding to nearest would give 3.
    state->setDoubleX(-2.7);
    EXPECT_EQ(state->intX(), -2);
    state->setDoubleX(2.7);
    EXPECT_EQ(state->intX(), 2);

    // z through its date form: the flag is set, y stays as it was.
    state->setDateZ(Date{-12.25});
    EXPECT_EQ(state->doubleZ(), -12.25);
    EXPECT_EQ(state->dateZ().secondsSince1970, -12.25);
    EXPECT_EQ(state->doubleY(), 2.5);
    EXPECT_EQ(state->flags(), X | Y | Z);
    // A default Date stands for second 0, so this overwrites the 2.7 left in x.
    state->setDateX(Date{});
    EXPECT_EQ(state->doubleX(), 0);

    // The circle lives in x and the height in y.
    std::shared_ptr<VistraPointState> ring = VistraPointState::withCircle(2, 10, 5);
    ring->setCircle(4);
    EXPECT_EQ(ring->doubleX(), 4);
    ring->setHeight(6.5);
    EXPECT_EQ(ring->doubleY(), 6.5);
    // Writing through setCircle and setHeight changes x and y without raising the X or Y flag.
    EXPECT_EQ(ring->flags(), CIRCLE | VALUE | HEIGHT);
}

TEST(PointState, PricesActOnPriceStatesOnlyAndSettersNeverClearFlags)
{
    std::shared_ptr<VistraPointState> plain = VistraPointState::withValue(1);
    // On a state without prices the write is dropped entirely: the price still reads 0 and no LOW
    // flag appears.
    plain->setLow(5);
    plain->setHigh(6);
    EXPECT_EQ(plain->low(), 0);
    EXPECT_EQ(plain->high(), 0);
    EXPECT_EQ(plain->flags(), VALUE);

    std::shared_ptr<VistraPointState> band = VistraPointState::alignedToX(1, 2.0, 9.0);
    // This state can hold all four prices but was given only low and high; the others read 0 until
    // set.
    EXPECT_EQ(band->open(), 0);
    EXPECT_EQ(band->close(), 0);
    band->setOpen(3);
    // Zero is a real price here: the value reads the same as before, but the CLOSE flag must now
    // be set. Presence is told by the flag, not by a nonzero value.
    band->setClose(0);
    EXPECT_EQ(band->open(), 3);
    EXPECT_EQ(band->flags(), X | LOW | HIGH | OPEN | CLOSE);

    // Values written through the wrapper are the core state's.
    band->setValue(0);
    // The same holds for a value of 0, and the flags set earlier survive the write.
    EXPECT_EQ(core(*band)->flags(), X | LOW | HIGH | OPEN | CLOSE | VALUE);
    EXPECT_EQ(NQueryClass<GrafonExtendedPointState>(core(*band))->open(), 3);

    std::shared_ptr<VistraPointState> empty = VistraPointState::create();
    EXPECT_EQ(empty->flags(), 0u);
    EXPECT_EQ(empty->doubleX(), 0);
    // Unlike the coordinates, the segment index of a fresh state defaults to -1, not 0.
    EXPECT_EQ(core(*empty)->segmentIndex(0), -1);
}
