// The map's editing commands (the Edit pop-up): delete, insert and split at the selected vertex,
// duplicate the element, undo, compact, and snap the vertex to the GPS, a logged point, a basemap
// vertex or the map grid. They work on the logged selection first (a point of a logged line or
// area, through the project document and its last-edit record), else on the basemap's selected
// vertex (through the layer's own editing operations and their last-edit record).
#include "mapcontrol/CMapControl.h"

#include "foundation/FileHelpers.h"
#include "foundation/FoundationServices.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFeatureRecord.h"
#include "project/CUdfPointRecord.h"
#include "res/MapControlRes.h"

#include <cmath>
#include <ctime>
#include <limits>

namespace
{
void Say(UINT id, const CString& reason = CString())
{
    const CString text = LoadResString(id) + reason;
    CMapApp& app = GetMapApp();
    if (app.showMessage)
        app.showMessage(text, 0);
    else
        FoundationServices().ShowMessage(text, 0);
}

std::vector<CUdfPointRecord*> PointsOf(const CUdfFeatureRecord* f)
{
    std::vector<CUdfPointRecord*> points;
    for (POSITION pos = f->m_Points.GetHeadPosition(); pos;)
        points.push_back(f->m_Points.GetNext(pos));
    return points;
}

// Logs a point into a feature of the project; the log target (what the user logs into) is not
// touched. A point that is not logged is freed.
bool LogIntoFeature(COrvaFieldDoc* doc, CUdfFeatureRecord* feature, CUdfOwner<CUdfPointRecord> point,
                    bool finish)
{
    if (feature->IsDeleted())
        return false;
    CLogFeature into = CLogFeature::OfProject(feature);
    return doc->LogPosition(into, std::move(point), finish) != FALSE;
}

CUdfOwner<CUdfPointRecord> NewManualPoint(const CString& name, double lat, double lon, double height)
{
    CUdfOwner<CUdfPointRecord> p = MakeUdfRecord<CUdfPointRecord>();
    p->m_strName = name;
    p->m_dLatitude = lat;
    p->m_dLongitude = lon;
    p->m_dHeight = height;
    p->m_nEpochs = 1;
    p->m_nQuality = UDF_SIGNAL_MANUAL;
    p->m_tTime = static_cast<std::uint32_t>(std::time(nullptr));
    return p;
}
} // namespace

// The logged point of the selection and its feature; false without a logged selection.
static bool LoggedSelection(const CGeoPosition* selection, COrvaFieldDoc*& doc, CUdfPointRecord*& point,
                            CUdfFeatureRecord*& feature)
{
    doc = GetMapApp().GetActiveDoc();
    if (!selection || !selection->m_pPointRecord || !doc)
        return false;
    point = const_cast<CUdfPointRecord*>(selection->m_pPointRecord);
    feature = doc->FindFeature(point->GetFeatureId());
    return feature != nullptr;
}

bool CMapControl::EditBasemapPrecheck(bool needLineOrArea, std::uint32_t& element, int& vertex, int& count)
{
    if (!m_pBasemap)
        return false;
    if (needLineOrArea && !m_pBasemap->IsSelectedLineOrArea())
        return false;
    if (m_pBasemap->HasSelectedLayer() && !m_pBasemap->IsSelectionEditable())
    {
        Say(IDS_EDIT_NOT_EDITABLE);
        return false;
    }
    if (!m_pBasemap->HasSelectedLayer() || !m_pBasemap->GetSelectedVertex(element, vertex, count))
    {
        Say(IDS_EDIT_NO_ELEMENT);
        return false;
    }
    return true;
}

