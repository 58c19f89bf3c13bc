/*
 * Wraps the core's brushes and gradient stops. Colours, stop lists and images are kept as mirrors
 * beside the core object, and setters update the mirror first and then the core; opacity, shading
 * model, offsets, points and texture position live in the core alone. Scaling runs the other way:
 * the core computes the new colours and the mirrors are read back from it. Copies are new wrappers
 * with core objects of their own, so changing a copy leaves its source alone.
 */
#include "VistraBrush.h"

#include "NDebug.h"
#include "NMutableArray.h"
#include "VistraSettingCheck.h"
#include "internal/VistraBrushAccess.h"
#include "internal/VistraCore.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

namespace {

using Convert = VistraTypesConverter;

// The brush's core brush as the kind asked for (null for another kind).
template <class T> T* coreAs(const VistraBrush& brush) { return NQueryClass<T>(BrushAccess::brush3D(&brush)); }

} // namespace

// Picks the wrapper by the core brush's class; null or a kind not listed gives null. Each call
// makes a new wrapper with its own mirrors, so a colour set through one wrapper of a core brush
// does not show in another's color(). The tests also secure what the linear and texture wrappers
// rely on, a core of their own kind.
std::shared_ptr<VistraBrush> BrushAccess::createBrushForBrush3D(NWBrush* brush)
{
    if (!brush)
        return nullptr;
    if (NQueryClass<NWSolidColorBrush>(brush))
        return std::make_shared<VistraSolidColorBrush>(brush);
    if (NQueryClass<NWLinearGradientBrush>(brush))
        return std::make_shared<VistraLinearGradientBrush>(brush);
    if (NQueryClass<NWTextureBrush>(brush))
        return std::make_shared<VistraTextureBrush>(brush);
    return nullptr;
}

// ------------------------------------------------------------ VistraBrush

VistraBrush::VistraBrush() = default;

// This runs before the subclass constructor bodies, so they can already query the core brush
// through coreAs.
VistraBrush::VistraBrush(NWBrush* brush3D) { assignCore(m_brush3D, brush3D); }

VistraBrush::~VistraBrush() = default;

// A brush without a core reads as fully opaque, and setOpacity on it has no effect.
float VistraBrush::opacity() const { return m_brush3D ? float(m_brush3D.get()->opacity()) : 1.0f; }

void VistraBrush::setOpacity(float opacity)
{
    if (!internal::acceptedSetting(opacity))
        return;
    if (m_brush3D)
        m_brush3D.get()->setOpacity(double(opacity));
}

int64_t VistraBrush::shadingModel() const { return m_brush3D ? int64_t(m_brush3D.get()->shadingModel()) : 0; }

void VistraBrush::setShadingModel(int64_t model)
{
    if (m_brush3D)
        m_brush3D.get()->setShadingModel(NWShadingModel(model));
}

// Only a kind that does not override them gets here: nothing it could
// scale is known.
void VistraBrush::scaleColor(float, float, float) { NLogImpl("Vistra: trying to scale color of abstarct brush"); }

void VistraBrush::scaleColorHSV(float, float, float) { NLogImpl("Vistra: trying to scale color of abstarct brush"); }

// -------------------------------------------------- VistraSolidColorBrush

std::shared_ptr<VistraSolidColorBrush> VistraSolidColorBrush::create()
{
    return std::make_shared<VistraSolidColorBrush>();
}

std::shared_ptr<VistraSolidColorBrush> VistraSolidColorBrush::create(const std::optional<Color>& color)
{
    return std::make_shared<VistraSolidColorBrush>(color);
}

// The core chooses the starting colour; reading it back makes color() agree with it.
VistraSolidColorBrush::VistraSolidColorBrush() : VistraBrush(NWSolidColorBrush::solidColorBrush().get())
{
    readColorBack();
}

// No read-back here: the mirror takes the colour as the caller gave it, an absent one included.
VistraSolidColorBrush::VistraSolidColorBrush(const std::optional<Color>& color)
    : VistraBrush(NWSolidColorBrush::solidColorBrush(Convert::convertColor(color)).get()), m_color(color)
{
}

VistraSolidColorBrush::VistraSolidColorBrush(NWBrush* brush3D) : VistraBrush(brush3D) { readColorBack(); }

