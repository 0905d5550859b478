// The document's edits of logged data: deletes, re-ordering, splitting, restores, the undo of the
// last map edit and the links between features.
#include "project/COrvaFieldDoc.h"

#include "project/ProjectApp.h"
#include "ui/ModalLoops.h"
#include "project/ProjectServices.h"

#include <algorithm>
#include <vector>

namespace
{
std::vector<CUdfPointRecord*> PointsOf(const CUdfFeatureRecord* feature)
{
    std::vector<CUdfPointRecord*> points;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        points.push_back(feature->m_Points.GetNext(p));
    return points;
}

void SetPoints(CUdfFeatureRecord* feature, const std::vector<CUdfPointRecord*>& points)
{
    feature->m_Points.RemoveAll();
    for (CUdfPointRecord* p : points)
        feature->m_Points.AddTail(p);
}

bool PointBelongs(const CUdfFeatureRecord* feature, const CUdfPointRecord* point)
{
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        if (feature->m_Points.GetNext(p) == point)
            return true;
    return false;
}

void RecomputeAuto(CUdfFeatureRecord* feature)
{
    if (GetProjectApp().recomputeAutoAttributes)
        GetProjectApp().recomputeAutoAttributes(feature);
}

void ClearLaserIfRefers(const CUdfPointRecord* point)
{
    CProjectApp& app = GetProjectApp();
    if (app.laserReferencesPoint && app.laserReferencesPoint(point) && app.clearLaserReferences)
        app.clearLaserReferences();
}

} // namespace

void COrvaFieldDoc::DeleteStoredRecord(CUdfRecord* record, DWORD flags)
{
    record->Delete();
    if (m_UdfFile.Seek(static_cast<LONG>(record->m_nPosition)) &&
        m_UdfFile.UpdateRecordStatus(record, flags, true))
        return;
    // The deletes report nothing of their own: a stored copy that cannot be flagged (the file says
    // why when a write failed) comes back when the project is opened again.
    [[maybe_unused]] const bool flagged = m_UdfFile.UpdateRecordStatus(record, flags, false);
}

bool COrvaFieldDoc::RewriteRestored(CUdfRecord* record)
{
    // The stored copy loses its deleted mark as well, so that the restore survives a reopen.
    if (m_UdfFile.Seek(static_cast<LONG>(record->m_nPosition)) && m_UdfFile.WriteRecordHere(record, 0))
        return true;
    return m_UdfFile.UpdateRecordStatus(record, 0, false);
}

// The lifetime of logged records, one rule for the whole program. A feature or a point that is
// deleted leaves the model at once (the feature map, its feature's point list, the open and recent
// lists, the undo record, the log target, the last point, the laser's reference points) and is
// marked deleted (CUdfRecord::IsDeleted) before anyone hears of it; then it is retired, not freed.
// Retired records are freed by FreeRetired at the idle turn of the program's message loop, when no
// message is being handled and no modal loop runs, or with the document. So a record that a loop, a
// dialog or a display holds across a call that can tell listeners of a change (and with them a
// resident script's handlers, which may delete anything) stays readable, and every such holder
// checks IsDeleted() before it uses the record again. A holder that outlives the message loop's
// turn (the map's selection, a list in a window that stays open) lets go of the record when it
// hears hint 15. The application's way points follow the same rule (CLoggingApp::RetireWaypoints).
void COrvaFieldDoc::DeleteFeature(CUdfFeatureRecord* feature)
{
    if (!feature || feature->IsDeleted())
        return;
    auto it = m_Features.find(feature->GetId());
    if (it != m_Features.end() && it->second == feature)
        m_Features.erase(it);
    auto r = std::find(m_RecentFeatures.begin(), m_RecentFeatures.end(), feature);
    if (r != m_RecentFeatures.end())
        m_RecentFeatures.erase(r);
    auto o = std::find(m_OpenFeatures.begin(), m_OpenFeatures.end(), feature);
    if (o != m_OpenFeatures.end())
        m_OpenFeatures.erase(o);
    const bool undoRefers =
        (m_Undo.m_nKind != UNDO_DELETE_FEATURE && m_Undo.m_pFeature == feature) ||
        (m_Undo.m_nKind != UNDO_DELETE_VERTEX && m_Undo.m_pTarget && PointBelongs(feature, m_Undo.m_pTarget));
    if (undoRefers)
        ClearUndo();
    if (m_LogTarget.m_pFeature == feature)
        m_LogTarget = CLogTarget();
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        CUdfPointRecord* point = feature->m_Points.GetNext(p);
        ClearLaserIfRefers(point);
        if (m_pLastPoint == point)
            m_pLastPoint = nullptr;
    }
    MarkDeleted(feature);
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    WaitCursor(true);
    {
        CUdfWriteBatch batch(m_UdfFile);
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        {
            DeleteStoredRecord(feature->m_Points.GetNext(p), 4);
            if (m_nPointCount > 0)
                --m_nPointCount;
        }
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
            DeleteStoredRecord(feature->m_Attributes.GetNext(p), 4);
        DeleteStoredRecord(feature, 4);
        if (feature->m_pEndRecord)
            DeleteStoredRecord(feature->m_pEndRecord, 4);
    }
    if (GetProjectApp().layoutViewPanel)
        GetProjectApp().layoutViewPanel();
    WaitCursor(false);
    m_RetiredFeatures.push_back(feature);
}