void CMapControl::OnEditDeleteVertex()
{
    COrvaFieldDoc* doc;
    CUdfPointRecord* p;
    CUdfFeatureRecord* f;
    if (LoggedSelection(m_pSelection, doc, p, f))
    {
        if (f->m_nKind != UDF_KIND_LINE && f->m_nKind != UDF_KIND_AREA)
            return;
        const CFeatureId featureId = f->GetId();
        if (f->m_Points.GetCount() < 2)
        {
            // A feature whose records could not be marked (said by the file) leaves the view all
            // the same, and comes back when the project is opened again.
            static_cast<void>(doc->DeleteFeature(f));
            DropSelection();
            RequestRedraw();
            return;
        }
        const std::vector<CUdfPointRecord*> points = PointsOf(f);
        const auto at = std::find(points.begin(), points.end(), p);
        if (at == points.end())
            return;
        const CPointId deletedId = p->m_nPointId;
        doc->ClearUndo();
        doc->m_Undo.m_bAppend = (at + 1 == points.end()) ? 1 : 0;
        doc->m_Undo.m_nAnchorPointId = (at + 1 == points.end()) ? CPointId() : (*(at + 1))->m_nPointId;
        doc->m_Undo.m_DeletedPoint = MakeUdfRecord<CUdfPointRecord>(*p);
        doc->m_Undo.m_nKind = UNDO_DELETE_VERTEX;
        // The file kept a point that it could not mark deleted (it said why): there is nothing to
        // undo then.
        if (!doc->DeletePoint(p))
            doc->ClearUndo();
        // The next vertex becomes the selection: the first position whose point id is not
        // below the deleted one's, else the last.
        DropSelection();
        if (CFeatureDrawEntry* entry = FindDrawEntry(featureId); entry && !entry->m_positions.empty())
        {
            const CDrawPosition* chosen = &entry->m_positions.back();
            for (const CDrawPosition& pos : entry->m_positions)
                if (pos.m_pPoint && pos.m_pPoint->m_nPointId >= deletedId)
                {
                    chosen = &pos;
                    break;
                }
            SetSelection(chosen->ToGeoPosition());
        }
        RequestRedraw();
        return;
    }
    std::uint32_t element;
    int vertex, count;
    if (!EditBasemapPrecheck(true, element, vertex, count))
        return;
    bool elementDeleted = false;
    if (!m_pBasemap->DeleteVertex(element, vertex, elementDeleted))
    {
        // A file that could not be written was said by the layer, with its name.
        if (!m_pBasemap->EditFailureTold())
            Say(IDS_EDIT_DELETE_FAILED);
        return;
    }
    if (elementDeleted)
        m_pBasemap->ClearSelection();
    else
    {
        if (vertex > 0)
            --vertex;
        std::uint32_t e;
        int v, n = 0;
        m_pBasemap->GetSelectedVertex(e, v, n);
        m_pBasemap->SelectVertex(vertex < n ? vertex : -1);
    }
    RequestRedraw();
}

