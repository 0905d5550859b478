// What the coordinate-system code needs from the rest of the program: the application's zone and
// display-unit settings, its current zone record, and its message boxes. The program installs its
// services at start-up (SetCoordSysServices); until then every call fails loudly, so that a missing
// piece of wiring cannot pass for the default zone and metres.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include "geodetic/Geodetic.h"

// The zone settings that choose the coordinate system.
struct CZoneSettings
{
    int nZoneMethod = 1;
    // The NAD set (method 0) and the 3D set (every other method).
    int nZoneSysNAD = 1;
    int nZoneHDatumNAD = 1;
    int nZoneNAD = 0;
    int nZoneSys3D = 1;
    int nZoneHDatum3D = 1;
    int nZone3D = 0;
    int nZoneHem = 0;    // 1 = southern hemisphere
    CString strFileDir;  // folder of the zone files (device path)
    CString strAppDir;   // program folder (device path)
    CString strZoneName; // name of the application's current zone record
    bool bUseZoneFile = false;
    bool bZoneRecordValid = false;
    LocalHeightBlock zoneBlock{}; // the current zone record's 82-byte block
};

class CCoordSysServices
{
public:
    virtual ~CCoordSysServices() = default;
    virtual CZoneSettings GetZoneSettings() = 0;
    // "Units" (0-7) and "AreaUnits" (0-5) display settings, read at every conversion.
    virtual int GetDistanceUnits() = 0;
    virtual int GetAreaUnits() = 0;
    // Forgets the cached grid positions of every position object.
    virtual void InvalidateAllProjections() = 0;
    // The program's message box with a string-table text, or with a text (flags as MessageBox).
    virtual void ShowMessageId(UINT textId, UINT flags) = 0;
    virtual void ShowMessage(const CString& text, UINT flags) = 0;
    // The message box with a "don't ask again" check box (shown while checkBox is not 0, not
    // ticked when it opens); negative when the box was ticked at the close.
    virtual int ShowMessageDontAsk(const CString& text, int checkBox, UINT flags, const CString& text2,
                                   const CString& text3) = 0;
    // Whether a file exists (device path).
    virtual bool FileExists(const CString& devicePath) = 0;
};

// The services installed; before the program installs its own, every call throws.
CCoordSysServices& CoordSysServices();
bool CoordSysServicesInstalled();
// Installs the program's services (not owned); null uninstalls them.
void SetCoordSysServices(CCoordSysServices* services);

// Whether a regular file lies at the device path.
bool DeviceFileExists(const CString& devicePath);

// A string-table text, or the given English text when the table has no entry.
CString CoordSysText(UINT id, LPCTSTR fallback);
