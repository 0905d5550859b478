// What the logging dialogs need of the application object, the attribute entry form and the
// embedded-NMEA store, behind one small interface that the program replaces at start-up
// (SetLoggingApp). What only the program can answer (its settings, feature records, event log,
// main window, way-point format) has no default: before the program installs its application,
// those calls fail loudly.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"
#include "logging/CWaypoint.h"
#include "project/CLogFeature.h"

#include <list>
#include <memory>
#include <vector>

class CWnd;
class CAttributeDef;
class CFeatureType;
class COrvaFieldDoc;
class CUdfAttributeRecord;
class CUdfFeatureRecord;
class CUdfPointRecord;
class CWaypoint;
class CGpsAveragingMapCtrl;
class IProjectMapControl;
struct CLogFix;

// The application settings the logging dialogs read (profile section "Persist").
struct CLoggingSettings
{
    bool askForAttributes = true;   // "AskForAttributes"
    bool askForPointName = true;    // "AskForPointName"
    bool askForLakeDepth = false;   // "AskForLakeDepth"
    bool saveQualityTag = false;    // "SaveQualityTag"
    bool dgpsOnly = false;          // "DgpsOnly"
    bool fullMap = false;           // "FullMap"
    bool warnFullMapLogInterval = false; // "WarnFullMapLogInterval"
    bool noGps = false;             // "NoGps"
    bool laserInterval = false;     // "LasInt"
    int laserModel = 0;             // the laser brand
    int laserBaud = 4800;           // "LaserBaud"
    int laserPort = 1;              // 99 with socket or built-in Bluetooth
    bool laserBluetooth = false;    // "LasBluetooth"
    CString laserBluetoothText;     // "LasBTcode"
    int gpsPort = 1;
    bool autoLogHints = false;      // logging raises hint 33
    int coordSys = 0;               // "CoordSys": 0 geographic, 1 grid
};

// The attribute entry form (child dialog 2000) as the logging dialogs host it.
class IAttributeForm
{
public:
    virtual ~IAttributeForm() = default;
    // Builds the rows for the log target's feature type.
    virtual void BuildControls() = 0;
    // False when the form has no Point Name row.
    virtual bool GetPointName(CString& name) = 0;
    virtual CString GetFeatureTitle() = 0;
    // False, after the form showed its message, when the Depth Offset row is invalid.
    virtual bool GetDepthOffset() = 0;
    // Writes one attribute record per row into the feature; false, after the form showed its
    // message, when a value is missing or out of range.
    virtual bool SaveValues(CUdfFeatureRecord* feature) = 0;
    virtual bool UsesEmbeddedNmea() = 0;
    virtual bool IsEmbeddedNmeaDataCurrent() = 0;
    virtual void FillEmbeddedNmeaValues() = 0;
};

class CLoggingApp
{
public:
    virtual ~CLoggingApp();

    // The open document, or null.
    virtual COrvaFieldDoc* GetDoc();
    virtual CLoggingSettings GetSettings() = 0;
    virtual bool IsDopAcceptable(double hdop, double pdop) = 0;
    // The quality line of a fix (hint 12 data) and the active raw-data log's status (false when
    // no log is active).
    virtual CString FormatGpsQuality(LPARAM fix) = 0;
    virtual bool GetRawDataLogStatus(CString& status) = 0;

