// The script events that the program raises from the document's hints, the map control's taps
// and the script buttons' user commands, and the script function that switches the event log.
#include "scripthost/CScriptHost.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptEventValues.h"
#include "scripthost/ScriptValues.h"

#include "devices/LaserShot.h"
#include "foundation/CGeoPosition.h"
#include "mapcontrol/CMapControl.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"

namespace
{
// Turns a hint number and its LPARAM into a named event for the resident scripts, with a value
// whose items are found by position. FireScriptEvent picks the event, builds the value from the
// record behind the LPARAM with the helpers here, and hands it to RaiseEvent; a hint that needs a
// record raises nothing when it is null. The event log is separate: its script function only
// passes the request on to the application.
void AddFeatureItems(CBasicVariable& value, const CUdfFeatureRecord& feature)
{
    value.AddItem(static_cast<double>(feature.GetId()));
    value.AddItem(feature.m_strName);
    value.AddItem(feature.m_nKind);
    value.AddItem(static_cast<int>(feature.m_Points.GetCount()));
    value.AddItem(static_cast<int>(feature.m_Attributes.GetCount()));
}

// Both hint 16 and hint 17 build their point through here, so OnAddPointToMap has the same eight
// items whichever of them raised it. The two ids go in as reals.
CBasicVariable PointValue(const CUdfPointRecord& point)
{
    CBasicVariable value;
    value.AddItem(point.m_strName);
    value.AddItem(point.m_dLatitude);
    value.AddItem(point.m_dLongitude);
    value.AddItem(point.m_dHeight);
    value.AddItem(point.m_dStdDev);
    value.AddItem(static_cast<double>(point.m_nFeatureId));
    value.AddItem(static_cast<double>(point.m_nPointId));
    value.AddItem(point.m_nQuality);
    return value;
}

// Without an application the value is an empty text, not the unset value, so the event still
// carries a string.
CBasicVariable ProjectPathValue(IScriptHostApp* app)
{
    return CBasicVariable(app ? app->GetProjectPath() : CString());
}

// A nonzero first argument starts the log and then needs a file name and an interval as well; zero
// stops it and needs nothing more. The argument is truncated first, so 0.5 counts as zero.
CBasicVariable EventLogging(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    const bool on = scriptvalues::ArgLong(args, 0) != 0;
    if (on && args.size() < 3)
        return CBasicVariable(-1.0);
    CScriptHost* host = CScriptHost::GetInstance();
    IScriptHostApp* app = host ? host->GetApp() : nullptr;
    if (on)
    {
        const CString file = args[1].GetStringValue();
        // An empty name is refused before the application is called, so a log that is already
        // running is left as it is.
        if (file.IsEmpty())
            return CBasicVariable(-1.0);
        if (app)
        {
            app->StartEventLog(file);
            app->SetEventLogInterval(static_cast<int>(scriptvalues::ArgLong(args, 2)));
        }
    }
    else if (app)
        app->StopEventLog();
    // Reached without an application too: the result is then 1 although there was nothing to start
    // or stop.
    return CBasicVariable(1.0);
}

const SScriptFunction kEventFunctions[] = {{L"orva_eventlogging", EventLogging, 0}};
} // namespace

SScriptFunctionFamily GetEventScriptFunctions()
{
    return {kEventFunctions, std::size(kEventFunctions)};
}

