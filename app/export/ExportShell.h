// What the export and unpack code needs from the application shell, the basemap and the map
// control, behind one narrow interface: the application's coordinate and unit settings (which the
// File Export dialog swaps for the export set while it is open), its folders and open project,
// the coordinate-system description, the program version and text encoding, the basemap folder of
// layer information files, the re-targeting of basemap configuration files and the merge of saved
// map views files. The program installs its implementation at start-up (SetExportShell); the
// default works headless on the project code's application state.
#pragma once

#include "coordsys/CCoordSysInfo.h"
#include "core/CString.h"
#include "core/WinTypes.h"

#include <vector>

class COrvaFieldDoc;

// The application settings that the File Export dialog swaps (profile keys without the
// "_FileExport" suffix in brackets).
struct CExportSettings
{
    CString strUser;          // "Op"
    int nCoordSys = 0;        // "CoordSys": 0 latitude/longitude, 1 northing/easting
    int nUnits = 0;           // "Units": 0 Meters .. 7 Nautical Miles
    int nAreaUnits = 0;       // "AreaUnits"
    int nBearingStyle = 0;    // "BearingStyle"
    BYTE bUseZoneFile = 0;    // "Use Zone File"
    CString strZoneFile;      // "Z.File"
    int nZoneMethod = 1;      // "ZoneMethod"
    int nZoneSys3D = 1;       // "ZoneSys3D"
    int nZoneSysNAD = 1;      // "ZoneSysNAD"
    int nZoneHDatum3D = 1;    // "ZoneHDatum3D"
    int nZoneHDatumNAD = 1;   // "ZoneHDatumNAD"
    int nZone3D = 0;          // "Zone3D"
    int nZoneNAD = 0;         // "ZoneNAD"
    int nZoneHem = 0;         // "ZoneHem"
    CCoordSysInfo zoneRecord; // the zone coordinate-system record (not in the profile)
};

class IExportShell
{
public:
    virtual ~IExportShell() = default;

    // The application's current settings, and replacing them (the conversions of the whole
    // program follow at once).
    virtual CExportSettings GetSettings() = 0;
    virtual void SetSettings(const CExportSettings& settings) = 0;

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
    // Broadcasts an update hint through the document (hint 11 with 1 rewrites the header).
    virtual void UpdateAll(UINT hint, LPARAM data) = 0;

    // Basemap services: the folder of the layer information files, and the re-targeting of a
    // basemap configuration file (false when it could not be rewritten).
    virtual CString BuildLayerInfoFolder() = 0;
    virtual bool RetargetPaths(const CString& configPath, const CString& basemapFolder,
                               const std::vector<CString>& oldPaths, const std::vector<CString>& newPaths,
                               bool colour, bool fast) = 0;
    // Map control: merges the views of one saved map views file into another and saves it.
    virtual bool MergeSavedViews(const CString& fromPath, const CString& intoPath) = 0;
};

// The shell in use; never null.
IExportShell& ExportShell();
// Installs the program's shell (not owned); null restores the default.
void SetExportShell(IExportShell* shell);

// Registers the program's resources and the export's own (idempotent).
void EnsureExportResources();
