// Model 0: "$PLTIT,HV,<hd>,<u>,<az>,<u>,<inc>,<u>,<sd>,<u>" (or "$PLTIC3").
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/CTokenizer.h"

bool ParseLti(CLaserDevice&, const CString& line, CLaserShot& shot)
{
    CTokenizer fields(line, L",", false);
    CString field;
    if (!fields.NextToken(field) || (field != L"$PLTIT" && field != L"$PLTIC3"))
        return false;
    if (!fields.NextToken(field) || field != L"HV")
        return false;
    double horizontal = 0;
    CString units;
    if (!fields.ReadDouble(horizontal) || !fields.NextToken(units))
        return false;
    double azimuth = 0;
    shot.m_AzimuthValid = true;
    if (!fields.ReadDouble(azimuth))
        shot.m_AzimuthValid = false;
    CString azimuthUnits;
    if (!fields.NextToken(azimuthUnits))
        return false;
    double inclination = 0;
    CString inclinationUnits;
    if (!fields.ReadDouble(inclination) || !fields.NextToken(inclinationUnits))
        return false;
    double slope = 0;
    CString slopeUnits;
    if (!fields.ReadDouble(slope) || !fields.NextToken(slopeUnits))
        return false;
    if (!slopeUnits.IsEmpty() && slopeUnits[0] == L'F')
        slope *= laser::kFootFactor;
    if (!azimuthUnits.IsEmpty() && azimuthUnits[0] == L'G')
        azimuth *= laser::kGonsToDegrees;
    if (!inclinationUnits.IsEmpty() && inclinationUnits[0] == L'G')
        inclination *= laser::kGonsToDegrees;
    shot.m_Distance = slope;
    shot.m_Azimuth = AzimuthDegToMathRad(azimuth);
    shot.m_Inclination = DegToRad(inclination);
    shot.m_DistanceValid = shot.m_InclinationValid = true;
    return true;
}
