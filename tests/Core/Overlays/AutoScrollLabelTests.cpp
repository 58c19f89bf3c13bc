// The auto-scroll label's flash on a clock of the test's own: the fade in,
// the time fully visible and the fade out, no second flash for the same
// state, and the frame centred in the chart's rectangle.
#include <gtest/gtest.h>

#include <vector>

#include "DrawerHarness.h"
#include "GrafonAutoScrollLabel.h"
#include "NColor.h"
#include "NFont.h"
#include "TooltipTestSupport.h"

namespace autoscrolllabeltests {

class AutoScrollLabelFixture : public tooltiptest::FakeChartFixture {
protected:
    AutoScrollLabelFixture() : clock(NNew<drawertest::HarnessClock>())
    {
        manager->setClock(clock);
        label = manager->createDefaultGLObject<GrafonAutoScrollLabel>();
        label->setChartSettingsDelegate(chart.get());
        label->setFont(NFont::systemFontOfSize(10));
        label->setTextColor(NColor::blackColor());
        label->setOnText(testsupport::str("Auto scrolling on").get());
        label->setOffText(testsupport::str("Auto scrolling off").get());
        commit();
    }
    // Moves the clock on frame by frame (64 a second), committing each.
    float alphaAfter(double seconds)
    {
        for (int i = 0; i < int(seconds * 64 + 0.5); ++i) {
            clock->advance(1.0 / 64);
            commit();
        }
        return label->alphaNonatomic();
    }

    NSmartPtr<drawertest::HarnessClock> clock;
    NSmartPtr<GrafonAutoScrollLabel> label;
    const NRect chartRect{{0, 0}, {300, 200}};
};

} // namespace autoscrolllabeltests

using autoscrolllabeltests::AutoScrollLabelFixture;

TEST_F(AutoScrollLabelFixture, FadesInStaysAndFadesOutWithTheDefaults)
{
    EXPECT_EQ(label->alphaNonatomic(), 0);
    label->show(false, chartRect);
    commit();
    EXPECT_NEAR(alphaAfter(0.125), 0.5, 0.01);
    EXPECT_NEAR(alphaAfter(0.125), 1, 1e-6); // 0.25 s
    EXPECT_NEAR(alphaAfter(1.0), 1, 1e-6);   // 1.25 s
    // The fade out starts at the first frame after the fade in ended, so
    // one frame late at most.
    EXPECT_NEAR(alphaAfter(0.125), 0.5, 1.0 / 16 + 1e-6);
    EXPECT_NEAR(alphaAfter(0.125 + 1.0 / 64), 0, 1e-6); // 1.5 s and a frame
    EXPECT_EQ(label->text(), label->offText());
}

TEST_F(AutoScrollLabelFixture, TheSameStateTwiceFlashesOnceTheOtherFlashesAgain)
{
    label->show(false, chartRect);
    commit();
    alphaAfter(1.0);
    // A second "off" while shown changes nothing: the fade out stays due.
    label->show(false, chartRect);
    commit();
    EXPECT_NEAR(alphaAfter(0.5 + 1.0 / 64), 0, 1e-6);
    label->show(false, chartRect);
    commit();
    EXPECT_NEAR(alphaAfter(0.25), 0, 1e-6);
    label->show(true, chartRect);
    commit();
    EXPECT_NEAR(alphaAfter(0.25), 1, 1e-6);
    EXPECT_EQ(label->text(), label->onText());
}

TEST_F(AutoScrollLabelFixture, FrameIsCentredTwentyPointsUpAndAThirdOfTheRectWide)
{
    label->setCustomContentSize(NSize{60, 18});
    label->show(true, chartRect);
    commit();
    EXPECT_EQ(label->frameNonatomic().origin.x, 120);
    EXPECT_EQ(label->frameNonatomic().origin.y, 20);
    EXPECT_EQ(label->frameNonatomic().size.width, 60);

    // A long text wraps within a third of the rect's width.
    label->setCustomContentSize(NSize{0, 0});
    label->setOffText(testsupport::str("Automatic scrolling is off until you scroll back to the end").get());
    label->show(false, NRect{{10, 30}, {300, 200}});
    commit();
    const NRect frame = label->frameNonatomic();
    EXPECT_LE(frame.size.width, 100 + 20);
    EXPECT_GT(frame.size.height, 3 * nwtest::kLineHeight * 10);
    EXPECT_EQ(frame.origin.y, 50);
    EXPECT_EQ(frame.origin.x, std::trunc(10 + (300 - frame.size.width) / 2));
}

TEST_F(AutoScrollLabelFixture, NothingShowsWithoutTextsFontOrWhileHidden)
{
    const std::vector<void (*)(GrafonAutoScrollLabel*)> breakages = {
        [](GrafonAutoScrollLabel* l) { l->setOnText(nullptr); },
        [](GrafonAutoScrollLabel* l) { l->setFont(nullptr); },
        [](GrafonAutoScrollLabel* l) { l->setTextColor(nullptr); },
        [](GrafonAutoScrollLabel* l) { l->setVisible(false); },
    };
    for (size_t i = 0; i < breakages.size(); ++i) {
        SCOPED_TRACE(i);
        breakages[i](label.get());
        commit();
        label->show(true, chartRect);
        commit();
        EXPECT_NEAR(alphaAfter(0.25), 0, 1e-6);
        EXPECT_EQ(label->text(), nullptr);
        label->setOnText(testsupport::str("on").get());
        label->setFont(NFont::systemFontOfSize(10));
        label->setTextColor(NColor::blackColor());
        label->setVisible(true);
        commit();
    }
}
