// The program's start-up wiring. The subsystem libraries reach their neighbours through narrow hook
// interfaces with headless defaults; InstallProgramServices connects every hook whose
// implementation exists in the program:
//
//   project (GetProjectServices)
//     makePowerNotify   -> CProjectPowerAdapter over the foundation's CPowerNotify
//     sleep             -> default (the core's Sleep)
//     messageBox        -> the window layer's MessageBox, owned by the main window
//     waitCursor        -> the window layer's counted wait cursor
//     latLonToGrid      -> the coordinate system's LatLonToGrid (radians)
//   project (GetProjectApp)
//     initGeodeticParams, formatGeodeticParams, sideshot, zoneIndex -> the coordinate system
//     addRecentProject  -> the application object's recent-file list (when there is one)
//     popupMessage      -> the foundation's CPopupMessageDlg
//     showNotice        -> the foundation's CNoticeDlg, owned by the main window
//     messageBox        -> default (already the window layer's message box)
//   foundation (SetFoundationServices: CProgramFoundationServices)
//     LatLonToGrid, GridToLatLon -> the coordinate system (radians)
//     ShowMessage       -> the window layer's AfxMessageBox (main window as owner)
//   coordinate systems (SetCoordSysServices: CProgramCoordSysServices)
//     InvalidateAllProjections -> CGeoPosition::InvalidateAllProjections
//     GetDistanceUnits, GetAreaUnits -> the foundation's display settings
//     ShowMessageId, ShowMessageDontAsk -> the foundation's program message boxes
//
// Left at their defaults, as their implementations belong to subsystems not built yet:
//   - application settings (the application object): the zone choice (CCoordSysServices::
//     GetZoneSettings, ClearZoneFileByte) and the display settings (CFoundationServices::
//     GetDisplaySettings), whose providers the shell installs, the GPS emulation switch
//     (CFoundationServices::IsGpsEmulation), the string-table texts of the
//     project classes (ProjectServices::loadText) and CProjectApp::programVersion;
//   - the GPS status texts from the "GPSStatus" file (ProjectServices::gpsStatusText; devices);
//   - map control: CProjectApp::activeMapControl, layoutViewPanel, CFoundationServices::
//     GetMapControl, GetTopDialog, GetAppFont, the document lookups and SetLogTarget;
//   - basemap: reloadBasemap, clearBasemap, readThemeFile, applyTheme;
//   - map tools: loadRedlining, saveRedlining;
//   - devices and logging: clearLaserReferences, laserReferencesPoint, endRawDataLog,
//     resetLoggingState;
//   - attributes dialogs: recomputeAutoAttributes, relocatePoint;
//   - waypoints: loadWaypoints, clearWaypoints, CFoundationServices::ReadWaypoint;
//   - the shell's file dialogs and settings dialog: chooseNewProjectFile, moveFileToStorageFolder,
//     chooseFolder, showSettingsDialog, openDocument.
#pragma once

// Connects the subsystems; called once by the program at start-up, before a project opens.
// Calling it again installs the same connections again.
void InstallProgramServices();