void COrvaFieldDoc::MarkDeleted(CUdfFeatureRecord* feature)
{
    feature->Delete();
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        feature->m_Points.GetNext(p)->Delete();
    for (POSITION p = feature->m_Attributes.GetHeadPosition(); p;)
        feature->m_Attributes.GetNext(p)->Delete();
    if (feature->m_pEndRecord)
        feature->m_pEndRecord->Delete();
}

void COrvaFieldDoc::TakeOutPoint(CUdfFeatureRecord* feature, POSITION at)
{
    CUdfPointRecord* point = feature->m_Points.GetAt(at);
    feature->m_Points.RemoveAt(at);
    point->Delete();
    ClearLaserIfRefers(point);
    if (m_pLastPoint && (m_pLastPoint == point || m_pLastPoint->Equals(*point)))
        m_pLastPoint = nullptr;
    if (m_Undo.m_nKind != UNDO_DELETE_VERTEX && m_Undo.m_pTarget == point)
        ClearUndo();
}

void COrvaFieldDoc::RetirePoint(CUdfPointRecord* point)
{
    DeleteStoredRecord(point, 0x444);
    if (m_nPointCount > 0)
        --m_nPointCount;
    m_RetiredPoints.push_back(point);
}

void COrvaFieldDoc::FreeRetired()
{
    if (m_nUpdateDepth > 0 || AfxModalLoopDepth() > 0)
        return;
    std::vector<CUdfFeatureRecord*> features;
    std::vector<CUdfPointRecord*> points;
    features.swap(m_RetiredFeatures);
    points.swap(m_RetiredPoints);
    for (CUdfFeatureRecord* feature : features)
        delete feature;
    for (CUdfPointRecord* point : points)
        delete point;
}

void COrvaFieldDoc::DeletePoint(CUdfPointRecord* point)
{
    if (!point || point->IsDeleted())
        return;
    CUdfFeatureRecord* feature = FindFeatureOfPoint(point);
    if (!feature)
        return;
    if (feature->m_Points.GetCount() == 1)
    {
        DeleteFeature(feature);
        return;
    }
    WaitCursor(true);
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    // A listener (a resident script's handler) may have deleted the feature, and this point with
    // it, or this point alone, while it heard of the change.
    if (feature->IsDeleted() || point->IsDeleted())
    {
        WaitCursor(false);
        return;
    }
    // Or every other point: the feature would be left without any.
    if (feature->m_Points.GetCount() == 1 && feature->m_Points.GetHead() == point)
    {
        WaitCursor(false);
        DeleteFeature(feature);
        return;
    }
    POSITION found = feature->m_Points.Find(point);
    if (found)
        TakeOutPoint(feature, found);
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    if (!feature->IsDeleted())
        RecomputeAuto(feature);
    if (found)
        RetirePoint(point);
    WaitCursor(false);
}