// Clears the mirror when the core is missing or of another kind, so color() then answers none.
void VistraSolidColorBrush::readColorBack()
{
    NWSolidColorBrush* core = coreAs<NWSolidColorBrush>(*this);
    m_color = core ? Convert::convertColor(core->color()) : std::nullopt;
}

void VistraSolidColorBrush::setColor(const std::optional<Color>& color)
{
    m_color = color;
    if (NWSolidColorBrush* core = coreAs<NWSolidColorBrush>(*this))
        core->setColor(Convert::convertColor(m_color));
}

void VistraSolidColorBrush::scaleColor(float rScale, float gScale, float bScale)
{
    if (NWSolidColorBrush* core = coreAs<NWSolidColorBrush>(*this)) {
        core->scaleColor(rScale, gScale, bScale);
        // The mirror still holds the colour from before scaling. Without this, color() and copy(),
        // which both use it, would answer the old one.
        readColorBack();
    }
}

void VistraSolidColorBrush::scaleColorHSV(float hScale, float sScale, float vScale)
{
    if (NWSolidColorBrush* core = coreAs<NWSolidColorBrush>(*this)) {
        core->scaleColorHSV(hScale, sScale, vScale);
        readColorBack();
    }
}

// Built from the mirror, which is why every change made in the core must be read back first.
std::shared_ptr<VistraBrush> VistraSolidColorBrush::copy() const { return VistraSolidColorBrush::create(m_color); }

// ----------------------------------------------------- VistraGradientStop

std::shared_ptr<VistraGradientStop> VistraGradientStop::create() { return std::make_shared<VistraGradientStop>(); }

std::shared_ptr<VistraGradientStop> VistraGradientStop::create(const std::optional<Color>& color, float offset)
{
    return std::make_shared<VistraGradientStop>(color, offset);
}

// A default stop has all three colour parts at 1 and sits at offset 0, the start of the gradient.
VistraGradientStop::VistraGradientStop() : VistraGradientStop(Color::rgb(1, 1, 1), 0) {}

VistraGradientStop::VistraGradientStop(const std::optional<Color>& color, float offset) : m_color(color)
{
    assignCore(m_stop3D, NWGradientStop::gradientStop(Convert::convertColor(color), double(offset)).get());
}

// Needs a non-null stop, because its colour is read at once; the gradient brush's constructor
// tests for that before wrapping.
VistraGradientStop::VistraGradientStop(NWGradientStop* stop3D)
{
    assignCore(m_stop3D, stop3D);
    m_color = Convert::convertColor(stop3D->color());
}

VistraGradientStop::~VistraGradientStop() = default;

void VistraGradientStop::setColor(const std::optional<Color>& color)
{
    m_color = color;
    m_stop3D.get()->setColor(Convert::convertColor(m_color));
}

// The offset has no mirror. Setting widens float to double, which is exact, so narrowing the same
// number here loses nothing.
float VistraGradientStop::offset() const { return float(m_stop3D.get()->offset()); }

void VistraGradientStop::setOffset(float offset)
{
    if (internal::acceptedSetting(offset))
        m_stop3D.get()->setOffset(double(offset));
}

std::shared_ptr<VistraGradientStop> VistraGradientStop::copy() const
{
    return VistraGradientStop::create(m_color, offset());
}

// ---------------------------------------------------- VistraGradientBrush

VistraGradientBrush::VistraGradientBrush(NWBrush* brush3D) : VistraBrush(brush3D)
{
    NWGradientBrush* core = coreAs<NWGradientBrush>(*this);
    NArray* stops = core ? core->gradientStops() : nullptr;
    // No array in the core leaves the mirror at none, while an empty array gives an empty list.
    if (!stops)
        return;
    m_gradientStops.emplace();
    for (uint64_t i = 0; i < stops->count(); ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndexNR(i));
        if (!stop)
            continue;
        // Each wrapper holds the brush's own core stop, not a copy, so setColor on it recolours
        // the stop this brush uses.
        m_gradientStops->push_back(std::make_shared<VistraGradientStop>(stop));
    }
}

