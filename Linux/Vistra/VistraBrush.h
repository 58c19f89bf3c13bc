// Brushes of the public interface: every fill a chart draws (series and
// point colours, label and legend backgrounds, planes, the chart's
// background) is one of these. A brush wraps one brush of the chart widgets
// and shares it with every owner it is handed to: changing the brush (or a
// gradient stop it uses) afterwards changes what the owners draw, at their
// next update.
//
// Kinds: a solid colour (VistraSolidColorBrush), a linear gradient through
// colour stops (VistraLinearGradientBrush over VistraGradientBrush) and an
// image texture (VistraTextureBrush). VistraBrush and VistraGradientBrush
// are bases: their constructors are protected.
//
// Copies (copy()) are new brushes over new core brushes; no copy carries
// the opacity or the shading model of the brush copied (opacity 1, shading
// model 0).
//
// Colour scaling multiplies the colours by red, green and blue factors
// (scaleColor) or hue, saturation and value factors (scaleColorHSV); a
// texture changes nothing. A brush kind of the application's own that does
// not override them logs "Vistra: trying to scale color of abstarct brush"
// and changes nothing.
//
// Public objects are used on the main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class NWBrush;
class NWGradientStop;

namespace vistra {

struct BrushAccess;

class VISTRA_EXPORT VistraBrush {
public:
    virtual ~VistraBrush();
    VistraBrush(const VistraBrush&) = delete;
    VistraBrush& operator=(const VistraBrush&) = delete;

    // The core brush's opacity; 1 for a new brush (and for a brush kind
    // without a core brush, whose setter then does nothing).
    float opacity() const;
    void setOpacity(float opacity);
    // 0 flat, 1 lit; 0 for a new brush.
    int64_t shadingModel() const;
    void setShadingModel(int64_t model);

    virtual void scaleColor(float rScale, float gScale, float bScale);
    virtual void scaleColorHSV(float hScale, float sScale, float vScale);
    virtual std::shared_ptr<VistraBrush> copy() const = 0;

protected:
    // A brush without a core brush: for kinds of the application's own.
    VistraBrush();
    explicit VistraBrush(NWBrush* brush3D);

private:
    friend struct BrushAccess;
    CoreRef<NWBrush> m_brush3D;
};

class VISTRA_EXPORT VistraSolidColorBrush : public VistraBrush {
public:
    // Opaque white.
    static std::shared_ptr<VistraSolidColorBrush> create();
    static std::shared_ptr<VistraSolidColorBrush> create(const std::optional<Color>& color);

    VistraSolidColorBrush();
    explicit VistraSolidColorBrush(const std::optional<Color>& color);
    // Over an existing core brush (the library's own use).
    explicit VistraSolidColorBrush(NWBrush* brush3D);

    const std::optional<Color>& color() const { return m_color; }
    void setColor(const std::optional<Color>& color);

    // The core brush scales its colour; the colour mirror becomes the new
    // core colour.
    void scaleColor(float rScale, float gScale, float bScale) override;
    void scaleColorHSV(float hScale, float sScale, float vScale) override;
    // The colour, opacity 1.
    std::shared_ptr<VistraBrush> copy() const override;

private:
    void readColorBack();

    std::optional<Color> m_color;
};

// One colour of a gradient at an offset along it (0 at the start point, 1
// at the end). A brush given stops shares them: changing a stop changes the
// brush.
class VISTRA_EXPORT VistraGradientStop {
public:
    static std::shared_ptr<VistraGradientStop> create();
    static std::shared_ptr<VistraGradientStop> create(const std::optional<Color>& color, float offset);

    // Opaque white at offset 0.
    VistraGradientStop();
    VistraGradientStop(const std::optional<Color>& color, float offset);
    ~VistraGradientStop();
    VistraGradientStop(const VistraGradientStop&) = delete;
    VistraGradientStop& operator=(const VistraGradientStop&) = delete;

