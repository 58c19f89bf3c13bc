// The marker of a point or a series: a shape (1 circle, 2 sphere, 3 a
// custom model), fill and border brushes, border thickness, rotation
// angles, size, selection size and resolution (3 to 32; others are
// ignored). Values never set read as the defaults (size 1, selection size
// 0, resolution 32, others 0). A model makes the shape 3; none (or a
// model that could not be read) drops the model and gives back the shape
// the marker had before its model. A marker given to several series is one
// marker: changes reach all of them at their next update.
//
// VistraRim, the rim round each node of a tree series, is a marker with
// two shade colours (top-left, bottom-right); its thickness is the
// marker's size. inset and outset make both shades from one colour.
//
// Main thread only.
#pragma once

#include <memory>
#include <optional>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraTypes.h"

class GrafonMarker;

namespace vistra {

class VistraBrush;
class VistraModel;
struct MarkerAccess;

class VISTRA_EXPORT VistraMarker {
public:
    static std::shared_ptr<VistraMarker> create();
    VistraMarker();
    virtual ~VistraMarker();
    VistraMarker(const VistraMarker&) = delete;
    VistraMarker& operator=(const VistraMarker&) = delete;

    int64_t shape() const;
    void setShape(int64_t shape);
    const std::shared_ptr<VistraModel>& model() const { return m_model; }
    void setModel(std::shared_ptr<VistraModel> model);
    const std::shared_ptr<VistraBrush>& brush() const { return m_brush; }
    void setBrush(std::shared_ptr<VistraBrush> brush);
    const std::shared_ptr<VistraBrush>& borderBrush() const { return m_borderBrush; }
    void setBorderBrush(std::shared_ptr<VistraBrush> brush);
    float borderThickness() const;
    void setBorderThickness(float thickness);
    float angleX() const;
    void setAngleX(float angle);
    float angleY() const;
    void setAngleY(float angle);
    float angleZ() const;
    void setAngleZ(float angle);
    float size() const;
    void setSize(float size);
    float selectionSize() const;
    void setSelectionSize(float size);
    unsigned int resolution() const;
    void setResolution(unsigned int resolution);

protected:
    struct NoCore {};
    // For subclasses that install their own core marker.
    explicit VistraMarker(NoCore) {}
    void setMarker3D(GrafonMarker* marker);

private:
    friend struct MarkerAccess;
    CoreRef<GrafonMarker> m_marker3D;
    std::shared_ptr<VistraModel> m_model;
    std::shared_ptr<VistraBrush> m_brush;
    std::shared_ptr<VistraBrush> m_borderBrush;
};

class VISTRA_EXPORT VistraRim : public VistraMarker {
public:
    static std::shared_ptr<VistraRim> create();
    VistraRim();

    std::optional<Color> topLeftColor() const;
    void setTopLeftColor(const std::optional<Color>& color);
    std::optional<Color> bottomRightColor() const;
    void setBottomRightColor(const std::optional<Color>& color);
    // The marker's size, without marking it as set.
    float thickness() const;
    void setThickness(float thickness);
    void inset(const std::optional<Color>& color);
    void outset(const std::optional<Color>& color);
};

} // namespace vistra
