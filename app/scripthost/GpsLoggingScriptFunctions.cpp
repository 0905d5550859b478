// Script functions on GPS and logging: the log-with source, the GPS state and settings, the last
// GPS and manual positions, the GPS track, text to and from the receiver, and logging a whole
// point or line feature from script data.
#include "scripthost/ProjectScriptServices.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

#include "coordsys/GeodeticTransform.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"

using namespace scriptvalues;

namespace
{
CBasicVariable SetLogMode(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return Failure();
    const long code = ArgLong(args, 0);
    if (code < 0 || code > 2)
        return CBasicVariable(0);
    ScriptApplication().SetLogWith(static_cast<int>(code));
    return CBasicVariable(1.0);
}

CBasicVariable GetLogMode(COrvaBasic*, CBasicVarArray&, int)
{
    const int source = ScriptApplication().GetLogWith();
    if (source < 0 || source > 2)
        return Failure();
    return CBasicVariable(source);
}

CBasicVariable GetGpsState(COrvaBasic*, CBasicVarArray&, int)
{
    const int state = ScriptApplication().GetGpsState();
    if (state < 0 || state > 3)
        return Failure();
    return CBasicVariable(state);
}

CBasicVariable GpsInfo(COrvaBasic*, CBasicVarArray&, int)
{
    const SScriptGpsSettings s = ScriptApplication().GetGpsSettings();
    CBasicVariable result;
    result.AddItem(s.strBrand);
    result.AddItem(s.dAntennaHeight);
    result.AddItem(s.nPort);
    result.AddItem(s.nGgaElevCorrect);
    result.AddItem(s.bEmulation);
    result.AddItem(s.bNoGps);
    return result;
}

// Selector 1: the last GPS fix; 2: the last manual position as latitude, longitude, height;
// 3: sets the last manual position.
CBasicVariable Positions(COrvaBasic*, CBasicVarArray& args, int selector)
{
    IScriptApplication& app = ScriptApplication();
    CBasicVariable result;
    switch (selector)
    {
    case 1:
    {
        SScriptGpsFix data;
        if (!app.GetActiveDoc() || !app.GetLastGpsData(data))
            return Unset();
        result.AddItem(data.nSignal != 0 ? 1 : 0);
        result.AddItem(data.dLatitude);
        result.AddItem(data.dLongitude);
        result.AddItem(data.dAltitude);
        result.AddItem(data.nSatsUsed);
        result.AddItem(data.dHDOP);
        result.AddItem(data.dPDOP);
        result.AddItem(data.dTimeOfDay);
        return result;
    }
    case 2:
    {
        double x = 0.0, y = 0.0;
        app.GetLastManualPosition(x, y);
        double lat = 0.0, lon = 0.0, height = 0.0;
        if (!GridToLatLon(x, y, 0.0, lat, lon, height, true))
        {
            app.ShowMessage(
                L"Selected location is not valid for the current zone settings.  Cannot proceed.");
            return Unset();
        }
        result.AddItem(lat);
        result.AddItem(lon);
        result.AddItem(height);
        return result;
    }
    case 3:
        if (args.size() < 2)
            return Unset();
        app.SetLastManualPosition(ArgNumber(args, 0), ArgNumber(args, 1));
        return CBasicVariable(1.0);
    default:
        return Unset();
    }
}

CBasicVariable GpsTrack(COrvaBasic*, CBasicVarArray&, int)
{
    std::vector<CPoint2D> points;
    ScriptGps().GetTrack(points);
    CBasicVariable result;
    for (const CPoint2D& p : points)
    {
        result.AddItem(p.x);
        result.AddItem(p.y);
    }
    return result;
}

// Selector 0: send text to the receiver; 1: the receiver text buffer; 2: clear it.
CBasicVariable ReceiverText(COrvaBasic*, CBasicVarArray& args, int selector)
{
    IScriptGps& gps = ScriptGps();
    switch (selector)
    {
    case 0:
        if (args.empty())
            return Failure();
        gps.Send(args[0].GetStringValue());
        return Unset();
    case 1:
        return CBasicVariable(gps.GetReceiverText());
    default:
        gps.ClearReceiverText();
        return Unset();
    }
}

// Logs a feature from script data. Every argument is checked before the document is touched;
// the document's new-feature state (and the feature an interactive log is adding to) is kept
// and put back afterwards, whether the log succeeded or not.
CBasicVariable Log(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.size() < 7 || args[5].GetNumItems() != args[6].GetNumItems())
        return Failure();
    const int points = args[2].GetNumItems();
    if (args[3].GetNumItems() != points || args[4].GetNumItems() != points)
        return Failure();
    IScriptApplication& app = ScriptApplication();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    if (!doc)
        return Unset();