    const std::optional<Color>& color() const { return m_color; }
    void setColor(const std::optional<Color>& color);
    float offset() const;
    void setOffset(float offset);
    std::shared_ptr<VistraGradientStop> copy() const;

    // Over an existing core stop (the library's own use).
    explicit VistraGradientStop(NWGradientStop* stop3D);

private:
    friend struct BrushAccess;
    CoreRef<NWGradientStop> m_stop3D;
    std::optional<Color> m_color;
};

using VistraGradientStops = std::optional<std::vector<std::shared_ptr<VistraGradientStop>>>;

class VISTRA_EXPORT VistraGradientBrush : public VistraBrush {
public:
    // Null when the core gradient has no stop array.
    const VistraGradientStops& gradientStops() const { return m_gradientStops; }
    // Null gives the core an empty array. Null elements are skipped.
    void setGradientStops(const VistraGradientStops& stops);

protected:
    // Over a core gradient: the stops become public stops over the core's.
    explicit VistraGradientBrush(NWBrush* brush3D);

private:
    VistraGradientStops m_gradientStops;
};

class VISTRA_EXPORT VistraLinearGradientBrush : public VistraGradientBrush {
public:
    static std::shared_ptr<VistraLinearGradientBrush> create();
    static std::shared_ptr<VistraLinearGradientBrush> create(const std::optional<Color>& from,
                                                             const std::optional<Color>& to);

    // No stops, start (0, 0), end (0, 1).
    VistraLinearGradientBrush();
    // Two stops: `from` at 0, `to` at 1.
    VistraLinearGradientBrush(const std::optional<Color>& from, const std::optional<Color>& to);
    explicit VistraLinearGradientBrush(NWBrush* brush3D);

    // Fractions of the filled shape's bounding box.
    Point2D startPoint() const;
    void setStartPoint(Point2D point);
    Point2D endPoint() const;
    void setEndPoint(Point2D point);

    // The core scales its stops' colours; each public stop takes the new
    // colour of its core stop.
    void scaleColor(float rScale, float gScale, float bScale) override;
    void scaleColorHSV(float hScale, float sScale, float vScale) override;
    // Copies of the stops, the same start and end points.
    std::shared_ptr<VistraBrush> copy() const override;

private:
    void readStopColorsBack();
};

// 0 natural size, 1 centred, 2 stretched, 3 fit, 4 fill.
enum class VistraTexturePosition : uint64_t {
    natural = 0,
    centered = 1,
    stretched = 2,
    fit = 3,
    fill = 4
};

class VISTRA_EXPORT VistraTextureBrush : public VistraBrush {
public:
    static std::shared_ptr<VistraTextureBrush> create();
    static std::shared_ptr<VistraTextureBrush> create(std::optional<Image> image);
    static std::shared_ptr<VistraTextureBrush> create(std::optional<Image> image,
                                                      const std::optional<Color>& backgroundColor, uint64_t position);

    // No image, no background colour, position 2.
    VistraTextureBrush();
    explicit VistraTextureBrush(std::optional<Image> image);
    VistraTextureBrush(std::optional<Image> image, const std::optional<Color>& backgroundColor, uint64_t position);
    explicit VistraTextureBrush(NWBrush* brush3D);

    const std::optional<Image>& image() const { return m_image; }
    void setImage(std::optional<Image> image);
    const std::optional<Color>& backgroundColor() const { return m_backgroundColor; }
    void setBackgroundColor(const std::optional<Color>& color);
    uint64_t position() const;
    void setPosition(uint64_t position);

    void scaleColor(float, float, float) override {}
    void scaleColorHSV(float, float, float) override {}
    // The image only: no background colour, position 2, opacity 1.
    std::shared_ptr<VistraBrush> copy() const override;

private:
    std::optional<Image> m_image;
    std::optional<Color> m_backgroundColor;
};

} // namespace vistra
