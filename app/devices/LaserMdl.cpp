// Model 7: "$PMDLA,HV,<x>,<x>,<azimuth>,<u>,<inclination>,<u>,<slope distance>,<u>".
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/CTokenizer.h"

bool ParseMdl(CLaserDevice&, const CString& line, CLaserShot& shot)
{
    CTokenizer fields(line, L",", false);
    CString field;
    if (!fields.NextToken(field) || field != L"$PMDLA")
        return false;
    if (!fields.NextToken(field) || field != L"HV")
        return false;
    if (!fields.NextToken(field) || !fields.NextToken(field))
        return false;
    double azimuth = 0;
    const bool azimuthRead = fields.ReadDouble(azimuth);
    shot.m_AzimuthValid = azimuthRead;
    CString units;
    if (!fields.NextToken(units))
        return false;
    if (!units.IsEmpty() && units[0] == L'G')
        azimuth *= laser::kGonsToDegrees;
    shot.m_Azimuth = AzimuthDegToMathRad(azimuth);
    double inclination = 0;
    if (!fields.ReadDouble(inclination) || !fields.NextToken(units))
        return false;
    if (!units.IsEmpty() && units[0] == L'G')
        inclination *= laser::kGonsToDegrees;
    shot.m_InclinationValid = true;
    shot.m_Inclination = DegToRad(inclination);
    double distance = 0;
    if (!fields.ReadDouble(distance) || !fields.NextToken(units))
        return false;
    if (!units.IsEmpty() && units[0] == L'F')
        distance *= laser::kFootFactor;
    shot.m_DistanceValid = true;
    shot.m_Distance = distance;
    return true;
}
