// Model 6: "<x>distance;<x>inclination" with a units exchange for every line.
#include "devices/LaserDevice.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"
#include "foundation/NumberHelpers.h"

#include "core/Time.h"

bool ParseSemicolonFields(CLaserDevice& device, const CString& line, CLaserShot& shot)
{
    CString text = line;
    if (text.Left(3) == CString(L"<c>") && device.m_SerialPort.IsOpen())
    {
        Sleep(500);
        device.m_SerialPort.ReadAvailable(text, nullptr);
    }
    const bool metric = device.QueryUnits();
    const int split = text.Find(L';');
    if (split < 0)
        return false;
    int end = text.Find(L';', split + 1);
    if (end < 0)
        end = text.GetLength();
    const CString first = text.Left(split);
    const CString second = text.Mid(split + 1, end - split - 1);
    double distance = 0;
    double inclination = 0;
    int left = 0;
    if (first.GetLength() < 1 || !ParseDouble(first.Mid(1), distance, left))
        return false;
    if (second.GetLength() < 1 || !ParseDouble(second.Mid(1), inclination, left))
        return false;
    if (!metric)
        distance *= laser::kFootFactor;
    shot.m_Distance = distance;
    shot.m_Inclination = DegToRad(inclination);
    shot.m_DistanceValid = true;
    shot.m_AzimuthValid = false;
    shot.m_InclinationValid = true;
    return true;
}
