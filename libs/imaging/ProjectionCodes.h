// The meaning of the codes an image reader puts into a CMapProjection.
//
// Readers fill the record in the geodetic library's own index space (geodetic/Geodetic.h), the
// space in which the program keeps its coordinate-system settings and into which the map control
// copies an image's record unchanged: method, output coordinate system, horizontal datum (a
// position in the datum list of that method and system) and aux (the zone: a UTM zone number,
// negative in the southern hemisphere, or a State Plane zone position).
//
// Some older descriptions of the record use another numbering (coordinate system 3 for
// geographic, datum 1 WGS 84, 2 NAD27, 3 NAD83). Values given in that numbering are converted
// here, once, before they reach a record: ProjectionFromLegacyCodes.
#pragma once

#include "geometry/draw/CMapProjection.h"

#include <cstdint>

namespace ProjectionCodes
{
// Methods.
constexpr std::int16_t kMethodNAD = 0; // North American datums
constexpr std::int16_t kMethod3D = 1;  // datums related through WGS 84

// Coordinate systems of method 0.
constexpr std::int16_t kNADGeographic = 0;
constexpr std::int16_t kNADStatePlane1927 = 1;
constexpr std::int16_t kNADStatePlane1983 = 2;
constexpr std::int16_t kNADUTM = 3;
// Coordinate systems of method 1.
constexpr std::int16_t k3DGeographic = 0;
constexpr std::int16_t k3DUTM = 1;

// Datums of method 0, geographic: NAD27, NAD83, WGS72, WGS84.
constexpr std::int16_t kNADGeoNAD27 = 0;
constexpr std::int16_t kNADGeoNAD83 = 1;
constexpr std::int16_t kNADGeoWGS72 = 2;
constexpr std::int16_t kNADGeoWGS84 = 3;
// Datums of method 0, UTM: NAD27, NAD83. State Plane systems have one datum each (0).
constexpr std::int16_t kNADUTMNAD27 = 0;
constexpr std::int16_t kNADUTMNAD83 = 1;
constexpr std::int16_t kStatePlaneDatum = 0;
// Datums of method 1: WGS72, WGS84, ...
constexpr std::int16_t k3DWGS72 = 0;
constexpr std::int16_t k3DWGS84 = 1;

// One row of a code table: what SetMethod, SetCoordSys, SetHDatum and SetAux receive.
struct Codes
{
    std::int16_t method;
    std::int16_t coordSys;
    std::int16_t datum;
    std::int16_t aux;
};

// The older numbering: coordinate system 3 geographic; datum 1 WGS 84, 2 NAD27, 3 NAD83.
constexpr std::int16_t kLegacyGeographic = 3;
constexpr std::int16_t kLegacyWGS84 = 1;
constexpr std::int16_t kLegacyNAD27 = 2;
constexpr std::int16_t kLegacyNAD83 = 3;

// Converts a geographic system given in the older numbering into the index space; other systems
// are not expressed in it and come back unchanged.
constexpr Codes FromLegacy(Codes legacy)
{
    if (legacy.coordSys != kLegacyGeographic)
        return legacy;
    switch (legacy.datum)
    {
    case kLegacyWGS84:
        return {kMethodNAD, kNADGeographic, kNADGeoWGS84, 0};
    case kLegacyNAD27:
        return {kMethodNAD, kNADGeographic, kNADGeoNAD27, 0};
    case kLegacyNAD83:
        return {kMethodNAD, kNADGeographic, kNADGeoNAD83, 0};
    default:
        return legacy;
    }
}

// Fills the record in the order the readers use.
inline void Apply(const Codes& c, CMapProjection& projection)
{
    projection.SetCoordSys(c.coordSys);
    projection.SetMethod(c.method);
    projection.SetHDatum(c.datum);
    projection.SetAux(c.aux);
}
} // namespace ProjectionCodes
