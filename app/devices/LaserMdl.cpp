// Model 7: "$PMDLA,HV,<x>,<x>,<azimuth>,<u>,<inclination>,<u>,<slope distance>,<u>".
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

// Reads the comma-separated fields strictly in order, fills the shot as it goes and rejects the
// line at the first required field that fails, so a false return can leave the shot partly filled.
// An unreadable azimuth alone does not reject the line; it only clears that flag.
bool ParseMdl(CLaserDevice&, std::string_view line, CLaserShot& shot)
{
    laser::CFieldReader fields(line, ',');
    std::string_view field;
    if (!fields.Next(field) || !laser::FieldIs(field, "$PMDLA"))
        return false;
    if (!fields.Next(field) || !laser::FieldIs(field, "HV"))
        return false;
    if (!fields.Skip() || !fields.Skip())
        return false;
    double azimuth = 0;
    const bool azimuthRead = fields.ReadDouble(azimuth);
    shot.m_AzimuthValid = azimuthRead;
    std::string_view units;
    if (!fields.Next(units))
        return false;
    // Only a leading G converts: 100 gons become 90 degrees.
    if (laser::FirstOf(units) == 'G')
        azimuth *= laser::kGonsToDegrees;
    shot.m_Azimuth = AzimuthDegToMathRad(azimuth);
    double inclination = 0;
    if (!fields.ReadDouble(inclination) || !fields.Next(units))
        return false;
    if (laser::FirstOf(units) == 'G')
        inclination *= laser::kGonsToDegrees;
    shot.m_InclinationValid = true;
    shot.m_Inclination = DegToRad(inclination);
    double distance = 0;
    if (!fields.ReadDouble(distance) || !fields.Next(units))
        return false;
    // 100 with unit F becomes about 30.48; other units are taken as metres.
    if (laser::FirstOf(units) == 'F')
        distance *= laser::kFootFactor;
    shot.m_DistanceValid = true;
    shot.m_Distance = distance;
    return true;
}
