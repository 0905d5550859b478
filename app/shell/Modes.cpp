// Point relocation, the CAD selection, the log-with source and stylus modes, the laser reference
// points and the checks whether logging can go on without GPS.
#include "shell/COrvaFieldApp.h"
#include "shell/CMainFrame.h"
#include "shell/COrvaFieldView.h"

#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfBlobRecord.h"
#include "project/CUdfPointRecord.h"
#include "geometry/CPoint2D.h"
#include "res/ShellRes.h"

#include "ui/Sound.h"

#include <cstring>

// The block kind that keeps a relocated point's original observation in the data file: the
// stored point is rewritten at its place (so that readers find it where the feature's point order
// puts it), and the observation it replaced is appended first, never lost from the append-only
// file. Readers that do not know the kind pass over it.
constexpr std::uint32_t UDF_BLOB_RELOCATION_HISTORY = 14;

void UpdateFeatureAutoValues(CUdfFeatureRecord* feature, CUdfPointRecord* point);
void ForgetLaserReferencesAt(double lat, double lon, double height);

namespace
{
void PutDouble(std::vector<unsigned char>& out, double v)
{
    unsigned char b[8];
    std::memcpy(b, &v, 8);
    out.insert(out.end(), b, b + 8);
}

void PutU32(std::vector<unsigned char>& out, std::uint32_t v)
{
    for (int i = 0; i < 4; ++i)
        out.push_back(static_cast<unsigned char>(v >> (8 * i)));
}

// Feature id, point id, time, latitude, longitude, height, deviation, epochs and quality of the
// observation as it was logged.
CUdfBlobRecord HistoryOf(const CUdfPointRecord& p)
{
    std::vector<unsigned char> data;
    PutU32(data, p.GetFeatureId());
    PutU32(data, p.m_nPointId);
    PutU32(data, p.m_tTime);
    PutDouble(data, p.m_dLatitude);
    PutDouble(data, p.m_dLongitude);
    PutDouble(data, p.m_dHeight);
    PutDouble(data, p.m_dStdDev);
    PutU32(data, static_cast<std::uint32_t>(p.m_nEpochs));
    PutU32(data, static_cast<std::uint32_t>(p.m_nQuality));
    CUdfBlobRecord blob;
    blob.SetData(UDF_BLOB_RELOCATION_HISTORY, L"Relocated", data.data(),
                 static_cast<std::uint32_t>(data.size()));
    return blob;
}
} // namespace

bool COrvaFieldApp::RelocatePoint(CUdfPointRecord* point, double lat, double lon, double height,
                                  double gpsTime, double stdDev, int quality)
{
    if (!point)
        return false;
    CPointObservation to;
    to.pointId = point->m_nPointId;
    to.latitude = lat;
    to.longitude = lon;
    to.height = height;
    to.stdDev = stdDev;
    to.quality = quality;
    to.time = static_cast<std::uint32_t>(GpsSecondsToTime(gpsTime).GetTime());
    return RelocatePoint(point, to, true);
}

bool COrvaFieldApp::RelocatePoint(CUdfPointRecord* point, const CPointObservation& to,
                                  bool recomputeAutoValues)
{
    COrvaFieldDoc* doc = GetActiveDoc();
    if (!point || !doc || point->IsDeleted())
        return false;
    const CUdfPointRecord kept(*point);
    point->m_dLatitude = to.latitude;
    point->m_dLongitude = to.longitude;
    point->m_dHeight = to.height;
    point->m_dStdDev = to.stdDev;
    point->m_nQuality = to.quality;
    point->m_tTime = to.time;
    CUdfFile& file = doc->m_UdfFile;
    // A failed relocation is one message: the relocation's, with the file's reason under it (or
    // the message of the operation this relocation is part of, an Undo say).
    CUdfOneMessage report(file);
    bool ok = false;
    ULONGLONG length = 0;
    try
    {
        length = file.IsOpen() ? file.m_File.GetLength() : 0;
    }
    catch (CFileException* e)
    {
        e->Delete();
    }
    // The original observation first, so that a failure before the rewrite leaves the point as
    // it was; then the stored point, found by its ids, is rewritten in place.
    CUdfBlobRecord history = HistoryOf(kept);
    if (file.IsOpen() && file.AppendRecord(&history, 2))
    {
        ok = file.UpdateRecordStatus(point, 0x440, true);
        if (!ok)
        {
            try
            {
                file.m_File.SetLength(length);
            }
            catch (CFileException* e)
            {
                e->Delete();
            }
        }
        else
        {
            // The rewrite is in the file; a flush that fails is said by the file itself.
            [[maybe_unused]] const bool flushed = file.Flush();
        }
    }
    if (ok)
    {
        CUdfFeatureRecord* feature = doc->FindFeature(point->GetFeatureId());
        doc->UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
        // A listener (a resident script's handler) may have deleted the feature, and the point
        // with it, while it heard of the change: a deleted feature has no change to tell.
        if (feature && !feature->IsDeleted())
            doc->UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
        // A laser reference taken from the point stood where it no longer is.
        ForgetLaserReferencesAt(kept.m_dLatitude, kept.m_dLongitude, kept.m_dHeight);
        // The feature's length, area and other automatic values follow the moved point, in the
        // file as well.
        if (recomputeAutoValues && feature && !feature->IsDeleted())
            UpdateFeatureAutoValues(feature, nullptr);
        if (m_Sound == 0)
            ::MessageBeep(0xFFFFFFFF);
        return true;
    }
    *point = kept;
    if (report.IsOutermost())
    {
        CString text;
        text.LoadString(IDS_RELOCATE_FAILED);
        ShowMessage(text + report.Reason());
    }
    return false;
}