void CMapControl::OnEditInsertVertex()
{
    COrvaFieldDoc* doc;
    CUdfPointRecord* p;
    CUdfFeatureRecord* f;
    if (LoggedSelection(m_pSelection, doc, p, f))
    {
        if (f->m_Points.GetCount() < 2)
            return;
        const std::vector<CUdfPointRecord*> points = PointsOf(f);
        const auto at = std::find(points.begin(), points.end(), p);
        if (at == points.end())
            return;
        const bool first = at == points.begin();
        CUdfPointRecord* n = first ? *(at + 1) : *(at - 1);
        CUdfOwner<CUdfPointRecord> made =
            NewManualPoint(p->m_strName, n->m_dLatitude + (p->m_dLatitude - n->m_dLatitude) * 0.5,
                           n->m_dLongitude + (p->m_dLongitude - n->m_dLongitude) * 0.5,
                           n->m_dHeight + (p->m_dHeight - n->m_dHeight) * 0.5);
        CUdfPointRecord* inserted = made.get();
        CUdfPointRecord* anchor = first ? n : p;
        // The new point and the rewrites that put it in its place are one group of the file:
        // should one of them fail (said once), the file is as it was and the point leaves the
        // model again.
        CUdfWriteBatch batch(doc->m_UdfFile);
        doc->m_UdfFile.BeginGroup();
        if (!LogIntoFeature(doc, f, std::move(made), true))
        {
            // Nothing was logged; a write that failed is said when the group ends.
            [[maybe_unused]] const bool kept = doc->m_UdfFile.EndGroup(false);
            return;
        }
        doc->ClearUndo();
        // A listener told of the point logged may have deleted the feature or the points: what it
        // wrote stays, and the point stays where it was logged.
        if (inserted->IsDeleted() || anchor->IsDeleted())
        {
            // A group that did not reach the disk took the point out of the file: the model lets
            // go of it too.
            if (!doc->m_UdfFile.EndGroup(true))
                doc->ForgetPoint(inserted);
            RequestRedraw();
            return;
        }
        const bool placed = doc->MovePoint(inserted, anchor) != FALSE;
        if (!doc->m_UdfFile.EndGroup(placed))
        {
            // The file no longer holds the point (or will not once repaired): the model lets go of
            // it.
            doc->ForgetPoint(inserted);
            RequestRedraw();
            return;
        }
        doc->SetUndoTarget(inserted, this);
        doc->m_Undo.m_nKind = UNDO_INSERT_VERTEX;
        RequestRedraw();
        return;
    }
    std::uint32_t element;
    int vertex, count;
    if (!EditBasemapPrecheck(true, element, vertex, count))
        return;
    CPoint2D selected, neighbour;
    if (!m_pBasemap->GetVertex(vertex, selected) ||
        !m_pBasemap->GetVertex(vertex == 0 ? 1 : vertex - 1, neighbour))
    {
        Say(IDS_EDIT_INSERT_FAILED);
        return;
    }
    double px, py;
    GetPixelSize(px, py);
    const double limit = 25 * py;
    const double d = selected.GetDistance(neighbour);
    CPoint2D at;
    if (d <= limit)
        at = CPoint2D((selected.x + neighbour.x) / 2, (selected.y + neighbour.y) / 2);
    else
        at = CPoint2D(selected.x + (neighbour.x - selected.x) * limit / d,
                      selected.y + (neighbour.y - selected.y) * limit / d);
    const int index = vertex == 0 ? 1 : vertex;
    if (!m_pBasemap->InsertVertex(element, index, at.x, at.y))
    {
        if (!m_pBasemap->EditFailureTold())
            Say(IDS_EDIT_INSERT_FAILED);
        return;
    }
    m_pBasemap->SelectVertex(index);
    RequestRedraw();
}

void CMapControl::OnEditSplitAtVertex()
{
    COrvaFieldDoc* doc;
    CUdfPointRecord* p;
    CUdfFeatureRecord* f;
    if (LoggedSelection(m_pSelection, doc, p, f))
    {
        if (f->m_nKind != UDF_KIND_LINE && f->m_nKind != UDF_KIND_AREA)
            return;
        const std::vector<CUdfPointRecord*> points = PointsOf(f);
        const bool isFirst = !points.empty() && points.front() == p;
        const bool isLast = !points.empty() && points.back() == p;
        const size_t n = points.size();
        if (isFirst || (f->m_nKind == UDF_KIND_LINE && (n < 3 || isLast)) ||
            (f->m_nKind == UDF_KIND_AREA && n < 4))
        {
            Say(IDS_EDIT_CANT_SPLIT);
            return;
        }
        // A split whose new feature cannot be written (the file says why) changes nothing.
        if (doc->SplitFeature(points.front(), p))
            doc->ClearUndo();
        RequestRedraw();
        return;
    }
    std::uint32_t element;
    int vertex, count;
    if (!EditBasemapPrecheck(true, element, vertex, count))
        return;
    if (vertex == 0 || vertex == count - 1)
    {
        Say(IDS_EDIT_CANT_SPLIT);
        return;
    }
    if (!m_pBasemap->SplitElement(element, vertex))
    {
        if (!m_pBasemap->EditFailureTold())
            Say(IDS_EDIT_SPLIT_FAILED);
        return;
    }
    RequestRedraw();
}

