// Logging points into features: every logged position reaches the project through
// LogPointToFeature, which fills the point record and hands it to the document's logging
// sequence (the same one the scripts and the map tools use), then remembers the feature, moves
// the auto-increment defaults on and tells the user. Nothing of a point whose records could not
// be written stays in memory or in the file.
#include "shell/COrvaFieldApp.h"

#include "coordsys/GeodeticTransform.h"
#include "devices/LaserShot.h"
#include "foundation/AppHelpers.h"
#include "foundation/LaserGpsSharing.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "foundation/TimeHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureEndRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/ShellRes.h"

#include "ui/Sound.h"

#include <algorithm>
#include <new>
#include <cmath>

// The automatic attribute values (LoggingWiring.cpp).
void UpdateFeatureAutoValues(CUdfFeatureRecord* feature, CUdfPointRecord* point);

namespace
{
CFeatureType* LookupType(const CString& name)
{
    CFeatureType* type = nullptr;
    GetProjectApp().m_Features.Lookup(name, type);
    return type;
}
} // namespace

CUdfPointRecord* COrvaFieldApp::LogPointToFeature(CLogFeature& logged, double lat, double lon, double height,
                                                  double gpsTime, const CString& name, double stdDev,
                                                  int epochs, int quality, bool remember, bool flush,
                                                  double offsetBearing, double offsetDistance)
{
    m_bLogWriteFailed = false;
    // The averaging a Log dialog lent for this point is given back however the call ends: the
    // dialog may be gone before the next point is logged.
    struct CGiveBackHolder
    {
        const CGpsAveragingMapCtrl*& holder;
        ~CGiveBackHolder() { holder = nullptr; }
    } giveBack{m_pGpsPositionHolder};
    COrvaFieldDoc* doc = GetActiveDoc();
    CUdfFeatureRecord* feature = logged.Get();
    if (!doc || !feature || !doc->m_UdfFile.IsOpen())
        return nullptr;
    // Asked for in a project that was closed meanwhile (a resident script's handler opened
    // another inside a dialog's loop): the document refuses it, and the user is told.
    if (logged.MadeForAnotherProject(doc->GetProjectSerial()))
    {
        ShowMessageId(IDS_POINT_PROJECT_CLOSED);
        return nullptr;
    }
    m_ShowUdf = true;
    const int mode = doc->m_LogTarget.m_nMode;
    const bool newFeature = logged.IsNew();

    CUdfOwner<CUdfPointRecord> made;
    try
    {
        made = MakeUdfRecord<CUdfPointRecord>();
    }
    catch (const std::bad_alloc&)
    {
    }
    if (!made)
    {
        ShowMessageId(IDS_NO_MEMORY);
        return nullptr;
    }
    CUdfPointRecord* point = made.get();
    if (std::fabs(offsetDistance) >= 1e-14)
        point->SetOffset(offsetBearing, offsetDistance);
    // The depth entered in the form is measured below the antenna.
    if (m_AskForLakeDepth)
        height -= doc->m_DepthOffsetDef.m_dLast;
    point->m_strName = name;
    point->m_tTime = static_cast<std::uint32_t>(GpsSecondsToTime(gpsTime).GetTime());
    point->m_dLatitude = lat;
    point->m_dLongitude = lon;
    point->m_dHeight = height;
    point->m_dStdDev = stdDev;
    // As many as the file can keep, so that the point reads the same after the project is reopened.
    point->m_nEpochs = std::clamp(epochs, 0, CUdfPointRecord::kMaxStoredEpochs);
    point->m_nQuality = quality;
    // The document appends the records (computing the new feature's automatic values) and takes
    // the feature and the point; nothing of a point that could not be written stays anywhere (the
    // document frees it; a new feature stays with its holder).
    const bool written = doc->AppendLoggedPoint(logged, std::move(made), flush) != FALSE;
    m_pGpsPositionHolder = nullptr;
    if (written)
        doc->m_pendingLaserShot.reset();
    if (!written)
    {
        m_bLogWriteFailed = true;
        return nullptr;
    }
    // A listener told of the point (a resident script's handler) may have deleted the feature, and
    // the point with it: the point was logged, but nothing more is done with either.
    if (feature->IsDeleted())
        return point;
    // The feature that "the previous feature" names from now on.
    doc->SetLastLoggedFeature(feature);

    CFeatureType* type = nullptr;
    if (remember && mode != 3)
    {
        // The one road that makes a logged feature the recent one: the recent list keeps 20
        // names, each once, and a line or area heads the open features as the one logging goes on.
        type = static_cast<CFeatureType*>(AddRecentRecordByType(feature));
        SetLastLoggedRecord(feature);
    }
    // The geometry values follow the feature's points.
    UpdateFeatureAutoValues(feature, point);
    if (!type)
        type = doc->GetFeatureType(feature, false);
    if (type && type->m_bHasIncrement)
    {
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        {
            CUdfAttributeRecord* value = feature->m_Attributes.GetNext(p);
            if (value->m_nValueKind != UDF_VALUE_NUMBER)
                continue;
            if (CAttributeDef* def = type->FindAttribute(value->m_strName))
                def->m_dDefault = value->m_dValue + def->m_dIncrement;
        }
    }
    if (newFeature && type)
    {
        if (type->m_nDisplayMode == 2)
            type->FindThemeClass(feature);
        if (type->m_bLabel)
            type->UpdateFeatureLabel(feature);
    }
    if (m_Sound == 0)
        ::MessageBeep(0xFFFFFFFF);
    if (ShellGpsEmulating() && quality != 4)
        ShowGpsEmulationWarning();
    CString text;
    text.LoadString(IDS_POINT_LOGGED);
    WriteEventLog(text);
    return point;
}