void VistraGradientBrush::setGradientStops(const VistraGradientStops& stops)
{
    // Kept as given, null entries and none included.
    m_gradientStops = stops;
    // None and an empty list both reach the core as an empty array; only the mirror tells them
    // apart.
    NSmartPtr<NMutableArray> array = NMutableArray::mutableArray();
    if (m_gradientStops) {
        // Null entries are passed over: {a, null, b} gives the core two stops, while the mirror
        // holds three.
        for (const std::shared_ptr<VistraGradientStop>& stop : *m_gradientStops)
            if (stop)
                array->addObject(BrushAccess::stop3D(stop.get()));
    }
    if (NWGradientBrush* core = coreAs<NWGradientBrush>(*this))
        core->setGradientStops(array);
}

// ---------------------------------------------- VistraLinearGradientBrush

std::shared_ptr<VistraLinearGradientBrush> VistraLinearGradientBrush::create()
{
    return std::make_shared<VistraLinearGradientBrush>();
}

std::shared_ptr<VistraLinearGradientBrush> VistraLinearGradientBrush::create(const std::optional<Color>& from,
                                                                             const std::optional<Color>& to)
{
    return std::make_shared<VistraLinearGradientBrush>(from, to);
}

VistraLinearGradientBrush::VistraLinearGradientBrush()
    : VistraGradientBrush(NWLinearGradientBrush::linearGradientBrush().get())
{
}

VistraLinearGradientBrush::VistraLinearGradientBrush(const std::optional<Color>& from, const std::optional<Color>& to)
    : VistraLinearGradientBrush()
{
    // Delegating to the default constructor has already made the core brush, which
    // setGradientStops needs. The two stops span the whole gradient, from offset 0 to offset 1.
    setGradientStops(
        VistraGradientStops{{VistraGradientStop::create(from, 0.0f), VistraGradientStop::create(to, 1.0f)}});
}

VistraLinearGradientBrush::VistraLinearGradientBrush(NWBrush* brush3D) : VistraGradientBrush(brush3D) {}

// Reads the core without a test, so the brush must wrap a linear gradient, as must the other
// members below that use the core directly.
Point2D VistraLinearGradientBrush::startPoint() const
{
    NPoint p = coreAs<NWLinearGradientBrush>(*this)->startPoint();
    return Point2D{p.x, p.y};
}

void VistraLinearGradientBrush::setStartPoint(Point2D point)
{
    // The current point goes in beside the new one, so there is an old value to fall back on for a
    // coordinate that is not accepted.
    point = internal::acceptedParts(point, startPoint());
    coreAs<NWLinearGradientBrush>(*this)->setStartPoint(NPoint{point.x, point.y});
}

Point2D VistraLinearGradientBrush::endPoint() const
{
    NPoint p = coreAs<NWLinearGradientBrush>(*this)->endPoint();
    return Point2D{p.x, p.y};
}

void VistraLinearGradientBrush::setEndPoint(Point2D point)
{
    point = internal::acceptedParts(point, endPoint());
    coreAs<NWLinearGradientBrush>(*this)->setEndPoint(NPoint{point.x, point.y});
}

// Run after each scaling, which changes the colours in the core stops and leaves the stop wrappers
// with their former ones.
void VistraLinearGradientBrush::readStopColorsBack()
{
    NArray* stops = coreAs<NWLinearGradientBrush>(*this)->gradientStops();
    if (!stops || !gradientStops())
        return;
    const auto& mirrors = *gradientStops();
    // Bounded by both lists, since the mirror can be longer than the core's array when it holds
    // null entries.
    for (uint64_t i = 0; i < stops->count() && i < mirrors.size(); ++i) {
        NWGradientStop* stop = NQueryClass<NWGradientStop>(stops->objectAtIndexNR(i));
        // setColor updates the wrapper's mirror and also writes the colour on to the wrapper's
        // core stop.
        if (stop && mirrors[i])
            mirrors[i]->setColor(Convert::convertColor(stop->color()));
    }
}

void VistraLinearGradientBrush::scaleColor(float rScale, float gScale, float bScale)
{
    coreAs<NWLinearGradientBrush>(*this)->scaleColor(rScale, gScale, bScale);
    readStopColorsBack();
}

void VistraLinearGradientBrush::scaleColorHSV(float hScale, float sScale, float vScale)
{
    coreAs<NWLinearGradientBrush>(*this)->scaleColorHSV(hScale, sScale, vScale);
    readStopColorsBack();
}

