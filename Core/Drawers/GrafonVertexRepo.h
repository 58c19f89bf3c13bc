// The chart's shared models, filed in the render manager's vertex
// repository by model key when the chart is made, so that scene objects
// obtain them by key:
//   6  probe cube 2D: the square (-1, -1, 0) .. (1, 1, 0), two triangles;
//   7  probe cube 3D: the cube (-1, -1, -1) .. (1, 1, 1), twelve triangles;
//   8  the disc of 20 segments (GrafonCircleModel; a key with a number
//      parameter n derives the disc of n segments);
//   9  circle outline: 20 points (cos a, sin a, 0), a growing from 0 by the
//      float 0.31415927 in float additions, indices 0 .. 19 in order for a
//      line loop or strip.
// Every model but the disc has three position floats per vertex and no
// other attribute; no bounding box is computed.
#pragma once

#include "NGLModel.h"

class NGLVertexRepo;

namespace GrafonVertexRepo {

void addModelToVertexRepo(NGLVertexRepo* repository);

NSmartPtr<NGLModel> probeCube2D();
NSmartPtr<NGLModel> probeCube3D();
NSmartPtr<NGLModel> circleBody();
NSmartPtr<NGLModel> circleBorder();

} // namespace GrafonVertexRepo
