// Model 0: "$PLTIT,HV,<hd>,<u>,<az>,<u>,<inc>,<u>,<sd>,<u>" (or "$PLTIC3").
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

// Reads the fields strictly in order and rejects the line at the first required one that is
// missing or wrong. The horizontal distance must be a number but is not used: the shot stores the
// slope distance and inclination, from which other distances can be derived.
bool ParseLti(CLaserDevice&, std::string_view line, CLaserShot& shot)
{
    laser::CFieldReader fields(line, ',');
    std::string_view field;
    if (!fields.Next(field) || (!laser::FieldIs(field, "$PLTIT") && !laser::FieldIs(field, "$PLTIC3")))
        return false;
    if (!fields.Next(field) || !laser::FieldIs(field, "HV"))
        return false;
    double horizontal = 0;
    if (!fields.ReadDouble(horizontal) || !fields.Skip())
        return false;
    double azimuth = 0;
    // An azimuth that cannot be read does not reject the line; the shot is merely marked as having
    // none.
    shot.m_AzimuthValid = true;
    if (!fields.ReadDouble(azimuth))
        shot.m_AzimuthValid = false;
    std::string_view azimuthUnits;
    if (!fields.Next(azimuthUnits))
        return false;
    double inclination = 0;
    std::string_view inclinationUnits;
    if (!fields.ReadDouble(inclination) || !fields.Next(inclinationUnits))
        return false;
    double slope = 0;
    std::string_view slopeUnits;
    if (!fields.ReadDouble(slope) || !fields.Next(slopeUnits))
        return false;
    if (laser::FirstOf(slopeUnits) == 'F')
        slope *= laser::kFootFactor;
    // Units other than G are taken as degrees; 100 gons become 90 degrees.
    if (laser::FirstOf(azimuthUnits) == 'G')
        azimuth *= laser::kGonsToDegrees;
    if (laser::FirstOf(inclinationUnits) == 'G')
        inclination *= laser::kGonsToDegrees;
    shot.m_Distance = slope;
    shot.m_Azimuth = AzimuthDegToMathRad(azimuth);
    shot.m_Inclination = DegToRad(inclination);
    shot.m_DistanceValid = shot.m_InclinationValid = true;
    return true;
}
