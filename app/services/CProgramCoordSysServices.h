// The coordinate-system code's services as the program provides them: a change of coordinate
// system drops the cached grid positions of every CGeoPosition, the display units are the
// foundation's display settings, and messages use the program's message boxes. The zone choice
// belongs to the application object, which installs the provider that reads it; reading the zone
// without one throws.
#pragma once

#include "coordsys/CoordSysServices.h"

#include <functional>

class CProgramCoordSysServices : public CCoordSysServices
{
public:
    CZoneSettings GetZoneSettings() override;
    // Reads the application's zone choice at every set-up of the coordinate system.
    static std::function<CZoneSettings()>& ZoneSettingsProvider();
    int GetDistanceUnits() override;
    int GetAreaUnits() override;
    void InvalidateAllProjections() override;
    void ShowMessageId(UINT textId, UINT flags) override;
    void ShowMessage(const CString& text, UINT flags) override;
    int ShowMessageDontAsk(const CString& text, int checkBox, UINT flags, const CString& text2,
                           const CString& text3) override;
    bool FileExists(const CString& devicePath) override;
};