int COrvaFieldDoc::RemovePointFromFeature(CUdfPointRecord* point, CUdfFeatureRecord* feature)
{
    if (!point || !feature || point->IsDeleted() || feature->IsDeleted())
        return 0;
    POSITION found = feature->m_Points.Find(point);
    if (!found)
        return 0;
    if (feature->m_Points.GetCount() == 1)
    {
        DeleteFeature(feature);
        return 1;
    }
    TakeOutPoint(feature, found);
    RetirePoint(point);
    return 2;
}

void COrvaFieldDoc::DeleteSelectedPoints(IProjectMapControl* map)
{
    if (!map)
        return;
    WaitCursor(true);
    CUdfWriteBatch batch(m_UdfFile);
    std::vector<CUdfPointRecord*> selected = map->GetSelectedPoints();
    map->ClearSelection();
    map->ClearSelectedPoints();
    std::list<CUdfPointRecord*> list(selected.begin(), selected.end());
    while (!list.empty())
    {
        CUdfPointRecord* point = list.front();
        list.pop_front();
        // A listener told of a feature deleted below may have deleted picked points meanwhile.
        if (!point || point->IsDeleted())
            continue;
        CUdfFeatureRecord* feature = FindFeatureOfPoint(point);
        if (!feature || !PointBelongs(feature, point))
            continue;
        int result = RemovePointFromFeature(point, feature);
        if (result == 2)
        {
            for (auto it = list.begin(); it != list.end();)
            {
                if (*it && !(*it)->IsDeleted() && PointBelongs(feature, *it))
                {
                    CUdfPointRecord* other = *it;
                    it = list.erase(it);
                    result = RemovePointFromFeature(other, feature);
                    if (result == 1)
                        break;
                }
                else
                    ++it;
            }
        }
        if (result != 1)
        {
            // A listener may delete the feature while it hears of the change.
            UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
            if (!feature->IsDeleted())
                UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
            if (!feature->IsDeleted())
                RecomputeAuto(feature);
        }
    }
    WaitCursor(false);
}

bool COrvaFieldDoc::SameStoredLayout(const std::vector<CUdfPointRecord*>& points) const
{
    // Point records are rewritten at each other's places only when they share one version, so a
    // rewrite can never fail part-way and lose a point that was already written over.
    for (const CUdfPointRecord* p : points)
        if (!p || p->m_nVersion != points.front()->m_nVersion || p->m_nPosition == 0)
            return false;
    return true;
}

BOOL COrvaFieldDoc::SwapPointRecords(CUdfFeatureRecord* feature, CUdfPointRecord* a, CUdfPointRecord* b)
{
    if (!feature || !a || !b)
        return FALSE;
    if (!SameStoredLayout({a, b}))
        return FALSE;
    const std::uint32_t posA = a->m_nPosition, posB = b->m_nPosition;
    if (!m_UdfFile.RewriteRecordAt(a, static_cast<LONG>(posB)))
        return FALSE;
    if (!m_UdfFile.RewriteRecordAt(b, static_cast<LONG>(posA)))
    {
        // B goes back to its own place, which A was written over, so that neither record is lost;
        // the swap has failed either way (the file says why).
        [[maybe_unused]] const bool restored = m_UdfFile.RewriteRecordAt(b, static_cast<LONG>(posB));
        return FALSE;
    }
    a->m_nPosition = posB;
    b->m_nPosition = posA;
    POSITION pa = feature->m_Points.Find(a);
    POSITION pb = feature->m_Points.Find(b);
    if (pa && pb)
    {
        feature->m_Points.SetAt(pa, b);
        feature->m_Points.SetAt(pb, a);
    }
    feature->AddStatusFlags(0x440);
    return TRUE;
}

