// The shapefile script functions: a script opens a shapefile by path and gets a handle (its index
// in the program-wide shapefile table), reads records by number and asks for the current shape's
// parts, vertices and box, the file's shape type and box, and the dBASE fields and values. Nothing
// here writes a file. Closing empties the table entry and never removes it, so handles keep their
// numbers for the whole run.
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptHandleTables.h"
#include "scripthost/ScriptValues.h"

#include "basemap/CScriptShapefile.h"
#include "core/CObject.h"

#include <cstdint>

using scriptvalues::Failure;
using scriptvalues::ArgLong;
using scriptvalues::TruncToLong;

namespace
{
// Serves every shapefile function except opening through one handler, told apart by the selector
// from the table. ShapefileFunction checks the argument count, turns the handle into a file and
// either closes it or passes it to ShapefileWork, turning framework exceptions into -1. Two things
// last between calls: the table of open files and each file's current record. Shape queries answer
// from that record, so a script reads a record first.
enum : int
{
    SHP_READFEATURE = 1,
    SHP_CLOSE = 2,
    SHP_GETEXTENTS = 3,
    SHP_GETFEATUREEXTENTS = 4,
    SHP_GETSHAPETYPE = 6,
    SHP_GETATTRIBUTES = 7,
    SHP_GETFILENAME = 8,
    SHP_GETPATH = 9,
    SHP_GETCOORDINATES = 10,
    SHP_GETDBFIELDS = 11,
    SHP_GETNUMCOMPONENTS = 12,
    SHP_GETATTRIBVALUE = 13
};

// The open shapefile that a handle argument names, or null.
CScriptShapefile* Shapefile(const CBasicVariable& handle)
{
    const std::int32_t index = TruncToLong(handle.GetNumberValue());
    // A script can pass any number, so both ends are checked. The entry of a closed file is null,
    // which gives callers the same answer as a handle out of range.
    if (index < 0 || index >= g_ScriptShapefiles.GetSize())
        return nullptr;
    return g_ScriptShapefiles[index];
}

// The file's box and the current shape's box both go out through here, so scripts find minimum x,
// minimum y, maximum x and maximum y in the same places.
CBasicVariable BoxValue(const CBoundingBox& box)
{
    CBasicVariable result;
    result.AddItem(box.MinX());
    result.AddItem(box.MinY());
    result.AddItem(box.MaxX());
    result.AddItem(box.MaxY());
    return result;
}

CBasicVariable OpenShapefile(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    auto* file = new CScriptShapefile;
    // The object takes its place before the open is tried: with three entries in the table the
    // handle is 3, even if some of those files are closed. When the open fails, this newest entry
    // is taken out again, which shifts no earlier handle.
    const INT_PTR handle = g_ScriptShapefiles.Add(file);
    bool opened = false;
    // A false result and a CException lead to the same cleanup below. A caught framework exception
    // has to be released with Delete.
    try
    {
        file->SetPath(args[0].GetStringValue());
        opened = file->Open(0, nullptr, false);
    }
    catch (CException* e)
    {
        e->Delete();
    }
    if (!opened)
    {
        delete file;
        g_ScriptShapefiles.RemoveAt(handle);
        return Failure();
    }
    return CBasicVariable(static_cast<int>(handle));
}

// Relies on its caller for two things: the argument count is already checked, so args[1] is read
// without a test, and a CException thrown in here is caught there.
CBasicVariable ShapefileWork(CScriptShapefile& file, const CBasicVarArray& args, int selector)
{
    // Taken before the switch, so this is the record as it stood when the call began; null makes
    // the shape queries fail. SHP_READFEATURE, which moves to another record, does not use it.
    CShpRecord* shape = file.GetShpFile().GetCurrentRecord();
    switch (selector)
    {
    case SHP_READFEATURE:
        return CBasicVariable(file.ReadRecord(ArgLong(args, 1)));
    case SHP_GETEXTENTS:
    {
        CBoundingBox box;
        if (!file.GetExtents(box))
            return Failure();
        return BoxValue(box);
    }
    case SHP_GETFEATUREEXTENTS:
        return shape ? BoxValue(file.GetCurrentExtents()) : Failure();
    case SHP_GETSHAPETYPE:
        return CBasicVariable(static_cast<int>(file.GetShapeType()));
    case SHP_GETATTRIBUTES:
    case SHP_GETATTRIBVALUE:
    {
        // Both attribute selectors fetch the whole record first. The single value is trimmed, and
        // a field number out of range gives an empty text, not -1. The full list is not trimmed
        // and shows an empty field as NONE, so a field of blanks keeps its blanks.
        CStringArray values;
        file.GetDbf().GetRecordFields(values);
        if (selector == SHP_GETATTRIBVALUE)
        {
            const std::int32_t field = ArgLong(args, 1);
            if (field < 0 || field >= values.GetSize())
                return CBasicVariable(CString());
            CString value = values[field];
            value.Trim();
            return CBasicVariable(value);
        }
        CBasicVariable result;
        for (INT_PTR i = 0; i < values.GetSize(); ++i)
            result.AddItem(values[i].IsEmpty() ? CString(L"NONE") : values[i]);
        return result;
    }
    case SHP_GETFILENAME:
        return CBasicVariable(file.GetFileName());
    case SHP_GETPATH:
        return CBasicVariable(file.GetPath());
    case SHP_GETCOORDINATES:
    {
        CShpPointArray points;
        // A negative part number turns into a very large one, -1 into 4294967295, and GetPart
        // decides whether the part exists.
        if (!shape || !shape->GetPart(static_cast<std::uint32_t>(ArgLong(args, 1)), points))
            return Failure();
        CBasicVariable result;
        for (const CShpPoint& point : points)
        {
            // The vertices go out as one flat list of x and y in turn: five vertices give ten
            // items.
            result.AddItem(point.GetX());
            result.AddItem(point.GetY());
        }
        return result;
    }
    case SHP_GETDBFIELDS:
    {
        CStringArray names;
        if (!file.GetAttributes(names))
            return Failure();
        CBasicVariable result;
        for (INT_PTR i = 0; i < names.GetSize(); ++i)
            result.AddItem(names[i]);
        return result;
    }
    case SHP_GETNUMCOMPONENTS:
        return shape ? CBasicVariable(static_cast<int>(shape->GetNumParts())) : Failure();
    default:
        return Failure();
    }
}

CBasicVariable ShapefileFunction(COrvaBasic*, CBasicVarArray& args, int selector)
{
    // These are the selectors whose code reads args[1]. A new one that does so must be added here,
    // or a call with the handle alone would read past the arguments.
    const bool twoArguments =
        selector == SHP_READFEATURE || selector == SHP_GETCOORDINATES || selector == SHP_GETATTRIBVALUE;
    if (args.size() < (twoArguments ? 2u : 1u))
        return Failure();
    CScriptShapefile* file = Shapefile(args[0]);
    if (!file)
        return Failure();
    if (selector == SHP_CLOSE)
    {
        // The entry is emptied before the file is closed, so the handle is dead even if Close
        // throws. The index is in range because Shapefile has just accepted the same argument.
        // Closing gives the unset value; closing the same handle again gives -1.
        g_ScriptShapefiles[ArgLong(args, 0)] = nullptr;
        try
        {
            file->Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
        // Placed after the catch so that the object is freed whether or not Close succeeded.
        delete file;
        return CBasicVariable();
    }
    try
    {
        return ShapefileWork(*file, args, selector);
    }
    catch (CException* e)
    {
        e->Delete();
        return Failure();
    }
}

const SScriptFunction kShapefileFunctions[] = {
    {L"orva_shp_open", OpenShapefile, 0},
    {L"orva_shp_readfeature", ShapefileFunction, SHP_READFEATURE},
    {L"orva_shp_close", ShapefileFunction, SHP_CLOSE},
    {L"orva_shp_getextents", ShapefileFunction, SHP_GETEXTENTS},
    {L"orva_shp_getfeatureextents", ShapefileFunction, SHP_GETFEATUREEXTENTS},
    {L"orva_shp_getshapetype", ShapefileFunction, SHP_GETSHAPETYPE},
    {L"orva_shp_getattributes", ShapefileFunction, SHP_GETATTRIBUTES},
    {L"orva_shp_getfilename", ShapefileFunction, SHP_GETFILENAME},
    {L"orva_shp_getpath", ShapefileFunction, SHP_GETPATH},
    {L"orva_shp_getcoordinates", ShapefileFunction, SHP_GETCOORDINATES},
    {L"orva_shp_getdbfields", ShapefileFunction, SHP_GETDBFIELDS},
    {L"orva_shp_getnumcomponents", ShapefileFunction, SHP_GETNUMCOMPONENTS},
    {L"orva_shp_getattribvalue", ShapefileFunction, SHP_GETATTRIBVALUE},
};
} // namespace

SScriptFunctionFamily GetShapefileScriptFunctions()
{
    return {kShapefileFunctions, sizeof kShapefileFunctions / sizeof kShapefileFunctions[0]};
}
