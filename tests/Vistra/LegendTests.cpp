// The public legends: a fresh scale legend's settings, the line-break
// numbering, the pictures made from colours once the legend has a render
// manager (read back pixel by pixel), and the footer and header labels.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "NBitmap.h"
#include "NColor.h"
#include "NWScaleLegend.h"
#include "NWScrollLegend.h"
#include "VistraLabel.h"
#include "VistraLabelAccess.h"
#include "VistraScaleLegend.h"
#include "VistraTestSupport.h"

using vistra::Color;
using vistra::VistraScaleLegend;

namespace legendtests {

// The pixel's straight R, G, B, A from a premultiplied BGRA bitmap.
std::vector<int> straightPixel(NBitmap* bitmap, int64_t x, int64_t y)
{
    // The row pointer is used only between lock and unlock. The four bytes are copied out first,
    // so the arithmetic below no longer touches the bitmap's memory.
    bitmap->lock();
    uint8_t bytes[4];
    memcpy(bytes, static_cast<uint8_t*>(bitmap->row(y)) + 4 * x, 4);
    bitmap->unlock();
    // Undoes the premultiplication, rounding to nearest by adding half the alpha: a stored 64
    // under alpha 128 gives (64 * 255 + 64) / 128 = 128. A fully transparent pixel gives 0 for
    // each colour, which also avoids dividing by zero.
    auto straight = [&](int c) { return bytes[3] ? (c * 255 + bytes[3] / 2) / bytes[3] : 0; };
    // Memory order is blue, green, red, alpha, so indices 2, 1, 0 put red first. Alpha is returned
    // as stored.
    return {straight(bytes[2]), straight(bytes[1]), straight(bytes[0]), bytes[3]};
}

// An absent colour matches nothing, so a getter that returns no colour fails the check instead of
// being dereferenced. Channels are compared within 1e-6, not bit for bit.
bool sameColor(const std::optional<Color>& color, float r, float g, float b, float a)
{
    if (!color)
        return false;
    Color::RGBA c = color->rgba();
    return std::abs(c.red - r) < 1e-6f && std::abs(c.green - g) < 1e-6f && std::abs(c.blue - b) < 1e-6f
        && std::abs(c.alpha - a) < 1e-6f;
}

// A label that notes when its chart changes, in a log shared by several.
class LoggingLabel : public vistra::VistraLabel {
public:
    // The log is held by reference, so the vector has to outlive every call of setChart on this
    // label.
    LoggingLabel(std::string name, std::vector<std::string>& log) : m_name(std::move(name)), m_log(log) {}
    void setChart(const std::shared_ptr<vistra::Vistra>& chart) override
    {
        // The entry is written before the base class runs, so the log shows the order in which the
        // calls arrive. A null chart is what counts as detaching.
        m_log.push_back(m_name + (chart ? " attached" : " detached"));
        VistraLabel::setChart(chart);
    }

private:
    std::string m_name;
    std::vector<std::string>& m_log;
};

} // namespace legendtests

TEST(Legend, AFreshScaleLegendHasTheCoreDefaultsAndMapsLineBreakModes)
{
    auto legend = VistraScaleLegend::create();
    EXPECT_EQ(legend->blockAlignment(), 11);
    EXPECT_EQ(legend->padding(), vistra::VistraMarginMake(10, 10, 10, 10));
    EXPECT_EQ(legend->margin(), vistra::VistraMarginMake(0, 0, 0, 0));
    EXPECT_EQ(legend->maxSize(), 200);
    EXPECT_EQ(legend->minimalEntriesPadding(), 10);
    EXPECT_EQ(legend->contentAlignment(), 2);
    EXPECT_EQ(legend->lineBreakMode(), 0u);
    EXPECT_TRUE(legend->showLowerBoundary());
    EXPECT_TRUE(legend->showUpperBoundary());
    EXPECT_TRUE(legend->showMiddleValues());
    EXPECT_TRUE(legend->isDescending());
    EXPECT_FALSE(legend->isContinuous());
    EXPECT_EQ(legend->markerSize().width, 30);
    EXPECT_EQ(legend->markerSize().height, 15);
    EXPECT_TRUE(legendtests::sameColor(legend->scrollBarColor(), 0.65f, 0.65f, 0.65f, 0.784f));
    EXPECT_TRUE(legendtests::sameColor(legend->handlerNormalColor(), 0.329f, 0.329f, 0.329f, 1));
    EXPECT_TRUE(legendtests::sameColor(legend->handlerPushedColor(), 0.51f, 0.51f, 0.51f, 1));

    NWScrollLegend* core = vistra::LegendAccess::legend3D(*legend);
    // Each row holds the number given to the public setter, the mode the core must then hold and
    // the number the public getter must return. Numbers above 5 fall back to clipping, so 6 and 99
    // both read back as 2 and not as the number given.
    const struct {
        uint64_t given;
        _NLineBreakMode core;
        uint64_t read;
    } modes[] = {{0, NLineBreakModeWordWrap, 0},     {1, NLineBreakModeCharacterWrap, 1},
                 {2, NLineBreakModeClip, 2},         {3, NLineBreakModeTruncateHead, 3},
                 {4, NLineBreakModeTruncateTail, 4}, {5, NLineBreakModeTruncateMiddle, 5},
                 {6, NLineBreakModeClip, 2},         {99, NLineBreakModeClip, 2}};
    // One legend goes through all the rows, so each setting also has to replace the one before it.
    // The given number is printed to tell which row failed.
    for (const auto& m : modes) {
        legend->setLineBreakMode(m.given);
        EXPECT_EQ(core->lineBreakMode(), m.core) << m.given;
        EXPECT_EQ(legend->lineBreakMode(), m.read) << m.given;
    }

    // The scale properties land on the core scale legend.
    legend->setIsContinuous(true);
    legend->setShowMiddleValues(false);
    legend->setMarkerSize(vistra::Size2D{12, 7});
    NWScaleLegend* scale3D = vistra::ScaleLegendAccess::scaleLegend3D(*legend);
    EXPECT_TRUE(scale3D->isContinuous);
    EXPECT_FALSE(scale3D->showMiddleValues);
    EXPECT_EQ(scale3D->markerSize.width, 12);
    EXPECT_EQ(scale3D->markerSize.height, 7);
}

