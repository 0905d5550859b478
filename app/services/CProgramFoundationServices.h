// The foundation's services as the program provides them: geodetic conversions through the
// coordinate system, message boxes through the window layer. The display settings belong to the
// application object, which installs the provider that reads them; the GPS emulation switch keeps
// its default here.
#pragma once

#include "foundation/FoundationServices.h"

#include <functional>

class CProgramFoundationServices : public CFoundationServices
{
public:
    // The user's coordinate format and units, read at every call so that a change in Settings
    // (or the File Export dialog's export set) applies at once.
    CDisplaySettings GetDisplaySettings() override;
    static std::function<CDisplaySettings()>& DisplaySettingsProvider();
    // Radians and metres in and out; outputs are written only on success.
    bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z) override;
    bool GridToLatLon(double x, double y, double z, double& lat, double& lon, double& height) override;
    // The window layer's message box with the application's name as caption and the main window
    // as owner.
    void ShowMessage(const CString& text, UINT type) override;
};