BOOL COrvaFieldDoc::ReverseFeature(CUdfFeatureRecord* feature)
{
    if (!feature || feature->m_Points.GetCount() < 2)
        return FALSE;
    std::vector<CUdfPointRecord*> points = PointsOf(feature);
    if (!SameStoredLayout(points))
        return FALSE;
    WaitCursor(true);
    BOOL result = TRUE;
    {
        CUdfWriteBatch batch(m_UdfFile);
        UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
        // A listener may have deleted the feature, or points of it, while it heard of the change.
        if (feature->IsDeleted() || PointsOf(feature) != points)
        {
            WaitCursor(false);
            return FALSE;
        }
        const size_t n = points.size();
        for (size_t i = 0; i < n / 2; ++i)
            if (!SwapPointRecords(feature, points[i], points[n - 1 - i]))
            {
                result = FALSE;
                break;
            }
        feature->AddStatusFlags(0x440);
    }
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    WaitCursor(false);
    return result;
}

void COrvaFieldDoc::MovePoint(CUdfPointRecord* p, CUdfPointRecord* q)
{
    if (!p || p == q)
        return;
    CUdfFeatureRecord* feature = FindFeatureOfPoint(p);
    if (!feature || feature->m_Points.GetCount() < 2)
        return;
    std::vector<CUdfPointRecord*> points = PointsOf(feature);
    auto ip = std::find(points.begin(), points.end(), p);
    if (ip == points.end())
        return;
    const long iP = ip - points.begin();
    long iQ = -1;
    if (q)
    {
        auto iq = std::find(points.begin(), points.end(), q);
        if (iq == points.end())
            return;
        iQ = iq - points.begin();
    }
    if (!SameStoredLayout(points))
        return;
    WaitCursor(true);
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    // A listener may have deleted the feature, or points of it, while it heard of the change.
    if (feature->IsDeleted() || PointsOf(feature) != points)
    {
        WaitCursor(false);
        return;
    }
    feature->AddStatusFlags(0x440);
    {
        CUdfWriteBatch batch(m_UdfFile);
        const bool towardsStart = q && q->m_nPosition <= p->m_nPosition;
        std::uint32_t freePlace = p->m_nPosition;
        bool ok = true;
        long last = iP;
        if (towardsStart)
        {
            for (long i = iP - 1; i >= iQ && ok; --i)
            {
                const std::uint32_t old = points[i]->m_nPosition;
                ok = m_UdfFile.RewriteRecordAt(points[i], static_cast<LONG>(freePlace));
                if (ok)
                {
                    points[i]->m_nPosition = freePlace;
                    freePlace = old;
                    last = i;
                }
            }
        }
        else
        {
            const long end = q ? iQ : static_cast<long>(points.size()) - 1;
            for (long i = iP + 1; i <= end && ok; ++i)
            {
                const std::uint32_t old = points[i]->m_nPosition;
                ok = m_UdfFile.RewriteRecordAt(points[i], static_cast<LONG>(freePlace));
                if (ok)
                {
                    points[i]->m_nPosition = freePlace;
                    freePlace = old;
                    last = i;
                }
            }
        }
        if (ok && last != iP && m_UdfFile.RewriteRecordAt(p, static_cast<LONG>(freePlace)))
        {
            p->m_nPosition = freePlace;
            points.erase(points.begin() + iP);
            points.insert(points.begin() + last, p);
            SetPoints(feature, points);
        }
    }
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    WaitCursor(false);
}

