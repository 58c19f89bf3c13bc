// The box properties shared by the things a chart places beside or over
// its plot: background brush, border (colour, corner radius, thickness),
// margin (kept free around the box), padding (between the border and the
// content) and opacity. VistraPlaced itself only stores them, starting at
// zero or null; labels, tooltips and legends keep their background and
// border colour here, as the mirrors of what they gave their core objects,
// and override every other accessor, and those two setters, to work on
// their core objects. Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "VistraBrush.h"
#include "VistraExport.h"
#include "VistraObject.h"
#include "VistraTypes.h"

namespace vistra {

class VISTRA_EXPORT VistraPlaced : public VistraObject {
public:
    ~VistraPlaced() override;

    virtual std::shared_ptr<VistraBrush> background() const { return m_background; }
    virtual void setBackground(std::shared_ptr<VistraBrush> background) { m_background = std::move(background); }
    virtual std::optional<Color> borderColor() const { return m_borderColor; }
    virtual void setBorderColor(const std::optional<Color>& color) { m_borderColor = color; }
    virtual float borderRadius() const { return m_borderRadius; }
    virtual void setBorderRadius(float radius);
    virtual float borderThickness() const { return m_borderThickness; }
    virtual void setBorderThickness(float thickness);
    virtual VistraMargin margin() const { return m_margin; }
    virtual void setMargin(const VistraMargin& margin);
    virtual VistraMargin padding() const { return m_padding; }
    virtual void setPadding(const VistraMargin& padding);
    virtual float opacity() const { return m_opacity; }
    virtual void setOpacity(float opacity);

protected:
    VistraPlaced();
    explicit VistraPlaced(const std::shared_ptr<Vistra>& chart);

private:
    std::shared_ptr<VistraBrush> m_background;
    std::optional<Color> m_borderColor;
    float m_borderRadius = 0;
    float m_borderThickness = 0;
    VistraMargin m_margin{0, 0, 0, 0};
    VistraMargin m_padding{0, 0, 0, 0};
    float m_opacity = 0;
};

} // namespace vistra
