// A triangle model for a point marker's custom shape (VistraMarker's
// model), read from the bytes of a model file or from a file: the
// engine's own format, ASCII PLY or 3DS. Data that cannot be read (or a
// file that cannot be opened) gives a model object without a model: both
// counts read 0, and a marker given it keeps the shape it had.
//
// Main thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "VistraCoreRef.h"
#include "VistraExport.h"

class NGLModel;

namespace vistra {

struct ModelAccess;

class VISTRA_EXPORT VistraModel {
public:
    static std::shared_ptr<VistraModel> modelWithData(const std::vector<uint8_t>& data);
    static std::shared_ptr<VistraModel> modelWithContentsOfFile(const std::string& path);
    VistraModel();
    ~VistraModel();
    VistraModel(const VistraModel&) = delete;
    VistraModel& operator=(const VistraModel&) = delete;

    // Vertices (the vertex floats over the floats per vertex) and whole
    // triangles (the indices over 3); 0 without a model.
    int64_t vertexCount() const;
    int64_t trianglesCount() const;

private:
    friend struct ModelAccess;
    CoreRef<NGLModel> m_model3D;
};

} // namespace vistra
