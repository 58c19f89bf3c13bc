// A mark the application pins to a value on a value axis (a threshold, a
// target): a small label bubble with a tick of its own. A mark holds one
// value per time index; value() is the one at index 0.
//
// The label accessors act on the chart's mark directly. Text wrapping and
// alignment take the codes of VistraLineBreakMode and VistraTextAlignment.
// Used on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>

#include "VistraAxis.h"
#include "VistraAxisGrid.h"
#include "VistraCoreRef.h"
#include "VistraTypes.h"

class GrafonValueAxisMark;

namespace vistra {

struct ValueAxisMarkAccess;

class VISTRA_EXPORT VistraValueAxisMark : public VistraObject {
public:
    static std::shared_ptr<VistraValueAxisMark> mark();
    VistraValueAxisMark();
    ~VistraValueAxisMark() override;

    double value() const;
    void setValue(double value);
    // 0 beyond the values set; setting beyond them fills the gap with 0.
    double valueForTimeIndex(uint64_t timeIndex) const;
    void setValueForTimeIndex(double value, uint64_t timeIndex);
    // The mark's own tick (hidden at first); it belongs to no chart.
    std::shared_ptr<VistraAxisTick> tick() const { return m_tick; }

    bool visible() const override;
    void setVisible(bool visible) override;
    std::optional<std::string> text() const { return m_text; }
    void setText(const std::optional<std::string>& text);
    std::optional<Color> textColor() const { return m_textColor; }
    void setTextColor(const std::optional<Color>& color);
    std::optional<Color> borderColor() const { return m_borderColor; }
    void setBorderColor(const std::optional<Color>& color);
    std::optional<Font> font() const { return m_font; }
    void setFont(const std::optional<Font>& font);
    VistraLineBreakMode textWrapping() const;
    void setTextWrapping(VistraLineBreakMode mode);
    VistraTextAlignment textAlignment() const;
    void setTextAlignment(VistraTextAlignment alignment);
    float borderRadius() const;
    void setBorderRadius(float radius);
    float borderThickness() const;
    void setBorderThickness(float thickness);
    float opacity() const;
    void setOpacity(float opacity);
    float maxWidth() const;
    void setMaxWidth(float width);
    VistraMargin margin() const;
    void setMargin(const VistraMargin& margin);
    VistraMargin padding() const;
    void setPadding(const VistraMargin& padding);

private:
    friend struct ValueAxisMarkAccess;
    CoreRef<GrafonValueAxisMark> m_mark3D;
    std::shared_ptr<VistraAxisTick> m_tick;
    std::optional<std::string> m_text;
    std::optional<Color> m_textColor;
    std::optional<Color> m_borderColor;
    std::optional<Font> m_font;
};

} // namespace vistra
