// The area a grid is laid over: a logged area feature highlighted in the view, or a region
// element of a vector basemap picked on the map (map mode 1), as the outline and rings in
// projected coordinates and the enclosed area. The functions append to what they are given.
#pragma once

#include "geometry/CPolyline.h"

#include <vector>

bool GetSelectedRegionOutline(CPolyline& outline);
bool GetSelectedRegionRings(std::vector<CPolyline>& rings);
bool GetHighlightedAreaOutline(CPolyline& outline);
bool GetHighlightedAreaSize(double& area);
bool GetSelectedRegionSize(double& area);

// The outline and rings by the map mode (the basemap region in mode 1, else the highlighted
// feature, whose outline is also its one ring); false when there is no suitable selection.
bool GetGridArea(CPolyline& outline, std::vector<CPolyline>& rings);
bool GetGridAreaSize(double& area);
// Whether a suitable area is selected (region or multi-region element in mode 1, else a
// highlighted area feature).
bool IsGridAreaSelected();
