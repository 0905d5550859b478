// Models 3 and 4 share one field order: "$PLCI" / "$LA1KA", slope distance and units, azimuth and
// units, one skipped field, inclination and units. Model 3 takes its units letters in either
// case and reads the inclination as a zenith angle; model 4 takes upper case only.
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

#include <cmath>

namespace
{
// The letter is an upper-case letter; anyCase also takes its lower case.
bool UnitIs(std::string_view units, char letter, bool anyCase)
{
    if (units.empty())
        return false;
    return units[0] == letter || (anyCase && units[0] == letter - 'A' + 'a');
}

bool ParseCraftFields(std::string_view line, CLaserShot& shot, const char* header, bool craft)
{
    laser::CFieldReader fields(line, ',');
    std::string_view field;
    if (!fields.Next(field) || !laser::FieldIs(field, header))
        return false;
    double slope = 0;
    std::string_view units;
    if (!fields.ReadDouble(slope) || !fields.Next(units))
        return false;
    if (UnitIs(units, 'F', craft))
        slope *= laser::kFootFactor;
    shot.m_DistanceValid = shot.m_AzimuthValid = true;
    double azimuth = 0;
    if (!fields.ReadDouble(azimuth))
        shot.m_AzimuthValid = false;
    if (!fields.Next(units))
        return false;
    if (UnitIs(units, 'G', craft))
        azimuth *= laser::kGonsToDegrees;
    if (!fields.Skip())
        return false;
    shot.m_InclinationValid = true;
    double inclination = 0;
    const bool inclinationRead = fields.ReadDouble(inclination);
    if (!inclinationRead)
        shot.m_InclinationValid = false;
    if (!fields.Next(units))
        return false;
    if (UnitIs(units, 'G', false))
        inclination *= laser::kGonsToDegrees;
    shot.m_Distance = slope;
    shot.m_Azimuth = AzimuthDegToMathRad(azimuth);
    if (!craft)
        shot.m_Inclination = DegToRad(inclination) - M_PI / 2;
    else if (inclinationRead)
        shot.m_Inclination = HalfPiMinusAngle(DegToRad(180.0 - inclination));
    return true;
}
} // namespace

bool ParseLaserCraft(CLaserDevice&, std::string_view line, CLaserShot& shot)
{
    return ParseCraftFields(line, shot, "$PLCI", true);
}

bool ParseLaserAtlanta(CLaserDevice&, std::string_view line, CLaserShot& shot)
{
    return ParseCraftFields(line, shot, "$LA1KA", false);
}