BOOL COrvaFieldDoc::SplitFeature(CUdfPointRecord* a, CUdfPointRecord* b)
{
    if (!a || !b || a == b || a->Equals(*b) || a->IsDeleted() || b->IsDeleted())
        return FALSE;
    CUdfFeatureRecord* feature = FindFeatureOfPoint(a);
    if (!feature)
        return FALSE;
    std::vector<CUdfPointRecord*> points = PointsOf(feature);
    long iA = -1, iB = -1;
    for (size_t i = 0; i < points.size(); ++i)
    {
        if (iA < 0 && points[i]->m_nPointId == a->m_nPointId)
            iA = static_cast<long>(i);
        if (iA >= 0 && points[i]->m_nPointId == b->m_nPointId)
        {
            iB = static_cast<long>(i);
            break;
        }
    }
    if (iA < 0 || iB < 0)
        return FALSE;
    auto* split = new CUdfFeatureRecord(*feature);
    while (!split->m_Points.IsEmpty())
        delete split->m_Points.RemoveHead();
    delete split->m_pEndRecord;
    split->m_pEndRecord = nullptr;
    split->SetId(GetNextFeatureId());
    IncrementNextFeatureId();
    auto copyPoint = [&](const CUdfPointRecord* src)
    {
        auto* c = new CUdfPointRecord(*src);
        c->m_nPointId = GetNextPointId();
        IncrementNextPointId();
        c->SetFeatureId(split->GetId());
        split->m_Points.AddTail(c);
    };
    std::vector<CUdfPointRecord*> leaving;
    for (long i = iA; i < iB; ++i)
    {
        CUdfPointRecord* point = points[static_cast<size_t>(i)];
        copyPoint(point);
        const bool keep =
            feature->m_nKind == UDF_KIND_POINT || (feature->m_nKind == UDF_KIND_AREA && i == iA);
        if (!keep)
            leaving.push_back(point);
    }
    copyPoint(b);
    // The new feature is written whole before any point leaves the old one, so that a write that
    // fails loses no point: the file is cut back and nothing is split.
    if (!AppendWholeFeature(split))
    {
        delete split;
        return FALSE;
    }
    for (CUdfPointRecord* point : leaving)
    {
        // A listener told of a point leaving may delete the feature, and the points after it.
        if (feature->IsDeleted())
            break;
        DeletePoint(point);
    }
    m_Features[split->GetId()] = split;
    for (POSITION p = split->m_Points.GetHeadPosition(); p;)
    {
        ++m_nPointCount;
        m_pLastPoint = split->m_Points.GetNext(p);
    }
    if (!feature->IsDeleted())
        feature->AddStatusFlags(0x440);
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(split));
    return TRUE;
}

void COrvaFieldDoc::RestoreFeature(const CUdfFeatureRecord* deleted)
{
    if (!deleted)
        return;
    const std::uint32_t id = deleted->GetId();
    WaitCursor(true);
    CUdfWriteBatch batch(m_UdfFile);
    // Collect the feature's stored records from its feature record to the end of the file.
    std::vector<CUdfRecord*> records;
    bool found = false;
    if (m_UdfFile.SeekFirstRecord())
    {
        for (;;)
        {
            LONG position = 0;
            CUdfRecord* r = m_UdfFile.ReadRecord(position, false);
            if (!r)
                break;
            bool mine = false;
            switch (r->m_nType)
            {
            case UDF_RECORD_FEATURE:
                mine = static_cast<CUdfFeatureRecord*>(r)->GetId() == id;
                if (mine && !found)
                {
                    if (r->m_nStatus == 0)
                    {
                        delete r;
                        r = nullptr;
                    }
                    else
                        found = true;
                }
                break;
            case UDF_RECORD_POINT:
                mine = found && static_cast<CUdfPointRecord*>(r)->GetFeatureId() == id;
                break;
            case UDF_RECORD_ATTRIBUTE:
                mine = found && static_cast<CUdfAttributeRecord*>(r)->GetFeatureId() == id;
                break;
            case UDF_RECORD_FEATURE_END:
                mine = found && static_cast<CUdfFeatureEndRecord*>(r)->GetFeatureId() == id;
                break;
            default:
                break;
            }
            if (!r)
                break;
            if (found && mine)
                records.push_back(r);
            else
                delete r;
        }
    }
    if (!found || FindFeature(id))
    {
        for (CUdfRecord* r : records)
            delete r;
        WaitCursor(false);
        return;
    }
    CUdfFeatureRecord* feature = nullptr;
    for (CUdfRecord* r : records)
    {
        // Only what the file holds restored comes back: a record whose stored copy cannot lose its
        // deleted mark (the file says why) stays deleted, and without its feature record nothing
        // of the feature does.
        const bool wasDeleted = r->IsDeleted();
        r->Undelete();
        if ((!feature && r->m_nType != UDF_RECORD_FEATURE) || (wasDeleted && !RewriteRestored(r)))
        {
            delete r;
            continue;
        }
        switch (r->m_nType)
        {
        case UDF_RECORD_FEATURE:
            if (!feature)
            {
                feature = static_cast<CUdfFeatureRecord*>(r);
                m_Features[id] = feature;
                r = nullptr;
            }
            break;
        case UDF_RECORD_POINT:
            if (feature)
            {
                feature->m_Points.AddTail(static_cast<CUdfPointRecord*>(r));
                ++m_nPointCount;
                r = nullptr;
            }
            break;
        case UDF_RECORD_ATTRIBUTE:
            if (feature)
            {
                feature->m_Attributes.AddTail(static_cast<CUdfAttributeRecord*>(r));
                r = nullptr;
            }
            break;
        case UDF_RECORD_FEATURE_END:
            if (feature && !feature->m_pEndRecord)
            {
                feature->m_pEndRecord = static_cast<CUdfFeatureEndRecord*>(r);
                r = nullptr;
            }
            break;
        default:
            break;
        }
        delete r;
    }
    if (feature)
    {
        if (!feature->m_pEndRecord)
            m_OpenFeatures.push_back(feature);
        UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
        RecomputeAuto(feature);
    }
    WaitCursor(false);
}

