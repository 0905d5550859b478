// Features made from geometry that already exists: basemap elements and redlining objects copied
// into the project, the parts of a split feature, a merged outline and buffer rings. Every point
// goes through LogPointToFeature as a manual position (quality 4, one epoch, no GPS time); a
// series of points switches the project file's flush after every append off and flushes once at
// its end.
#include "shell/COrvaFieldApp.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TextHelpers.h"
#include "project/CFeatureType.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "project/ProjectApp.h"
#include "res/ShellRes.h"

#include "geometry/CPoint3D.h"
#include "geometry/CPolyline.h"
#include "ui/MessageBox.h"

#include <new>

namespace
{
// Logged from geometry: manual quality, no spread, one epoch, no GPS time, no offset.
constexpr int kManualQuality = 4;

CString NumberedName(const CString& base, int number)
{
    CString name;
    name.Format(L"%s#%d", base.GetString(), number);
    return name;
}

CString CutBeforeHash(const CString& name)
{
    const int hash = name.Find(L'#');
    return hash >= 0 ? name.Left(hash) : name;
}

// A new feature for the document's project, owned by its maker until the document takes it;
// empty without memory.
CLogFeature NewFeatureRecord(const COrvaFieldDoc& doc)
{
    try
    {
        return CLogFeature(MakeUdfRecord<CUdfFeatureRecord>(), doc.GetProjectSerial());
    }
    catch (const std::bad_alloc&)
    {
        return CLogFeature();
    }
}
} // namespace

bool COrvaFieldApp::LogPointSeries(CLogFeature& logged, const CPoint3D* points, int count,
                                   const CString& nameBase, bool hashNames)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    CUdfFeatureRecord* feature = logged.Get();
    if (!doc || !feature || !points || count <= 0)
        return false;
    {
        CUdfWriteBatch batch(doc->m_UdfFile);
        for (int i = 0; i < count; ++i)
        {
            CString name;
            if (hashNames)
                name = NumberedName(nameBase, i + 1);
            else
                name.Format(L"P%d", i + 1);
            const bool last = i == count - 1;
            if (!LogPointToFeature(logged, points[i].y, points[i].x, points[i].z, 0, name, 0, 1,
                                   kManualQuality, last, last, 0, 0))
            {
                // Nothing of a feature whose first point failed reached the document: the log
                // target (a buffer ring is its feature while it is written) lets go of it before
                // its holder frees it.
                if (logged.IsNew() && doc->m_LogTarget.m_pFeature == feature)
                    doc->m_LogTarget.Reset();
                return false;
            }
            // The document holds the feature now; the rest of the series goes on with it, unless a
            // listener told of the point deleted it (the next point then fails).
            if (!feature->IsDeleted())
            {
                doc->m_LogTarget.m_nMode = 2;
                doc->m_LogTarget.m_pFeature = feature;
            }
        }
    }
    // A point feature was ended with its point; EndFeature refuses a second end record, and a
    // feature deleted meanwhile. An end record that cannot be written (the file says so) leaves
    // the feature open, as the file has it.
    [[maybe_unused]] const bool ended = feature->m_pEndRecord || doc->EndFeature(feature);
    // The feature is ended: the next point logged (a laser offset with no question asked, say)
    // starts a feature of its own instead of going into this one.
    if (doc->m_LogTarget.m_pFeature == feature)
        doc->m_LogTarget.Reset();
    // A flush that fails is said by the file itself.
    [[maybe_unused]] const bool flushed = doc->m_UdfFile.Flush();
    return !feature->IsDeleted();
}

bool COrvaFieldApp::CopyToUdfFeature(const CString& featureName, const CPolyline& line, double height,
                                     const CStringArray& names, const CStringArray& values)
{
    m_CopyAskAllowed = true;
    m_CopyUseType = false;
    m_CopySeriesCancelled = false;
    return CopyGeometryAsFeature(featureName, line, height, names, values);
}

bool COrvaFieldApp::CopyToUdfFeatureInSeries(const CString& featureName, const CPolyline& line, double height,
                                             const CStringArray& names, const CStringArray& values,
                                             bool& first)
{
    if (first)
    {
        m_CopyAskAllowed = true;
        m_CopyUseType = false;
        m_CopySeriesCancelled = false;
        first = false;
    }
    else if (m_CopySeriesCancelled)
        return false;
    else
        m_CopyAskAllowed = false;
    return CopyGeometryAsFeature(featureName, line, height, names, values);
}

