// A point's tooltip or label: the chart's tooltip bubble (core
// GrafonTooltip), a rounded box with an optional pin that points at what it
// describes. Every label property works on the bubble, whose accessors post
// the change through the render manager's transactions once the bubble is
// in a chart; the object-valued ones are mirrors as for VistraLabel.
//
// Pin side (defaultArrowOrientation): 0 no pin, 1 left, 2 right, 3 bottom,
// 4 top; another value is refused (logged, the side stays). Vertical
// alignment of a bubble without pin: 0, 1, 2. Image alignment: 0 left of
// the text, 1 right, 2 above, 3 below.
//
// New tooltip: pin side 3, vertical alignment 0, always inside the plot
// area, system font of size 16, opaque black text.
//
// The image is not mirrored: every read makes a new image of the bubble's
// bitmap. Main thread only.
#pragma once

#include <cstdint>
#include <memory>

#include "VistraExport.h"
#include "VistraLabel.h"

namespace vistra {

class VISTRA_EXPORT VistraTooltip : public VistraLabel {
public:
    static std::shared_ptr<VistraTooltip> create();

    VistraTooltip();
    ~VistraTooltip() override;

    bool visible() const override;
    void setVisible(bool visible) override;
    // Shows or hides the bubble growing or shrinking it over `duration`
    // seconds (only once it is in a chart).
    void setVisible(bool visible, float duration);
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

    uint64_t verticalAlignment() const;
    void setVerticalAlignment(uint64_t alignment);
    uint64_t defaultArrowOrientation() const;
    // False (logged, nothing changed) for a side outside 0 to 4.
    bool setDefaultArrowOrientation(uint64_t orientation);
    bool alwaysInPlotArea() const;
    void setAlwaysInPlotArea(bool inside);
    std::optional<Image> image() const;
    void setImage(const std::optional<Image>& image);
    uint64_t imageAlignment() const;
    void setImageAlignment(uint64_t alignment);

protected:
    explicit VistraTooltip(NoCoreObject);
};

} // namespace vistra