bool COrvaFieldApp::SelectCadObjectAt(double x, double y, double tolerance)
{
    ClearCadSelection();
    return m_RedlineLayer.SelectObject(CPoint2D(x, y), tolerance);
}

void COrvaFieldApp::ClearCadSelection()
{
    m_RedlineLayer.SetSelection(-1);
    m_CadStack.GetLegendLayer()->SetSelection(-1);
}

int COrvaFieldApp::GetCadSelection()
{
    const int selected = m_RedlineLayer.GetSelection();
    return selected >= 0 ? selected : m_CadStack.GetLegendLayer()->GetSelection();
}

CCADLayer* COrvaFieldApp::GetSelectedCadLayer()
{
    if (m_RedlineLayer.GetSelection() >= 0)
        return &m_RedlineLayer;
    if (m_CadStack.GetLegendLayer()->GetSelection() >= 0)
        return m_CadStack.GetLegendLayer();
    return nullptr;
}

CCADElement* COrvaFieldApp::GetSelectedCadElement()
{
    const int selected = GetCadSelection();
    CCADLayer* layer = GetSelectedCadLayer();
    return selected < 0 || !layer ? nullptr : layer->GetElement(static_cast<uint16_t>(selected));
}

void COrvaFieldApp::SetLogWith(int source)
{
    m_LogWith = source;
    if (CModeBar* bar = GetModeBar())
        bar->SetDropDownButton(source, m_StickyLogMode, 0);
}

void COrvaFieldApp::SetStylusMode(int mode)
{
    if (mode == m_StylusMode)
        return;
    const int old = m_StylusMode;
    m_StylusMode = mode;
    auto refresh = [](bool panel, bool redraw, bool clear, bool layer)
    {
        if (ShellServices().refreshBasemapSelection)
            ShellServices().refreshBasemapSelection(panel, redraw, clear, layer);
        else if (COrvaFieldDoc* doc = GetOrvaApp()->GetActiveDoc())
        {
            if (panel)
                if (auto* view = dynamic_cast<COrvaFieldView*>(GetOrvaApp()->GetMainFrame()->GetActiveView()))
                    view->LayoutPanel(1);
            if (redraw)
                doc->UpdateAll(HINT_REDRAW, 0);
            if (layer)
                doc->UpdateAll(HINT_LAYERS_CHANGED, 0);
        }
    };
    if (mode == 5)
        m_ShowCad = true;
    if (mode == 6)
        refresh(false, true, false, false);
    if (mode == 1)
        refresh(m_DockedAttr, true, false, true);
    else if (old == 1)
    {
        if (m_DockedAttr)
            refresh(true, true, false, false);
        else
            refresh(false, false, true, false);
    }
    if (CMainFrame* frame = GetMainFrame())
    {
        frame->m_ModeBar.SetDropDownButton(mode, m_StickyLogMode, 1);
        frame->RefreshModeBar();
    }
}

void COrvaFieldApp::SetReferencePointSet(int which)
{
    if (which == 1)
        m_RefPoint1Set = true;
    else if (which == 2)
        m_RefPoint2Set = true;
}

bool COrvaFieldApp::IsReferencePointSet(int which) const
{
    return which == 1 ? m_RefPoint1Set : which == 2 ? m_RefPoint2Set : false;
}

void COrvaFieldApp::ClearReferencePoints()
{
    m_RefPoint1Set = m_RefPoint2Set = false;
}

namespace
{
int UseGps(int logWith)
{
    if (ShellServices().laserUseGps)
        return ShellServices().laserUseGps(logWith);
    // Laser settings default to using the GPS.
    return logWith == 2 ? 2 : logWith == 1 ? 1 : -1;
}
} // namespace

bool COrvaFieldApp::CanLogWithoutGps() const
{
    if (m_LogWith == 2 && m_RefPoint1Set)
        return true;
    return UseGps(m_LogWith) == 0;
}

bool COrvaFieldApp::IsGpsOptional() const
{
    if (m_LogWith == 2)
        return true;
    return UseGps(m_LogWith) == 0;
}