TEST(Legend, ColoursSetBeforeTheChartBecomePicturesWhenTheLegendIsAdded)
{
    // Declared first and so destroyed last: the chart is built on this object's grafon.
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    auto legend = VistraScaleLegend::create();
    NWScrollLegend* core = vistra::LegendAccess::legend3D(*legend);
    // The starting condition of the whole test. With a render manager already present, the checks
    // for missing colours and pictures below would mean nothing.
    ASSERT_FALSE(core->renderManager());

    // Nothing can be made yet: the core keeps no colour and no picture.
    legend->setScrollBarColor(Color::rgb(0.2f, 0.6f, 1.0f, 1.0f));
    legend->setHandlerColors(Color::rgb(1.0f, 0.0f, 0.0f, 1.0f), Color::rgb(0.0f, 0.0f, 1.0f, 1.0f));
    EXPECT_FALSE(core->scrollBarColor());
    EXPECT_FALSE(core->handlerNormalBitmap());

    // Adding the legend gives the core its render manager, and the colours set earlier are applied
    // at this point without being set again.
    chart->addScaleLegend(legend);
    ASSERT_TRUE(core->renderManager());
    EXPECT_EQ(legend->chart(), chart);
    ASSERT_TRUE(core->scrollBarColor());
    // The values are compared, not the pointers, because the expected colour is a separate object
    // made here.
    EXPECT_EQ(core->scrollBarColor()->rgba(), NColor::colorWithRGBAFloat(0.2f, 0.6f, 1.0f, 1.0f)->rgba());

    // Docked at the bottom: three dots along a 5n x n picture.
    NBitmap* normal = core->handlerNormalBitmap();
    NBitmap* pushed = core->handlerPushedBitmap();
    ASSERT_TRUE(normal && pushed);
    // The conversion cuts off the fraction: a content scale of 1.5 gives 10.5 and so n = 10, which
    // makes the expected picture 50 by 10.
    const int64_t n = int64_t(7.0 * double(core->contentScale()));
    ASSERT_EQ(normal->size().width, 5 * n);
    ASSERT_EQ(normal->size().height, n);
    // The sample lies in the middle of the first n by n square, inside the first dot, so it is
    // fully opaque. With n = 14 that is pixel (7, 7) of a 70 by 14 picture.
    EXPECT_EQ(legendtests::straightPixel(normal, n / 2, n / 2), (std::vector<int>{255, 0, 0, 255}));
    EXPECT_EQ(legendtests::straightPixel(pushed, n / 2, n / 2), (std::vector<int>{0, 0, 255, 255}));

    // Pictures of the application's own: the core forgets the colours, the
    // public ones stay.
    vistra::Image image;
    image.width = 4;
    image.height = 4;
    // Sixteen pixels of four bytes each, 64 bytes in all, which has to agree with the width and
    // height set above.
    image.pixels.assign(4 * 4 * 4, 255);
    legend->setHandlerImages(image, image);
    EXPECT_FALSE(core->handlerNormalColor());
    EXPECT_TRUE(legendtests::sameColor(legend->handlerNormalColor(), 1, 0, 0, 1));
    EXPECT_TRUE(legendtests::sameColor(legend->handlerPushedColor(), 0, 0, 1, 1));
    chart->removeAllScaleLegends();
}

TEST(Legend, AReplacedFooterLeavesTheChartBeforeTheNewOneJoinsIt)
{
    vistratest::RecordingChart ground;
    auto chart = vistra::ChartAccess::createWithGrafon(ground.grafon);
    std::shared_ptr<vistra::VistraLegend> legend = chart->legend();
    ASSERT_TRUE(legend);
    NWScrollLegend* core = vistra::LegendAccess::legend3D(*legend);
    // The labels keep a reference to this log. The legend is declared earlier and so outlives it,
    // but the test ends with header and footer cleared, so the legend holds neither label by then.
    std::vector<std::string> log;
    auto first = std::make_shared<legendtests::LoggingLabel>("first", log);
    auto second = std::make_shared<legendtests::LoggingLabel>("second", log);

    legend->setFooter(first);
    EXPECT_EQ(first->chart(), chart);
    EXPECT_EQ(core->footer(), vistra::LabelAccess::label3D(first.get()));
    legend->setFooter(second);
    // The whole sequence is compared, so an extra notification fails as well as a wrong order. The
    // first label has to be detached before the second is attached.
    EXPECT_EQ(log, (std::vector<std::string>{"first attached", "first detached", "second attached"}));
    EXPECT_FALSE(first->chart());
    EXPECT_EQ(core->footer(), vistra::LabelAccess::label3D(second.get()));
    legend->setFooter(nullptr);
    EXPECT_FALSE(second->chart());
    EXPECT_FALSE(core->footer());

    // A label that has left the footer can be used again as a header. It gets its chart back on
    // being set and loses it when the header is cleared.
    legend->setHeader(first);
    EXPECT_EQ(core->header(), vistra::LabelAccess::label3D(first.get()));
    EXPECT_EQ(first->chart(), chart);
    legend->setHeader(nullptr);
    EXPECT_FALSE(first->chart());
    EXPECT_FALSE(core->header());
}
