// Parallel transects across an area: the first runs along the line from start to end, the
// others lie parallel to it at whole multiples of the offset (positive offsets to the right of
// the direction start -> end, negative ones to the left). Each transect is the part of its line
// inside the boundary ring or on it (a line along a side of the area, the first one set on two
// corners or the last one on the far side, runs along that side); they are joined into one polyline in the order of travel, every
// other transect run backwards, so that the walk turns at the ends.
#pragma once

#include "geometry/CPoint2D.h"

class CPolyline;

// False (grid left empty) when start and end coincide, the offset is 0 or not finite, the
// boundary has fewer than 3 points, or no transect crosses the boundary.
bool BuildLinearGrid(const CPoint2D& start, const CPoint2D& end, const CPolyline& boundary, CPolyline& grid,
                     double offset);