std::shared_ptr<VistraBrush> VistraLinearGradientBrush::copy() const
{
    auto brush = VistraLinearGradientBrush::create();
    // With no stop list the copy keeps whatever stops a new core brush starts with.
    if (gradientStops()) {
        // The braces make a list that is present but empty; a default VistraGradientStops would be
        // none, and push_back needs a list.
        VistraGradientStops stops{std::vector<std::shared_ptr<VistraGradientStop>>{}};
        // Stops are copied one by one. Sharing them would let a colour set on one brush's stop
        // change the other brush too. Null entries are kept, so positions in the list match.
        for (const std::shared_ptr<VistraGradientStop>& stop : *gradientStops())
            stops->push_back(stop ? stop->copy() : nullptr);
        brush->setGradientStops(stops);
    }
    // The points have no mirrors, so they are read from this core brush and written to the new
    // one.
    brush->setStartPoint(startPoint());
    brush->setEndPoint(endPoint());
    return brush;
}

// ----------------------------------------------------- VistraTextureBrush

std::shared_ptr<VistraTextureBrush> VistraTextureBrush::create() { return std::make_shared<VistraTextureBrush>(); }

std::shared_ptr<VistraTextureBrush> VistraTextureBrush::create(std::optional<Image> image)
{
    return std::make_shared<VistraTextureBrush>(std::move(image));
}

std::shared_ptr<VistraTextureBrush>
VistraTextureBrush::create(std::optional<Image> image, const std::optional<Color>& backgroundColor, uint64_t position)
{
    return std::make_shared<VistraTextureBrush>(std::move(image), backgroundColor, position);
}

VistraTextureBrush::VistraTextureBrush() : VistraBrush(NWTextureBrush::textureBrush().get()) {}

// The base is initialised before the members, so convertImage reads the image before std::move
// empties it.
VistraTextureBrush::VistraTextureBrush(std::optional<Image> image)
    : VistraBrush(NWTextureBrush::textureBrush(Convert::convertImage(image)).get()), m_image(std::move(image))
{
}

// Here too the conversion in the base initialiser comes before the move into m_image.
VistraTextureBrush::VistraTextureBrush(std::optional<Image> image, const std::optional<Color>& backgroundColor,
                                       uint64_t position)
    : VistraBrush(NWTextureBrush::textureBrush(Convert::convertImage(image), Convert::convertColor(backgroundColor),
                                               NWTexturePosition(int32_t(position)))
                      .get()),
      m_image(std::move(image)), m_backgroundColor(backgroundColor)
{
}

// Both mirrors are filled from the core, which must be a texture brush, since the query result is
// used untested.
VistraTextureBrush::VistraTextureBrush(NWBrush* brush3D) : VistraBrush(brush3D)
{
    NWTextureBrush* core = coreAs<NWTextureBrush>(*this);
    m_image = Convert::convertImage(core->bitmap());
    m_backgroundColor = Convert::convertColor(core->backgroundColor());
}

void VistraTextureBrush::setImage(std::optional<Image> image)
{
    // Moved first, so the conversion below has to read m_image and not the emptied argument.
    m_image = std::move(image);
    coreAs<NWTextureBrush>(*this)->setBitmap(Convert::convertImage(m_image));
}

void VistraTextureBrush::setBackgroundColor(const std::optional<Color>& color)
{
    m_backgroundColor = color;
    coreAs<NWTextureBrush>(*this)->setBackgroundColor(Convert::convertColor(m_backgroundColor));
}

// The step through uint32_t stops sign extension: a core value of -1 reads as 4294967295, not as
// 18446744073709551615.
uint64_t VistraTextureBrush::position() const { return uint64_t(uint32_t(coreAs<NWTextureBrush>(*this)->position())); }

void VistraTextureBrush::setPosition(uint64_t position)
{
    // Only the low 32 bits are kept, the counterpart of the getter: 4294967295 becomes -1 again.
    coreAs<NWTextureBrush>(*this)->setPosition(NWTexturePosition(int32_t(position)));
}

std::shared_ptr<VistraBrush> VistraTextureBrush::copy() const { return VistraTextureBrush::create(m_image); }

} // namespace vistra
