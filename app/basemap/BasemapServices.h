// What the basemap needs from the rest of the program, behind one small interface that the
// program replaces at start-up (SetBasemapServices): the storage and program folders, the text-file
// encoding, the current coordinate system, the symbol icons, the logged-data display options, the
// free-memory figure, the layers of the basemap, the waypoint driver, the layer themes, and the
// undo record that a layer's unload clears. The defaults work without the program.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "ui/WndTypes.h"

class CBasemapFile;
class CCoordSysRef;
class CFont;
class CUdfDisplayOptions;
class CVectorLayer;

// The part of a layer's thematic classification that the layer itself uses: its enabled flag,
// the profile defaults, and the deep copy of the layer settings. The theme classes of the basemap
// user interface implement it.
class CLayerTheme
{
public:
    virtual ~CLayerTheme() = default;
    virtual bool IsEnabled() const { return m_bEnabled; }
    // Disabling resets the theme to its defaults.
    virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    virtual void ReadProfile() {}
    virtual void CopyFrom(const CLayerTheme& other) { m_bEnabled = other.IsEnabled(); }

private:
    bool m_bEnabled = false;
};

class CBasemapServices
{
public:
    virtual ~CBasemapServices() = default;

    // "\Built-in Storage\ORVA\" and the program's own folder, both with a closing separator.
    virtual CString GetStorageFolder() { return L"\\Built-in Storage\\ORVA\\"; }
    virtual CString GetProgramFolder();
    // 1 = Unicode.
    virtual int GetFileEncoding() { return 1; }
    // The application's current coordinate system and its description.
    virtual bool GetCoordSysSetting(CCoordSysRef& setting);
    virtual CString GetCoordSysDescription();
    // The symbol icons (those of the symbol library, then the user symbols).
    virtual int GetSymbolIconCount() { return 0; }
    virtual HICON GetSymbolIcon(int) { return nullptr; }
    // The application's logged-data display options.
    virtual CUdfDisplayOptions& GetUdfDisplayOptions();
    // Free program memory in kilobytes.
    virtual DWORD GetFreeMemoryKB();
    // The latitude/longitude flag of the first basemap layer whose full path is the path; false
    // when no layer has it.
    virtual bool FindLayerLatLon(const CString& path, bool& isLatLon)
    {
        (void)path;
        (void)isLatLon;
        return false;
    }
    // A new driver for waypoint files (layer file type 6), or null.
    virtual CBasemapFile* CreateWaypointDriver() { return nullptr; }
    // A new theme for a layer (the caller owns it).
    virtual CLayerTheme* CreateTheme() { return new CLayerTheme; }
    // Called while a layer unloads: the basemap clears its undo record when it belongs to it.
    virtual void OnLayerUnload(CVectorLayer*) {}
    // Draws the layer's preview (CLayerPreview of the basemap user interface) and stores it in its
    // layer information file; false when no preview was made.
    virtual bool MakeLayerPreview(CVectorLayer&) { return false; }
    // The application's font for previews, or null.
    virtual CFont* GetMapFont() { return nullptr; }
};

// Registers the program's resources and the basemap's own strings and dialogs (once).
void EnsureBasemapResources();

// The services in use; never null.
CBasemapServices& BasemapServices();
// Installs the program's services (not owned); null restores the defaults.
void SetBasemapServices(CBasemapServices* services);
