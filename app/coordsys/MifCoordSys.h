// The CoordSys clause of a MapInfo interchange file ("CoordSys Earth Projection 8, 104, "m", -123,
// 0, 0.9996, 500000, 0"): whether the coordinates are longitudes and latitudes, the length of
// their linear unit, and the system as a PROJ definition for the projections and datums this
// reader knows (longitude/latitude, transverse Mercator, Lambert conformal conic, Albers equal
// area and Mercator on NAD 1927, NAD 1983 and WGS 1984).
#pragma once

#include "core/CString.h"

#include <string>

struct MifCoordSys
{
    bool latLon = false;
    // Metres per unit of the coordinates; 0 when the clause names no unit (longitude/latitude).
    double unitMetres = 0.0;
    // Empty when the projection or the datum is not one this reader knows.
    std::string definition;
};

// The metres of a MapInfo unit name ("m", "ft", "survey ft", "km", "mi", ...); 0 when unknown.
double MifUnitMetres(const CString& name);
// Reads one CoordSys line; false when the line is not a CoordSys clause of the Earth or a
// non-earth plane (a plane has a unit and no definition).
bool ParseMifCoordSys(const CString& line, MifCoordSys& out);
