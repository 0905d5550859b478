// The GPS engine's side of the application object, compiled apart from the project records
// (both name the signal quality codes).
#pragma once

#include "core/CString.h"

#include <memory>

class CGPSEngine;

CGPSEngine* MakeGpsEngine();
void SetGpsEmulationFolder(const CString& folder);
void InitGpsReceivers();

class COrvaFieldView;

// The DOPs, mean signal strength and satellite counts of a view's last GPS fix.
struct CLastFixQuality
{
    double hdop = 0.0, vdop = 0.0, pdop = 0.0, snr = 0.0;
    int satellitesSeen = 0, satellitesUsed = 0;
};
CLastFixQuality GetLastFixQuality(const COrvaFieldView& view);
