// What the project data classes need from the rest of the program, as a small set of hooks that
// the program sets at start-up: power notifications, the wait, message boxes and the wait cursor,
// coordinate projection, the GPS quality texts and the string-table
// texts. Every hook has a default that works without the program (no power events, plain English
// texts, no message boxes), so the data file can be used on its own and in tests.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <functional>
#include <memory>

#ifndef MB_OK
#define MB_OK 0x00000000u
#endif
#ifndef MB_ICONEXCLAMATION
#define MB_ICONEXCLAMATION 0x00000030u
#endif

// The power-notification queue the data file polls around its writes.
class CProjectPowerSource
{
public:
    enum
    {
        PollNothing = 0,
        PollResume = 3
    };
    virtual ~CProjectPowerSource() = default;
    virtual bool Open() = 0;
    // One waiting notification, or PollNothing; PollResume after the device woke up.
    virtual int Poll() = 0;
    virtual void Close() = 0;
};

// The texts the project classes show. The program maps them onto its string table.
enum class ProjectText
{
    ErrorFirst, // the 13 error texts of the data file follow in order
    ErrorLast = ErrorFirst + 12,
    KindPoint,    // "Point"
    KindLine,     // "Line"
    KindArea,     // "Area"
    QualityFirst, // the 11 signal quality texts, codes 0 to 10
    QualityLast = QualityFirst + 10,
    PowerInitFailed,   // "Can't initialize power management"
    WriteErrorCaption, // "Write Error"
    WriteErrorText,    // "Failed to write to the project file; ..."
    DateNull,          // "null"
};

struct ProjectServices
{
    // Makes the power-notification queue of one data file (default: a queue that never reports
    // anything, as the host sends no power events).
    std::function<std::unique_ptr<CProjectPowerSource>()> makePowerNotify;
    // Waits (default: Sleep).
    std::function<void(DWORD milliseconds)> sleep;
    // Shows a message box owned by the main window (default: nothing shown).
    std::function<void(const CString& caption, const CString& text, UINT type)> messageBox;
    // Shows or hides the wait cursor (default: nothing).
    std::function<void(bool on)> waitCursor;
    // Latitude and longitude (radians) and height to grid x, y and height in the current
    // coordinate system (default: x = longitude, y = latitude, as no system is set).
    std::function<bool(double lat, double lon, double height, double& x, double& y, double& z)> latLonToGrid;
    // The display text the "GPSStatus" file gave for a quality code; false when none was loaded.
    std::function<bool(int code, CString& text)> gpsStatusText;
};

// The process-wide hooks. Unset hooks use their defaults.
ProjectServices& GetProjectServices();

namespace ProjectHooks
{
std::unique_ptr<CProjectPowerSource> MakePowerNotify();
void Sleep(DWORD milliseconds);
void ShowMessageBox(const CString& caption, const CString& text, UINT type);
void WaitCursor(bool on);
bool LatLonToGrid(double lat, double lon, double height, double& x, double& y, double& z);
// The foundation's number and date-value formatting.
CString FormatNumber(double value, int decimals, bool noGrouping);
CString FormatDateValue(double dateValue);
bool GpsStatusText(int code, CString& text);
CString Text(ProjectText key);
} // namespace ProjectHooks
