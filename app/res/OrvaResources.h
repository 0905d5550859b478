// The program's resources. RegisterProgramResources registers every subsystem's dialog templates,
// string-table entries and images once (later calls do nothing); dialogs and message boxes call
// it before they need a template, so tests and tools that open a dialog need no start-up code.
//
// Adding a subsystem's resources: put its ids in res/<Subsystem>Res.h, its templates in
// res/<Subsystem>Dialogs.cpp and its strings in res/Strings_<subsystem>.cpp, each with a
// Register<Subsystem>... function, and call those from RegisterProgramResources
// (OrvaResources.cpp).
#pragma once

#include "ui/WndTypes.h"

// Registers all resources of the program (idempotent).
void RegisterProgramResources();

// The program's resource module (the string tables are registered into it).
HMODULE OrvaResourceModule();

// Images drawn for the program, built from pixel data on first use and kept for the run (the
// caller never destroys them). Null for an id that has no image.
HICON OrvaLoadIcon(UINT id);
HBITMAP OrvaLoadBitmap(UINT id);
// A new icon of a 16 x 16 character picture in the program's palette ('.' transparent), for
// subsystems that draw their own images; the caller keeps it.
HICON OrvaMakeIcon(const char* const rows[16]);
// A new 32-bit bitmap of such a picture, its '.' pixels in the given colour; the caller keeps it.
HBITMAP OrvaMakeBitmap(const char* const rows[16], COLORREF transparent);
// The shell's pictures: the zoom toolbar's and the mode bar's strips (16 x 16 images on white) and
// the splash picture; null for another id.
HBITMAP ShellBitmap(UINT id);
// The shell's icons (IDI_PANEL_..., IDI_SETTINGS_SHEET); null for another id.
HICON ShellIcon(UINT id);
// A new bitmap of the image that the caller owns (for image lists and CBitmap objects), its
// transparent pixels in the given colour (the mask colour the image list is given).
HBITMAP OrvaCopyBitmap(UINT id, COLORREF transparent = 0xFFFFFF);

// Per-subsystem registration, called by RegisterProgramResources.
void RegisterFoundationDialogs();
void RegisterFoundationStrings();
void RegisterProjectDialogs();
void RegisterProjectStrings();
void RegisterShellDialogs();
void RegisterShellStrings();
