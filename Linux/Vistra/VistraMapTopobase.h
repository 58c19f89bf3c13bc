// Map geometry for map series: VistraMapTopobase reads a GeoJSON text (a
// feature collection or a single feature of polygons and multi-polygons)
// into the core's map topobase and offers its shapes by identifier.
//
// A VistraMapShape is a marker around one core shape: a map series' point
// takes it as its state's marker, and the series zooms to it
// (VistraMapSeries::zoomToShape). Its brush, size and the other marker
// properties are the marker's; shapes are made only by a topobase.
//
// No text, text that is not JSON (or not UTF-8), or JSON whose root is not
// an object gives a topobase whose shapes are absent; no error is raised.
// Features the reader skips (it logs a "GeoJSON warning!" line for each)
// are missing from the shapes. A topobase and its shapes never change after
// reading. Main thread only.
#pragma once

#include <map>
#include <memory>
#include <optional>
#include <string>

#include "VistraCoreRef.h"
#include "VistraExport.h"
#include "VistraMarker.h"

class GrafonMapShape;
class GrafonMapTopobase;

namespace vistra {

class VistraMapTopobase;

class VISTRA_EXPORT VistraMapShape : public VistraMarker {
public:
    // The core shape's identifier ("FRA") and its name ("France"); the name
    // is absent when the feature has none.
    std::string identifier() const;
    std::optional<std::string> name() const;
    // "VistraMapShape ID = '<identifier>', name = '<name>'" (the name
    // "(null)" when absent).
    std::string description() const;

private:
    friend class VistraMapTopobase;
    explicit VistraMapShape(GrafonMapShape* shape);
};

using VistraMapShapes = std::map<std::string, std::shared_ptr<VistraMapShape>>;

class VISTRA_EXPORT VistraMapTopobase {
public:
    static std::shared_ptr<VistraMapTopobase> mapTopobaseWithGeoJSON(const std::optional<std::string>& text);
    explicit VistraMapTopobase(const std::optional<std::string>& text);
    ~VistraMapTopobase();
    VistraMapTopobase(const VistraMapTopobase&) = delete;
    VistraMapTopobase& operator=(const VistraMapTopobase&) = delete;

    // The shapes by identifier, in the order of their identifiers' bytes;
    // absent when the text could not be read, empty for a document without
    // usable features.
    const std::optional<VistraMapShapes>& shapes() const { return m_shapes; }

private:
    CoreRef<GrafonMapTopobase> m_topobase3D;
    std::optional<VistraMapShapes> m_shapes;
};

} // namespace vistra