CLogFeature COrvaFieldApp::CreateLogFeature()
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc)
        return CLogFeature();
    CLogTarget& target = doc->m_LogTarget;
    if (target.m_nMode == 2)
        return CLogFeature::OfProject(target.m_pFeature);
    CUdfOwner<CUdfFeatureRecord> feature;
    try
    {
        feature = MakeUdfRecord<CUdfFeatureRecord>();
    }
    catch (const std::bad_alloc&)
    {
    }
    if (!feature)
    {
        ShowMessageId(IDS_NO_MEMORY);
        return CLogFeature();
    }
    feature->SetId(doc->GetNextFeatureId());
    if (target.m_nMode != 3 && target.m_pFeatureType)
    {
        const CFeatureType* type = target.m_pFeatureType;
        feature->m_strName = type->m_strName;
        feature->m_nKind = type->m_nKind;
        feature->m_crColor = type->m_crColor;
        feature->m_nIconSymbol = static_cast<WORD>(type->m_nIconSymbol);
    }
    else
    {
        feature->m_strName = L"PT";
        feature->m_nKind = UDF_KIND_POINT;
        auto* value = new CUdfAttributeRecord;
        value->m_nValueKind = UDF_VALUE_TEXT;
        value->SetFeatureId(feature->GetId());
        feature->m_Attributes.AddTail(value);
    }
    return CLogFeature(std::move(feature), doc->GetProjectSerial());
}

bool COrvaFieldApp::CreateFeatureAttributes(CUdfFeatureRecord* source, CUdfFeatureRecord* feature, CFeatureType* type)
{
    if (!source || !feature)
        return false;
    if (!type)
        type = LookupType(feature->m_strName);
    for (POSITION p = source->m_Attributes.GetHeadPosition(); p;)
    {
        const CUdfAttributeRecord* from = source->m_Attributes.GetNext(p);
        auto* value = new CUdfAttributeRecord;
        *value = *from;
        value->SetFeatureId(feature->GetId());
        feature->m_Attributes.AddTail(value);
        if (value->m_nValueKind == UDF_VALUE_NUMBER && type && type->m_bHasIncrement)
        {
            CAttributeDef* def = type->FindAttribute(value->m_strName);
            if (!def)
                return false;
            value->m_dValue = def->m_dDefault;
            if (value->m_dValue < def->m_dMin || value->m_dValue > def->m_dMax)
            {
                CString format, text;
                format.LoadString(IDS_AUTOINC_RANGE);
                text.Format(format, value->m_strName.GetString());
                ShowMessage(text);
                return false;
            }
        }
    }
    return true;
}

bool COrvaFieldApp::AskFeatureAttributes(CUdfFeatureRecord* feature, CString& pointName)
{
    if (!m_AskForAttributes && !m_AskForPointName && !m_AskForLakeDepth)
        return true;
    // The Attributes dialog is the program's (LoggingWiring.cpp); without it nothing could be
    // asked, and the feature is not logged as if the prompt had been answered.
    COrvaFieldDoc* doc = GetActiveDoc();
    const std::uint64_t project = doc ? doc->GetProjectSerial() : 0;
    if (!ShellServices().askAttributes || !ShellServices().askAttributes(feature, pointName))
        return false;
    // The dialog runs a message loop: a feature asked for in a project that a resident script's
    // handler closed meanwhile (opening another) is not logged into the other one.
    return GetActiveDoc() == doc && (!doc || doc->GetProjectSerial() == project);
}

CLogFeature COrvaFieldApp::CreateLogFeatureWithAttributes(CString& pointName)
{
    CLogFeature feature = CreateLogFeature();
    // Cancelled, or the project's feature to add to deleted while the box was open (by a resident
    // script's handler): a new feature is let go (and freed), one of the project stays the
    // document's.
    if (feature && (!AskFeatureAttributes(feature.Get(), pointName) || feature->IsDeleted()))
        feature.Reset();
    return feature;
}

