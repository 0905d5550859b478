// Logged area features hold one boundary each. An area that the buffer engine hands out as an
// outline with holes (rings inside it) is turned into one closed ring: the outline is walked, a zero-width
// cut leads in to a hole, the hole is walked the other way round and the cut leads back out. The area that
// ring encloses (the shoelace sum every reader of the project and of its exports computes) is the outline's
// area less the holes', and a point in a hole lies outside it.
#pragma once

#include "geometry/CPolyline.h"

#include <vector>

// The rings of one engine run, closed (first point repeated at the end), as areas: a ring that
// lies inside an odd number of others is a hole of the smallest of them and is joined into it by
// a cut; every other ring is an outline and gives one closed ring (counter-clockwise). A hole is
// never handed out as an area of its own, and an outline whose hole cannot be cut in (crossing
// rings) is not handed out filled. Outlines keep their order.
std::vector<CPolyline> JoinHolesToOutlines(const std::vector<CPolyline>& rings);