bool COrvaFieldApp::CopyGeometryAsFeature(const CString& featureName, const CPolyline& line, double height,
                                          const CStringArray& names, const CStringArray& values)
{
    if (names.GetSize() != values.GetSize())
        return false;
    bool useType = false;
    if (m_CopyUseType)
        useType = true;
    else if (m_CopyAskAllowed && names.GetSize() > 0 && (m_AskForAttributes || m_AskForPointName))
    {
        CString text;
        text.Format(LoadResString(IDS_ASK_FEATURE_TYPE), static_cast<int>(names.GetSize()));
        const int answer = ShowMessage(text, MB_YESNOCANCEL | MB_ICONQUESTION);
        if (answer == IDCANCEL)
        {
            m_CopySeriesCancelled = true;
            return false;
        }
        useType = answer == IDYES;
    }
    else
        useType = names.GetSize() == 0;
    m_CopyUseType = useType;
    return useType ? LogPolylineWithFeatureType(line, height)
                   : CopyPolylineAsFeature(featureName, line, height, names, values);
}

bool COrvaFieldApp::LogPolylineWithFeatureType(const CPolyline& line, double height)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc || line.GetNumPoints() == 0)
        return false;
    CLogFeature feature = ChooseAndCreateLogFeature();
    if (!feature)
        return false;
    CString pointName;
    if (!AskFeatureAttributes(feature.Get(), pointName))
        return false;
    CFeatureType* type = nullptr;
    CString key = feature->m_strName;
    key.MakeUpper();
    GetProjectApp().m_Features.Lookup(key, type);
    const int count = line.GetNumPoints();
    {
        CUdfWriteBatch batch(doc->m_UdfFile);
        for (int i = 0; i < count; ++i)
        {
            const CPoint2D p = line.GetPoint(i);
            // A new feature that could not be logged is freed with its holder.
            if (!LogPointToFeature(feature, p.y, p.x, height, 0, pointName, 0, 1, kManualQuality, true, false,
                                   0, 0))
                return false;
            if (i == count - 1)
                break;
            if (feature->m_nKind == UDF_KIND_POINT)
            {
                // A point element's vertices become point features of their own, each taking the
                // attribute values of the one before.
                CLogFeature next = NewFeatureRecord(*doc);
                if (!next)
                    return false;
                next->CopyHeader(feature.Get());
                next->SetId(doc->GetNextFeatureId());
                if (!CreateFeatureAttributes(feature.Get(), next.Get(), type))
                    return false;
                feature = std::move(next);
                doc->m_LogTarget.m_nMode = 1;
                doc->m_LogTarget.m_pFeature = nullptr;
            }
            IncrementNameNumber(pointName);
        }
    }
    // The copy is whole, as the copy without a feature type is: it is ended, and the next point
    // logged starts a feature of its own instead of going on into the copied line.
    if (!feature->IsDeleted())
    {
        // An end record that cannot be written (the file says so) leaves the feature open, as the
        // file has it.
        [[maybe_unused]] const bool ended = feature->m_pEndRecord || doc->EndFeature(feature.Get());
    }
    if (doc->m_LogTarget.m_pFeature == feature.Get())
        doc->m_LogTarget.Reset();
    // A flush that fails is said by the file itself.
    [[maybe_unused]] const bool flushed = doc->m_UdfFile.Flush();
    return true;
}

bool COrvaFieldApp::CopyPolylineAsFeature(const CString& featureName, const CPolyline& line, double height,
                                          const CStringArray& names, const CStringArray& values)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    const int count = line.GetNumPoints();
    if (!doc || count == 0)
        return false;
    CWaitCursor wait;
    doc->m_LogTarget.Reset();
    CLogFeature feature = NewFeatureRecord(*doc);
    if (!feature)
        return false;
    feature->m_strName = featureName;
    feature->SetId(doc->GetNextFeatureId());
    feature->m_nKind = count < 2 ? UDF_KIND_POINT : line.IsClosed() ? UDF_KIND_AREA : UDF_KIND_LINE;
    for (INT_PTR i = 0; i < names.GetSize(); ++i)
    {
        auto* value = new CUdfAttributeRecord;
        value->m_nValueKind = UDF_VALUE_TEXT;
        value->m_strName = names[i];
        value->m_strValue = values[i];
        value->SetFeatureId(feature->GetId());
        feature->m_Attributes.AddTail(value);
    }
    std::vector<CPoint3D> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const CPoint2D p = line.GetPoint(i);
        points[static_cast<size_t>(i)] = CPoint3D(p.x, p.y, height);
    }
    return LogPointSeries(feature, points.data(), count, CString(), false);
}

