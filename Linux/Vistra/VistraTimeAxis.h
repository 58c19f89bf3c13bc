// The chart's time axis: a slider with ticks, tick titles, buttons to jump
// to the first and last tick and to play, and a tooltip over the handle.
// It drives the chart's time index; the titles of the ticks come from its
// data source.
//
// Playback moves the handle continuously (not tick by tick) over
// animationTime seconds for the whole timeline. Commands (play, stop,
// jumps) reach the widget through the chart's render transactions. Used on
// the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "VistraAxis.h"
#include "VistraCoreRef.h"
#include "VistraLabel.h"
#include "VistraTypes.h"

class GrafonTimeAxis;

namespace vistra {

class VistraTimeAxisDataSource;
struct TimeAxisAccess;

// The label shown over the time axis' handle with the current tick's
// title: every label property works on the axis' tooltip bubble. Belongs
// to at most one time axis at a time.
class VISTRA_EXPORT VistraTimeAxisTooltip : public VistraLabel {
public:
    static std::shared_ptr<VistraTimeAxisTooltip> create();
    VistraTimeAxisTooltip();
    ~VistraTimeAxisTooltip() override;

    bool visible() const override;
    void setVisible(bool visible) override;
    void setBackground(std::shared_ptr<VistraBrush> background) override;
    void setBorderColor(const std::optional<Color>& color) override;
    float borderRadius() const override;
    void setBorderRadius(float radius) override;
    float borderThickness() const override;
    void setBorderThickness(float thickness) override;
    VistraMargin margin() const override;
    void setMargin(const VistraMargin& margin) override;
    VistraMargin padding() const override;
    void setPadding(const VistraMargin& padding) override;
    float opacity() const override;
    void setOpacity(float opacity) override;
    void setFont(const std::optional<Font>& font) override;
    void setTextColor(const std::optional<Color>& color) override;
    void setText(const std::optional<std::string>& text) override;
    uint64_t textWrapping() const override;
    void setTextWrapping(uint64_t wrapping) override;
    int64_t textAlignment() const override;
    void setTextAlignment(int64_t alignment) override;
    float maxWidth() const override;
    void setMaxWidth(float width) override;
};

class VISTRA_EXPORT VistraTimeAxis : public VistraAxis {
public:
    // Made by the chart around its core axis.
    VistraTimeAxis(const std::shared_ptr<Vistra>& chart, GrafonTimeAxis* axis3D);
    ~VistraTimeAxis() override;

    std::shared_ptr<VistraTimeAxisDataSource> dataSource() const { return m_dataSource.lock(); }
    void setDataSource(const std::shared_ptr<VistraTimeAxisDataSource>& dataSource) { m_dataSource = dataSource; }

    std::optional<std::vector<std::string>> timestampsFromDataSource();

    // Setting the index stops playback; the widget keeps it between the
    // first and the last tick.
    int64_t currentIndex() const;
    void setCurrentIndex(int64_t index);
    bool playing() const;

    // Setting a tooltip takes the previous one off this axis (it then has
    // no chart).
    std::shared_ptr<VistraTimeAxisTooltip> tooltip() const { return m_tooltip; }
    void setTooltip(const std::shared_ptr<VistraTimeAxisTooltip>& tooltip);

    std::optional<Font> tickTitlesFont() const { return m_tickTitlesFont; }
    void setTickTitlesFont(const std::optional<Font>& font);
    std::optional<Color> tickTitlesColor() const { return m_tickTitlesColor; }
    void setTickTitlesColor(const std::optional<Color>& color);
    std::optional<Color> tickColor() const { return m_tickColor; }
    void setTickColor(const std::optional<Color>& color);
    // The ticks' width and length.
    Size2D tickSize() const;
    void setTickSize(const Size2D& size);
    float tickOffset() const;
    void setTickOffset(float offset);
    float tickTitlesOffset() const;
    void setTickTitlesOffset(float offset);
    // 0 is the only shape there is: any other is ignored with a log line.
    int32_t tickShape() const;
    void setTickShape(int32_t shape);
    int32_t tickTitlesLayout() const;
    void setTickTitlesLayout(int32_t layout);
    int32_t tickTitlesPosition() const;
    void setTickTitlesPosition(int32_t position);
    float minTickSpacing() const;
    void setMinTickSpacing(float spacing);
    VistraMargin margin() const;
    void setMargin(const VistraMargin& margin);
    VistraMargin padding() const;
    void setPadding(const VistraMargin& padding);
    // While set the tooltip shows only while the handle moves.
    bool autohideTooltip() const;
    void setAutohideTooltip(bool autohide);
    // Seconds that playback takes from the first tick to the last.
    float animationTime() const;
    void setAnimationTime(float seconds);
    // The widget's frame with y measured from the top of the screen.
    Rect2D frame() const;
    bool visible() const override;
    void setVisible(bool visible) override;

    void goToNextTick();
    void goToPreviousTick();
    void goToFirstTick();
    void goToLastTick();
    // Toggles playback, like the play button.
    void play();
    void stop();

    // A button shows only when both its images are given; the pause images
    // are the play button's while playing.
    void setBeginButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed);
    void setEndButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed);
    void setPlayButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed);
    void setPauseButtonImages(const std::optional<Image>& normal, const std::optional<Image>& pushed);
    void setHandlerImage(const std::optional<Image>& image);
    // The track's image, stretched between its left and right caps (top
    // and bottom insets are not used). An image of no width is refused
    // with a log line.
    void setSliderImage(const std::optional<Image>& image, const EdgeInsets& capInsets);
    struct Images {
        std::optional<Image> beginNormal, beginPushed, endNormal, endPushed;
        std::optional<Image> playNormal, playPushed, pauseNormal, pausePushed;
        std::optional<Image> slider, handler;
    };
    void setImages(const Images& images, double contentScale);

private:
    friend struct TimeAxisAccess;
    CoreRef<GrafonTimeAxis> m_axis3D;
    std::weak_ptr<VistraTimeAxisDataSource> m_dataSource;
    std::shared_ptr<VistraTimeAxisTooltip> m_tooltip;
    std::optional<Font> m_tickTitlesFont;
    std::optional<Color> m_tickTitlesColor;
    std::optional<Color> m_tickColor;
};

} // namespace vistra
