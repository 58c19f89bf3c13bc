/*
 * Wraps a core marker, and in VistraRim a core rim, behind one set of properties. Numbers and the
 * rim's colours live in the core object alone, while the model and the brushes are also held here
 * so that the wrapper objects stay alive with the marker. The accessors use the core object
 * without a null test, so a constructor has to install one through setMarker3D before they are
 * called. Float setters first pass the value through acceptedSetting, and a value it turns down
 * leaves the property as it was.
 */
#include "VistraMarker.h"

#include "GrafonMarker.h"
#include "GrafonRim.h"
#include "NArray.h"
#include "NColor.h"
#include "NGLModel.h"
#include "NWBrush.h"
#include "VistraBrush.h"
#include "VistraSettingCheck.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"
#include "internal/VistraMarkerAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

std::shared_ptr<VistraMarker> VistraMarker::create() { return std::make_shared<VistraMarker>(); }

VistraMarker::VistraMarker() { setMarker3D(GrafonMarker::marker()); }

VistraMarker::~VistraMarker() = default;

// Subclasses call this from their constructors to put in a core object of their own kind, as
// VistraRim does with a rim.
void VistraMarker::setMarker3D(GrafonMarker* marker) { assignCore(m_marker3D, marker); }

int64_t VistraMarker::shape() const { return m_marker3D.get()->shape(); }
void VistraMarker::setShape(int64_t shape) { m_marker3D.get()->setShape(GrafonMarkerShape(shape)); }

void VistraMarker::setModel(std::shared_ptr<VistraModel> model)
{
    // The parameter is empty after this move, so the next line reads the member. A null model is
    // passed to model3D as a null pointer.
    m_model = std::move(model);
    m_marker3D.get()->setModel(ModelAccess::model3D(m_model.get()));
}

void VistraMarker::setBrush(std::shared_ptr<VistraBrush> brush)
{
    // Replacing the member releases this marker's hold on the previous brush before the core is
    // given the new one.
    m_brush = std::move(brush);
    m_marker3D.get()->setBrush(BrushAccess::brush3D(m_brush.get()));
}

void VistraMarker::setBorderBrush(std::shared_ptr<VistraBrush> brush)
{
    m_borderBrush = std::move(brush);
    m_marker3D.get()->setBorderBrush(BrushAccess::brush3D(m_borderBrush.get()));
}

// The core's value is narrowed to float here, while the setter passes its float on as it is.
float VistraMarker::borderThickness() const { return float(m_marker3D.get()->borderThickness()); }
void VistraMarker::setBorderThickness(float thickness)
{
    if (internal::acceptedSetting(thickness))
        m_marker3D.get()->setBorderThickness(thickness);
}
float VistraMarker::angleX() const { return m_marker3D.get()->angleX(); }
void VistraMarker::setAngleX(float angle)
{
    if (internal::acceptedSetting(angle))
        m_marker3D.get()->setAngleX(angle);
}
float VistraMarker::angleY() const { return m_marker3D.get()->angleY(); }
void VistraMarker::setAngleY(float angle)
{
    if (internal::acceptedSetting(angle))
        m_marker3D.get()->setAngleY(angle);
}
float VistraMarker::angleZ() const { return m_marker3D.get()->angleZ(); }
void VistraMarker::setAngleZ(float angle)
{
    if (internal::acceptedSetting(angle))
        m_marker3D.get()->setAngleZ(angle);
}
float VistraMarker::size() const { return m_marker3D.get()->size(); }
void VistraMarker::setSize(float size)
{
    if (internal::acceptedSetting(size))
        m_marker3D.get()->setSize(size);
}
float VistraMarker::selectionSize() const { return m_marker3D.get()->selectionSize(); }
void VistraMarker::setSelectionSize(float size)
{
    if (internal::acceptedSetting(size))
        m_marker3D.get()->setSelectionSize(size);
}
unsigned int VistraMarker::resolution() const { return unsigned(m_marker3D.get()->resolution()); }
// An integer, so it goes to the core without the check that the float setters make.
void VistraMarker::setResolution(unsigned int resolution) { m_marker3D.get()->setResolution(resolution); }

// ------------------------------------------------------------ rim

std::shared_ptr<VistraRim> VistraRim::create() { return std::make_shared<VistraRim>(); }

// The NoCore base constructor is chosen because the default one would install a plain marker, and
// rimOf needs a rim.
VistraRim::VistraRim() : VistraMarker(NoCore{}) { setMarker3D(GrafonRim::rim()); }

namespace {
// The query succeeds as long as the core object is the rim installed by the constructor. The rim
// methods use the result without a null test, so that core object must not be replaced by a plain
// marker.
GrafonRim* rimOf(const VistraMarker* marker) { return NQueryClass<GrafonRim>(MarkerAccess::marker3D(marker)); }
} // namespace

std::optional<Color> VistraRim::topLeftColor() const
{
    NColor* color = rimOf(this)->topLeftColor();
    // A colour the core does not have is answered as absent and is not sent through the converter.
    return color ? VistraTypesConverter::convertColor(color) : std::nullopt;
}

void VistraRim::setTopLeftColor(const std::optional<Color>& color)
{
    rimOf(this)->setTopLeftColor(VistraTypesConverter::convertColor(color));
}

std::optional<Color> VistraRim::bottomRightColor() const
{
    NColor* color = rimOf(this)->bottomRightColor();
    return color ? VistraTypesConverter::convertColor(color) : std::nullopt;
}

void VistraRim::setBottomRightColor(const std::optional<Color>& color)
{
    rimOf(this)->setBottomRightColor(VistraTypesConverter::convertColor(color));
}

// A rim's thickness is the marker's size under another name, so a change through setSize is meant
// for the same property.
float VistraRim::thickness() const { return size(); }

void VistraRim::setThickness(float thickness)
{
    // Written through the rim's own setSizeValue, not the setSize that the base class uses.
    if (internal::acceptedSetting(thickness))
        rimOf(this)->setSizeValue(thickness);
}

void VistraRim::inset(const std::optional<Color>& color)
{
    // One colour is given and the core rim works out the effect. No colours are mirrored here, so
    // topLeftColor() and bottomRightColor() answer what the rim holds after the call.
    rimOf(this)->setInset(VistraTypesConverter::convertColor(color));
}
void VistraRim::outset(const std::optional<Color>& color)
{
    rimOf(this)->setOutset(VistraTypesConverter::convertColor(color));
}

} // namespace vistra
