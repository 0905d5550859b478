// The waypoint file script functions: a script opens a point text file and gets a handle (its
// index in the three parallel waypoint tables), walks the waypoints read at the open by index or
// with the handle's cursor, takes their box, appends a waypoint line to the file and makes the file
// the program's waypoint file. A close empties the handle's entries without removing them, so a
// handle is never given out twice in a run.
//
// The files that scripts open are read and written in geographic coordinates (packed degrees,
// minutes and seconds times 100) whatever the program's own point-file format, so that a line a
// script appends reads back as written at the next open; the program's own way-point file is read
// and written in the user's way-point format, as the program itself reads and writes it.
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptHandleTables.h"
#include "scripthost/ScriptValues.h"

#include "core/CObject.h"
#include "core/DevicePath.h"
#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"
#include "project/COrvaFieldDoc.h"

#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <vector>

using scriptvalues::ArgLong;
using scriptvalues::Failure;
using scriptvalues::TruncToLong;

namespace
{
enum : int
{
    WAY_CLOSE = 0,
    WAY_GETNUMWAYPOINTS = 1,
    WAY_GETWAYPOINTTEXT = 2,
    WAY_GETWAYPOINTPOS = 3,
    WAY_GETWAYPOINTNAME = 4,
    WAY_GETWAYPOINTDESCRIPTION = 5,
    WAY_ISWAYPOINTINLINE = 6,
    WAY_ISWAYPOINTVISITED = 7,
    WAY_GETWAYPOINTICON = 8,
    WAY_GETNEXTWAYTEXT = 9,
    WAY_GETNEXTWAYPOS = 10,
    WAY_GETNEXTWAYNAME = 11,
    WAY_GETNEXTWAYDESCRIPTION = 12,
    WAY_ISNEXTINLINE = 13,
    WAY_ISNEXTVISITED = 14,
    WAY_GETNEXTICON = 15,
    WAY_REWIND = 16,
    WAY_GETBOUNDINGBOX = 17,
    WAY_ADDWAYPOINTTOEND = 18,
    WAY_LOADWAYPOINTFILE = 19
};

// Update hint: re-initialise the map extents.
constexpr UINT kHintMapExtents = 10;

void FreeList(CScriptWaypointList* list)
{
    if (!list)
        return;
    // The script's list owns its way points.
    POSITION pos = list->GetHeadPosition();
    while (pos)
        CWaypointOwner(list->GetNext(pos)).reset();
    delete list;
}

// The open file's index, or -1 when the handle argument names none.
int HandleIndex(const CBasicVariable& handle)
{
    const std::int32_t index = TruncToLong(handle.GetNumberValue());
    if (index < 0 || index >= g_ScriptWaypointFiles.GetSize() || !g_ScriptWaypointFiles[index])
        return -1;
    if (index >= g_ScriptWaypointLists.GetSize() || !g_ScriptWaypointLists[index] ||
        index >= g_ScriptWaypointCursors.GetSize())
        return -1;
    return index;
}

const CWaypoint* WaypointAt(const CScriptWaypointList& list, int index)
{
    if (index < 0 || index >= list.GetCount())
        return nullptr;
    POSITION pos = list.FindIndex(index);
    return pos ? list.GetAt(pos) : nullptr;
}

CBasicVariable TextLine(const CWaypoint& waypoint)
{
    CString line;
    line.Format(L"%s,%.9f,%.9f,%.3f,%s,", waypoint.m_strName.GetString(), waypoint.m_dLatitude,
                waypoint.m_dLongitude, waypoint.m_dHeight, waypoint.m_strDescription.GetString());
    return CBasicVariable(line);
}

CBasicVariable Position(const CWaypoint& waypoint)
{
    CBasicVariable result;
    result.AddItem(waypoint.m_dLatitude);
    result.AddItem(waypoint.m_dLongitude);
    result.AddItem(waypoint.m_dHeight);
    return result;
}

// Whether a path names the program's own way-point file (the data folder's file of that name).
bool IsProgramWaypointFile(const CString& path)
{
    CLoggingApp& app = LoggingApp();
    const CString own = app.GetDataFolder() + app.GetWaypointFileName();
    std::filesystem::path a, b;
    if (!DevicePath::ToHost(path.GetString(), a) || !DevicePath::ToHost(own.GetString(), b))
        return path.CompareNoCase(own) == 0;
    return a.lexically_normal() == b.lexically_normal();
}

CBasicVariable OpenWaypointFile(COrvaBasic*, CBasicVarArray& args, int)
{
    CLoggingApp& app = LoggingApp();
    const CString path =
        args.empty() ? app.GetDataFolder() + app.GetWaypointFileName() : args[0].GetStringValue();
    auto* file = new CPointTextFile;
    auto* list = new CScriptWaypointList;
    const INT_PTR handle = g_ScriptWaypointFiles.Add(file);
    g_ScriptWaypointLists.SetAtGrow(handle, list);
    std::vector<CWaypointOwner> read;
    bool loaded = false;
    // A script's own files hold geographic coordinates; the program's own way-point file is read
    // and written in the user's way-point format, as the program reads and writes it.
    file->SetCoordinateFormat(IsProgramWaypointFile(path) ? -1 : 0);
    try
    {
        loaded = file->LoadInto(path, read);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    for (CWaypointOwner& waypoint : read)
        list->AddTail(waypoint.release());
    if (!loaded)
    {
        g_ScriptWaypointFiles.RemoveAt(handle);
        g_ScriptWaypointLists.SetSize(handle);
        FreeList(list);
        delete file;
        return Failure();
    }
    g_ScriptWaypointCursors.SetAtGrow(handle, 0);
    return CBasicVariable(static_cast<int>(handle));
}

CBasicVariable CloseWaypointFile(int index)
{
    CPointTextFile* file = g_ScriptWaypointFiles[index];
    g_ScriptWaypointFiles[index] = nullptr;
    FreeList(g_ScriptWaypointLists[index]);
    g_ScriptWaypointLists[index] = nullptr;
    delete file;
    return CBasicVariable();
}

// The functions that read one waypoint, by index or at the cursor.
CBasicVariable WaypointValue(const CWaypoint& waypoint, int selector)
{
    switch (selector)
    {
    case WAY_GETWAYPOINTTEXT:
    case WAY_GETNEXTWAYTEXT:
        return TextLine(waypoint);
    case WAY_GETWAYPOINTPOS:
    case WAY_GETNEXTWAYPOS:
        return Position(waypoint);
    case WAY_GETWAYPOINTNAME:
    case WAY_GETNEXTWAYNAME:
        return CBasicVariable(waypoint.m_strName);
    case WAY_GETWAYPOINTDESCRIPTION:
    case WAY_GETNEXTWAYDESCRIPTION:
        return CBasicVariable(waypoint.m_strDescription);
    case WAY_ISWAYPOINTINLINE:
        return CBasicVariable(waypoint.m_bInLine ? 1 : -1);
    case WAY_ISNEXTINLINE:
        return CBasicVariable(waypoint.m_bInLine != 0);
    case WAY_ISWAYPOINTVISITED:
    case WAY_ISNEXTVISITED:
        return CBasicVariable(waypoint.m_bVisited != 0);
    default: // the icons
        return CBasicVariable(waypoint.m_nIcon);
    }
}

CBasicVariable BoundingBox(const CScriptWaypointList& list)
{
    if (list.GetCount() == 0)
        return Failure();
    const CWaypoint* first = list.GetHead();
    double minLat = first->m_dLatitude, maxLat = first->m_dLatitude;
    double minLon = first->m_dLongitude, maxLon = first->m_dLongitude;
    POSITION pos = list.GetHeadPosition();
    while (pos)
    {
        const CWaypoint* w = list.GetNext(pos);
        minLat = std::min(minLat, w->m_dLatitude);
        maxLat = std::max(maxLat, w->m_dLatitude);
        minLon = std::min(minLon, w->m_dLongitude);
        maxLon = std::max(maxLon, w->m_dLongitude);
    }
    CBasicVariable result;
    result.AddItem(minLat);
    result.AddItem(minLon);
    result.AddItem(maxLat);
    result.AddItem(maxLon);
    return result;
}

// Makes the handle's file the program's waypoint file and reads it into the application's list.
// While it reads (and while the map takes the new list) the data folder is the file's folder;
// then the data folder is put back and keeps the new file name, so the program's waypoint file
// becomes that name in the data folder. The file is read in the user's way-point format, as the
// program reads its way-point file whenever it opens it later, and the handle goes on in that
// format.
CBasicVariable LoadAsProgramWaypoints(CPointTextFile& file)
{
    CLoggingApp& app = LoggingApp();
    const CString name = file.GetFileName();
    const CString path = file.GetFilePath();
    app.SetWaypointFileName(name);
    file.SetCoordinateFormat(-1);
    const CString savedFolder = app.GetDataFolder();
    app.SetDataFolder(path.Left(path.GetLength() - name.GetLength()));
    const bool read = file.ReadPoints();
    if (read)
        if (COrvaFieldDoc* doc = app.GetDoc())
            doc->UpdateAll(kHintMapExtents, 0);
    app.SetDataFolder(savedFolder);
    return read ? CBasicVariable(0) : Failure();
}

CBasicVariable WaypointWork(int index, const CBasicVarArray& args, int selector)
{
    CPointTextFile& file = *g_ScriptWaypointFiles[index];
    const CScriptWaypointList& list = *g_ScriptWaypointLists[index];
    int& cursor = g_ScriptWaypointCursors[index];
    switch (selector)
    {
    case WAY_GETNUMWAYPOINTS:
        return CBasicVariable(list.GetCount());
    case WAY_REWIND:
        cursor = 0;
        return CBasicVariable(0);
    case WAY_GETBOUNDINGBOX:
        return BoundingBox(list);
    case WAY_ADDWAYPOINTTOEND:
    {
        const bool written =
            file.WritePoint(args[1].GetNumberValue(), args[2].GetNumberValue(), args[3].GetNumberValue(),
                            args[4].GetStringValue(), args[5].GetStringValue(), ArgLong(args, 6));
        return written ? CBasicVariable(0) : Failure();
    }
    case WAY_LOADWAYPOINTFILE:
        return LoadAsProgramWaypoints(file);
    default:
        break;
    }
    if (selector >= WAY_GETNEXTWAYTEXT)
    {
        const CWaypoint* waypoint = WaypointAt(list, cursor);
        if (!waypoint)
            return Failure();
        ++cursor;
        return WaypointValue(*waypoint, selector);
    }
    const CWaypoint* waypoint = WaypointAt(list, ArgLong(args, 1));
    return waypoint ? WaypointValue(*waypoint, selector) : Failure();
}

CBasicVariable WaypointFunction(COrvaBasic*, CBasicVarArray& args, int selector)
{
    if (selector < WAY_CLOSE || selector > WAY_LOADWAYPOINTFILE)
        return Failure();
    std::size_t needed = 1;
    if (selector >= WAY_GETWAYPOINTTEXT && selector <= WAY_GETWAYPOINTICON)
        needed = 2;
    else if (selector == WAY_ADDWAYPOINTTOEND)
        needed = 7;
    if (args.size() < needed)
        return Failure();
    const int index = HandleIndex(args[0]);
    if (index < 0)
        return Failure();
    if (selector == WAY_CLOSE)
        return CloseWaypointFile(index);
    try
    {
        return WaypointWork(index, args, selector);
    }
    catch (CException* e)
    {
        e->Delete();
        return Failure();
    }
}

const SScriptFunction kWaypointFunctions[] = {
    {L"orva_way_open", OpenWaypointFile, 0},
    {L"orva_way_close", WaypointFunction, WAY_CLOSE},
    {L"orva_way_getnumwaypoints", WaypointFunction, WAY_GETNUMWAYPOINTS},
    {L"orva_way_getwaypointtext", WaypointFunction, WAY_GETWAYPOINTTEXT},
    {L"orva_way_getwaypointpos", WaypointFunction, WAY_GETWAYPOINTPOS},
    {L"orva_way_getwaypointname", WaypointFunction, WAY_GETWAYPOINTNAME},
    {L"orva_way_getwaypointdescription", WaypointFunction, WAY_GETWAYPOINTDESCRIPTION},
    {L"orva_way_iswaypointinline", WaypointFunction, WAY_ISWAYPOINTINLINE},
    {L"orva_way_iswaypointvisited", WaypointFunction, WAY_ISWAYPOINTVISITED},
    {L"orva_way_getwaypointicon", WaypointFunction, WAY_GETWAYPOINTICON},
    {L"orva_way_getnextwaytext", WaypointFunction, WAY_GETNEXTWAYTEXT},
    {L"orva_way_getnextwaypos", WaypointFunction, WAY_GETNEXTWAYPOS},
    {L"orva_way_getnextwayname", WaypointFunction, WAY_GETNEXTWAYNAME},
    {L"orva_way_getnextwaydescription", WaypointFunction, WAY_GETNEXTWAYDESCRIPTION},
    {L"orva_way_isnextinline", WaypointFunction, WAY_ISNEXTINLINE},
    {L"orva_way_isnextvisited", WaypointFunction, WAY_ISNEXTVISITED},
    {L"orva_way_getnexticon", WaypointFunction, WAY_GETNEXTICON},
    {L"orva_way_rewind", WaypointFunction, WAY_REWIND},
    {L"orva_way_getboundingbox", WaypointFunction, WAY_GETBOUNDINGBOX},
    {L"orva_way_addwaypointtoend", WaypointFunction, WAY_ADDWAYPOINTTOEND},
    {L"orva_way_loadwaypointfile", WaypointFunction, WAY_LOADWAYPOINTFILE},
};
} // namespace

SScriptFunctionFamily GetWaypointScriptFunctions()
{
    return {kWaypointFunctions, sizeof kWaypointFunctions / sizeof kWaypointFunctions[0]};
}
