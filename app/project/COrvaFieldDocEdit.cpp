// The document's edits of logged data: deletes, re-ordering, splitting, restores, the undo of the
// last map edit and the links between features.
#include "project/COrvaFieldDoc.h"

#include "project/ProjectApp.h"
#include "ui/ModalLoops.h"
#include "project/ProjectServices.h"

#include <algorithm>
#include <map>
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

// Said once when a feature's points cannot take each other's places in the file.
void SayMixedVersions()
{
    ProjectMessage(L"The points of this feature are stored in records of different versions: they "
                   L"cannot be put in another order.",
                   MB_OK | MB_ICONEXCLAMATION);
}

void ClearLaserIfRefers(const CUdfPointRecord* point)
{
    CProjectApp& app = GetProjectApp();
    if (app.laserReferencesPoint && app.laserReferencesPoint(point) && app.clearLaserReferences)
        app.clearLaserReferences();
}

} // namespace

bool COrvaFieldDoc::DeleteStoredRecord(CUdfRecord* record, DWORD flags)
{
    record->Delete();
    // One group, so that a write that fails is said once and not tried again by the search.
    const bool own = !m_UdfFile.InGroup();
    if (own)
        m_UdfFile.BeginGroup();
    bool flagged = m_UdfFile.Seek(static_cast<LONGLONG>(record->m_nPosition)) &&
                   m_UdfFile.UpdateRecordStatus(record, flags, true);
    // Not where it was: looked for from the first record.
    if (!flagged)
        flagged = m_UdfFile.UpdateRecordStatus(record, flags, false);
    return own ? m_UdfFile.EndGroup(flagged) : flagged;
}

