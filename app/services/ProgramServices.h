// The program's start-up wiring below the application object. The subsystem libraries reach their
// neighbours through narrow service interfaces and hooks; InstallProgramServices connects those
// whose implementation needs no application object:
//
//   project (GetProjectServices)
//     makePowerNotify   -> CProjectPowerAdapter over the foundation's CPowerNotify
//     sleep             -> the core's Sleep
//     messageBox        -> the window layer's MessageBox, owned by the main window
//     waitCursor        -> the window layer's counted wait cursor
//     latLonToGrid      -> the coordinate system's LatLonToGrid (radians)
//   project (GetProjectApp)
//     initGeodeticParams, formatGeodeticParams, sideshot, zoneIndex -> the coordinate system
//     addRecentProject  -> the application object's recent-file list (when there is one)
//     popupMessage      -> the foundation's CPopupMessageDlg
//     showNotice        -> the foundation's CNoticeDlg, owned by the main window
//   coordinate systems (SetCoordSysServices: CProgramCoordSysServices)
//     InvalidateAllProjections -> CGeoPosition::InvalidateAllProjections
//     GetDistanceUnits, GetAreaUnits -> the foundation's display settings
//     ShowMessageId, ShowMessageDontAsk -> the foundation's program message boxes
//
// The foundation's services (CProgramFoundationServices) and every other hook are completed by the
// shell (InstallShellServices); the shell's hook census lists each one the program must set.
#pragma once

// Connects the subsystems; called once by the program at start-up, before a project opens.
// Calling it again installs the same connections again.
void InstallProgramServices();