void CMapControl::OnEditDuplicateElement()
{
    double px, py;
    GetPixelSize(px, py);
    const double offset = 10 * py;
    COrvaFieldDoc* doc;
    CUdfPointRecord* p;
    CUdfFeatureRecord* f;
    if (!LoggedSelection(m_pSelection, doc, p, f))
    {
        std::uint32_t element;
        int vertex, count;
        if (!m_pBasemap || !m_pBasemap->HasSelectedElement())
        {
            Say(IDS_EDIT_NO_ELEMENT);
            return;
        }
        if (!EditBasemapPrecheck(false, element, vertex, count))
            return;
        if (!m_pBasemap->DuplicateElement(element, offset, offset))
        {
            if (!m_pBasemap->EditFailureTold())
                Say(IDS_EDIT_DUPLICATE_FAILED);
            return;
        }
        RequestRedraw();
        return;
    }
    // The offsets in latitude and longitude of 10 pixels north-east of the selected position.
    CGeoPosition selected(*m_pSelection);
    double x, y, z, lat, lon, h;
    if (!FoundationServices().LatLonToGrid(selected.GetLatitude(), selected.GetLongitude(),
                                           selected.GetHeight(), x, y, z) ||
        !FoundationServices().GridToLatLon(x + offset, y + offset, z, lat, lon, h))
        return;
    const double dLat = lat - selected.GetLatitude(), dLon = lon - selected.GetLongitude();
    // The outline is shifted before anything is logged: a resident script's handler that hears of
    // a point logged may delete the source feature, or the copy, and neither is touched once gone.
    std::vector<std::pair<double, double>> outline;
    for (const CUdfPointRecord* q : PointsOf(f))
        outline.emplace_back(q->m_dLatitude + dLat, q->m_dLongitude + dLon);
    if (outline.empty())
        return;
    CLogFeature logged(MakeUdfRecord<CUdfFeatureRecord>());
    CUdfFeatureRecord* copy = logged.Get();
    copy->m_strName = f->m_strName;
    copy->m_nKind = f->m_nKind;
    copy->m_strLabel = f->m_strLabel;
    copy->m_nVersion = f->m_nVersion;
    copy->m_nStatus = f->m_nStatus;
    copy->m_crColor = f->m_crColor;
    copy->m_nDisplayA = f->m_nDisplayA;
    copy->m_nDisplayB = f->m_nDisplayB;
    copy->m_nIconSymbol = f->m_nIconSymbol;
    for (POSITION pos = f->m_Attributes.GetHeadPosition(); pos;)
        copy->m_Attributes.AddTail(new CUdfAttributeRecord(*f->m_Attributes.GetNext(pos)));
    // The copy's id is the document's next one.
    copy->SetId(doc->GetNextFeatureId());
    // The first point starts the feature (appended once, with its attribute values); the others
    // are logged into it. The copy is one batch of writes, flushed once with the last point.
    CUdfWriteBatch batch(doc->m_UdfFile);
    for (size_t i = 0; i < outline.size(); ++i)
    {
        CString name;
        name.Format(L"P%d", static_cast<int>(i + 1));
        const bool last = i + 1 == outline.size();
        // The copy is new until its first point is logged, then the project's; a copy that could
        // not be logged is freed with its holder.
        if (!doc->LogPosition(logged,
                              NewManualPoint(name, outline[i].first, outline[i].second, selected.GetHeight()),
                              last))
            return;
        if (copy->IsDeleted())
        {
            RequestRedraw();
            return;
        }
    }
    doc->ClearUndo();
    doc->SetUndoTarget(f->IsDeleted() || p->IsDeleted() ? nullptr : p, this);
    doc->m_Undo.m_nKind = UNDO_NEW_FEATURE;
    doc->m_Undo.m_pFeature = copy;
    RequestRedraw();
}

