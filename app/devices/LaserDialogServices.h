// What the laser dialogs need from the rest of the program beyond the measurement controller: the
// application's logging switches and logging calls, the map window shown in the reference-point
// dialogs and the GPS averaging map. Each laser dialog is given them when it is opened (the
// program's laser services implement them over its application, document and map control).
#pragma once

#include "devices/LaserMeasurement.h"

#include "geometry/CBoundingBox.h"

#include "ui/Wnd.h"

#include <memory>

// A map window placed where a dialog template holds the map placeholder. The program's map
// control opens at the controller's stored extents with the reference markers and the "Menu" box.
class CLaserRefMap
{
public:
    virtual ~CLaserRefMap() = default;
    // Creates the map as a child of the dialog over the rectangle (dialog client pixels).
    virtual bool Create(CWnd* parent, const RECT& rect, UINT id) = 0;
    // The point the user picked on the map (projected metres); false when nothing is selected.
    virtual bool GetSelection(LaserPoint& point) = 0;
    // The geographic extents shown (x longitude, y latitude, in the units of the foundation's
    // coordinate conversions); false when the map has none.
    virtual bool GetExtents(CBoundingBox& box) = 0;
    // Keeps the extents shown for the next map of the same laser operation.
    virtual void StoreExtents() = 0;
    // Redraws the map after a point was logged or deleted.
    virtual void Refresh() = 0;
};

// The GPS averaging map of the GPS Reference Point dialog (the map control's averaging control).
class CLaserGpsAverager
{
public:
    virtual ~CLaserGpsAverager() = default;
    virtual bool Create(CWnd* parent, const RECT& rect, UINT id) = 0;
    virtual void EnableGpsUpdates(bool enable) = 0;
    virtual void ResetAverage() = 0;
    virtual void StartAveraging() = 0;
    virtual void StopAveraging() = 0;
    // Takes the epoch of hint 12 (the fix the hint carries); returns the fix's position-validity flag.
    virtual bool OnGpsUpdate(LPARAM fix) = 0;
    virtual int GetCount() = 0;
    // Averaged longitude and latitude (radians) and height (metres).
    virtual void GetAverage(double& longitude, double& latitude, double& height) = 0;
    // The larger of the sample standard deviations in X and in Y (0 below two epochs).
    virtual double GetStdDev() = 0;
    // Checks the average against the GPS quality settings, asking the user where they allow it.
    virtual bool ConfirmQuality() = 0;
};

class CLaserDialogServices
{
public:
    virtual ~CLaserDialogServices() = default;
    // "AskForAttributes" or "AskForPointName" is set: the Feature buttons are enabled.
    virtual bool CanChangeFeature() = 0;
    // The main window, owner of the laser dialogs.
    virtual CWnd* GetMainWindow() = 0;

    // Maps of the reference-point dialogs; null when no map can be made.
    virtual std::unique_ptr<CLaserRefMap> CreateRefMap(CLaserMeasurement& controller) = 0;
    virtual std::unique_ptr<CLaserGpsAverager> CreateGpsAverager() = 0;
    // Switches the stylus mode (4: logged data) and returns the mode it replaced.
    virtual int SetStylusMode(int mode) = 0;
    // "Some dialog watches the GPS": false keeps the device from idling.
    virtual void SetIdleAllowed(bool allowed) = 0;
    // The display text of the fix's GPS quality.
    virtual CString FormatGpsQuality(LPARAM fix) = 0;

    // Logs one calculated point (signal quality 3, one epoch, flushed) into the feature; the
    // point record, null when it was not logged.
    virtual void* LogPoint(CLogFeature& feature, const LaserPoint& position, const CString& pointName) = 0;
    // Marks a logged point deleted.
    virtual bool DeletePoint(void* point) = 0;
    // Sets the dialogs' own reuse-reference flag (which the application's Log Another run adds to)
    // and returns the value it replaced, so that the caller puts back exactly that.
    virtual bool SetReuseReference(bool reuse) = 0;
    virtual void SetLogTargetMode(int mode) = 0;
};
