// Laser logging in the program: the logging commands with the laser as their source (Log a Point,
// Log Another, Log Laser Offset) and Relocate Point with the laser each run one laser measurement
// controller. CDeviceLaserServices answers, with the devices' own dialogs, message boxes and shot
// posting, everything the controller and the laser dialogs ask that is the devices' business;
// what only the application, its document and its map can answer stays pure virtual for the
// program to fill.
#pragma once

#include "devices/LaserDialogServices.h"
#include "devices/LaserMeasurement.h"

class CDeviceLaserServices : public CLaserMeasurementServices, public CLaserDialogServices
{
public:
    CDeviceLaserServices();
    // The window that turns each WM_LASER_SHOT into update hint 25 (the main frame; by default
    // the main window of the dialog services).
    virtual HWND GetShotWindow();

    // Prompt `id` of the string table; its "%s" fields take, in order, the "|"-separated values
    // of the text.
    int Message(unsigned id, unsigned type, const CString& text) override;
    // Prompt `id` with the port number in its "%d", with the "Don't show this message again this
    // session" box; true when the box was ticked on closing.
    bool MessageDontAsk(unsigned id, int port) override;
    // Posts the shot to the shot window as its 32 bytes on the heap (the window frees them with
    // delete[]) and frees the shot; false when there is no window or the post failed (the caller
    // then frees the shot).
    bool PostShot(CLaserShot* shot) override;

    int RunInputDialog(int method, int azimuthMode, CLaserMeasurement& controller,
                       CLaserInputResult& result) override;
    void RunContinuousDialog(CLaserMeasurement& controller) override;
    bool SelectReferencePoint(const CString& title, LaserPoint& point) override;
    bool RunGpsReferenceDialog(CLaserMeasurement& controller, const CString& title, LaserPoint& point) override;

private:
    friend bool RunLaserLogging(CDeviceLaserServices&, void*);
    // The controller of the operation in progress (its map pick runs with it).
    CLaserMeasurement* m_pController = nullptr;
};

// Logging by source with the laser: one measurement logged into the feature the services
// prepare. True when a point was logged.
bool LogPointWithLaser(CDeviceLaserServices& services);
// Relocate Point with the laser: the point moves to the measured position. True when moved.
bool RelocatePointWithLaser(CDeviceLaserServices& services, void* point);
// Both: with a point, it is relocated; without, a point is logged. The services are also the
// services of every laser dialog the run opens.
bool RunLaserLogging(CDeviceLaserServices& services, void* pointToRelocate);