void COrvaFieldDoc::RestorePoint(const CUdfPointRecord* deleted)
{
    if (!deleted || deleted->GetFeatureId() == 0 || deleted->m_nPointId == 0)
        return;
    CUdfFeatureRecord* feature = FindFeature(deleted->GetFeatureId());
    if (!feature)
    {
        CUdfFeatureRecord stub;
        stub.SetId(deleted->GetFeatureId());
        RestoreFeature(&stub);
        return;
    }
    CUdfPointRecord* stored = nullptr;
    if (m_UdfFile.SeekFirstRecord())
    {
        for (;;)
        {
            LONG position = 0;
            CUdfRecord* r = m_UdfFile.ReadRecord(position, false);
            if (!r)
                break;
            if (r->m_nType == UDF_RECORD_POINT && (r->m_nStatus & UDF_STATUS_DELETED) && deleted->Equals(*r))
            {
                stored = static_cast<CUdfPointRecord*>(r);
                break;
            }
            delete r;
        }
    }
    if (!stored)
        return;
    stored->Undelete();
    // A point whose stored copy cannot lose its deleted mark (the file says why) stays deleted.
    if (!RewriteRestored(stored) || !m_UdfFile.Flush())
    {
        delete stored;
        return;
    }
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    if (!m_Undo.m_bAppend && !feature->m_Points.IsEmpty())
    {
        POSITION before = nullptr;
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
        {
            POSITION here = p;
            if (feature->m_Points.GetNext(p)->m_nPointId == m_Undo.m_nAnchorPointId)
            {
                before = here;
                break;
            }
        }
        if (before)
            feature->m_Points.InsertBefore(before, stored);
        else
            feature->m_Points.AddHead(stored);
    }
    else
        feature->m_Points.AddTail(stored);
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    ++m_nPointCount;
    RecomputeAuto(feature);
}

