#include "coordsys/GeodeticTransform.h"

#include "coordsys/ConvertUnits.h"
#include "coordsys/CoordSysServices.h"
#include "geometry/CPoint2D.h"
#include "ui/ModalLoops.h"

#include <algorithm>
#include <cmath>
#include <cstring>

Input_Trans_Params ForwardTransParams{};
Input_Trans_Params InverseTransParams{};
int AutoUtmZone = 0;
bool AutoZoneWarning = true;

namespace
{
// Set while a transformation uses the shared records.
bool g_converting = false;
void PutText(char16_t* field, const CString& text, bool terminateAt259)
{
    std::memset(field, 0, 260 * sizeof(char16_t));
    int n = std::min(text.GetLength(), terminateAt259 ? 259 : 260);
    for (int i = 0; i < n; ++i)
        field[i] = static_cast<char16_t>(text[i]);
}

CString CollapseBackslashes(const CString& path)
{
    CString out;
    for (int i = 0; i < path.GetLength(); ++i)
    {
        if (path[i] == L'\\' && out.GetLength() > 0 && out[out.GetLength() - 1] == L'\\')
            continue;
        out += path[i];
    }
    return out;
}

// The warning about positions in two zones. Conversions run everywhere (paints of the map, GPS
// fixes, the status line, exports): the warning is posted, so it opens once the handler or
// paint that converted has finished, and only one is up or waiting at a time. The zones it
// names are the last two found apart, also when they changed while it waited.
CBoxSource& ZoneWarnings()
{
    static CBoxSource source;
    return source;
}
int g_zoneA = 0, g_zoneB = 0, g_zoneMethod = 0, g_zoneSystem = 0;

void ShowZoneWarning()
{
    int lower = std::min(g_zoneA, g_zoneB), higher = std::max(g_zoneA, g_zoneB);
    CString lowName = GetZoneString(g_zoneMethod, g_zoneSystem, lower, true, false, false);
    CString highName = GetZoneString(g_zoneMethod, g_zoneSystem, higher, true, false, false);
    CString format = CoordSysText(
        337,
        L"You have chosen the Automatic UTM zone setting. Your location, project and/or waypoints are in "
        L"more than one UTM zone. This will affect the distance computations and data is display.\nYou "
        L"should go back to your settings and select one of these two UTM zones:\n\"%s\",\"%s\".");
    CString text;
    text.Format(format.GetString(), lowName, highName);
    int answer = CoordSysServices().ShowMessageDontAsk(text, 1, 0, CString(), CString());
    if (answer < 0)
        AutoZoneWarning = false;
}

void PostZoneWarning(int zoneA, int zoneB, int method, int system)
{
    g_zoneA = zoneA;
    g_zoneB = zoneB;
    g_zoneMethod = method;
    g_zoneSystem = system;
    ZoneWarnings().Post(
        []
        {
            // Switched off meanwhile (the box of an earlier warning was ticked): nothing to say.
            if (AutoZoneWarning)
                ShowZoneWarning();
        });
}

// The warning that datum grids a transformation needed could not be found: without them positions
// are shifted by a less accurate transformation, or not at all between NAD27 and NAD83. Each grid
// is named once; like the zone warning the box is posted, and names found while it waits join it.
CBoxSource& GridWarnings()
{
    static CBoxSource source;
    return source;
}
CString g_missingGrids;

void ReportMissingGrids()
{
    const CString grids = Geodetic_TakeMissingGrids();
    if (grids.IsEmpty())
        return;
    if (!g_missingGrids.IsEmpty())
        g_missingGrids += L", ";
    g_missingGrids += grids;
    GridWarnings().Post(
        []
        {
            const CString names = g_missingGrids;
            g_missingGrids.Empty();
            if (names.IsEmpty())
                return;
            CString format = CoordSysText(
                338, L"WARNING: The datum transformation needs the grid file(s) %s, which are not in the GeoData "
                     L"folder. Positions between the datums may be several metres off.");
            CString text;
            text.Format(format.GetString(), names.GetString());
            CoordSysServices().ShowMessage(text, 0x30);
        });
}
} // namespace