    const CLogTarget kept = doc->m_LogTarget;
    doc->m_LogTarget.m_nMode = 3;
    auto* feature = new CUdfFeatureRecord;
    feature->m_nKind = points < 2 ? UDF_KIND_POINT : UDF_KIND_LINE;
    feature->m_strName = args[0].GetStringValue();
    feature->SetId(doc->GetNextFeatureId());
    if (args.size() == 8)
        feature->m_nIconSymbol = static_cast<WORD>(ArgUnsigned(args, 7));
    const CBasicVariable& names = args[5];
    const CBasicVariable& values = args[6];
    for (int i = 0; i < names.GetNumItems(); ++i)
    {
        auto* value = new CUdfAttributeRecord;
        value->m_strName = names.GetItem(i).GetStringValue();
        value->SetFeatureId(feature->GetId());
        const CVarBase& item = values.GetItem(i);
        if (item.GetType() == VAR_NUMBER)
        {
            value->m_nValueKind = UDF_VALUE_NUMBER;
            value->m_dValue = item.GetDoubleValue();
            value->m_nDecimals = 6;
        }
        else
        {
            value->m_nValueKind = UDF_VALUE_TEXT;
            value->m_strValue = item.GetStringValue();
        }
        feature->m_Attributes.AddTail(value);
    }

    const CString pointName = args[1].GetStringValue();
    CUdfWriteBatch batch(doc->m_UdfFile);
    bool ok = true;
    for (int i = 0; i < points; ++i)
    {
        const bool last = i == points - 1;
        if (!app.LogPointToFeature(feature, ItemNumber(args[2], i), ItemNumber(args[3], i),
                                   ItemNumber(args[4], i), 0, pointName, 0, 1, 4, last, last))
        {
            ok = false;
            if (i == 0)
                delete feature; // the document never took it
            break;
        }
        doc->m_LogTarget.m_nMode = 2;
    }
    // A point feature was ended with its point; an end record that cannot be written (the file
    // says so) leaves the feature open, and the script hears of it.
    if (ok && !feature->m_pEndRecord)
        ok = doc->EndFeature(feature) != FALSE;
    // The feature reaches the storage in one flush; one that fails (the file says so) is a
    // failure for the script too.
    ok = batch.End() && ok;
    doc->m_LogTarget = kept;
    return ok ? CBasicVariable(1.0) : Failure();
}

const SScriptFunction kGpsFunctions[] = {
    {L"orva_set_logmode", SetLogMode, 0},
    {L"orva_get_logmode", GetLogMode, 0},
    {L"orva_get_gpsstate", GetGpsState, 0},
    {L"orva_gpsinfo", GpsInfo, 0},
    {L"orva_getgpstrack", GpsTrack, 0},
    {L"orva_gpssend", ReceiverText, 0},
    {L"orva_gpsget", ReceiverText, 1},
    {L"orva_gpsclear", ReceiverText, 2},
    {L"orva_log", Log, 0},
    {L"orva_getlastgpspos", Positions, 1},
    {L"orva_getlastmanualpos", Positions, 2},
    {L"orva_setlastmanualpos", Positions, 3},
};
} // namespace

SScriptFunctionFamily GetGpsLoggingScriptFunctions()
{
    return {kGpsFunctions, std::size(kGpsFunctions)};
}