BOOL COrvaFieldDoc::Undo()
{
    CProjectApp& app = GetProjectApp();
    switch (m_Undo.m_nKind)
    {
    case UNDO_MOVE_VERTEX:
        // The undo record lets go of a point that is deleted, so its target is a point of the model.
        if (m_Undo.m_pTarget)
        {
            CPointObservation former = CPointObservation::Of(*m_Undo.m_pTarget);
            former.latitude = m_Undo.m_dFormerLat;
            former.longitude = m_Undo.m_dFormerLon;
            for (const CPointObservation& kept : m_Undo.m_Former)
                if (kept.pointId == m_Undo.m_pTarget->m_nPointId)
                    former = kept;
            if (!app.relocatePoint || !app.relocatePoint(m_Undo.m_pTarget, former))
                return FALSE;
        }
        break;
    case UNDO_MOVE_FEATURE:
        if (CUdfFeatureRecord* feature = m_Undo.m_pFeature; feature && app.relocatePoint)
        {
            // The points move back one by one, and listeners hear of each: a resident script's
            // handler may delete the feature (which clears this record), or some of its points.
            std::vector<std::uint32_t> ids = m_Undo.m_MovedPointIds;
            if (ids.empty())
                for (const CUdfPointRecord* point : PointsOf(feature))
                    ids.push_back(point->m_nPointId);
            // Each point goes back to what it was before the move when the record kept it; else
            // its position is shifted back.
            const std::vector<CPointObservation> formers = m_Undo.m_Former;
            const CPointShift shift = ShiftFeaturePoints(
                feature, &ids, -m_Undo.m_dLatOffset, -m_Undo.m_dLonOffset, 0.0,
                [&app, &formers](CUdfPointRecord* point, double lat, double lon, double height)
                {
                    CPointObservation former = CPointObservation::Of(*point);
                    former.latitude = lat;
                    former.longitude = lon;
                    former.height = height;
                    for (const CPointObservation& kept : formers)
                        if (kept.pointId == point->m_nPointId)
                            former = kept;
                    return app.relocatePoint(point, former);
                });
            if (shift.failed && m_Undo.m_nKind == UNDO_MOVE_FEATURE && m_Undo.m_pFeature == feature)
            {
                // Stopped by a write that failed: the record keeps the points still to move back.
                std::vector<std::uint32_t> left;
                for (std::uint32_t id : ids)
                    if (std::find(shift.moved.begin(), shift.moved.end(), id) == shift.moved.end())
                        left.push_back(id);
                m_Undo.m_MovedPointIds = left;
                return FALSE;
            }
        }
        break;
    case UNDO_INSERT_VERTEX:
        DeletePoint(m_Undo.m_pTarget);
        break;
    case UNDO_DELETE_VERTEX:
        RestorePoint(m_Undo.m_pTarget);
        break;
    case UNDO_DELETE_FEATURE:
        RestoreFeature(m_Undo.m_pFeature);
        break;
    case UNDO_NEW_FEATURE:
        DeleteFeature(m_Undo.m_pFeature);
        break;
    case UNDO_MERGE_FEATURES:
        if (m_Undo.m_MergedSources.empty())
            return FALSE;
        for (std::uint32_t id : m_Undo.m_MergedIds)
            if (CUdfFeatureRecord* made = FindFeature(id))
                DeleteFeature(made);
        for (const CUdfFeatureRecord* source : m_Undo.m_MergedSources)
            RestoreFeature(source);
        break;
    default:
        return FALSE;
    }
    ClearUndo();
    return TRUE;
}

CPointShift ShiftFeaturePoints(CUdfFeatureRecord* feature, const std::vector<std::uint32_t>* ids, double dLat,
                               double dLon, double dHeight, const CPointRelocation& relocate)
{
    CPointShift shift;
    if (!feature || feature->IsDeleted() || !relocate)
        return shift;
    std::vector<CUdfPointRecord*> points;
    for (CUdfPointRecord* point : PointsOf(feature))
        if (!ids || std::find(ids->begin(), ids->end(), point->m_nPointId) != ids->end())
            points.push_back(point);
    for (CUdfPointRecord* point : points)
    {
        if (feature->IsDeleted())
            break;
        if (point->IsDeleted())
            continue;
        if (!relocate(point, point->m_dLatitude + dLat, point->m_dLongitude + dLon,
                      point->m_dHeight + dHeight))
        {
            shift.failed = true;
            break;
        }
        shift.moved.push_back(point->m_nPointId);
    }
    return shift;
}

void COrvaFieldDoc::ClearUndo()
{
    if (m_Undo.m_nKind == UNDO_DELETE_VERTEX)
        delete m_Undo.m_pTarget;
    if (m_Undo.m_nKind == UNDO_DELETE_FEATURE)
        delete m_Undo.m_pFeature;
    for (CUdfFeatureRecord* source : m_Undo.m_MergedSources)
        delete source;
    m_Undo = CUndoRecord();
}

void COrvaFieldDoc::GetUndoText(CString& text) const
{
    static const wchar_t* const texts[] = {L"",
                                           L"Undo Move Vertex",
                                           L"Undo Move Feature",
                                           L"Undo Insert Vertex",
                                           L"Undo Delete Vertex",
                                           L"Undo Delete Feature",
                                           L"Undo New Feature",
                                           L"Undo Merge Features",
                                           L"Undo Split At Vertex"};
    text = m_Undo.m_nKind <= 8 ? texts[m_Undo.m_nKind] : L"";
}

