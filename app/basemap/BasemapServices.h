// What the basemap needs from the rest of the program, behind one small interface that the
// program replaces at start-up (SetBasemapServices): the storage and program folders, the text-file
// encoding, the current coordinate system, the symbol icons, the logged-data display options, the
// free-memory figure, the layers of the basemap, the waypoint driver, the layer themes, and the
// undo record that a layer's unload clears. Until the program installs its services every call
// fails loudly.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "ui/WndTypes.h"

#include <cstdint>
#include <vector>

class CBasemapFile;
class CCoordSysRef;
class CFont;
class CUdfDisplayOptions;
class CVectorLayer;

// The part of a layer's thematic classification that the layer itself uses: its enabled flag,
// the profile defaults, and the deep copy of the layer settings. The theme classes of the basemap
// user interface implement it.
// What a basemap configuration file keeps of a layer's theme: its values and its classes.
struct CLayerThemeClassData
{
    double low = 0.0;
    double high = 0.0;
    CString text;
    COLORREF color = 0;
    uint16_t size = 0;
    uint16_t style = 0;
};
struct CLayerThemeData
{
    bool recompute = false;
    CString field;
    int featureKind = 0;
    int valueKind = 0;
    COLORREF rgbStart = 0;
    COLORREF rgbEnd = 0;
    bool rgbSet = false;
    bool rgbRamp = false;
    int sizeStart = 0;
    int sizeEnd = 0;
    int style = 37;
    bool sizeUse = false;
    int classBreaks = 0;
    double minRange = 0.0;
    double maxRange = 0.0;
    bool partMat = false;
    bool manualRange = false;
    std::vector<CLayerThemeClassData> classes;
};

class CLayerTheme
{
public:
    virtual ~CLayerTheme() = default;
    virtual bool IsEnabled() const { return m_bEnabled; }
    // Disabling resets the theme to its defaults.
    virtual void SetEnabled(bool enabled) { m_bEnabled = enabled; }
    virtual void ReadProfile() {}
    virtual void CopyFrom(const CLayerTheme& other)
    {
        m_bEnabled = other.IsEnabled();
        other.GetConfigData(m_Data);
    }
    // The values the basemap configuration file writes and reads; ResetConfig restores the
    // defaults and deletes the classes.
    virtual void GetConfigData(CLayerThemeData& data) const { data = m_Data; }
    virtual void SetConfigData(const CLayerThemeData& data) { m_Data = data; }
    virtual void ResetConfig() { m_Data = CLayerThemeData(); }
    // While the basemap loads the layer with the theme enabled: the theme takes the layer's file
    // name, recomputes its classes when its recompute flag is set, and is applied to the elements.
    virtual void ApplyAtLoad(CVectorLayer&) {}
    // When the layers are reloaded: applied again when the theme's re-apply flag is set.
    virtual void ReapplyIfFlagged(CVectorLayer&) {}
    // Classes one element again from its record (after a value of it was edited); true when the
    // theme classified it. A theme without classes of its own classifies nothing.
    virtual bool ApplyToElement(CVectorLayer&, uint32_t) { return false; }

private:
    bool m_bEnabled = false;
    CLayerThemeData m_Data;
};

// Clears the application basemap's undo record when it names the layer.
void NotifyBasemapLayerUnload(CVectorLayer* layer);

class CBasemapServices
{
public:
    virtual ~CBasemapServices() = default;

    // "\Built-in Storage\ORVA\" and the program's own folder, both with a closing separator.
    virtual CString GetStorageFolder() = 0;
    virtual CString GetProgramFolder() = 0;
    // 1 = Unicode.
    virtual int GetFileEncoding() = 0;
    // The application's current coordinate system and its description.
    virtual bool GetCoordSysSetting(CCoordSysRef& setting) = 0;
    virtual CString GetCoordSysDescription() = 0;
    // The symbol icons (those of the symbol library, then the user symbols).
    virtual int GetSymbolIconCount() = 0;
    virtual HICON GetSymbolIcon(int index) = 0;
    // The application's logged-data display options.
    virtual CUdfDisplayOptions& GetUdfDisplayOptions() = 0;
    // Free program memory in kilobytes.
    virtual DWORD GetFreeMemoryKB() = 0;
    // The latitude/longitude flag of the first basemap layer whose full path is the path; false
    // when no layer has it.
    virtual bool FindLayerLatLon(const CString& path, bool& isLatLon) = 0;
    // A new driver for waypoint files (layer file type 6), or null.
    virtual CBasemapFile* CreateWaypointDriver() = 0;
    // A new theme for a layer (the caller owns it).
    virtual CLayerTheme* CreateTheme() = 0;
    // Called while a layer unloads: the basemap clears its undo record when it belongs to it.
    virtual void OnLayerUnload(CVectorLayer* layer) = 0;
    // Draws the layer's preview (CLayerPreview of the basemap user interface) and stores it in its
    // layer information file; false when no preview was made.
    virtual bool MakeLayerPreview(CVectorLayer& layer) = 0;
    // The application's font for previews, or null.
    virtual CFont* GetMapFont() = 0;
};

// The free memory in kilobytes, sampled at most four times a second: reading the system's
// figures costs far more than loading an element, and a load asks for every element.
DWORD SampledFreeMemoryKB();

// Registers the program's resources and the basemap's own strings and dialogs (once).
void EnsureBasemapResources();

// The services installed; before the program installs its own, every call throws.
CBasemapServices& BasemapServices();
bool BasemapServicesInstalled();
// Installs the program's services (not owned); null uninstalls them.
void SetBasemapServices(CBasemapServices* services);