bool COrvaFieldDoc::RewriteRestored(CUdfRecord* record)
{
    // The stored copy loses its deleted mark as well, so that the restore survives a reopen. One
    // group, so that a write that fails is said once and not tried again by the search.
    const bool own = !m_UdfFile.InGroup();
    if (own)
        m_UdfFile.BeginGroup();
    bool written =
        m_UdfFile.Seek(static_cast<LONGLONG>(record->m_nPosition)) && m_UdfFile.WriteRecordHere(record, 0);
    if (!written)
        written = m_UdfFile.UpdateRecordStatus(record, 0, false);
    return own ? m_UdfFile.EndGroup(written) : written;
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
BOOL COrvaFieldDoc::DeleteFeature(CUdfFeatureRecord* feature)
{
    return RemoveFeature(feature, true);
}

BOOL COrvaFieldDoc::RemoveFeature(CUdfFeatureRecord* feature, bool write)
{
    if (!feature || feature->IsDeleted())
        return FALSE;
    auto it = m_Features.find(feature->GetId());
    if (it != m_Features.end() && it->second == feature)
        m_Features.erase(it);
    ++m_nFeatureSetChanges;
    auto r = std::find(m_RecentFeatures.begin(), m_RecentFeatures.end(), feature);
    if (r != m_RecentFeatures.end())
        m_RecentFeatures.erase(r);
    auto o = std::find(m_OpenFeatures.begin(), m_OpenFeatures.end(), feature);
    if (o != m_OpenFeatures.end())
        m_OpenFeatures.erase(o);
    const bool undoRefers =
        m_Undo.m_pFeature == feature || (m_Undo.m_pTarget && PointBelongs(feature, m_Undo.m_pTarget));
    if (undoRefers)
        ClearUndo();
    if (m_LogTarget.m_pFeature == feature)
        m_LogTarget.Clear();
    if (m_nLastLoggedId == feature->GetId())
        m_nLastLoggedId = CFeatureId();
    // The undo of a point deleted from this feature brings the feature back as it is now.
    if (m_Undo.m_nKind == UNDO_DELETE_VERTEX && m_Undo.m_DeletedPoint &&
        m_Undo.m_DeletedPoint->GetFeatureId() == feature->GetId())
        m_Undo.m_DeletedFeature = MakeUdfRecord<CUdfFeatureRecord>(*feature);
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
    bool stored = !write;
    if (write)
    {
        // The stored records are marked as one: the file holds the feature whole or deleted whole.
        // The model lets go of it either way; a feature whose records could not be marked (said
        // by the file) comes back when the project is opened again.
        CUdfWriteBatch batch(m_UdfFile);
        m_UdfFile.BeginGroup();
        bool ok = DeleteStoredRecord(feature, 4);
        for (POSITION p = feature->m_Points.GetHeadPosition(); p && ok;)
            ok = DeleteStoredRecord(feature->m_Points.GetNext(p), 4);
        for (POSITION p = feature->m_Attributes.GetHeadPosition(); p && ok;)
            ok = DeleteStoredRecord(feature->m_Attributes.GetNext(p), 4);
        if (ok && feature->m_pEndRecord)
            ok = DeleteStoredRecord(feature->m_pEndRecord, 4);
        stored = m_UdfFile.EndGroup(ok);
    }
    const std::uint32_t points = static_cast<std::uint32_t>(feature->m_Points.GetCount());
    m_nPointCount = m_nPointCount > points ? m_nPointCount - points : 0;
    if (GetProjectApp().layoutViewPanel)
        GetProjectApp().layoutViewPanel();
    WaitCursor(false);
    m_RetiredFeatures.push_back(feature);
    return stored ? TRUE : FALSE;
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
    if (m_Undo.m_pTarget == point)
        ClearUndo();
}

bool COrvaFieldDoc::RetirePoint(CUdfPointRecord* point)
{
    const bool stored = DeleteStoredRecord(point, 0x444);
    if (m_nPointCount > 0)
        --m_nPointCount;
    m_RetiredPoints.push_back(point);
    return stored;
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
    GetProjectApp().FreeRetiredFeatureTypes();
}

BOOL COrvaFieldDoc::DeletePoint(CUdfPointRecord* point)
{
    if (!point || point->IsDeleted())
        return FALSE;
    CUdfFeatureRecord* feature = FindFeatureOfPoint(point);
    if (!feature)
        return FALSE;
    if (feature->m_Points.GetCount() == 1)
        return DeleteFeature(feature);
    WaitCursor(true);
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    // A listener (a resident script's handler) may have deleted the feature, and this point with
    // it, or this point alone, while it heard of the change.
    if (feature->IsDeleted() || point->IsDeleted())
    {
        WaitCursor(false);
        return FALSE;
    }
    // Or every other point: the feature would be left without any.
    if (feature->m_Points.GetCount() == 1 && feature->m_Points.GetHead() == point)
    {
        WaitCursor(false);
        return DeleteFeature(feature);
    }
    POSITION found = feature->m_Points.Find(point);
    if (found)
        TakeOutPoint(feature, found);
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    if (!feature->IsDeleted())
        RecomputeAuto(feature);
    // The point leaves the model either way; one whose record could not be marked (said by the
    // file) comes back when the project is opened again.
    const bool stored = found && RetirePoint(point);
    WaitCursor(false);
    return stored ? TRUE : FALSE;
}

int COrvaFieldDoc::RemovePointFromFeature(CUdfPointRecord* point, CUdfFeatureRecord* feature)
{
    if (!point || !feature || point->IsDeleted() || feature->IsDeleted())
        return 0;
    POSITION found = feature->m_Points.Find(point);
    if (!found)
        return 0;
    // The deletions of a selection run in one group of the file (DeleteSelectedPoints): a record
    // that cannot be marked is said once there, and the model lets go of the point either way.
    if (feature->m_Points.GetCount() == 1)
    {
        static_cast<void>(DeleteFeature(feature));
        return 1;
    }
    TakeOutPoint(feature, found);
    static_cast<void>(RetirePoint(point));
    return 2;
}

void COrvaFieldDoc::DeleteSelectedPoints(IProjectMapControl* map)
{
    if (!map)
        return;
    WaitCursor(true);
    CUdfWriteBatch batch(m_UdfFile);
    // The stored records are marked as one: the file keeps every point, or loses every one picked,
    // and a write that fails is said once.
    struct Group
    {
        CUdfFile& file;
        explicit Group(CUdfFile& f) : file(f) { file.BeginGroup(); }
        // A write that failed was said by the file; the points leave the model either way.
        ~Group() { static_cast<void>(file.EndGroup(true)); }
    } group(m_UdfFile);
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
    const std::uint64_t posA = a->m_nPosition, posB = b->m_nPosition;
    // Both rewrites as one: should the second fail, the first is taken back, and neither record is
    // lost (the file says why the swap failed).
    const bool own = !m_UdfFile.InGroup();
    if (own)
        m_UdfFile.BeginGroup();
    bool ok = m_UdfFile.RewriteRecordAt(a, static_cast<LONGLONG>(posB)) &&
              m_UdfFile.RewriteRecordAt(b, static_cast<LONGLONG>(posA));
    if (own)
        ok = m_UdfFile.EndGroup(ok);
    if (!ok)
        return FALSE;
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
    {
        SayMixedVersions();
        return FALSE;
    }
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
        // The swaps are written as one: should one fail, the file and the feature are as they were.
        m_UdfFile.BeginGroup();
        const size_t n = points.size();
        size_t done = 0;
        for (; done < n / 2; ++done)
            if (!SwapPointRecords(feature, points[done], points[n - 1 - done]))
                break;
        if (!m_UdfFile.EndGroup(done == n / 2))
        {
            result = FALSE;
            for (size_t i = 0; i < done; ++i)
            {
                std::swap(points[i]->m_nPosition, points[n - 1 - i]->m_nPosition);
            }
            SetPoints(feature, points);
        }
        feature->AddStatusFlags(0x440);
    }
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    WaitCursor(false);
    return result;
}