bool COrvaFieldApp::CreateFeatureFromPoints(const CString& featureName, const CPoint3D* points, int count,
                                            const CUdfFeatureRecord* templ)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!points || count <= 0 || !templ || !doc)
        return false;
    CWaitCursor wait;
    doc->m_LogTarget.Reset();
    CLogFeature feature = NewFeatureRecord(*doc);
    if (!feature)
        return false;
    feature->CopyHeader(templ);
    feature->m_nStatus = templ->m_nStatus;
    feature->m_nVersion = templ->m_nVersion;
    feature->m_strName = featureName;
    feature->SetId(doc->GetNextFeatureId());
    CreateFeatureAttributes(const_cast<CUdfFeatureRecord*>(templ), feature.Get(),
                            doc->GetFeatureType(templ, false));
    return LogPointSeries(feature, points, count, CString(), false);
}

CUdfFeatureRecord* COrvaFieldApp::CreateFeatureFromMergedPoints(const CPoint3D* points, int count)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!points || count <= 0 || !doc)
        return nullptr;
    doc->m_LogTarget.Reset();
    if (ShellServices().selectFeatureToLog && !ShellServices().selectFeatureToLog())
        return nullptr;
    CLogFeature feature = CreateLogFeature();
    if (!feature)
        return nullptr;
    CString pointName;
    if (ShellServices().askAttributes && !ShellServices().askAttributes(feature.Get(), pointName))
        return nullptr;
    if (!LogPointSeries(feature, points, count, CutBeforeHash(pointName), true))
        return nullptr;
    return feature.Get();
}

CUdfFeatureRecord* COrvaFieldApp::CreateBufferFeature(const CString& featureName, const CPolyline& line,
                                                      CFeatureType* type, CString description,
                                                      const CUdfFeatureRecord* templ)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!doc)
        return nullptr;
    doc->m_LogTarget.Reset();
    doc->m_LogTarget.m_pFeatureType = type;
    CLogFeature feature;
    if (!templ)
    {
        feature = CreateLogFeature();
        if (!feature)
            return nullptr;
        feature->m_strName = featureName;
        if (type)
            feature->m_nKind = type->m_nKind;
        auto* value = new CUdfAttributeRecord;
        value->m_nValueKind = UDF_VALUE_TEXT;
        value->m_strName = LoadResString(IDS_BUFFER_DESCRIPTION_NAME);
        value->m_strValue = description;
        value->SetFeatureId(feature->GetId());
        feature->m_Attributes.AddTail(value);
        m_BufferDescription = description;
        CString pointName = featureName;
        // The ring is the log target's feature while its attributes are asked for, so that the
        // form shows the values it already holds (the description) and OK keeps them.
        doc->m_LogTarget.m_pFeature = feature.Get();
        if (ShellServices().askAttributes && !ShellServices().askAttributes(feature.Get(), pointName))
        {
            if (doc->m_LogTarget.m_pFeature == feature.Get())
                doc->m_LogTarget.m_pFeature = nullptr;
            return nullptr;
        }
        m_BufferPointBase = pointName;
    }
    else
    {
        feature = NewFeatureRecord(*doc);
        if (!feature)
            return nullptr;
        feature->SetId(doc->GetNextFeatureId());
        feature->m_strName = templ->m_strName;
        feature->m_nKind = templ->m_nKind;
        for (POSITION p = templ->m_Attributes.GetHeadPosition(); p;)
        {
            const CUdfAttributeRecord* from = templ->m_Attributes.GetNext(p);
            auto* value = new CUdfAttributeRecord;
            *value = *from;
            value->SetFeatureId(feature->GetId());
            if (value->m_strValue == m_BufferDescription)
                value->m_strValue = description;
            feature->m_Attributes.AddTail(value);
        }
        m_BufferDescription = description;
    }
    doc->m_LogTarget.m_pFeature = feature.Get();
    m_BufferPointBase = CutBeforeHash(m_BufferPointBase);
    const int count = line.GetNumPoints();
    std::vector<CPoint3D> points(static_cast<size_t>(count));
    for (int i = 0; i < count; ++i)
    {
        const CPoint2D p = line.GetPoint(i);
        points[static_cast<size_t>(i)] = CPoint3D(p.x, p.y, 0.0);
    }
    doc->m_LogTarget.m_nMode = 3;
    if (!LogPointSeries(feature, points.data(), count, m_BufferPointBase, true))
        return nullptr;
    return feature.Get();
}
