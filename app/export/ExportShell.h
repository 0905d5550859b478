// What the export and unpack code needs from the application shell, the basemap and the map
// control, behind one narrow interface: the application's coordinate and unit settings, its
// folders and open project, the coordinate-system description, the program version and text
// encoding, the folder of layer information files, the re-targeting of basemap configuration
// files and the merge of saved map views files. The program implements it (the shell's export
// wiring) and hands it to every dialog and exporter it makes; there is no default.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "project/ProjectApp.h"

#include <vector>

class COrvaFieldDoc;

// The application settings that an export and its projection files follow (the application's
// profile keys in brackets). They are read where they live, in the application; the export keeps
// no copy of its own.
struct CExportSettings
{
    int nCoordSys = 0;      // "CoordSys": 0 latitude/longitude, 1 northing/easting
    int nUnits = 0;         // "Units": 0 Meters .. 7 Nautical Miles
    int nZoneMethod = 1;    // "ZoneMethod"
    int nZoneSys3D = 1;     // "ZoneSys3D"
    int nZoneSysNAD = 1;    // "ZoneSysNAD"
    int nZoneHDatum3D = 1;  // "ZoneHDatum3D"
    int nZoneHDatumNAD = 1; // "ZoneHDatumNAD"
    int nZone3D = 0;        // "Zone3D"
    int nZoneNAD = 0;       // "ZoneNAD"
    int nZoneHem = 0;       // "ZoneHem"
};

// Every application setting that the File Export dialog swaps for the export's own set while it
// is open (the application's profile keys in brackets), and the zone record of the zone-file
// settings, which is kept and given back but not stored with the export set.
struct CExportSettingSet
{
    CString strOperator;       // "Op", the user name
    CExportSettings settings;  // coordinate format, distance unit and zone
    int nAreaUnits = 3;        // "AreaUnits"
    int nBearingStyle = 0;     // "BearingStyle"
    bool bUseZoneFile = false; // "Use Zone File"
    CString strZoneFile;       // "Z.File"
    CZoneRecord zoneRecord;
};

class IExportShell
{
public:
    virtual ~IExportShell() = default;

    // The application's current settings.
    virtual CExportSettings GetSettings() = 0;
    // The swapped set as the application holds it now, and a set put into the application: every
    // conversion and display of the program follows it at once. With store, the application's
    // own profile keys are written from it as well (the project's set coming back after the
    // dialog replaces what "Projections..." stored of the export set).
    virtual CExportSettingSet GetSettingSet() = 0;
    virtual void SetSettingSet(const CExportSettingSet& set, bool store) = 0;
    // Tells the open project, its views and listeners that the coordinate settings changed
    // (update hint 11 with 1: the project header is rewritten and the map redrawn).
    virtual void RaiseSettingsChanged() = 0;

    // The open project's document (null without one), and its data file's path.
    virtual COrvaFieldDoc* GetDocument() = 0;
    virtual CString GetProjectPath() = 0;
    // Folders with a trailing backslash: data folder ("FileDir"), program folder.
    virtual CString GetDataFolder() = 0;
    virtual CString GetProgramFolder() = 0;
    // The description of the current coordinate-system setting.
    virtual CString GetCoordSysDescription() = 0;
    virtual CString GetProgramVersion() = 0;
    // The text-encoding setting (1 Unicode).
    virtual int GetFileEncoding() = 0;

    // Basemap services: the folder of the layer information files, and the re-targeting of an
    // unpacked basemap configuration file: every image and layer then names the basemap folder
    // followed by its file name (the new name of a renamed packed file); with fast, the drawing
    // settings that make the map draw faster, with colour, the colours reset. False when the file
    // could not be read or written back.
    virtual CString BuildLayerInfoFolder() = 0;
    virtual bool RetargetPaths(const CString& configPath, const CString& basemapFolder,
                               const std::vector<CString>& oldPaths, const std::vector<CString>& newPaths,
                               bool colour, bool fast) = 0;
    // Map control: merges the views of one saved map views file into another and saves it; false
    // when either cannot be read or the result cannot be saved.
    virtual bool MergeSavedViews(const CString& fromPath, const CString& intoPath) = 0;
};

// Registers the program's resources and the export's own (idempotent).
void EnsureExportResources();