BOOL COrvaFieldDoc::MovePoint(CUdfPointRecord* p, CUdfPointRecord* q)
{
    if (!p || p == q)
        return FALSE;
    CUdfFeatureRecord* feature = FindFeatureOfPoint(p);
    if (!feature || feature->m_Points.GetCount() < 2)
        return FALSE;
    std::vector<CUdfPointRecord*> points = PointsOf(feature);
    auto ip = std::find(points.begin(), points.end(), p);
    if (ip == points.end())
        return FALSE;
    const long iP = ip - points.begin();
    long iQ = -1;
    if (q)
    {
        auto iq = std::find(points.begin(), points.end(), q);
        if (iq == points.end())
            return FALSE;
        iQ = iq - points.begin();
    }
    if (!SameStoredLayout(points))
    {
        SayMixedVersions();
        return FALSE;
    }
    WaitCursor(true);
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    // A listener may have deleted the feature, or points of it, while it heard of the change.
    if (feature->IsDeleted() || PointsOf(feature) != points)
    {
        WaitCursor(false);
        return FALSE;
    }
    feature->AddStatusFlags(0x440);
    bool moved = false;
    {
        // The point records are rewritten at each other's places as one: should a rewrite fail,
        // every place is put back, and no point is lost or stored twice.
        CUdfWriteBatch batch(m_UdfFile);
        m_UdfFile.BeginGroup();
        std::vector<std::pair<CUdfPointRecord*, std::uint64_t>> placed; // records and where they were
        const bool towardsStart = q && q->m_nPosition <= p->m_nPosition;
        std::uint64_t freePlace = p->m_nPosition;
        bool ok = true;
        long last = iP;
        if (towardsStart)
        {
            for (long i = iP - 1; i >= iQ && ok; --i)
            {
                const std::uint64_t old = points[i]->m_nPosition;
                ok = m_UdfFile.RewriteRecordAt(points[i], static_cast<LONGLONG>(freePlace));
                if (ok)
                {
                    placed.emplace_back(points[i], old);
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
                const std::uint64_t old = points[i]->m_nPosition;
                ok = m_UdfFile.RewriteRecordAt(points[i], static_cast<LONGLONG>(freePlace));
                if (ok)
                {
                    placed.emplace_back(points[i], old);
                    points[i]->m_nPosition = freePlace;
                    freePlace = old;
                    last = i;
                }
            }
        }
        // Nothing to move (the point is where it goes already) is no failure.
        const bool stays = ok && last == iP;
        ok = ok && (stays || m_UdfFile.RewriteRecordAt(p, static_cast<LONGLONG>(freePlace)));
        moved = m_UdfFile.EndGroup(ok);
        if (moved && !stays)
        {
            p->m_nPosition = freePlace;
            points.erase(points.begin() + iP);
            points.insert(points.begin() + last, p);
            SetPoints(feature, points);
        }
        else
            for (const auto& [point, old] : placed)
                point->m_nPosition = old; // the file has them where they were
    }
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    WaitCursor(false);
    return moved ? TRUE : FALSE;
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
    // The file first, as one: the new feature whole, then the points that leave the old one
    // marked deleted. A write that fails (said once by the file) puts the file back as it was,
    // and nothing is split.
    bool written = false;
    {
        CUdfWriteBatch batch(m_UdfFile);
        m_UdfFile.BeginGroup();
        bool ok = AppendWholeFeature(split);
        for (CUdfPointRecord* point : leaving)
            ok = ok && DeleteStoredRecord(point, 0x444);
        written = m_UdfFile.EndGroup(ok);
    }
    if (!written)
    {
        for (CUdfPointRecord* point : leaving)
            point->Undelete();
        delete split;
        return FALSE;
    }
    // Then the model: the points leave the old feature as a deletion takes them out.
    for (CUdfPointRecord* point : leaving)
    {
        // A listener told of a point leaving may delete the feature, and the points after it.
        if (feature->IsDeleted())
            break;
        POSITION found = feature->m_Points.Find(point);
        if (!found)
            continue;
        UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
        if (feature->IsDeleted())
            break;
        found = feature->m_Points.Find(point);
        if (!found)
            continue;
        TakeOutPoint(feature, found);
        UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
        if (!feature->IsDeleted())
            RecomputeAuto(feature);
        if (m_nPointCount > 0)
            --m_nPointCount;
        m_RetiredPoints.push_back(point);
    }
    m_Features[split->GetId()] = split;
    ++m_nFeatureSetChanges;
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

void COrvaFieldDoc::ForgetFeature(CUdfFeatureRecord* feature)
{
    RemoveFeature(feature, false);
}

void COrvaFieldDoc::ForgetPoint(CUdfPointRecord* point)
{
    if (!point || point->IsDeleted())
        return;
    CUdfFeatureRecord* feature = FindFeatureOfPoint(point);
    if (!feature)
        return;
    if (feature->m_Points.GetCount() == 1)
    {
        RemoveFeature(feature, false);
        return;
    }
    UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    // A listener may have deleted the feature, or the point, while it heard of the change.
    if (feature->IsDeleted() || point->IsDeleted())
        return;
    POSITION found = feature->m_Points.Find(point);
    if (!found)
        return;
    TakeOutPoint(feature, found);
    UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
    if (m_nPointCount > 0)
        --m_nPointCount;
    m_RetiredPoints.push_back(point);
}

BOOL COrvaFieldDoc::RestoreFeature(const CUdfFeatureRecord* deleted, bool write)
{
    if (!deleted || deleted->m_nPosition == 0)
        return FALSE;
    const CFeatureId id = deleted->GetId();
    if (FindFeature(id))
        return FALSE;
    // Exactly the records the feature held when it was deleted come back, found at the places the
    // copy names: a point the user deleted before, or one that a split moved to another feature,
    // carries the feature's id too, but stays deleted.
    std::map<std::uint64_t, std::uint32_t> wanted; // place -> record type
    wanted[deleted->m_nPosition] = UDF_RECORD_FEATURE;
    for (POSITION p = deleted->m_Points.GetHeadPosition(); p;)
        wanted[deleted->m_Points.GetNext(p)->m_nPosition] = UDF_RECORD_POINT;
    for (POSITION p = deleted->m_Attributes.GetHeadPosition(); p;)
        wanted[deleted->m_Attributes.GetNext(p)->m_nPosition] = UDF_RECORD_ATTRIBUTE;
    if (deleted->m_pEndRecord)
        wanted[deleted->m_pEndRecord->m_nPosition] = UDF_RECORD_FEATURE_END;
    WaitCursor(true);
    CUdfWriteBatch batch(m_UdfFile);
    std::map<std::uint64_t, CUdfRecord*> stored; // place -> the record read there
    auto freeStored = [&stored]
    {
        for (auto& [place, r] : stored)
            delete r;
        stored.clear();
    };
    for (const auto& [place, type] : wanted)
    {
        if (place == 0 || !m_UdfFile.Seek(static_cast<LONGLONG>(place)))
            continue;
        LONGLONG position = 0;
        CUdfRecord* r = m_UdfFile.ReadRecord(position, false).release();
        if (!r)
            continue;
        bool mine = static_cast<std::uint64_t>(position) == place && r->m_nType == type;
        if (mine)
            switch (type)
            {
            case UDF_RECORD_FEATURE:
                mine = static_cast<CUdfFeatureRecord*>(r)->GetId() == id;
                break;
            case UDF_RECORD_POINT:
                mine = static_cast<CUdfPointRecord*>(r)->GetFeatureId() == id;
                break;
            case UDF_RECORD_ATTRIBUTE:
                mine = static_cast<CUdfAttributeRecord*>(r)->GetFeatureId() == id;
                break;
            default:
                mine = static_cast<CUdfFeatureEndRecord*>(r)->GetFeatureId() == id;
                break;
            }
        if (mine)
        {
            r->m_nPosition = place;
            stored[place] = r;
        }
        else
            delete r;
    }
    // Without its feature record nothing of the feature comes back.
    if (!stored.count(deleted->m_nPosition))
    {
        freeStored();
        WaitCursor(false);
        return FALSE;
    }
    // The records in the order the copy lists them: the feature, its points, its attributes, its
    // end.
    std::vector<CUdfRecord*> records;
    auto take = [&](std::uint64_t place)
    {
        auto it = stored.find(place);
        if (it == stored.end())
            return;
        records.push_back(it->second);
        stored.erase(it);
    };
    take(deleted->m_nPosition);
    for (POSITION p = deleted->m_Points.GetHeadPosition(); p;)
        take(deleted->m_Points.GetNext(p)->m_nPosition);
    for (POSITION p = deleted->m_Attributes.GetHeadPosition(); p;)
        take(deleted->m_Attributes.GetNext(p)->m_nPosition);
    if (deleted->m_pEndRecord)
        take(deleted->m_pEndRecord->m_nPosition);
    freeStored();
    // The stored records lose their deleted marks as one: should one of them fail (said once by
    // the file), the file is as it was and nothing of the feature comes back.
    m_UdfFile.BeginGroup();
    bool ok = true;
    for (size_t i = 0; i < records.size() && ok; ++i)
    {
        CUdfRecord* r = records[i];
        if (r->IsDeleted())
        {
            r->Undelete();
            ok = !write || RewriteRestored(r);
        }
    }
    if (!m_UdfFile.EndGroup(ok))
    {
        for (CUdfRecord* r : records)
            delete r;
        WaitCursor(false);
        return FALSE;
    }
    CUdfFeatureRecord* feature = nullptr;
    for (size_t i = 0; i < records.size(); ++i)
    {
        CUdfRecord* r = records[i];
        switch (r->m_nType)
        {
        case UDF_RECORD_FEATURE:
            if (!feature)
            {
                feature = static_cast<CUdfFeatureRecord*>(r);
                m_Features[id] = feature;
                ++m_nFeatureSetChanges;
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
    return feature ? TRUE : FALSE;
}

BOOL COrvaFieldDoc::RestorePoint(const CUdfPointRecord* deleted, const CUdfFeatureRecord* formerFeature)
{
    if (!deleted || deleted->GetFeatureId().IsNone() || deleted->m_nPointId.IsNone())
        return FALSE;
    CUdfFeatureRecord* feature = FindFeature(deleted->GetFeatureId());
    if (!feature)
    {
        // The feature left the project after the point: it comes back as it was deleted, with
        // this point at its place again, and nothing else of it (see RestoreFeature). Without the
        // copy of it as it was, nothing can be put back.
        if (!formerFeature || formerFeature->GetId() != deleted->GetFeatureId())
            return FALSE;
        CUdfFeatureRecord former(*formerFeature);
        auto* point = new CUdfPointRecord(*deleted);
        POSITION before = nullptr;
        if (!m_Undo.m_bAppend)
            for (POSITION p = former.m_Points.GetHeadPosition(); p && !before;)
            {
                POSITION here = p;
                if (former.m_Points.GetNext(p)->m_nPointId == m_Undo.m_nAnchorPointId)
                    before = here;
            }
        if (before)
            former.m_Points.InsertBefore(before, point);
        else if (!m_Undo.m_bAppend)
            former.m_Points.AddHead(point);
        else
            former.m_Points.AddTail(point);
        return RestoreFeature(&former);
    }
    CUdfPointRecord* stored = nullptr;
    if (m_UdfFile.SeekFirstRecord())
    {
        for (;;)
        {
            LONGLONG position = 0;
            CUdfRecord* r = m_UdfFile.ReadRecord(position, false).release();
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
        return FALSE;
    stored->Undelete();
    // A point whose stored copy cannot lose its deleted mark (the file says why) stays deleted.
    if (!RewriteRestored(stored) || !m_UdfFile.Flush())
    {
        delete stored;
        return FALSE;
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
    return TRUE;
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
            std::vector<CPointId> ids = m_Undo.m_MovedPointIds;
            if (ids.empty())
                for (const CUdfPointRecord* point : PointsOf(feature))
                    ids.push_back(point->m_nPointId);
            // Each point goes back to what it was before the move when the record kept it; else
            // its position is shifted back.
            const std::vector<CPointObservation> formers = m_Undo.m_Former;
            // Now as the points were before the undo, for a way back that the file takes.
            std::vector<CPointObservation> now;
            for (const CUdfPointRecord* point : PointsOf(feature))
                now.push_back(CPointObservation::Of(*point));
            // The points go back as one: should one of them fail (said once), the file and the
            // feature stay as they were, and the record stays for another try.
            CUdfWriteBatch batch(m_UdfFile);
            m_UdfFile.BeginGroup();
            CPointShift shift = ShiftFeaturePoints(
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
            if (!m_UdfFile.EndGroup(!shift.failed))
            {
                PutBackObservations(*this, feature, now, shift.moved);
                return FALSE;
            }
        }
        break;
    // An undo whose write fails (said by the file) is no undo: the record stays for another try.
    case UNDO_INSERT_VERTEX:
        if (!DeletePoint(m_Undo.m_pTarget))
            return FALSE;
        break;
    // The copies leave the record before they are restored: a listener told of the restore may
    // clear the record. A restore that fails puts them back for another try.
    case UNDO_DELETE_VERTEX:
    {
        CUdfOwner<CUdfPointRecord> copy = std::move(m_Undo.m_DeletedPoint);
        CUdfOwner<CUdfFeatureRecord> feature = std::move(m_Undo.m_DeletedFeature);
        if (!RestorePoint(copy.get(), feature.get()))
        {
            if (m_Undo.m_nKind == UNDO_DELETE_VERTEX && !m_Undo.m_DeletedPoint)
            {
                m_Undo.m_DeletedPoint = std::move(copy);
                m_Undo.m_DeletedFeature = std::move(feature);
            }
            return FALSE;
        }
        break;
    }
    case UNDO_DELETE_FEATURE:
    {
        CUdfOwner<CUdfFeatureRecord> copy = std::move(m_Undo.m_DeletedFeature);
        if (!RestoreFeature(copy.get()))
        {
            if (m_Undo.m_nKind == UNDO_DELETE_FEATURE && !m_Undo.m_DeletedFeature)
                m_Undo.m_DeletedFeature = std::move(copy);
            return FALSE;
        }
        break;
    }
    case UNDO_NEW_FEATURE:
        if (!DeleteFeature(m_Undo.m_pFeature))
            return FALSE;
        break;
    case UNDO_MERGE_FEATURES:
    {
        if (m_Undo.m_MergedSources.empty())
            return FALSE;
        std::vector<CUdfOwner<CUdfFeatureRecord>> sources = std::move(m_Undo.m_MergedSources);
        const std::vector<CFeatureId> made = m_Undo.m_MergedIds;
        // The merged features leave and the sources come back as one group of the file: should a
        // write fail (said once), the file is as it was, and so is the model.
        std::vector<CUdfOwner<CUdfFeatureRecord>> madeCopies;
        CUdfWriteBatch batch(m_UdfFile);
        m_UdfFile.BeginGroup();
        bool undone = true;
        for (CFeatureId id : made)
            if (CUdfFeatureRecord* feature = FindFeature(id))
            {
                madeCopies.push_back(MakeUdfRecord<CUdfFeatureRecord>(*feature));
                undone = DeleteFeature(feature) && undone;
            }
        for (const CUdfOwner<CUdfFeatureRecord>& source : sources)
            undone = RestoreFeature(source.get()) && undone;
        if (!m_UdfFile.EndGroup(undone))
        {
            // The file holds the merged features and no source: the model follows it (nothing of
            // this is written, the records stand in the file as the model takes them).
            for (const CUdfOwner<CUdfFeatureRecord>& source : sources)
                if (CUdfFeatureRecord* feature = FindFeature(source->GetId()))
                    ForgetFeature(feature);
            for (const CUdfOwner<CUdfFeatureRecord>& copy : madeCopies)
            {
                // The model alone takes it back: nothing is written, nothing can fail.
                static_cast<void>(RestoreFeature(copy.get(), false));
            }
            if (m_Undo.m_nKind == UNDO_MERGE_FEATURES && m_Undo.m_MergedSources.empty())
                m_Undo.m_MergedSources = std::move(sources);
            return FALSE;
        }
        break;
    }
    default:
        return FALSE;
    }
    ClearUndo();
    return TRUE;
}

CPointShift ShiftFeaturePoints(CUdfFeatureRecord* feature, const std::vector<CPointId>* ids, double dLat,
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

void PutBackObservations(COrvaFieldDoc& doc, CUdfFeatureRecord* feature,
                         const std::vector<CPointObservation>& formers, const std::vector<CPointId>& moved)
{
    if (!feature || feature->IsDeleted() || moved.empty())
        return;
    doc.UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
    if (feature->IsDeleted())
        return;
    for (CUdfPointRecord* point : PointsOf(feature))
    {
        if (std::find(moved.begin(), moved.end(), point->m_nPointId) == moved.end())
            continue;
        for (const CPointObservation& former : formers)
            if (former.pointId == point->m_nPointId)
            {
                point->m_dLatitude = former.latitude;
                point->m_dLongitude = former.longitude;
                point->m_dHeight = former.height;
                point->m_dStdDev = former.stdDev;
                point->m_nQuality = former.quality;
                point->m_tTime = former.time;
            }
    }
    doc.UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
}

void COrvaFieldDoc::ClearUndo()
{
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
    for (CFeatureId id : {link.m_nFirstId, link.m_nSecondId})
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
    for (CFeatureId id : {given.m_nFirstId, given.m_nSecondId})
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
    // link back when the project is opened again; the link goes now as the deletes go, and the
    // result says whether the file lost it too.
    bool stored = true;
    if (given.m_nPosition >= CUdfFile::kHeaderSize)
        stored = m_UdfFile.DeleteRecordAt(static_cast<LONGLONG>(given.m_nPosition), UDF_RECORD_BLOB) &&
                 m_UdfFile.Flush();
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
    return stored ? TRUE : FALSE;
}

CFeatureChangeArray* COrvaFieldDoc::FindFeatureChanges(CFeatureId featureId)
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
