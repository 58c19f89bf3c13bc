// Planes of the cartesian system: the three background planes of the plot
// box (made by the system), and the user planes a x + b y + c z + d = 0 in
// data values that the application makes and adds to the system.
#pragma once

#include <memory>
#include <optional>

#include "VistraCoreRef.h"
#include "VistraObject.h"
#include "VistraTypes.h"

class GrafonAxesPlane;
class GrafonPlane;

namespace vistra {

struct PlaneAccess;

class VISTRA_EXPORT VistraAxesPlane : public VistraObject {
public:
    VistraAxesPlane(const std::shared_ptr<Vistra>& chart, GrafonAxesPlane* plane3D);
    ~VistraAxesPlane() override;

    std::optional<Color> color() const { return m_color; }
    void setColor(const std::optional<Color>& color);
    // The plane's thickness in 3D, in scene units.
    float width() const;
    void setWidth(float width);
    bool visible() const override;
    void setVisible(bool visible) override;

private:
    friend struct PlaneAccess;
    CoreRef<GrafonAxesPlane> m_plane3D;
    std::optional<Color> m_color;
};

class VISTRA_EXPORT VistraPlane : public VistraObject {
public:
    // All coefficients 0 and no colour.
    static std::shared_ptr<VistraPlane> plane();
    static std::shared_ptr<VistraPlane> plane(double a, double b, double c, double d,
                                              const std::optional<Color>& color);
    // The planes x = value, y = value and z = value.
    static std::shared_ptr<VistraPlane> planeParallelToYZ(double x, const std::optional<Color>& color);
    static std::shared_ptr<VistraPlane> planeParallelToXZ(double y, const std::optional<Color>& color);
    static std::shared_ptr<VistraPlane> planeParallelToXY(double z, const std::optional<Color>& color);
    ~VistraPlane() override;

    double a() const;
    double b() const;
    double c() const;
    double d() const;
    void setA(double a);
    void setB(double b);
    void setC(double c);
    void setD(double d);
    void setCoefficients(double a, double b, double c, double d);
    void setParallelToYZ(double x);
    void setParallelToXZ(double y);
    void setParallelToXY(double z);

    // Read from the chart's plane each time; none at first.
    std::optional<Color> color() const;
    void setColor(const std::optional<Color>& color);
    // Measure x, y, z on the secondary axes.
    bool hostsOnSX() const;
    void setHostsOnSX(bool secondary);
    bool hostsOnSY() const;
    void setHostsOnSY(bool secondary);
    bool hostsOnSZ() const;
    void setHostsOnSZ(bool secondary);
    bool visible() const override;
    void setVisible(bool visible) override;

protected:
    explicit VistraPlane(GrafonPlane* plane3D);

private:
    friend struct PlaneAccess;
    CoreRef<GrafonPlane> m_plane3D;
};

} // namespace vistra