bool InitGeodeticParams()
{
    CCoordSysServices& services = CoordSysServices();
    CZoneSettings s = services.GetZoneSettings();
    const int method = s.nZoneMethod;
    const int sys = method == 0 ? s.nZoneSysNAD : s.nZoneSys3D;
    const int datum = method == 0 ? s.nZoneHDatumNAD : s.nZoneHDatum3D;
    const int zone = method == 0 ? s.nZoneNAD : s.nZone3D;

    Input_Trans_Params& f = ForwardTransParams;
    f.InMethod = static_cast<int16_t>(method);
    f.InCoordSys = static_cast<int16_t>(GetGeodeticIndex(method));
    f.InReserved1 = 0;
    f.InHDatum = static_cast<int16_t>(method == 0 ? 3 : 1);
    f.InReserved2 = 0;
    f.InZone = -1;
    f.ReservedDouble = 0;
    f.InReserved3 = f.InReserved4 = 0;
    PutText(f.InFile, CString(), true);
    f.OutCoordSys = static_cast<int16_t>(sys);
    f.OutReserved1 = 0;
    f.OutHDatum = static_cast<int16_t>(datum);
    f.OutReserved2 = 0;
    f.OutZone = static_cast<int16_t>(zone);
    f.OutReserved3 = f.OutReserved4 = 0;
    PutText(f.OutFile, s.strFileDir + s.strZoneName, true);
    CString dataDir = CollapseBackslashes(s.strAppDir + L"\\GeoData\\");
    PutText(f.DataDir, dataDir, true);
    PutText(f.FurtherPath1, CString(), true);
    PutText(f.FurtherPath2, CString(), true);

    Input_Trans_Params& i = InverseTransParams;
    int shifted = sys;
    if (method != 0 ? sys >= 2 : sys >= 4)
        shifted = sys + 1;
    i.InMethod = static_cast<int16_t>(method);
    i.InCoordSys = static_cast<int16_t>(shifted);
    i.InReserved1 = 0;
    i.InHDatum = static_cast<int16_t>(datum);
    i.InReserved2 = 0;
    i.InZone = static_cast<int16_t>(method != 0 && s.nZoneHem == 1 ? -zone : zone);
    i.ReservedDouble = 0;
    i.InReserved3 = i.InReserved4 = 0;
    i.OutCoordSys = static_cast<int16_t>(GetGeodeticIndex(method));
    i.OutReserved1 = 0;
    i.OutHDatum = static_cast<int16_t>(method == 0 ? 3 : 1);
    i.OutReserved2 = 0;
    i.OutZone = -1;
    i.OutReserved3 = i.OutReserved4 = 0;
    std::memcpy(i.InFile, f.OutFile, sizeof i.InFile);
    std::memset(i.OutFile, 0, sizeof i.OutFile);
    std::memcpy(i.DataDir, f.DataDir, sizeof i.DataDir);
    std::memset(i.FurtherPath1, 0, sizeof i.FurtherPath1);
    std::memset(i.FurtherPath2, 0, sizeof i.FurtherPath2);

    // A custom zone's definition file is read again for the zone set up now.
    Geodetic_ForgetDefinitions();
    services.InvalidateAllProjections();
    AutoUtmZone = 0;

    if (method == 0 && s.nZoneHDatumNAD == 0)
    {
        if (!services.FileExists(dataDir + L"CONUS.LOS") || !services.FileExists(dataDir + L"CONUS.LAS"))
            services.ShowMessageId(32987, 0x30);
    }
    return true;
}

bool LatLonToGrid(double lat, double lon, double height, double& easting, double& northing, double& outHeight,
                  bool radians)
{
    // A transformation through the shared records never starts inside another one.
    if (g_converting)
        return false;
    g_converting = true;
    const double pLat = radians ? RadToSignedDms(lat) : DegToSignedDms(lat);
    const double pLon = radians ? RadToSignedDms(lon) : DegToSignedDms(lon);
    Input_Trans_Params& f = ForwardTransParams;
    f.InCoord1 = pLat;
    f.InCoord2 = pLon;
    f.InHeight = height;
    GeodeticStatus status{};
    GeodeticResult result{};
    if (Geodetic_Transformation(&f, &status, &result) != 1)
    {
        g_converting = false;
        return false;
    }
    double e = result.Coord2, n = result.Coord1, h = result.Height;

    const int method = f.InMethod;
    bool warn = false;
    int previousZone = 0;
    const int zoneUsed = status.ZoneUsed;
    // A position that was never set (latitude and longitude both 0) lies in the prime meridian's
    // zone whatever zone the data are in: it is converted there, but it neither becomes the zone
    // in use nor warns that the data lie in two zones.
    const bool unset = lat == 0.0 && lon == 0.0;
    if (!unset && f.OutZone == 0 && f.OutCoordSys == static_cast<int16_t>(GetUTMIndex(method, true)))
    {
        // The zone conflict is recorded here and reported once the records are no longer in use.
        if (AutoUtmZone != 0 && AutoZoneWarning && AutoUtmZone != zoneUsed)
        {
            warn = true;
            previousZone = AutoUtmZone;
        }
        InverseTransParams.InZone = static_cast<int16_t>(zoneUsed);
        AutoUtmZone = zoneUsed;
    }

    CZoneSettings s = CoordSysServices().GetZoneSettings();
    const int selectedSys = method == 0 ? s.nZoneSysNAD : s.nZoneSys3D;
    if (s.bUseZoneFile && s.bZoneRecordValid && selectedSys != GetCustomIndex(method, true))
    {
        double local = h;
        if (Local_Height(s.zoneBlock, pLat, pLon, h, &local) == 1)
            h = local;
    }
    easting = e;
    northing = n;
    outHeight = h;
    g_converting = false;
    if (warn)
        PostZoneWarning(previousZone, zoneUsed, method, f.OutCoordSys);
    ReportMissingGrids();
    return true;
}