// The hint alone decides how data is read: CGPSData for 12, CUdfFeatureRecord for 15 and 16,
// CUdfPointRecord for 17, CLaserShot for 25, CMapScriptEventData for 28 and 37 to 39. The casts
// are unchecked, so the sender must pass the matching type. The other hints handled here ignore
// data.
void CScriptHost::FireScriptEvent(UINT hint, LPARAM data)
{
    // Fixes, laser shots and redraws follow each other: a script busy in a handler gets only the
    // newest one that came meanwhile. Every other event is one of its own and waits in order.
    // Each value is a copy (ids, names, numbers): nothing a waiting event holds can go away.
    constexpr COrvaBasic::EventDelivery kStream = COrvaBasic::EventDelivery::Newest;
    // Without a resident script nothing is built at all: this runs for every GPS fix.
    if (m_ResidentScripts.empty())
        return;
    switch (hint)
    {
    case 9:
        RaiseEvent(L"OnFileOpen", ProjectPathValue(m_pApp));
        break;
    case 11:
        RaiseEvent(L"OnSettingsChanged", ProjectPathValue(m_pApp));
        break;
    case 12:
        if (data)
            RaiseEvent(L"OnNewGPSData", ScriptGpsEventValue(data), kStream);
        break;
    case 14:
        RaiseEvent(L"OnReceiverInactive", ProjectPathValue(m_pApp));
        break;
    case 15:
    case 16:
        if (data)
        {
            // The items are copied before any handler runs: a handler may change the feature.
            const auto* feature = reinterpret_cast<const CUdfFeatureRecord*>(data);
            CBasicVariable value;
            AddFeatureItems(value, *feature);
            // Only an added feature brings a point event, and only for the first point in its
            // list. Hint 16 with a feature of three points raises OnAddFeatureToMap and then one
            // OnAddPointToMap; with no points it raises the feature event alone. The emptiness
            // test must come before GetHead, which needs a non-empty list.
            const bool hasPoint = hint == 16 && !feature->m_Points.IsEmpty();
            CBasicVariable point = hasPoint ? PointValue(*feature->m_Points.GetHead()) : CBasicVariable();
            RaiseEvent(hint == 15 ? L"OnRemoveFeatureFromMap" : L"OnAddFeatureToMap", value);
            if (hasPoint)
                RaiseEvent(L"OnAddPointToMap", point);
        }
        break;
    case 17:
        if (data)
            RaiseEvent(L"OnAddPointToMap", PointValue(*reinterpret_cast<const CUdfPointRecord*>(data)));
        break;
    case 18:
    case 19:
    {
        double minX = 0, minY = 0, maxX = 0, maxY = 0;
        // Both hints raise the same event with the current extents of the active map. Without an
        // application, or when it has no extents to give, no event is raised, so a handler never
        // sees the zeros set above.
        if (m_pApp && m_pApp->GetActiveMapExtents(minX, minY, maxX, maxY))
        {
            CBasicVariable value;
            value.AddItem(minX);
            value.AddItem(minY);
            value.AddItem(maxX);
            value.AddItem(maxY);
            RaiseEvent(L"OnRedrawMap", value, kStream);
        }
        break;
    }
    case 25:
        if (data)
        {
            const auto* shot = reinterpret_cast<const CLaserShot*>(data);
            CBasicVariable value;
            // Four measurements come first, then three flags for distance, inclination and
            // azimuth. The numbers are passed whatever the flags say, so a handler has to look at
            // the flags; the horizontal distance has none of its own.
            value.AddItem(shot->m_Distance);
            value.AddItem(shot->m_Inclination);
            value.AddItem(shot->GetHorizontalDistance());
            value.AddItem(shot->m_Azimuth);
            value.AddItem(shot->m_DistanceValid != 0);
            value.AddItem(shot->m_InclinationValid != 0);
            value.AddItem(shot->m_AzimuthValid != 0);
            RaiseEvent(L"OnNewLaserData", value, kStream);
        }
        break;
    case 28:
        if (data)
        {
            const auto* tap = reinterpret_cast<const CMapScriptEventData*>(data);
            CBasicVariable value;
            // World position first, then the window position. OnFoundFeature passes the same two
            // pairs the other way round, after the id and name.
            value.AddItem(tap->m_worldUp.x);
            value.AddItem(tap->m_worldUp.y);
            value.AddItem(static_cast<int>(tap->m_ptUp.x));
            value.AddItem(static_cast<int>(tap->m_ptUp.y));
            RaiseEvent(L"OnClickOnMap", value);
        }
        break;
    case 37:
    case 38:
        if (data)
        {
            const auto* tap = reinterpret_cast<const CMapScriptEventData*>(data);
            // m_pItem carries no type of its own: hints 37 and 38 read it as a CGeoPosition, hint
            // 39 as a CFeatureDrawEntry. A tap without an item raises nothing.
            auto* position = static_cast<CGeoPosition*>(tap->m_pItem);
            if (!position)
                break;
            CBasicVariable value;
            value.AddItem(position->GetSourceName());
            value.AddItem(position->GetX());
            value.AddItem(position->GetY());
            value.AddItem(position->GetZ());
            value.AddItem(static_cast<int>(tap->m_ptUp.x));
            value.AddItem(static_cast<int>(tap->m_ptUp.y));
            RaiseEvent(hint == 37 ? L"OnFoundPoint" : L"OnFoundWaypoint", value);
        }
        break;
    case 39:
        if (data)
        {
            const auto* tap = reinterpret_cast<const CMapScriptEventData*>(data);
            const auto* entry = static_cast<const CFeatureDrawEntry*>(tap->m_pItem);
            // A draw entry can be present without a feature, so both pointers are tested before
            // the id and name are read.
            if (!entry || !entry->m_pFeature)
                break;
            CBasicVariable value;
            value.AddItem(static_cast<double>(entry->m_pFeature->GetId()));
            value.AddItem(entry->m_pFeature->m_strName);
            value.AddItem(static_cast<int>(tap->m_ptUp.x));
            value.AddItem(static_cast<int>(tap->m_ptUp.y));
            value.AddItem(tap->m_worldUp.x);
            value.AddItem(tap->m_worldUp.y);
            RaiseEvent(L"OnFoundFeature", value);
        }
        break;
    default:
        break;
    }
}
