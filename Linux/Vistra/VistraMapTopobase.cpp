/*
 * Reads a GeoJSON text into a core topobase and wraps the core shapes it holds as markers, keyed
 * by identifier. All the work is done in the topobase's constructor, which leaves m_shapes absent
 * if it stops early. The shapes keep no copies of their texts: identifier() and name() ask the
 * core shape at each call.
 */
#include "VistraMapTopobase.h"

#include "GrafonMapShape.h"
#include "GrafonMapTopobase.h"
#include "NArray.h"
#include "NMutableDictionary.h"
#include "NString.h"
#include "internal/VistraCore.h"
#include "internal/VistraMarkerAccess.h"
#include "internal/VistraTypesConverter.h"

namespace vistra {

namespace {

// The marker base holds its core object as a plain marker, so the map shape is got back by a class
// query; callers handle a null result.
GrafonMapShape* shapeOf(const VistraMarker* marker)
{
    return NQueryClass<GrafonMapShape>(MarkerAccess::marker3D(marker));
}

} // namespace

// ------------------------------------------------------------------ shape

VistraMapShape::VistraMapShape(GrafonMapShape* shape) : VistraMarker(NoCore{}) { setMarker3D(shape); }

std::string VistraMapShape::identifier() const
{
    GrafonMapShape* shape = shapeOf(this);
    // A missing identifier becomes an empty string, whereas name() keeps the difference between
    // absent and empty.
    return VistraTypesConverter::convertString(shape ? shape->identifier() : nullptr).value_or(std::string());
}

std::optional<std::string> VistraMapShape::name() const
{
    GrafonMapShape* shape = shapeOf(this);
    return VistraTypesConverter::convertString(shape ? shape->name() : nullptr);
}

std::string VistraMapShape::description() const
{
    return "VistraMapShape ID = '" + identifier() + "', name = '" + name().value_or("(null)") + "'";
}

// ------------------------------------------------------------------ topobase

std::shared_ptr<VistraMapTopobase> VistraMapTopobase::mapTopobaseWithGeoJSON(const std::optional<std::string>& text)
{
    return std::make_shared<VistraMapTopobase>(text);
}

VistraMapTopobase::VistraMapTopobase(const std::optional<std::string>& text)
{
    // The whole text (not up to a zero byte); null when it is not UTF-8.
    NSmartPtr<NString> text3D = text ? NString::stringWithBytes(reinterpret_cast<const unsigned char*>(text->data()),
                                                                text->size(), NUTF8StringEncoding)
                                     : nullptr;
    if (!text3D)
        return;
    assignCore(m_topobase3D, GrafonMapTopobase::topobaseWithGeoJSONString(text3D).get());
    GrafonMapTopobase* topobase = m_topobase3D.get();
    if (!topobase)
        return;
    // Filled locally and moved to the member at the end, so m_shapes stays absent on the early
    // returns above.
    VistraMapShapes shapes;
    NMutableDictionary* shapes3D = topobase->shapes();
    NSmartPtr<NArray> keys = shapes3D ? shapes3D->allKeys() : nullptr;
    // Null keys end the loop at once, which also covers a topobase without a dictionary, and the
    // result is then an empty map.
    for (uint64_t i = 0; keys && i < keys->count(); ++i) {
        NString* key = NQueryClass<NString>(keys->objectAtIndexNR(i));
        GrafonMapShape* shape = key ? NQueryClass<GrafonMapShape>(shapes3D->objectForKey(key).get()) : nullptr;
        if (!shape)
            continue;
        // The map key comes from the dictionary, not from the shape's identifier(). The
        // constructor is private, so make_shared cannot be used; the topobase reaches it as a
        // friend.
        shapes[VistraTypesConverter::convertString(key).value_or(std::string())] =
            std::shared_ptr<VistraMapShape>(new VistraMapShape(shape));
    }
    m_shapes = std::move(shapes);
}

VistraMapTopobase::~VistraMapTopobase() = default;

} // namespace vistra
