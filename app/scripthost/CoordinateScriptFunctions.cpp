// Script functions on coordinates and files: conversions between geographic and grid
// coordinates of the current coordinate system and between angle forms, the zone settings,
// plane distances to a line or an area, and files and folders of the program.
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "coordsys/ConvertUnits.h"
#include "coordsys/CoordSysServices.h"
#include "coordsys/GeodeticTransform.h"
#include "core/CFile.h"
#include "foundation/FileHelpers.h"
#include "geometry/CPolyline.h"

using namespace scriptvalues;

namespace
{
// A conversion that fails gives -1 rather than a position of zeros that a script would take for
// a valid one.
CBasicVariable Coordinates(COrvaBasic*, CBasicVarArray& args, int selector)
{
    // Three arguments are required for every selector, although the angle conversions use only the
    // first two. A script that converts a single angle still has to pass all three.
    if (args.size() < 3)
        return Failure();
    const double a = ArgNumber(args, 0);
    const double b = ArgNumber(args, 1);
    const double c = ArgNumber(args, 2);
    CBasicVariable result;
    switch (selector)
    {
    case 0:
    case 1:
    {
        double x = 0.0, y = 0.0, z = 0.0;
        // Both transforms write through x, y and z and report success separately. The flag has to
        // be tested before the items are added, since the zeros set above could otherwise reach
        // the script.
        const bool ok =
            selector == 0 ? LatLonToGrid(a, b, c, x, y, z, true) : GridToLatLon(a, b, c, x, y, z, true);
        if (!ok)
            return Failure();
        result.AddItem(x);
        result.AddItem(y);
        result.AddItem(z);
        return result;
    }
    // The factor is pi / 180, so 90 degrees become about 1.5708 radians. Case 3 multiplies by the
    // inverse, 180 / pi.
    case 2:
        result.AddItem(a * 0.017453292519943295);
        result.AddItem(b * 0.017453292519943295);
        return result;
    case 3:
        result.AddItem(a * 57.29577951308232);
        result.AddItem(b * 57.29577951308232);
        return result;
    case 4:
        result.AddItem(RadToSignedDms(a));
        result.AddItem(RadToSignedDms(b));
        return result;
    case 5:
        result.AddItem(SignedDmsToRad(a));
        result.AddItem(SignedDmsToRad(b));
        return result;
    default:
        return Unset();
    }
}

// Gives eleven items in a fixed order: nine zone numbers, then whether a named coordinate system
// is in use, then its name. Scripts read them by position, so a new item belongs at the end. The
// name is added even when the flag is false, which keeps the count constant.
CBasicVariable CoordSys(COrvaBasic*, CBasicVarArray&, int)
{
    const CZoneSettings s = CoordSysServices().GetZoneSettings();
    CString name;
    const bool named = ScriptApplication().GetNamedCoordSys(name);
    CBasicVariable result;
    for (int value : {s.nZoneMethod, s.nZoneSys3D, s.nZoneSysNAD, s.nZoneHDatum3D, s.nZoneHDatumNAD,
                      s.nZone3D, s.nZoneNAD, AutoUtmZone, s.nZoneHem})
        result.AddItem(value);
    result.AddItem(named);
    result.AddItem(name);
    return result;
}

// Selector 0: distance to the line; 1: distance to the area (0 inside). The point is used as
// given: rounding it to whole map units would make the distances useless in degrees.
CBasicVariable Distance(COrvaBasic*, CBasicVarArray& args, int selector)
{
    if (args.size() < 2)
        return Failure();
    const CBasicVariable& coords = args[0];
    // The first argument is a flat list x, y, x, y. Integer division drops an odd last item: 7
    // items make 3 points.
    const int count = coords.GetNumItems() / 2;
    if (count < 1 || args[1].GetNumItems() < 2)
        return Failure();
    // The selector is checked before the wait cursor is switched on, so this early return cannot
    // leave the cursor on.
    if (selector != 0 && selector != 1)
        return Failure();
    // A return added between here and the matching call with false would leave the wait cursor
    // showing.
    ScriptApplication().SetWaitCursor(true);
    CPolyline line;
    for (int i = 0; i < count; ++i)
        line.AddPoint(ItemNumber(coords, 2 * i), ItemNumber(coords, 2 * i + 1));
    const CPoint2D point(ItemNumber(args[1], 0), ItemNumber(args[1], 1));
    double distance = 0.0;
    if (selector == 1)
    {
        // Closing adds the edge from the last point back to the first, so a point near that edge
        // is measured to it and not to a farther one.
        line.ClosePolygon();
        distance = line.PointInPolygon(point) ? 0.0 : line.DistanceTo(point);
    }
    else
        distance = line.DistanceTo(point);
    ScriptApplication().SetWaitCursor(false);
    return CBasicVariable(distance);
}

CBasicVariable FileExistsFn(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    return CBasicVariable(FileExists(args[0].GetStringValue()));
}

CBasicVariable FileDelete(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    // Removal reports trouble by exception. It is turned into a failure result here so that it
    // does not travel on into the script engine.
    try
    {
        CFile::Remove(args[0].GetStringValue());
    }
    catch (CFileException* e)
    {
        // The exception is caught as a pointer, so it has to be released with its own Delete
        // before the function returns.
        e->Delete();
        return Failure();
    }
    return CBasicVariable(1.0);
}

// The order is program, data, backup folder, and scripts pick them by position.
CBasicVariable GetDirs(COrvaBasic*, CBasicVarArray&, int)
{
    IScriptApplication& app = ScriptApplication();
    CBasicVariable result;
    result.AddItem(app.GetProgramFolder());
    result.AddItem(app.GetDataFolder());
    result.AddItem(app.GetBackupFolder());
    return result;
}

// Five file names by position: project, feature, waypoint, basemap configuration and last export.
// The selector is ignored, so the 2 in the table has no effect.
CBasicVariable GetSysFiles(COrvaBasic*, CBasicVarArray&, int)
{
    IScriptApplication& app = ScriptApplication();
    CBasicVariable result;
    result.AddItem(app.GetProjectFile());
    result.AddItem(app.GetFeatureFile());
    result.AddItem(app.GetWaypointFile());
    result.AddItem(app.GetBasemapConfigFile());
    result.AddItem(app.GetLastExportFile());
    return result;
}

// The selectors must agree with the cases in Coordinates. They do not follow the order of the
// rows: radtodeg is 3 and degtorad is 2, dms2rad is 5 and rad2dms is 4.
const SScriptFunction kCoordinateFunctions[] = {
    {L"orva_coord_latlontometers", Coordinates, 0},
    {L"orva_coord_meterstolatlon", Coordinates, 1},
    {L"orva_coord_radtodeg", Coordinates, 3},
    {L"orva_coord_degtorad", Coordinates, 2},
    {L"orva_coord_dms2rad", Coordinates, 5},
    {L"orva_coord_rad2dms", Coordinates, 4},
    {L"orva_coordsys", CoordSys, 0},
    {L"orva_distance_toline", Distance, 0},
    {L"orva_distance_topolygon", Distance, 1},
};

const SScriptFunction kFileFunctions[] = {
    {L"orva_file_exists", FileExistsFn, 0},
    {L"orva_getdirs", GetDirs, 0},
    {L"orva_getsysfiles", GetSysFiles, 2},
    {L"orva_filedelete", FileDelete, 0},
};
} // namespace

// This source supplies two families, this one and the file functions below, and each has to be
// fetched separately.
SScriptFunctionFamily GetCoordinateScriptFunctions()
{
    return {kCoordinateFunctions, std::size(kCoordinateFunctions)};
}

SScriptFunctionFamily GetFileScriptFunctions()
{
    return {kFileFunctions, std::size(kFileFunctions)};
}
