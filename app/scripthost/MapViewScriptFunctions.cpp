// Script functions on the map: selection under a screen point, zoom and pixel size, clipping,
// the stylus mode and log-with source, Follow Current Location, the drawing mode, the
// display options of logged data, screen and map conversions and redraws.
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "project/COrvaFieldDoc.h"

#include <algorithm>
#include <cmath>

using namespace scriptvalues;

namespace
{
// The result can be null, so each caller tests it before use. Which map is meant differs: Active,
// ActiveView and DocumentView are separate choices.
IScriptMapView* Map(ScriptMapControl which)
{
    return ScriptApplication().GetMapControl(which);
}

CBasicVariable Select(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 2)
        return Failure();
    IScriptMapView* map = Map(ScriptMapControl::Active);
    if (!map)
        return Failure();
    map->SelectAt(static_cast<int>(ArgLong(args, 0)), static_cast<int>(ArgLong(args, 1)));
    return CBasicVariable(1.0);
}

CBasicVariable SetPixelSize(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty() || !ScriptApplication().HasActiveView())
        return Failure();
    // The sign is dropped, so -0.5 sets 0.5. When the active view has no map nothing is set, but
    // the script still gets 1.
    if (IScriptMapView* map = Map(ScriptMapControl::ActiveView))
        map->SetPixelSize(std::fabs(ArgNumber(args, 0)));
    return CBasicVariable(1.0);
}

CBasicVariable GetPixelSize(COrvaBasic*, CBasicVarArray&, int)
{
    IScriptMapView* map = ScriptApplication().HasActiveView() ? Map(ScriptMapControl::ActiveView) : nullptr;
    if (!map)
        return Failure();
    double x = 0.0, y = 0.0;
    map->GetPixelSize(x, y);
    // The sizes along x and y may differ, and a script gets one number. The larger is given: 0.5
    // and 0.6 read as 0.6.
    return CBasicVariable(std::max(x, y));
}

CBasicVariable ZoomToRedlining(COrvaBasic*, CBasicVarArray&, int)
{
    IScriptMapView* map = ScriptApplication().HasActiveView() ? Map(ScriptMapControl::ActiveView) : nullptr;
    if (!map)
        return Failure();
    map->ZoomToRedlining();
    return CBasicVariable(1.0);
}

CBasicVariable SetClipping(COrvaBasic*, CBasicVarArray& args, int)
{
    if (!ScriptApplication().HasActiveView())
        return Failure();
    // This test comes before the argument count, so with no map even a call with too few arguments
    // gives 1.
    IScriptMapView* map = Map(ScriptMapControl::ActiveView);
    if (!map)
        return CBasicVariable(1.0);
    if (args.size() < 4)
        return Failure();
    const double x1 = ArgNumber(args, 0), y1 = ArgNumber(args, 1);
    const double x2 = ArgNumber(args, 2), y2 = ArgNumber(args, 3);
    // The corners may come in any order, and the rectangle takes both x limits before the y
    // limits. The corners (10, 5) and (2, 8) give x from 2 to 10 and y from 5 to 8.
    const CRect2D rect(std::min(x1, x2), std::max(x1, x2), std::min(y1, y2), std::max(y1, y2));
    map->SetClipping(rect);
    // The switch is optional; with four arguments only the rectangle changes and clipping stays on
    // or off as it was.
    if (args.size() >= 5)
        map->SetClippingOn(ArgNumber(args, 4) > 0.5);
    return CBasicVariable(1.0);
}

// Selector 0: zoom to the feature; 1: select it (stylus mode 4, Follow off, highlight) and zoom.
CBasicVariable ToFeature(COrvaBasic*, CBasicVarArray& args, int selector)
{
    if (args.empty())
        return Failure();
    IScriptApplication& app = ScriptApplication();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    if (!doc || !app.DocumentHasView())
        return Failure();
    CUdfFeatureRecord* feature = doc->FindFeature(CFeatureId(ArgUnsigned(args, 0)));
    IScriptMapView* map = Map(ScriptMapControl::DocumentView);
    // An unknown feature id or a missing map changes nothing, and the script still gets 1. The
    // feature pointer belongs to the document and is only lent to the map.
    if (feature && map)
    {
        if (selector == 1)
        {
            app.SetFollowGps(false);
            app.SetStylusMode(4);
            map->HighlightFeature(feature);
        }
        map->ZoomToFeature(feature);
    }
    return CBasicVariable(1.0);
}

CBasicVariable SetStylusMode(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    // The script's code is an index into this list: 0 gives mode 0, 1 gives 2, and both 2 and 3
    // give 4. A longer list needs the range check below changed with it.
    static const int kModes[] = {0, 2, 4, 4};
    const long code = ArgLong(args, 0);
    // A code out of range gives 0, which a script can tell from the failure for a missing
    // argument. The check must stay ahead of the indexing.
    if (code < 0 || code > 3)
        return CBasicVariable(0);
    ScriptApplication().SetStylusMode(kModes[code]);
    return CBasicVariable(1.0);
}

// Reports the log-with source (stored 4 reads as 3).
CBasicVariable GetStylusMode(COrvaBasic*, CBasicVarArray&, int)
{
    const int source = ScriptApplication().GetLogWith();
    // Sources 0 to 2 are passed on unchanged. A stored 3 is a failure, so the 3 a script sees can
    // only stand for a stored 4.
    if (source >= 0 && source <= 2)
        return CBasicVariable(source);
    if (source == 4)
        return CBasicVariable(3);
    return Failure();
}

