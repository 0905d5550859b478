// Model 6: "<x>distance;<x>inclination" with a units exchange for every line.
#include "devices/LaserDevice.h"
#include "devices/LaserFields.h"
#include "devices/LaserModels.h"

#include "coordsys/ConvertUnits.h"

#include "core/Time.h"

#include <algorithm>

bool ParseSemicolonFields(CLaserDevice& device, const CString& line, CLaserShot& shot)
{
    // A line starting "<c>" announces the measurement: what the port delivers next is read after
    // it and parsed instead. Any other line is read in place.
    CString following;
    const CString* text = &line;
    if (line.GetLength() >= 3 && line[0] == L'<' && line[1] == L'c' && line[2] == L'>' &&
        device.m_SerialPort.IsOpen())
    {
        Sleep(500);
        following = line;
        device.m_SerialPort.ReadAvailable(following, nullptr);
        text = &following;
    }
    const bool metric = device.QueryUnits();
    const std::wstring_view all(text->GetString(), static_cast<size_t>(text->GetLength()));
    const size_t split = all.find(L';');
    if (split == std::wstring_view::npos)
        return false;
    const size_t end = std::min(all.find(L';', split + 1), all.size());
    const std::wstring_view first = all.substr(0, split);
    const std::wstring_view second = all.substr(split + 1, end - split - 1);
    double distance = 0;
    double inclination = 0;
    if (first.empty() || !laser::FieldDouble(first.substr(1), distance))
        return false;
    if (second.empty() || !laser::FieldDouble(second.substr(1), inclination))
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