void COrvaFieldApp::ChangeLogFeatureType(CLogFeature& current, CString& pointName)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc)
        return;
    // The dialogs run message loops: what the current feature and name are afterwards is what the
    // holder has then (a laser shot may have logged into it and prepared the next one). The log
    // target is put back only as the document still has it.
    const CSavedLogTarget saved = doc->SaveLogTarget();
    const CString savedType = saved.m_bFeatureType ? saved.m_strFeatureType : CString();
    CString name = pointName;
    bool cancelled = false;
    if (m_AskForAttributes && ShellServices().selectFeatureToLog)
        cancelled = !ShellServices().selectFeatureToLog();
    // A name given for one feature type does not carry over to another.
    const CFeatureType* chosen = doc->m_LogTarget.m_pFeatureType;
    if (!cancelled && saved.m_bFeatureType && (!chosen || chosen->m_strName.CompareNoCase(savedType) != 0))
        name.Empty();
    CLogFeature created = cancelled ? CLogFeature() : CreateLogFeatureWithAttributes(name);
    if (!created)
    {
        doc->RestoreLogTarget(saved);
        return;
    }
    // A new feature that was never logged is freed as the holder takes the other.
    current = std::move(created);
    pointName = name;
}

CLogFeature COrvaFieldApp::ChooseAndCreateLogFeature()
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc)
        return CLogFeature();
    doc->m_LogTarget.Reset();
    if (m_AskForAttributes && ShellServices().selectFeatureToLog && !ShellServices().selectFeatureToLog())
        return CLogFeature();
    return CreateLogFeature();
}

bool COrvaFieldApp::LogGeoPosition(double lat, double lon, double height, CString pointName)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    CLogFeature feature = ChooseAndCreateLogFeature();
    if (!doc || !feature)
        return false;
    if (!AskFeatureAttributes(feature.Get(), pointName))
        return false;
    // A new feature that could not be logged is freed with its holder.
    return LogPointToFeature(feature, lat, lon, height, 0, pointName, 0, 1, 3, true, true, 0, 0) != nullptr;
}

namespace
{
// The name of a feature's last point with its number moved on (empty without points).
CString NextPointName(const CUdfFeatureRecord* feature)
{
    CString name;
    if (feature && !feature->m_Points.IsEmpty())
    {
        name = feature->m_Points.GetTail()->m_strName;
        IncrementNameNumber(name);
    }
    return name;
}
} // namespace

void COrvaFieldApp::LogPointAtMapLocation(double y, double x, double height, bool grid)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!m_StickyLogMode || !doc)
        return;
    double lat = y, lon = x;
    if (grid)
    {
        double h = 0.0;
        if (!GridToLatLon(x, y, 0.0, lat, lon, h, true))
        {
            ShowMessageId(IDS_CANNOT_CONVERT_POSITION);
            return;
        }
    }
    CLogTarget& target = doc->m_LogTarget;
    target.Reset();
    CString pointName;
    CLogFeature feature;
    // The feature logged last gives the new feature its attribute values and its point name.
    if (m_StickyNewFeature)
    {
        if (m_AskForAttributes && ShellServices().selectFeatureToLog && !ShellServices().selectFeatureToLog())
            return;
        feature = CreateLogFeature();
        if (!feature || !AskFeatureAttributes(feature.Get(), pointName))
            return;
    }
    else if (m_AskForAttributes)
    {
        // The last feature type again, continuing its feature when that is the open one.
        if (doc->m_RecentFeatures.empty())
            return;
        CUdfFeatureRecord* last = doc->m_RecentFeatures.front();
        target.m_nMode = 1;
        target.m_pFeatureType = LookupType(last->m_strName);
        if (!doc->m_OpenFeatures.empty() && doc->m_OpenFeatures.front() == last)
        {
            target.m_nMode = 2;
            target.m_pFeature = last;
        }
        feature = CreateLogFeature();
        if (!feature)
            return;
        const CUdfFeatureRecord* source = target.m_pFeature;
        if (feature.IsNew())
        {
            CUdfFeatureRecord* before = doc->GetLastLoggedFeature();
            if (before && !CreateFeatureAttributes(before, feature.Get(), target.m_pFeatureType))
                return;
            source = before;
        }
        pointName = NextPointName(source);
    }
    else
    {
        feature = CreateLogFeature();
        if (!feature)
            return;
        pointName = NextPointName(doc->GetLastLoggedFeature());
    }
    if (LogPointToFeature(feature, lat, lon, height, 0, pointName, 0, 1, 4, true, true, 0, 0))
    {
        m_StickyNewFeature = false;
        return;
    }
    // A new feature that was not logged is freed with its holder.
    ShowMessage(L"Error logging point.", MB_ICONEXCLAMATION);
}
