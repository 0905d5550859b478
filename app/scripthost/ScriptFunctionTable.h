// The program's script functions are kept in tables, one per family; the registry adds every
// table's names to a new interpreter in one fixed order. Each family's source file defines its
// getter and its handlers.
#pragma once

#include "basic/COrvaBasic.h"

#include <cstddef>

struct SScriptFunction
{
    const wchar_t* pszName;
    BASIC_HOST_FUNCTION pfnHandler;
    int nSelector;
};

struct SScriptFunctionFamily
{
    const SScriptFunction* pFunctions;
    std::size_t nCount;
};

// Command posting, orva_postmessage, test_plug, orva_lockfeaturecode.
SScriptFunctionFamily GetCommandScriptFunctions();
// orva_eventlogging.
SScriptFunctionFamily GetEventScriptFunctions();
// Messages between programs.
SScriptFunctionFamily GetIpcScriptFunctions();
// Hand-off records to the receiving programs.
SScriptFunctionFamily GetHandOffScriptFunctions();
// Toolbar, buttons, menus and windows.
SScriptFunctionFamily GetToolbarScriptFunctions();
// Input macros.
SScriptFunctionFamily GetMacroScriptFunctions();
// Project data queries.
SScriptFunctionFamily GetProjectQueryScriptFunctions();
// Project data editing.
SScriptFunctionFamily GetProjectEditScriptFunctions();
// Map view.
SScriptFunctionFamily GetMapViewScriptFunctions();
// GPS and logging.
SScriptFunctionFamily GetGpsLoggingScriptFunctions();
// Feature links.
SScriptFunctionFamily GetFeatureLinkScriptFunctions();
// Registry and settings.
SScriptFunctionFamily GetRegistryScriptFunctions();
// Coordinates and distances.
SScriptFunctionFamily GetCoordinateScriptFunctions();
// Files and folders.
SScriptFunctionFamily GetFileScriptFunctions();
// Redlining objects.
SScriptFunctionFamily GetRedliningScriptFunctions();
// Shapefiles.
SScriptFunctionFamily GetShapefileScriptFunctions();
// Waypoint files.
SScriptFunctionFamily GetWaypointScriptFunctions();
// Screen rectangle and map-control diagnostics.
SScriptFunctionFamily GetScreenDebugScriptFunctions();