    // The logging operations of the application.
    // The feature of the log target: its open feature, or a new one (see CLogFeature).
    virtual CLogFeature CreateLogFeature() = 0;
    virtual bool CreateFeatureAttributes(CUdfFeatureRecord* source, CUdfFeatureRecord* feature,
                                         CFeatureType* type) = 0;
    virtual CUdfPointRecord* LogPointToFeature(CLogFeature& feature, double lat, double lon, double height,
                                               double gpsTime, const CString& name, double stdDev, int epochs,
                                               int quality, bool remember, bool flush, double offsetBearing,
                                               double offsetDistance) = 0;
    // The Attributes dialog for the feature about to be logged; false when it was cancelled.
    virtual bool EnterFeatureAttributes(CUdfFeatureRecord* feature, CString& pointName) = 0;
    // False, after its message, when the point could not be written; false without a word for a
    // point that has left the project.
    [[nodiscard]] virtual bool RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height,
                                             double gpsTime, double stdDev, int quality) = 0;
    // Registers a feature as the last logged one (interval logging does it itself).
    virtual void RegisterRecentFeature(CUdfFeatureRecord* feature);

    // Application flags and the event log.
    virtual void SetIdleAllowed(bool allowed) = 0;
    virtual bool IsIdleAllowed() = 0;
    virtual void WriteEventLog(const CString& text) = 0;
    // Whether the last LogPointToFeature failed because the project file could not be written.
    virtual bool LastLogWriteFailed() = 0;
    // Lends the averaging control of the dialog that logs the point to the automatic values.
    virtual void SetGpsPositionHolder(const CGpsAveragingMapCtrl* averager) = 0;
    // The window to which worker threads post (null: the dialog that runs the thread).
    virtual HWND GetMainWindow() = 0;
    // Command 32781 (Log a Point) run to its end.
    virtual void RunLogAPoint() = 0;
    // The map of the Log by Interval dialog, created as a child of parent over rect (null: the
    // dialog shows no map; the dialog does not own it beyond its window).
    virtual IProjectMapControl* CreateIntervalMap(CWnd* parent, UINT id, const RECT& rect) = 0;

    // The Attributes dialog for a logged feature: true when its values were saved. The program
    // provides both; without them they throw std::logic_error, so that a missing binding shows.
    virtual bool EditFeatureAttributes(CUdfFeatureRecord* feature);
    // Switches "Follow Current Location" off, highlights the feature on the view's map and zooms
    // to it; false when the view has no map.
    virtual bool GoToFeature(CUdfFeatureRecord* feature);
    // The display text of an automatic attribute's value, in the display units (the document's
    // catalogue of automatic values); false, text untouched, when the value's name is not one of
    // the automatic names.
    virtual bool FormatAutomaticValue(const CUdfAttributeRecord& value, CString& text) = 0;
    // Recomputes the automatic values of a feature whose points were moved or re-ordered (the
    // point just moved, or null) and rewrites the stored geometry values in the project file.
    virtual void UpdateFeatureAutoValues(CUdfFeatureRecord* feature, CUdfPointRecord* point) = 0;

    // The attribute entry form for the log target, created as a child of parent over rect.
    virtual std::unique_ptr<IAttributeForm> CreateAttributeForm(CWnd* parent, const RECT& rect) = 0;

    // The view's embedded-NMEA store: fills the feature's (or one value's) embedded-NMEA values
    // from the latest proprietary sentences (false when a value could not be filled), and whether
    // they are recent enough by their attributes' rules. Then the user serial ports.
    virtual bool FillFeatureNmeaValues(CUdfFeatureRecord* feature) = 0;
    virtual bool AreFeatureNmeaDataCurrent(CUdfFeatureRecord* feature, double now) = 0;
    virtual void FillAttributeNmeaValue(CUdfAttributeRecord* value, const CAttributeDef* def) = 0;
    // Subscribes the attribute's serial-input binding to its port, values only kept (the binding
    // then holds the field of each line that reaches it), and ends that subscription.
    virtual void ActivateSerialInput(const CAttributeDef* def) = 0;
    virtual void DeactivateSerialInput(const CAttributeDef* def) = 0;

    // Profile values of section "Persist".
    virtual int GetProfileInt(LPCTSTR key, int def);
    virtual CString GetProfileString(LPCTSTR key, LPCTSTR def);
    virtual void WriteProfileInt(LPCTSTR key, int value);
    virtual void WriteProfileString(LPCTSTR key, const CString& value);

    // The open document's list of feature-type names for which "Prompt for offset" was left on.
    virtual std::list<CString>& OffsetPromptNames();

    // The application's way-point list (owned by the application, in list order), its file
    // coordinate format (0 Lat/Lon, 1 Meters, 2 Feet(US), 3 Int. Feet) and the data folder.
    virtual std::vector<CWaypoint*>& Waypoints();
    // Appends a way point to the list, which owns it from then on.
    void AddWaypoint(CWaypointOwner waypoint);
    // Empties the way-point list. The way points are retired, not freed, until the message loop's
    // idle turn (FreeRetiredWaypoints), as deleted logged records are (COrvaFieldDoc::DeleteFeature):
    // a dialog or display that holds one across a call that may reload the list (a resident
    // script's handler) keeps readable memory, and asks ListedWaypoint before it uses it again.
    void RetireWaypoints();
    // Frees the retired way points; nothing while a modal loop runs.
    void FreeRetiredWaypoints();
    // The way point as the list holds it, or null when it is not (or no longer) in the list.
    CWaypoint* ListedWaypoint(const CWaypoint* waypoint);
    virtual int GetWaypointFormat() = 0;
    // Changes the format the program reads and writes its way-point file in ("W.Units").
    virtual void SetWaypointFormat(int format) = 0;
    virtual CString GetDataFolder();
    virtual void SetDataFolder(const CString& folder);
    // The "W.File" name.
    virtual CString GetWaypointFileName();
    virtual void SetWaypointFileName(const CString& name);

private:
    std::list<CString> m_NoProjectOffsetPrompt;
    std::vector<CWaypoint*> m_Waypoints;
    std::vector<CWaypoint*> m_RetiredWaypoints;
};

// The map draws the way-point list through a copy of its pointers: every change of the list is
// handed on, so that the map never holds a way point that the list has freed.
void PublishWaypointsToMap();

// The application in use; never null.
CLoggingApp& LoggingApp();
// Installs the program's application (not owned); null uninstalls it.
void SetLoggingApp(CLoggingApp* app);

// Frequently used strings of the logging string table.
CString LoggingString(UINT id);
