// Program-wide tables of the files that scripts open. The handle a script function gives a
// script is the index of the file's entry; closing a file empties its entry and never removes it,
// so later handles keep their numbers. The tables own nothing: the script functions that open
// and close the files create and delete the objects, and the tables' storage is freed at exit.
#pragma once

#include "core/Collections.h"

class CScriptShapefile;
class CPointTextFile;
class CWaypoint;

// The way points read from one waypoint file, in file order (the list grows in blocks of 10
// nodes).
class CScriptWaypointList : public CTypedPtrList<CPtrList, CWaypoint*>
{
public:
    CScriptWaypointList() : CTypedPtrList<CPtrList, CWaypoint*>(10) {}
};

using CScriptShapefileTable = CTypedPtrArray<CPtrArray, CScriptShapefile*>;
using CScriptWaypointFileTable = CTypedPtrArray<CPtrArray, CPointTextFile*>;
using CScriptWaypointListTable = CTypedPtrArray<CPtrArray, CScriptWaypointList*>;
using CScriptCursorTable = CArray<int, int>;

// Shapefiles opened by scripts.
extern CScriptShapefileTable g_ScriptShapefiles;
// Waypoint files opened by scripts; the three waypoint tables are parallel: one open file has
// the same index in each.
extern CScriptWaypointFileTable g_ScriptWaypointFiles;
extern CScriptWaypointListTable g_ScriptWaypointLists;
// The index of the way point that the next-waypoint functions read; 0 when the file is opened.
extern CScriptCursorTable g_ScriptWaypointCursors;
