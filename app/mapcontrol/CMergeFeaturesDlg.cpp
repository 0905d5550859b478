#include "mapcontrol/CMergeFeaturesDlg.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "geometry/draw/CCADLayer.h"
#include "geometry/draw/CCADPolyline.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"

#include <cmath>

namespace
{
const COLORREF kOutlineColour = RGB(255, 51, 51);
const COLORREF kFurtherRingColour = RGB(55, 55, 255);

bool Closed(const CPolyline& line)
{
    const int n = line.GetNumPoints();
    return n > 1 && line.GetPoint(0).GetDistance(line.GetPoint(n - 1)) <= 0.0001;
}

// A basemap side's outline as the map's zoom to an element takes it: its extents in map units.
class COutlineExtents : public IMapElement
{
public:
    explicit COutlineExtents(const CPolyline& outline) : m_outline(outline) {}
    bool GetExtents(CBoundingBox& box) const override
    {
        box.Invalidate();
        for (int i = 0; i < m_outline.GetNumPoints(); ++i)
            box.Include(m_outline.GetPointX(i), m_outline.GetPointY(i));
        return box.IsValid();
    }

private:
    const CPolyline& m_outline;
};
} // namespace

BEGIN_MESSAGE_MAP(CMergeFeaturesDlg, CStackDialog)
ON_BN_CLICKED(IDC_MERGE_SET_FIRST, &CMergeFeaturesDlg::OnSetFirstFeature)
ON_BN_CLICKED(IDC_MERGE_SET_SECOND, &CMergeFeaturesDlg::OnSetSecondFeature)
ON_BN_CLICKED(IDC_MERGE_MERGE, &CMergeFeaturesDlg::OnMerge)
ON_BN_CLICKED(IDC_MERGE_CLEAR, &CMergeFeaturesDlg::OnClear)
END_MESSAGE_MAP()

CMergeFeaturesDlg::CMergeFeaturesDlg(CWnd* parent) : CStackDialog(IDD_MERGE_FEATURES, parent)
{
    m_map.m_bShowMenuButton = true;
}

void CMergeFeaturesDlg::Say(UINT id) const
{
    const CString text = LoadResString(id);
    CMapApp& app = GetMapApp();
    if (app.showMessage)
        app.showMessage(text, 0);
    else
        FoundationServices().ShowMessage(text, 0);
}

BOOL CMergeFeaturesDlg::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_map.GetSafeHwnd() && m_map.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CStackDialog::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

BOOL CMergeFeaturesDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CMapApp& app = GetMapApp();
    // The outlines and previews go on the dialog's map alone, drawn there from its first paint.
    m_map.ToolLayer();
    m_nSavedStylusMode = app.Settings().m_StylusMode;
    if (CWnd* placeholder = GetDlgItem(IDC_MERGE_MAP))
    {
        CRect r;
        placeholder->GetWindowRect(&r);
        ScreenToClient(&r);
        placeholder->ShowWindow(SW_HIDE);
        m_map.Create(WS_CHILD | WS_VISIBLE | WS_BORDER, r, this, IDC_MERGE_MAP);
    }
    UpdateOutlines(true);
    ShowOutlines();
    CheckDlgButton(IDC_MERGE_KEEP, BST_CHECKED);
    GetDlgItem(IDC_MERGE_MERGE)->EnableWindow(FALSE);
    // A basemap first side is framed with a fifth of its size around it.
    if (m_firstRegion.layer)
    {
        const COutlineExtents extents(m_firstOutline);
        m_map.ZoomToElement(&extents, 0.2);
    }
    else if (m_pFirstFeature)
        m_map.ZoomToFeature(m_pFirstFeature);
    else if (m_pMainMap)
    {
        CBoundingBox box;
        m_pMainMap->GetExtents(box);
        m_map.SetExtents(box);
    }
    return TRUE;
}

void CMergeFeaturesDlg::ClearPreview()
{
    m_previewIds.clear();
    m_previewSerials.clear();
    m_map.ToolLayer().Clear();
}

bool CMergeFeaturesDlg::PreviewRings(std::vector<CPolyline>& rings)
{
    rings.clear();
    CCADLayer& layer = m_map.ToolLayer();
    for (size_t i = 0; i < m_previewIds.size(); ++i)
    {
        CCADElement* element = layer.Lookup(m_previewIds[i], m_previewSerials[i]);
        CPolyline ring;
        if (!element || element->GetType() != CAD_POLYLINE || !element->GetPoints(ring))
        {
            Say(IDS_MAP_PREVIEW_GONE);
            rings.clear();
            return false;
        }
        rings.push_back(ring);
    }
    return true;
}