bool GridToLatLon(double easting, double northing, double height, double& lat, double& lon, double& outHeight,
                  bool radians)
{
    if (g_converting)
        return false;
    g_converting = true;
    Input_Trans_Params& i = InverseTransParams;
    i.InCoord1 = northing;
    i.InCoord2 = easting;
    i.InHeight = height;
    GeodeticStatus status{};
    GeodeticResult result{};
    bool ok = Geodetic_Transformation(&i, &status, &result) == 1;
    g_converting = false;
    ReportMissingGrids();
    if (!ok)
        return false;
    lat = radians ? SignedDmsToRad(result.Coord1) : SignedDmsToDeg(result.Coord1);
    lon = radians ? SignedDmsToRad(result.Coord2) : SignedDmsToDeg(result.Coord2);
    outHeight = result.Height;
    return true;
}

bool LatLonPointToGrid(CPoint2D& point)
{
    double e = 0, n = 0, h = 0;
    if (!LatLonToGrid(point.y, point.x, 0.0, e, n, h, false))
        return false;
    point.x = e;
    point.y = n;
    return true;
}

bool SideshotLatLon(double& lat, double& lon, double& height, double bearing, double distance)
{
    if (std::fabs(distance) < 1e-5)
        return true;
    double e = 0, n = 0, h = 0;
    if (!LatLonToGrid(lat, lon, height, e, n, h, true))
        return false;
    // The distance is in metres; the grid may be in feet.
    const double unit = GridUnitMetres();
    if (unit <= 0.0)
        return false;
    CPoint2D p(e, n);
    p.MoveSideshot(bearing, distance / unit);
    return GridToLatLon(p.x, p.y, h, lat, lon, height, true);
}

bool GridBearingBetween(double lat1, double lon1, double height1, double lat2, double lon2, double height2,
                        double& bearing)
{
    double e1, n1, h1, e2, n2, h2;
    if (!LatLonToGrid(lat1, lon1, height1, e1, n1, h1, true))
        return false;
    if (!LatLonToGrid(lat2, lon2, height2, e2, n2, h2, true))
        return false;
    bearing = 1.5707963267948966 - std::atan2(n2 - n1, e2 - e1);
    return true;
}

double GeoDeltaPerGridUnit(double lat, double lon)
{
    double e = 0, n = 0, h = 0;
    // A failed transformation gives 0: no usable scale.
    if (!LatLonToGrid(lat, lon, 0.0, e, n, h, true))
        return 0.0;
    double lat2 = lat, lon2 = lon, h2 = 0;
    if (!GridToLatLon(e + 1.0, n, h, lat2, lon2, h2, true))
        return 0.0;
    return std::fabs(lon2 - lon);
}

bool GridSystemEsriWkt(CString& wkt)
{
    std::string text;
    if (Geodetic_GridSystemEsriWkt(&ForwardTransParams, &text) != 1)
        return false;
    wkt = CString(text.c_str());
    return true;
}

double GridUnitMetres()
{
    double unit = 0.0;
    return Geodetic_GridUnit(&ForwardTransParams, &unit) == 1 ? unit : 0.0;
}

CString FormatGeodeticParams()
{
    // Copies: the record is packed, and the formatter takes its arguments by reference.
    const Input_Trans_Params f = ForwardTransParams;
    const int inMethod = f.InMethod, inSys = f.InCoordSys, inR1 = f.InReserved1, inDatum = f.InHDatum,
              inR2 = f.InReserved2, inZone = f.InZone, inR3 = f.InReserved3, inR4 = f.InReserved4;
    const int outSys = f.OutCoordSys, outR1 = f.OutReserved1, outDatum = f.OutHDatum, outR2 = f.OutReserved2,
              outZone = f.OutZone, outR3 = f.OutReserved3, outR4 = f.OutReserved4;
    const double c1 = f.InCoord1, c2 = f.InCoord2, height = f.InHeight, reserved = f.ReservedDouble;
    CString a, b, c, d;
    a.Format(L"%d,%d,%d,%ld,%ld,%ld,", inMethod, inSys, inR1, inDatum, inR2, inZone);
    b.Format(L"%f,%f,%d,%f,%ld,,", c1, c2, inR3, height, inR4);
    c.Format(L"%d,%d,%ld,%ld,%ld,", outSys, outR1, outDatum, outR2, outZone);
    d.Format(L"%d,%ld,%f,,,,", outR3, outR4, reserved);
    return a + b + c + d;
}