CBasicVariable SetFollowGps(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    // Flags arrive as numbers; values above 0.5 mean on, so 1 is on and 0 or a negative number is
    // off.
    ScriptApplication().SetFollowGps(ArgNumber(args, 0) > 0.5);
    return CBasicVariable(1.0);
}

CBasicVariable SetMapMode(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    IScriptMapView* map = Map(ScriptMapControl::Active);
    if (!map)
        return Failure();
    map->SetMapMode(ArgNumber(args, 0) > 0.5);
    return CBasicVariable(1.0);
}

CBasicVariable SetDisplayOptions(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 9)
        return Failure();
    // The current options are read first and then overwritten, so a field that is not set below
    // would keep its value when the whole structure is written back.
    SScriptDisplayOptions o = ScriptApplication().GetDisplayOptions();
    // The order of these pointers is the order of the first seven arguments. GetDisplayOptions
    // lists the same fields in the same order, and both must change together.
    bool* flags[] = {&o.bNames, &o.bNums, &o.bSym, &o.bDir, &o.bArea, &o.bPerimeter, &o.bShowAttrib};
    for (std::size_t i = 0; i < std::size(flags); ++i)
        *flags[i] = ArgNumber(args, i) > 0.001;
    o.strAttribName = args[7].GetStringValue();
    // The argument is read as a whole number, so 1 or more means on, while 0 and negative numbers
    // mean off.
    o.bUse = ArgLong(args, 8) > 0.001;
    ScriptApplication().SetDisplayOptions(o);
    return CBasicVariable(1.0);
}

// Gives nine items in the order in which SetDisplayOptions takes its arguments, so a script can
// read them, change one and pass all of them back.
CBasicVariable GetDisplayOptions(COrvaBasic*, CBasicVarArray&, int)
{
    const SScriptDisplayOptions o = ScriptApplication().GetDisplayOptions();
    CBasicVariable result;
    for (bool flag : {o.bNames, o.bNums, o.bSym, o.bDir, o.bArea, o.bPerimeter, o.bShowAttrib})
        result.AddItem(flag);
    result.AddItem(o.strAttribName);
    result.AddItem(o.bUse);
    return result;
}

// Selector 0: screen to map; 1: map to screen.
CBasicVariable Convert(COrvaBasic*, CBasicVarArray& args, int selector)
{
    IScriptApplication& app = ScriptApplication();
    // Missing arguments, document, view or map give the unset value and not the failure number, so
    // scripts must test for that here.
    if (args.size() < 2 || !app.GetActiveDoc() || !app.DocumentHasView())
        return Unset();
    IScriptMapView* map = Map(ScriptMapControl::DocumentView);
    if (!map)
        return Unset();
    CBasicVariable result;
    if (selector == 0)
    {
        // Screen positions go in as whole pixels and map coordinates come out as real numbers. The
        // other direction takes real numbers and gives whole pixels, so a round trip need not
        // return the exact starting coordinates.
        double x = 0.0, y = 0.0;
        map->DeviceToWorld(static_cast<int>(ArgLong(args, 0)), static_cast<int>(ArgLong(args, 1)), x, y);
        result.AddItem(x);
        result.AddItem(y);
    }
    else
    {
        int x = 0, y = 0;
        map->WorldToDevice(ArgNumber(args, 0), ArgNumber(args, 1), x, y);
        result.AddItem(x);
        result.AddItem(y);
    }
    return result;
}

// Without an active map the result is unset, unlike Select and SetMapMode, which report failure in
// that case.
CBasicVariable Redraw(COrvaBasic*, CBasicVarArray&, int)
{
    IScriptMapView* map = Map(ScriptMapControl::Active);
    if (!map)
        return Unset();
    map->Redraw();
    return CBasicVariable(1.0);
}

// The selector matters only for ToFeature and Convert, each of which serves two names; the other
// functions here ignore it.
const SScriptFunction kMapFunctions[] = {
    {L"orva_zoom_tofeature", ToFeature, 0},
    {L"orva_zoom_toredlining", ZoomToRedlining, 0},
    {L"orva_zoom_setpixelsize", SetPixelSize, 0},
    {L"orva_zoom_getpixelsize", GetPixelSize, 0},
    {L"orva_zoom_setclipping", SetClipping, 0},
    {L"orva_select_feature", ToFeature, 1},
    {L"orva_select", Select, 0},
    {L"orva_set_stylusmode", SetStylusMode, 0},
    {L"orva_get_stylusmode", GetStylusMode, 0},
    {L"orva_setfollowgps", SetFollowGps, 0},
    {L"orva_screentomap", Convert, 0},
    {L"orva_maptoscreen", Convert, 1},
    {L"orva_redraw", Redraw, 0},
    {L"orva_set_mapmode", SetMapMode, 0},
    {L"orva_set_udfdisplayoptions", SetDisplayOptions, 0},
    {L"orva_get_udfdisplayoptions", GetDisplayOptions, 0},
};
} // namespace

SScriptFunctionFamily GetMapViewScriptFunctions()
{
    return {kMapFunctions, std::size(kMapFunctions)};
}