void CMergeFeaturesDlg::SetSide(bool first)
{
    ClearPreview();
    CUdfFeatureRecord*& feature = first ? m_pFirstFeature : m_pSecondFeature;
    CMapRegionPick& region = first ? m_firstRegion : m_secondRegion;
    (first ? m_firstOutline : m_secondOutline).Clear();
    feature = nullptr;
    region = CMapRegionPick();
    CMapApp& app = GetMapApp();
    if (app.Settings().m_StylusMode == 1)
    {
        if (app.m_pBasemap)
            app.m_pBasemap->GetSelectedRegion(region);
    }
    else
        feature = m_map.GetHighlightedFeature();
    UpdateOutlines(false);
    ShowOutlines();
}

bool CMergeFeaturesDlg::UpdateOutlines(bool quiet)
{
    bool result = true;
    if (m_firstRegion.layer || m_secondRegion.layer)
    {
        for (CMapRegionPick* side : {&m_firstRegion, &m_secondRegion})
            if (side->layer && (side->layer->GetFileType() != 1 || (side->kind != 8 && side->kind != 9)))
            {
                *side = CMapRegionPick();
                result = false;
                if (!quiet)
                    Say(IDS_MERGE_ONLY_AREAS);
            }
        if (!m_firstRegion.layer || !m_secondRegion.layer)
            result = false;
    }
    COrvaFieldDoc* doc = GetMapApp().GetActiveDoc();
    auto fill = [&](CUdfFeatureRecord*& feature, CMapRegionPick& region, CPolyline& outline)
    {
        outline.Clear();
        if (feature && doc)
            doc->GetFeaturePolyline(feature, outline);
        else if (region.layer)
            outline = region.outline;
        if (outline.GetNumPoints() == 0)
        {
            result = false;
            return;
        }
        const int before = outline.GetNumPoints();
        if (!Closed(outline))
            outline.AddPoint(outline.GetPoint(0));
        if (before < 4)
        {
            feature = nullptr;
            region = CMapRegionPick();
            outline.Clear();
            result = false;
            if (!quiet)
                Say(IDS_MERGE_ONLY_AREAS);
        }
    };
    fill(m_pFirstFeature, m_firstRegion, m_firstOutline);
    fill(m_pSecondFeature, m_secondRegion, m_secondOutline);
    if (CWnd* merge = GetDlgItem(IDC_MERGE_MERGE))
        merge->EnableWindow(result ? TRUE : FALSE);
    return result;
}

void CMergeFeaturesDlg::ShowOutlines()
{
    for (const CPolyline* outline : {&m_firstOutline, &m_secondOutline})
        if (outline->GetNumPoints() > 0)
            m_map.ToolLayer().AppendObject(*outline, kOutlineColour, 4.0);
    if (m_map.IsWindow())
        m_map.Redraw();
}

void CMergeFeaturesDlg::OnClear()
{
    ClearPreview();
    UpdateOutlines(true);
    ShowOutlines();
}

void CMergeFeaturesDlg::OnMerge()
{
    if (!UpdateData(TRUE) || !UpdateOutlines(false))
        return;
    CMapApp& app = GetMapApp();
    BeginWaitCursor();
    ClearPreview();
    std::vector<CPolyline> rings;
    const int result = app.mergeOutlines ? app.mergeOutlines(m_firstOutline, m_secondOutline, rings) : 3;
    EndWaitCursor();
    if (result == 4)
    {
        CCADLayer& layer = m_map.ToolLayer();
        for (size_t i = 0; i < rings.size(); ++i)
        {
            const int id = layer.GetNextID();
            if (id < 0)
                break;
            auto* element = new CCADPolyline(rings[i]);
            element->SetFgColor(i == 0 ? kOutlineColour : kFurtherRingColour);
            element->SetLineWidth(i == 0 ? 3.0 : 6.0);
            layer.Add(static_cast<std::uint16_t>(id), element, true);
            m_previewIds.push_back(static_cast<std::uint16_t>(id));
            m_previewSerials.push_back(layer.GetSerial(static_cast<std::uint16_t>(id)));
        }
        if (m_map.IsWindow())
            m_map.Redraw();
    }
    else if (result == 0)
        Say(IDS_MERGE_NOT_CLOSED);
    else if (result == 2)
        Say(IDS_MERGE_NO_INTERSECTION);
    else
        Say(IDS_MERGE_FAILED);
}

