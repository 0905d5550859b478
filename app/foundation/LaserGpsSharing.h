// Sharing one serial port between the laser rangefinder and the GPS receiver: the GPS engine is
// paused around laser measurements and, when both use the same port, the user is asked to move
// the cable. TakeLaserShot takes one measurement while a wait dialog lets the user cancel. Also
// the session warning that GPS emulation is on.
//
// The laser device, the GPS engine, the wait dialog and the document belong to other parts of
// the program; they are reached through CLaserGpsServices, which the program installs.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

class CLaserShot;

class CLaserGpsServices
{
public:
    virtual ~CLaserGpsServices() = default;
    virtual int GetLaserPort() = 0;
    virtual int GetGpsPort() = 0;
    virtual void PauseGps() = 0;
    virtual void ResumeGps() = 0;
    // The "Waiting for Laser Shot" dialog: shown modeless, its cancel flag, destroyed.
    virtual void ShowWaitDialog() = 0;
    virtual bool IsWaitCancelled() = 0;
    virtual void CloseWaitDialog() = 0;
    // The laser device opened with the stored laser settings; false when it cannot be opened.
    virtual bool OpenLaser() = 0;
    // Why the last OpenLaser failed, as a sentence for the user (the built-in Bluetooth port's
    // reason); empty when there is nothing more to say than that the laser did not open.
    virtual CString GetLaserFailure() { return CString(); }
    // Reads what the instrument sent; true when the shot holds a complete measurement.
    virtual bool ReadMeasurement(CLaserShot& shot, bool& cancel) = 0;
    virtual void CloseLaser() = 0;
    // Records the shot as the active document's current laser shot. The document keeps its
    // own copy: the caller's record may be gone before the document reads it again.
    virtual void SetCurrentLaserShot(const CLaserShot& shot) = 0;
};

void SetLaserGpsServices(CLaserGpsServices* services);

bool IsLaserOnGpsPort();
bool PauseGpsForLaser();
void ResumeGpsAfterLaser(bool prompt);
bool TakeLaserShot(CLaserShot& shot);
void ShowGpsEmulationWarning();
// Shows the emulation warning again (tests; the program never resets it).
void ResetGpsEmulationWarning();