void CMapControl::OnEditUndo()
{
    if (m_pBasemap && m_pBasemap->CanUndo())
    {
        if (!m_pBasemap->Undo())
        {
            // A layer whose file failed the undo has said so with the file's name.
            if (!m_pBasemap->EditFailureTold())
                Say(IDS_EDIT_UNDO_FAILED);
            return;
        }
        RequestRedraw();
        return;
    }
    COrvaFieldDoc* doc = GetMapApp().GetActiveDoc();
    if (!doc || doc->m_Undo.m_nKind == UNDO_NONE || !m_pSelection)
        return;
    // An Undo stopped by a failed write is one message: this one, with the file's reason.
    CUdfOneMessage report(doc->m_UdfFile);
    if (!doc->Undo())
    {
        Say(IDS_EDIT_UNDO_FAILED, report.Reason());
        return;
    }
    DropSelection();
    RequestRedraw();
}

void CMapControl::OnEditCompactFile()
{
    if (!m_pBasemap || !m_pBasemap->HasSelectedLayer())
        return;
    if (!m_pBasemap->IsSelectionEditable())
    {
        Say(IDS_EDIT_CANT_COMPACT);
        return;
    }
    BeginWaitCursor();
    const int result = m_pBasemap->CompactSelectedLayer();
    EndWaitCursor();
    if (result == 0)
        return;
    Say(result > 0 ? IDS_EDIT_COMPACTED : IDS_EDIT_COMPACT_FAILED);
}

// ---------------------------------------------------------------------------------------------
// Snapping

void CMapControl::ApplySnapTarget(const CPoint2D& mapPoint, bool geographic, double lat, double lon,
                                  double height, bool shiftHeights)
{
    CMapApp& app = GetMapApp();
    COrvaFieldDoc* doc;
    CUdfPointRecord* p;
    CUdfFeatureRecord* f;
    if (!LoggedSelection(m_pSelection, doc, p, f))
    {
        if (m_pBasemap)
        {
            if (app.Settings().m_EditMovesVertex)
                m_pBasemap->MoveSelectedPoint(mapPoint);
            else
                m_pBasemap->MoveSelectedElement(mapPoint);
        }
        RequestRedraw();
        return;
    }
    if (!geographic)
    {
        double x, y, z;
        if (!FoundationServices().LatLonToGrid(p->m_dLatitude, p->m_dLongitude, p->m_dHeight, x, y, z) ||
            !FoundationServices().GridToLatLon(mapPoint.x, mapPoint.y, z, lat, lon, height))
            return;
        height = p->m_dHeight;
    }
    if (!app.relocatePoint || p->IsDeleted())
        return;
    if (app.Settings().m_EditMovesVertex)
        MoveLoggedVertex(*doc, p, nullptr, lat, lon, geographic ? height : p->m_dHeight);
    else
        MoveLoggedFeature(*doc, f, lat - p->m_dLatitude, lon - p->m_dLongitude,
                          shiftHeights ? height - p->m_dHeight : 0.0);
    RequestRedraw();
}

bool CMapControl::SnapReference(CPoint2D& reference) const
{
    if (m_pSelection && m_pSelection->m_pPointRecord)
    {
        const CUdfPointRecord* p = m_pSelection->m_pPointRecord;
        double z;
        return FoundationServices().LatLonToGrid(p->m_dLatitude, p->m_dLongitude, p->m_dHeight, reference.x,
                                                 reference.y, z);
    }
    return m_pBasemap && m_pBasemap->GetSelectedPointPosition(reference);
}

void CMapControl::OnEditSnapToGps()
{
    CMapApp& app = GetMapApp();
    if (!(app.Settings().m_GpsState == 0 || app.Settings().m_GpsState == 1 || !app.Settings().m_NoGps))
    {
        Say(IDS_SNAP_NO_GPS);
        return;
    }
    double lat, lon, h;
    if (!app.lastGpsFix || !app.lastGpsFix(lat, lon, h))
    {
        Say(IDS_SNAP_NO_SIGNAL);
        return;
    }
    double x, y, z;
    if (!FoundationServices().LatLonToGrid(lat, lon, h, x, y, z))
        return;
    ApplySnapTarget(CPoint2D(x, y), true, lat, lon, h, true);
}