bool CMergeFeaturesDlg::BuildMergedPoints(const CUdfFeatureRecord* first, const CUdfFeatureRecord* second,
                                          const CPolyline& outline, std::vector<CMergedPoint>& points)
{
    points.clear();
    if (!first || outline.GetNumPoints() == 0)
        return false;
    auto listOf = [](const CUdfFeatureRecord* f)
    {
        std::vector<const CUdfPointRecord*> list;
        for (POSITION pos = f->m_Points.GetHeadPosition(); pos;)
            list.push_back(f->m_Points.GetNext(pos));
        return list;
    };
    const auto a = listOf(first);
    const auto b = second ? listOf(second) : std::vector<const CUdfPointRecord*>{};
    size_t posA = 0, posB = 0;
    // Searches from the remembered position, wrapping round once.
    auto search = [](const std::vector<const CUdfPointRecord*>& list, size_t& pos, double x, double y, double tol,
                     double& z)
    {
        for (size_t k = 0; k < list.size(); ++k)
        {
            const size_t i = (pos + k) % list.size();
            if (std::abs(list[i]->m_dLatitude - y) < tol && std::abs(list[i]->m_dLongitude - x) < tol)
            {
                z = list[i]->m_dHeight;
                pos = (i + 1) % list.size();
                return true;
            }
        }
        return false;
    };
    for (int i = 0; i < outline.GetNumPoints(); ++i)
    {
        CMergedPoint p;
        p.x = outline.GetPointX(i);
        p.y = outline.GetPointY(i);
        if (!search(a, posA, p.x, p.y, 1e-9, p.z) && !b.empty())
            search(b, posB, p.x, p.y, 1e-5, p.z);
        points.push_back(p);
    }
    return true;
}

bool CMergeFeaturesDlg::MergeRegions(const std::vector<CPolyline>& rings, bool keep)
{
    const double factor = m_firstRegion.layer->GetUnitsFactor();
    if (factor < 1e-9)
        return false;
    int written = 0;
    for (CPolyline ring : rings)
    {
        if (ring.GetNumPoints() < 4)
            continue;
        if (factor != 1.0)
            for (int i = 0; i < ring.GetNumPoints(); ++i)
                ring.SetPointAt(i, CPoint2D(ring.GetPointX(i) / factor, ring.GetPointY(i) / factor));
        if (!m_firstRegion.layer->AppendElement(m_firstRegion.element, ring))
            return false;
        ++written;
    }
    if (written == 0)
        return false;
    if (keep)
        return true;
    if (!m_firstRegion.layer->DeleteElement(m_firstRegion.element))
        return false;
    // A second source in another layer's file is deleted last, as an edit of that file: should it
    // fail, the whole merge in the first file is taken back.
    return !m_secondRegion.layer || m_secondRegion.layer->DeleteElement(m_secondRegion.element);
}