// The map that made the edit redraws itself after an undo through the update hints, as every map
// does: the record needs only the point.
void COrvaFieldDoc::SetUndoTarget(CUdfPointRecord* target, IProjectMapControl* /*map*/)
{
    m_Undo.m_pTarget = target;
}

BOOL COrvaFieldDoc::AddFeatureChange(const CFeatureChange& link)
{
    CUdfBlobRecord blob;
    blob.SetKind10(link);
    // A link the file does not hold (the file says why) is not made.
    if (!AppendRecord(&blob, 2))
        return FALSE;
    // The link remembers where its record is, so that removing it in this session flags the
    // record and not the file header.
    CFeatureChange stored = link;
    stored.m_nPosition = blob.m_nPosition;
    return InsertFeatureChange(stored);
}

BOOL COrvaFieldDoc::InsertFeatureChange(const CFeatureChange& link)
{
    auto* copy = new CFeatureChange(link);
    m_FeatureChanges.push_back(copy);
    for (std::uint32_t id : {link.m_nFirstId, link.m_nSecondId})
    {
        auto& array = m_FeatureChangeTable[id];
        if (!array)
            array = new CFeatureChangeArray;
        array->push_back(copy);
    }
    return TRUE;
}

BOOL COrvaFieldDoc::RemoveFeatureChange(const CFeatureChange& link)
{
    const CFeatureChange given = link; // the caller may pass a link that is freed below
    for (std::uint32_t id : {given.m_nFirstId, given.m_nSecondId})
    {
        auto it = m_FeatureChangeTable.find(id);
        if (it == m_FeatureChangeTable.end())
            continue;
        auto& array = *it->second;
        array.erase(std::remove_if(array.begin(), array.end(),
                                   [&](const CFeatureChange* c)
                                   {
                                       return (c->m_nFirstId == given.m_nFirstId &&
                                               c->m_nSecondId == given.m_nSecondId) ||
                                              (c->m_nFirstId == given.m_nSecondId &&
                                               c->m_nSecondId == given.m_nFirstId);
                                   }),
                    array.end());
    }
    // A link whose record position is unknown (0) has no stored record to flag here.
    // A stored record that cannot be flagged (the file says why when a write failed) brings the
    // link back when the project is opened again; the link goes now as the deletes go.
    if (given.m_nPosition >= CUdfFile::kHeaderSize)
    {
        [[maybe_unused]] const bool flagged =
            m_UdfFile.DeleteRecordAt(static_cast<LONG>(given.m_nPosition), UDF_RECORD_BLOB) &&
            m_UdfFile.Flush();
    }
    for (auto it = m_FeatureChanges.begin(); it != m_FeatureChanges.end(); ++it)
    {
        if (**it == given)
        {
            if (m_ChangeIterPos == it)
                ++m_ChangeIterPos;
            delete *it;
            m_FeatureChanges.erase(it);
            break;
        }
    }
    return TRUE;
}

CFeatureChangeArray* COrvaFieldDoc::FindFeatureChanges(std::uint32_t featureId)
{
    auto it = m_FeatureChangeTable.find(featureId);
    return it == m_FeatureChangeTable.end() ? nullptr : it->second;
}

CFeatureChange* COrvaFieldDoc::GetFirstFeatureChange()
{
    m_ChangeIterPos = m_FeatureChanges.begin();
    return GetNextFeatureChange();
}

CFeatureChange* COrvaFieldDoc::GetNextFeatureChange()
{
    if (m_ChangeIterPos == m_FeatureChanges.end())
        return nullptr;
    return *m_ChangeIterPos++;
}

CPointObservation CPointObservation::Of(const CUdfPointRecord& point)
{
    CPointObservation o;
    o.pointId = point.m_nPointId;
    o.latitude = point.m_dLatitude;
    o.longitude = point.m_dLongitude;
    o.height = point.m_dHeight;
    o.stdDev = point.m_dStdDev;
    o.quality = point.m_nQuality;
    o.time = point.m_tTime;
    return o;
}