void CMapControl::OnEditSnapToLoggedPoint()
{
    CMapApp& app = GetMapApp();
    double px, py;
    GetPixelSize(px, py);
    const double tolerance = app.Settings().m_EditSnapDistance * py;
    CPoint2D reference;
    if (!SnapReference(reference))
        return;
    const CDrawPosition* found =
        FindNearestLogged(reference, tolerance, false, app.Settings().m_EditSnapToLoggedPoints,
                          app.Settings().m_EditSnapToWaypoints);
    if (!found)
    {
        Say(IDS_SNAP_NO_POINTS);
        return;
    }
    CGeoPosition target = found->ToGeoPosition();
    ApplySnapTarget(CPoint2D(found->m_X, found->m_Y), true, target.GetLatitude(), target.GetLongitude(),
                    target.GetHeight(), true);
}

void CMapControl::OnEditSnapToBasemapPoint()
{
    CMapApp& app = GetMapApp();
    if (!m_pBasemap || !m_pBasemap->HasSelectedLayer())
        return;
    double px, py;
    GetPixelSize(px, py);
    const double tolerance = app.Settings().m_EditSnapDistance * py;
    CPoint2D reference;
    if (!SnapReference(reference))
        return;
    const bool logged = m_pSelection && m_pSelection->m_pPointRecord;
    std::vector<IMapBasemap::VertexHit> hits;
    if (!m_pBasemap->FindVerticesNear(reference, tolerance, !logged, hits) || hits.empty())
        return;
    std::uint32_t selectedElement = 0;
    int vertex = 0, count = 0;
    const bool haveSelected = !logged && m_pBasemap->GetSelectedVertex(selectedElement, vertex, count);
    double best = std::numeric_limits<double>::max();
    const IMapBasemap::VertexHit* chosen = nullptr;
    for (const auto& hit : hits)
    {
        if (haveSelected && !app.Settings().m_EditSnapToSameFeature && hit.element == selectedElement)
            continue;
        const double d = hit.point.GetDistance(reference);
        if (d < best)
        {
            best = d;
            chosen = &hit;
        }
    }
    if (chosen && best <= tolerance)
        ApplySnapTarget(chosen->point, false, 0, 0, 0, false);
}

void CMapControl::OnEditSnapToMapGrid()
{
    CMapApp& app = GetMapApp();
    if (!app.m_MapGrid.IsOn())
    {
        Say(IDS_SNAP_GRID_OFF);
        return;
    }
    CPoint2D reference;
    if (!SnapReference(reference))
        return;
    const int mode = app.m_MapGrid.m_nSnap;
    if (mode == 0)
        app.m_MapGrid.m_nSnap = 1;
    CPoint device = m_transformer.WorldToDevice(reference);
    double x = reference.x, y = reference.y;
    const bool snapped = app.m_MapGrid.SnapToGrid(device, x, y, m_transformer, m_rcClient, true);
    app.m_MapGrid.m_nSnap = mode;
    if (snapped)
        ApplySnapTarget(CPoint2D(x, y), false, 0, 0, 0, false);
}

void CMapControl::OnEditSettings()
{
    CMapApp& app = GetMapApp();
    if (app.showSnapSettings)
        app.showSnapSettings();
}

bool CMapControl::IsEditCommandEnabled(UINT id) const
{
    CMapApp& app = GetMapApp();
    const bool logged = m_pSelection && m_pSelection->m_pPointRecord;
    const bool editable = HasEditableBasemapSelection();
    COrvaFieldDoc* doc = app.GetActiveDoc();
    switch (id)
    {
    case 33137:
        return (m_pBasemap && m_pBasemap->CanUndo()) || (doc && doc->m_Undo.m_nKind != UNDO_NONE);
    case 33123:
    case 33124:
    case 33126:
        return (editable && m_pBasemap->IsSelectedLineOrArea()) || logged;
    case 33130:
    case 33131:
    case 33132:
    case 33133:
    case 33136:
        return editable || logged;
    case 33135:
        return editable;
    default:
        return true;
    }
}