void CMergeFeaturesDlg::ApplyMerge()
{
    CMapApp& app = GetMapApp();
    if (m_previewIds.empty())
        return;
    const bool keep = IsDlgButtonChecked(IDC_MERGE_KEEP) == BST_CHECKED;
    const bool basemap = !m_pFirstFeature && m_firstRegion.layer;
    // A resident script may have deleted a logged source while the dialog was open: nothing is
    // merged from it.
    for (const CUdfFeatureRecord* source : {m_pFirstFeature, m_pSecondFeature})
        if (source && source->IsDeleted())
        {
            FoundationServices().ShowMessage(LoadResString(IDS_FEATURE_GONE), 0);
            return;
        }
    // Only the rings this dialog drew are merged; when one of them is gone nothing is.
    std::vector<CPolyline> rings;
    if (!PreviewRings(rings))
        return;
    if (basemap)
    {
        // The merged areas and the deletion of the sources are one edit of the layer's file: should
        // one of them fail (said by the layer), the file is as it was, and the layer is read again.
        static_cast<void>(m_firstRegion.layer->EditAsOne([&] { return MergeRegions(rings, keep); }));
        BeginWaitCursor();
        if (app.m_pBasemap)
            app.m_pBasemap->ReloadAfterMerge(m_firstRegion.layer);
        EndWaitCursor();
        return;
    }
    COrvaFieldDoc* doc = app.GetActiveDoc();
    if (!doc)
        return;
    // The merged features and the deletion of the sources are one group of the project file:
    // should a write fail (said once), the file is as it was, and so is the model.
    CUdfWriteBatch batch(doc->m_UdfFile);
    doc->m_UdfFile.BeginGroup();
    // The ids of the features the merge made, as they were made.
    std::vector<CFeatureId> madeIds;
    // The sources go only when every merged area was written: a cancelled feature or attribute
    // prompt, or a failed write, leaves both in place.
    int written = 0, wanted = 0;
    for (CPolyline ring : rings)
    {
        if (ring.GetNumPoints() < 4)
            continue;
        ++wanted;
        if (Closed(ring))
        {
            CPolyline open;
            for (int i = 0; i + 1 < ring.GetNumPoints(); ++i)
                open.AddPoint(ring.GetPoint(i));
            ring = open;
        }
        CPolyline geographic;
        bool ok = true;
        for (int i = 0; i < ring.GetNumPoints() && ok; ++i)
        {
            double lat, lon, h;
            ok = FoundationServices().GridToLatLon(ring.GetPointX(i), ring.GetPointY(i), 0.0, lat, lon, h);
            geographic.AddPoint(lon, lat);
        }
        std::vector<CMergedPoint> points;
        if (ok && BuildMergedPoints(m_pFirstFeature, m_pSecondFeature, geographic, points) &&
            app.createFeatureFromMergedPoints)
            if (const CUdfFeatureRecord* made = app.createFeatureFromMergedPoints(points))
            {
                madeIds.push_back(made->GetId());
                ++written;
            }
    }
    const bool replaced = written > 0 && written == wanted;
    CUndoRecord undo;
    bool deleted = true;
    if (!keep && replaced)
    {
        // The sources leave the project, not only the map; one undo brings both back and takes
        // the merged features away again.
        undo.m_nKind = UNDO_MERGE_FEATURES;
        for (CUdfFeatureRecord* source : {m_pFirstFeature, m_pSecondFeature})
        {
            // A listener told of a merged feature may have deleted a source meanwhile.
            if (!source || source->IsDeleted())
                continue;
            undo.m_MergedSources.push_back(MakeUdfRecord<CUdfFeatureRecord>(*source));
            deleted = doc->DeleteFeature(source) && deleted;
        }
    }
    if (!doc->m_UdfFile.EndGroup(deleted))
    {
        // The file holds neither a merged feature nor a deletion (or will, once repaired): the
        // model follows it, and nothing of this writes.
        for (CFeatureId id : madeIds)
            if (CUdfFeatureRecord* made = doc->FindFeature(id))
                doc->ForgetFeature(made);
        for (const CUdfOwner<CUdfFeatureRecord>& source : undo.m_MergedSources)
        {
            // The model alone takes it back: nothing is written, nothing can fail.
            static_cast<void>(doc->RestoreFeature(source.get(), false));
        }
        doc->UpdateAll(HINT_REDRAW, 0);
        return;
    }
    if (!keep && replaced)
    {
        // A listener may have deleted a merged feature meanwhile.
        for (CFeatureId id : madeIds)
            if (doc->FindFeature(id))
                undo.m_MergedIds.push_back(id);
        doc->ClearUndo();
        doc->m_Undo = std::move(undo);
        m_pFirstFeature = m_pSecondFeature = nullptr;
    }
    doc->UpdateAll(HINT_REDRAW, 0);
}

void CMergeFeaturesDlg::Restore()
{
    CMapApp& app = GetMapApp();
    ClearPreview();
    if (m_pMainMap)
        m_pMainMap->OnMapCommand(32849 + static_cast<UINT>(m_nSavedStylusMode));
    else
        app.SetStylusMode(m_nSavedStylusMode);
}

void CMergeFeaturesDlg::OnOK()
{
    if (!UpdateData(TRUE))
        return;
    ApplyMerge();
    Restore();
    CStackDialog::OnOK();
}

void CMergeFeaturesDlg::OnCancel()
{
    Restore();
    CStackDialog::OnCancel();
}
