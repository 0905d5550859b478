// What the application needs of the basemap to load a project's configuration and check the
// projections of its layers: the basemap installs an implementation at start-up (none: the
// program runs without vector layers).
#pragma once

#include "core/CString.h"

#include <string>

class CCoordSysRef;
class CImageSequence;

// One vector layer of the basemap.
class IShellBasemapLayer
{
public:
    virtual ~IShellBasemapLayer() = default;
    virtual bool IsShown() const = 0;
    virtual bool IsLoaded() const = 0;
    // The layer's full path; empty for a layer without a file.
    virtual CString GetFileName() const = 0;
    // A layer of the project's own data format.
    virtual bool IsProjectData() const = 0;
    // The coordinate system in the layer's information file: 0 none, 1 latitude/longitude, 2 the
    // system given in ref.
    virtual int ReadCoordSys(CCoordSysRef& ref) const = 0;
    // The system as the layer's own file writes it (a projection file's text, an interchange
    // file's CoordSys as a PROJ definition); empty when the layer's information file stores one.
    virtual std::string GetCoordSysDefinition() const = 0;
};

class IShellBasemap
{
public:
    virtual ~IShellBasemap() = default;
    // Reads the configuration file into the basemap and the image list (which it empties first).
    virtual bool ReadConfig(const CString& name, CImageSequence& images) = 0;
    virtual void SetVisible(bool visible) = 0;
    virtual bool IsVisible() const = 0;
    // Clears the shown flag of every layer.
    virtual void HideAllLayers() = 0;
    // Removes every layer (a new project that does not keep the configuration starts without one).
    virtual void ClearLayers() = 0;
    // Loads shown layers that are not loaded; true when one still had to be loaded.
    virtual bool ReloadLayers() = 0;
    virtual int GetLayerCount() const = 0;
    virtual IShellBasemapLayer* GetLayer(int index) = 0;
};
