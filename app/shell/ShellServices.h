// What the application shell reaches in subsystems that are built apart from it (the basemap,
// background images, redlining, the script host, the positioning-device dialogs, the laser, the
// user serial ports, the map grid, the GPS cursor and track, the export and pack dialogs). Each
// hook has a headless default; the program installs the real operations as the subsystems land,
// and tests put doubles in their place.
#pragma once

#include "core/CString.h"
#include "core/WinTypes.h"

#include <functional>

class CWnd;
class CGPSReceiver;
class CDataLog;

struct CShellServices
{
    // The Settings dialog (firstStart: opened on its first-start page); IDOK when applied.
    std::function<int(bool firstStart)> showSettingsDialog;
    // The GPS track's shown state and the settings dialogs of the GPS track and cursor, and the
    // Display Controls (feature filter) dialog: IDOK when changed.
    std::function<bool()> isGpsTrackShown;
    std::function<void(bool shown)> setGpsTrackShown;
    std::function<int()> showGpsTrackSettings;
    std::function<int()> showGpsCursorSettings;
    std::function<int()> showDisplayControls;
    // The "Assign Database Fields" dialog: the latitude and longitude columns among names.
    std::function<bool(const class CStringArray& names, CString& latitude, CString& longitude)> assignDbFields;
    // The Versions dialog of the Info page.
    std::function<void()> showVersionsDialog;
    // Makes the raw-data log that fits a receiver (null for a receiver without one); the caller
    // owns it.
    std::function<CDataLog*(CGPSReceiver* receiver)> createRawDataLog;
    // Runs a script file with the script host; false when it could not be run.
    std::function<bool(const CString& path)> runScript;
    // Whether a script is a menu script (its first line declares it one).
    std::function<bool(const CString& path, CString& menuText)> isExtensionScript;
    // The no-data dialog of the positioning devices: IDOK and its two check boxes.
    std::function<int(bool& untilGained, bool& session)> showNoGpsDataDialog;
    // The export dialog and the pack-file dialog (true and the project to open when it unpacked
    // one that is to be opened).
    std::function<void()> showExportDialog;
    std::function<bool(const CString& package, CString& projectToOpen)> unpackFiles;
    // The save-file dialog of the program (default extension, file name, filter, folder);
    // false when cancelled.
    std::function<bool(bool open, const CString& ext, const CString& name, const CString& filter,
                       const CString& folder, CString& chosen)>
        fileDialog;
    // The laser settings' use-GPS answer: 2 in laser mode, 0 or 1 with GPS, -1 manual.
    std::function<int(int logWith)> laserUseGps;
    // Members with settings of their own (map grid, GPS track and cursor, basemap, user serial
    // ports, display options of logged data, laser settings) load and save them here.
    std::function<void()> loadMemberSettings;
    std::function<void()> saveMemberSettings;
    // The basemap's selection refresh (show panel, redraw, clear selection, layer changed).
    std::function<void(bool showPanel, bool redraw, bool clearSelection, bool layerChanged)> refreshBasemapSelection;
    // The connector receivers of the positioning devices, registered with the GPS engine.
    std::function<void()> registerConnectorReceivers;
    // Plays a sound file asynchronously (default: nothing on a headless host).
    std::function<void(const CString& path)> playSound;
    // The Attributes dialog on a new feature (the point name preset and returned); false on Cancel.
    std::function<bool(class CUdfFeatureRecord* feature, CString& pointName)> askAttributes;
    // The "Select Feature To Log" dialog; true on OK (the document's log target then holds the
    // choice).
    std::function<bool()> selectFeatureToLog;
    // Hands a line received on user serial port 1 (port 0) or 2 (port 1) to its subscribers.
    std::function<void(int port, const CString& line)> dispatchSerialLine;
    // Logging by source (the Log, Manual Log dialogs and the laser measurement), the Log by
    // Interval dialog on a prepared feature, and the choice of an open feature to end.
    std::function<void(int logWith)> logBySource;
    std::function<void(class CUdfFeatureRecord* feature, const CString& pointName)> logByInterval;
    std::function<class CUdfFeatureRecord*()> chooseOpenFeature;
    // The view's map: ready to draw, and able to go back in its zoom history.
    std::function<bool()> mapIsReady;
    std::function<bool()> mapCanZoomPrevious;
    // Makes the map window of the view's panel (null: the panel shows no map).
    std::function<CWnd*(CWnd* parent, UINT id)> createMapControl;
};

// The process-wide hooks of the shell.
CShellServices& ShellServices();
