/*
 * Shows points, features, waypoints or feature types in one report list, with m_nKind choosing
 * which. FillItems collects untyped pointers to the records in m_Items and gives the control only
 * a row count; the control then asks for text and images through OnGetDispInfo, which casts each
 * pointer back according to m_nKind. Sorting reorders the pointers, and the selection getters
 * index the same vector, so row numbers and m_Items must stay in step. The list does not own the
 * records, so it has to be refreshed when they are replaced. Initialize sets up images and columns
 * before the first fill.
 */
#include "logging/CFeatureListCtrl.h"

#include "logging/CPointTextFile.h"
#include "logging/LoggingApp.h"

#include "foundation/CGeoPosition.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "project/COrvaFieldDoc.h"
#include "project/CFeatureType.h"
#include "project/ProjectApp.h"
#include "res/ExportRes.h"
#include "res/LoggingRes.h"

#include "ui/Gdi.h"

#include <algorithm>
#include <new>

namespace
{
struct ColumnDef
{
    UINT title;
    int width;
};

// The order of the entries is a contract with GetCellText, which picks the text by column index.
// Moving or inserting a column here means changing the matching case there, and the column numbers
// tested in SortByColumn. An unknown kind gets no columns.
std::vector<ColumnDef> Columns(int kind)
{
    switch (kind)
    {
    case FLK_POINTS:
        return {{IDS_NAME_COLUMN, 120}, {IDS_ID_COLUMN, 26}, {IDS_FEATURE_COLUMN, 100}, {IDS_TYPE_COLUMN, 40}};
    case FLK_FEATURES:
    case FLK_LINES_AND_AREAS:
    case FLK_IN_PROGRESS:
        return {{IDS_NAME_COLUMN, 120},
                {IDS_ID_COLUMN, 26},
                {IDS_LAST_POINT_COLUMN, 100},
                {IDS_TYPE_COLUMN, 40},
                {IDS_IN_PROGRESS_COLUMN, 80}};
    case FLK_WAYPOINTS:
        return {{IDS_NAME_COLUMN, 120}, {IDS_VISITED, 50}, {IDS_LATITUDE_COLUMN, 100}, {IDS_LONGITUDE_COLUMN, 100}};
    case FLK_FEATURE_TYPES:
    case FLK_RECENT_FEATURES:
    case FLK_AREA_TYPES:
        return {{IDS_NAME_COLUMN, 150}, {IDS_TYPE_COLUMN, 40}};
    default:
        return {};
    }
}

// True for the kinds whose rows are CUdfFeatureRecord pointers. GetSelectedFeature and the image
// code cast on the strength of this answer, so a kind with other rows must not be added.
bool IsFeatureKind(int kind)
{
    return kind == FLK_FEATURES || kind == FLK_LINES_AND_AREAS || kind == FLK_IN_PROGRESS ||
           kind == FLK_RECENT_FEATURES;
}

int KindImage(int kind)
{
    return kind == UDF_KIND_LINE ? 1 : kind == UDF_KIND_AREA ? 2 : 0;
}

// Compares record addresses, not ids, and searches the open features from the start on each call.
// Without a document nothing counts as open.
bool IsOpenFeature(const COrvaFieldDoc* doc, const CUdfFeatureRecord* feature)
{
    return doc && std::find(doc->m_OpenFeatures.begin(), doc->m_OpenFeatures.end(), feature) !=
                      doc->m_OpenFeatures.end();
}

CString Number(std::uint32_t value)
{
    CString text;
    text.Format(L"%d", static_cast<int>(value));
    return text;
}
} // namespace

CString FeatureKindText(int kind)
{
    switch (kind)
    {
    case UDF_KIND_POINT:
        return LoggingString(IDS_KIND_POINT);
    case UDF_KIND_LINE:
        return LoggingString(IDS_KIND_LINE);
    case UDF_KIND_AREA:
        return LoggingString(IDS_KIND_AREA);
    default:
        return CString();
    }
}

// The EX form lets a handler's return value decide whether the parent also sees the notification:
// TRUE ends it here, FALSE passes it on.
BEGIN_MESSAGE_MAP(CFeatureListCtrl, CReportListCtrl)
ON_NOTIFY_REFLECT_EX(LVN_GETDISPINFO, &CFeatureListCtrl::OnGetDispInfo)
ON_NOTIFY_REFLECT_EX(LVN_COLUMNCLICK, &CFeatureListCtrl::OnColumnClick)
END_MESSAGE_MAP()

void CFeatureListCtrl::OnUpdate(UINT hint, LPARAM /*data: the whole list is read again*/)
{
    // Updates can arrive before the window is created or after it is gone, when there is no
    // control to fill.
    if (!GetSafeHwnd())
        return;
    // Feature type lists do not depend on the document's features and ignore these hints. A
    // refresh reads the rows in their source order again and selects the first one, so an earlier
    // sort and selection are lost.
    if ((hint == HINT_FEATURE_CHANGING || hint == HINT_FEATURE_CHANGED) &&
        (m_nKind == FLK_POINTS || IsFeatureKind(m_nKind)))
        Refresh();
    // The way points were loaded again (a resident script may do so while the list is open): the
    // rows of the old list would point at way points that left it.
    if (hint == HINT_SIDE_DATA_CHANGED && m_nKind == FLK_WAYPOINTS)
        Refresh();
}

void CFeatureListCtrl::Initialize()
{
    // Resources are registered first because the bitmaps and column titles below are loaded from
    // them.
    RegisterLoggingResources();
    // Dropping the old list allows Initialize to run again on the same object, as Create needs an
    // image list that is not already in use.
    m_ImageList.DeleteImageList();
    m_ImageList.Create(16, 16, ILC_COLOR32 | ILC_MASK, 4, 1);
    const UINT bitmaps[] = {IDB_LIST_POINT, IDB_LIST_LINE, IDB_LIST_AREA, IDB_LIST_WAYPOINT};
    // The array order fixes the image indices: KindImage relies on the first three, and
    // OnGetDispInfo uses 3 for waypoints.
    for (UINT id : bitmaps)
    {
        CBitmap bitmap;
        bitmap.Attach(ExportCopyBitmap(id, RGB(255, 0, 255)));
        // The image list copies the pixels, so the local bitmap may be released at the end of each
        // pass. Magenta is the mask colour and turns transparent; it must match the colour passed
        // to ExportCopyBitmap.
        m_ImageList.Add(&bitmap, RGB(255, 0, 255));
    }
    SetImageList(&m_ImageList, LVSIL_SMALL);
    SetupColumns();
    Refresh();
}

void CFeatureListCtrl::SetupColumns()
{
    // The remaining columns move down after each deletion, so column 0 is deleted until the call
    // fails because none is left.
    while (DeleteColumn(0))
    {
    }
    int index = 0;
    for (const ColumnDef& c : Columns(m_nKind))
        InsertColumn(index++, LoggingString(c.title), LVCFMT_LEFT, c.width);
    // Keeps the selected row marked while another control, such as a dialog button, has the focus.
    ModifyStyle(0, LVS_SHOWSELALWAYS);
    ModifyStyleEx(0, 0x20);
}

void CFeatureListCtrl::Refresh()
{
    if (!FillItems())
    {
        // A failed fill may leave some rows behind. They are dropped and the count is set to zero
        // before the message appears, because the list can be repainted while the box is open.
        m_Items.clear();
        SetItemCountEx(0);
        ShowMessage(LoggingString(IDS_LIST_LOW_MEMORY));
    }
}

// Rebuilds m_Items for the current kind and returns false when memory runs out. With no document,
// the kinds that depend on one end up as an empty list, which counts as success.
bool CFeatureListCtrl::FillItems()
{
    m_Items.clear();
    SetRedraw(FALSE);
    DeleteAllItems();
    CLoggingApp& app = LoggingApp();
    COrvaFieldDoc* doc = app.GetDoc();
    try
    {
        switch (m_nKind)
        {
        case FLK_POINTS:
            if (!doc)
                break;
            // This is only an upper estimate to avoid repeated growth; the filter can leave fewer
            // rows.
            m_Items.reserve(m_pFeature ? static_cast<size_t>(m_pFeature->m_Points.GetCount())
                                       : static_cast<size_t>(doc->GetPointCount()));
            for (auto& [id, feature] : doc->m_Features)
            {
                // The filter is applied before the test for m_pFeature, so a chosen feature that
                // the filter rejects gives an empty list.
                if (!feature || !doc->m_Filter.Accepts(*feature))
                    continue;
                if (m_pFeature && feature != m_pFeature)
                    continue;
                for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
                    if (CUdfPointRecord* point = feature->m_Points.GetNext(p))
                        m_Items.push_back(point);
            }
            break;
        case FLK_FEATURES:
        case FLK_LINES_AND_AREAS:
        {
            if (!doc)
                break;
            if (m_nKind == FLK_FEATURES)
                m_Items.reserve(doc->m_Features.size());
            // The project's features below the next free id, in the order of their ids (the map
            // holds them in that order).
            const CFeatureId next = doc->GetNextFeatureId();
            for (const auto& [id, feature] : doc->m_Features)
            {
                // Because ids ascend, the first one at or above the next free id ends the search.
                // With 5 as the next id, features 1 to 4 are considered and 5 stops the loop.
                if (id >= next)
                    break;
                if (!feature)
                    continue;
                // The two kinds use different tests: the full feature list obeys the document's
                // filter, while the lines and areas list ignores it and only leaves out point
                // features.
                if (m_nKind == FLK_FEATURES ? doc->m_Filter.Accepts(*feature) : feature->m_nKind != UDF_KIND_POINT)
                    m_Items.push_back(feature);
            }
            break;
        }
        case FLK_IN_PROGRESS:
            if (doc)
                for (CUdfFeatureRecord* f : doc->m_OpenFeatures)
                    if (f)
                        m_Items.push_back(f);
            break;
        case FLK_WAYPOINTS:
            for (CWaypoint* w : app.Waypoints())
                if (w)
                    m_Items.push_back(w);
            break;
        case FLK_RECENT_FEATURES:
            if (doc)
                for (CUdfFeatureRecord* f : doc->m_RecentFeatures)
                    if (f)
                        m_Items.push_back(f);
            break;
        case FLK_FEATURE_TYPES:
        case FLK_AREA_TYPES:
        {
            const CProjectApp& project = GetProjectApp();
            const bool areas = m_nKind == FLK_AREA_TYPES;
            // The stored order is used only if it has as many names as there are types. With three
            // names and four types, one type would be missing from the list, so the map's own
            // order is used instead.
            bool mapOrder = static_cast<int>(project.m_FeatureOrder.size()) != project.m_Features.GetCount();
            if (!mapOrder)
            {
                for (const CString& name : project.m_FeatureOrder)
                {
                    CFeatureType* type = nullptr;
                    if (!project.m_Features.Lookup(name, type) || !type)
                    {
                        // A name without a type makes the whole order unusable. Rows already added
                        // are removed first, otherwise the pass over the map below would list them
                        // twice.
                        m_Items.clear();
                        mapOrder = true;
                        break;
                    }
                    if (!areas || type->m_nKind == UDF_KIND_AREA)
                        m_Items.push_back(type);
                }
            }
            if (mapOrder)
                for (const auto& [key, type] : project.m_Features)
                    if (type && (!areas || type->m_nKind == UDF_KIND_AREA))
                        m_Items.push_back(type);
            break;
        }
        default:
            break;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Redrawing was switched off above, so it has to be restored on this path too, or the list
        // would stay frozen. Refresh clears the partly filled m_Items.
        SetRedraw(TRUE);
        return false;
    }
    m_Items.shrink_to_fit();
    // The count is announced only when m_Items is final, since the control may ask for any row
    // below it from then on.
    SetItemCountEx(static_cast<int>(m_Items.size()));
    if (!m_Items.empty())
    {
        SetItemState(0, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
        EnsureVisible(0, FALSE);
    }
    SetRedraw(TRUE);
    Invalidate();
    return true;
}

// The casts are valid only if m_Items was filled for the present m_nKind, so a change of kind must
// be followed by a refill before any text is requested. Rows or columns out of range give an empty
// string.
CString CFeatureListCtrl::GetCellText(int row, int column) const
{
    if (row < 0 || row >= static_cast<int>(m_Items.size()))
        return CString();
    void* item = m_Items[static_cast<size_t>(row)];
    COrvaFieldDoc* doc = LoggingApp().GetDoc();
    switch (m_nKind)
    {
    case FLK_POINTS:
    {
        const auto* point = static_cast<const CUdfPointRecord*>(item);
        // The owning feature is looked up by id for each cell. If there is no document or the
        // feature is not found, the name and type cells stay empty.
        const CUdfFeatureRecord* feature = doc ? doc->FindFeature(point->GetFeatureId()) : nullptr;
        switch (column)
        {
        case 0:
            return point->m_strName;
        case 1:
            return Number(point->m_nPointId.Value());
        case 2:
            return feature ? feature->m_strName : CString();
        case 3:
            return feature ? FeatureKindText(feature->m_nKind) : CString();
        default:
            return CString();
        }
    }
    case FLK_FEATURES:
    case FLK_LINES_AND_AREAS:
    case FLK_IN_PROGRESS:
    {
        const auto* feature = static_cast<const CUdfFeatureRecord*>(item);
        switch (column)
        {
        case 0:
            return feature->m_strName;
        case 1:
            return Number(feature->GetId().Value());
        case 2:
            // The tail may only be read when the list has points, hence the test for an empty list
            // first.
            return feature->m_Points.IsEmpty() ? CString() : feature->m_Points.GetTail()->m_strName;
        case 3:
            return FeatureKindText(feature->m_nKind);
        case 4:
            // Rows of the in-progress list came from m_OpenFeatures, so they get the mark without
            // a search; the other two kinds search it for each row.
            return m_nKind == FLK_IN_PROGRESS || IsOpenFeature(doc, feature) ? LoggingString(IDS_YES) : CString();
        default:
            return CString();
        }
    }
    case FLK_WAYPOINTS:
    {
        const auto* w = static_cast<const CWaypoint*>(item);
        switch (column)
        {
        case 0:
            return w->m_strName;
        case 1:
            return w->m_bVisited ? LoggingString(IDS_VISITED) : CString();
        case 2:
            return FormatLatitude(w->m_dLatitude, false);
        case 3:
            return FormatLongitude(w->m_dLongitude, false);
        default:
            return CString();
        }
    }
    case FLK_FEATURE_TYPES:
    case FLK_AREA_TYPES:
    {
        const auto* type = static_cast<const CFeatureType*>(item);
        return column == 0 ? type->m_strName : column == 1 ? FeatureKindText(type->m_nKind) : CString();
    }
    case FLK_RECENT_FEATURES:
    {
        const auto* feature = static_cast<const CUdfFeatureRecord*>(item);
        return column == 0 ? feature->m_strName : column == 1 ? FeatureKindText(feature->m_nKind) : CString();
    }
    default:
        return CString();
    }
}

BOOL CFeatureListCtrl::OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult)
{
    auto* info = reinterpret_cast<NMLVDISPINFO*>(pNMHDR);
    LVITEM& item = info->item;
    // A row beyond m_Items is left unanswered, and FALSE lets the parent handle the notification.
    if (item.iItem < 0 || item.iItem >= static_cast<int>(m_Items.size()))
        return FALSE;
    if ((item.mask & LVIF_TEXT) && item.pszText && item.cchTextMax > 0)
    {
        const CString text = GetCellText(item.iItem, item.iSubItem);
        // The size given by the control includes the terminator. With cchTextMax at 260, at most
        // 259 characters are copied and index 259 can still take the zero; longer text is cut.
        const int n = std::min(text.GetLength(), item.cchTextMax - 1);
        std::copy_n(text.GetString(), n, item.pszText);
        item.pszText[n] = 0;
    }
    // Only the first column carries an image, even when the control asks for one elsewhere.
    if ((item.mask & LVIF_IMAGE) && item.iSubItem == 0)
    {
        void* row = m_Items[static_cast<size_t>(item.iItem)];
        int image = 0;
        if (m_nKind == FLK_WAYPOINTS)
            image = 3;
        else if (m_nKind == FLK_POINTS)
        {
            COrvaFieldDoc* doc = LoggingApp().GetDoc();
            const CUdfFeatureRecord* f =
                doc ? doc->FindFeature(static_cast<const CUdfPointRecord*>(row)->GetFeatureId()) : nullptr;
            // A point has no image of its own kind and borrows that of its feature, with the point
            // image as fallback.
            image = f ? KindImage(f->m_nKind) : 0;
        }
        else if (m_nKind == FLK_FEATURE_TYPES || m_nKind == FLK_AREA_TYPES)
            image = KindImage(static_cast<const CFeatureType*>(row)->m_nKind);
        else if (IsFeatureKind(m_nKind))
            image = KindImage(static_cast<const CUdfFeatureRecord*>(row)->m_nKind);
        item.iImage = image;
    }
    *pResult = 0;
    return TRUE;
}

BOOL CFeatureListCtrl::OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult)
{
    SortByColumn(reinterpret_cast<NMLISTVIEW*>(pNMHDR)->iSubItem);
    *pResult = 0;
    return TRUE;
}

// Sorting is offered for name and id of points and of the full feature list, and for waypoint
// names. Each completed sort flips the direction for the next one, whichever column is clicked.
void CFeatureListCtrl::SortByColumn(int column)
{
    std::function<bool(void*, void*)> less;
    if (m_nKind == FLK_POINTS && column == 0)
        less = [](void* a, void* b)
        {
            return static_cast<CUdfPointRecord*>(a)->m_strName.CompareNoCase(static_cast<CUdfPointRecord*>(b)->m_strName) < 0;
        };
    else if (m_nKind == FLK_POINTS && column == 1)
        less = [](void* a, void* b)
        { return static_cast<CUdfPointRecord*>(a)->m_nPointId < static_cast<CUdfPointRecord*>(b)->m_nPointId; };
    else if (m_nKind == FLK_FEATURES && column == 0)
        less = [](void* a, void* b)
        {
            return static_cast<CUdfFeatureRecord*>(a)->m_strName.CompareNoCase(
                       static_cast<CUdfFeatureRecord*>(b)->m_strName) < 0;
        };
    else if (m_nKind == FLK_FEATURES && column == 1)
        less = [](void* a, void* b)
        { return static_cast<CUdfFeatureRecord*>(a)->GetId() < static_cast<CUdfFeatureRecord*>(b)->GetId(); };
    else if (m_nKind == FLK_WAYPOINTS && column == 0)
        less = [](void* a, void* b)
        { return static_cast<CWaypoint*>(a)->m_strName.CompareNoCase(static_cast<CWaypoint*>(b)->m_strName) < 0; };
    // No comparison was chosen, so a click on any other column changes neither the order nor the
    // direction.
    if (!less)
        return;
    const int focused = GetNextItem(-1, LVNI_FOCUSED);
    // The focused record is remembered by address, because its row number means nothing once the
    // rows have moved.
    void* focusedItem = focused >= 0 && focused < static_cast<int>(m_Items.size()) ? m_Items[static_cast<size_t>(focused)]
                                                                                    : nullptr;
    std::vector<void*> sorted;
    try
    {
        // Sorting works on a copy, so if the copy cannot be allocated the shown order remains
        // intact.
        sorted = m_Items;
    }
    catch (const std::bad_alloc&)
    {
        ShowMessage(LoggingString(IDS_SORT_LOW_MEMORY));
        return;
    }
    std::sort(sorted.begin(), sorted.end(), less);
    // Descending order is the ascending result turned round. Rows that compare equal have no
    // guaranteed order, as std::sort is not stable.
    if (!m_bSortAscending)
        std::reverse(sorted.begin(), sorted.end());
    m_Items.swap(sorted);
    m_bSortAscending = !m_bSortAscending;
    int row = 0;
    // The record is certain to be found, since sorting only rearranged the same pointers. Without
    // a focused row, row 0 is selected.
    if (focusedItem)
        row = static_cast<int>(std::find(m_Items.begin(), m_Items.end(), focusedItem) - m_Items.begin());
    if (!m_Items.empty())
        SelectRow(row);
    Invalidate();
}

int CFeatureListCtrl::SelectedRow() const
{
    if (!GetSafeHwnd())
        return -1;
    const int row = GetNextItem(-1, LVNI_SELECTED);
    // The control's answer is checked against m_Items, so callers can use any result that is not
    // -1 as an index.
    return row >= 0 && row < static_cast<int>(m_Items.size()) ? row : -1;
}

void CFeatureListCtrl::SelectRow(int row)
{
    // Setting the state of one row does not clear the others, so the old selection is removed
    // first.
    DeselectAll();
    SetItemState(row, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    EnsureVisible(row, FALSE);
}

bool CFeatureListCtrl::HasSelection() const
{
    return SelectedRow() >= 0;
}

CUdfPointRecord* CFeatureListCtrl::GetSelectedPoint() const
{
    const int row = SelectedRow();
    // The kind is tested along with the row because the stored pointer has no type; for a list of
    // another kind the result is null.
    return m_nKind == FLK_POINTS && row >= 0 ? static_cast<CUdfPointRecord*>(m_Items[static_cast<size_t>(row)])
                                             : nullptr;
}

CUdfFeatureRecord* CFeatureListCtrl::GetSelectedFeature() const
{
    const int row = SelectedRow();
    return IsFeatureKind(m_nKind) && row >= 0 ? static_cast<CUdfFeatureRecord*>(m_Items[static_cast<size_t>(row)])
                                              : nullptr;
}

CFeatureType* CFeatureListCtrl::GetSelectedFeatureType() const
{
    const int row = SelectedRow();
    return (m_nKind == FLK_FEATURE_TYPES || m_nKind == FLK_AREA_TYPES) && row >= 0
               ? static_cast<CFeatureType*>(m_Items[static_cast<size_t>(row)])
               : nullptr;
}

// Only points and waypoints have a position here. For other kinds, or with nothing selected, the
// function returns false and leaves the argument unchanged.
bool CFeatureListCtrl::GetSelectedPosition(CGeoPosition& position) const
{
    const int row = SelectedRow();
    if (row < 0)
        return false;
    if (m_nKind == FLK_POINTS)
        position = CGeoPosition::FromPointRecord(static_cast<CUdfPointRecord*>(m_Items[static_cast<size_t>(row)]));
    else if (m_nKind == FLK_WAYPOINTS)
        position = CGeoPosition::FromWaypoint(static_cast<CWaypoint*>(m_Items[static_cast<size_t>(row)]));
    else
        return false;
    return true;
}

// Tests the rows in their displayed order, so among several matches the current sort decides which
// one wins. If none matches, the existing selection stays. Unlike SelectRow, this sets the
// selection without the focus.
bool CFeatureListCtrl::SelectFirstMatch(const std::function<bool(void*)>& matches)
{
    for (size_t i = 0; i < m_Items.size(); ++i)
        if (matches(m_Items[i]))
        {
            EnsureVisible(static_cast<int>(i), FALSE);
            DeselectAll();
            SetItemState(static_cast<int>(i), LVIS_SELECTED, LVIS_SELECTED);
            return true;
        }
    return false;
}

bool CFeatureListCtrl::SelectFeatureTypeByName(const CString& name)
{
    if (m_nKind != FLK_FEATURE_TYPES && m_nKind != FLK_AREA_TYPES)
        return false;
    // Letter case is ignored, so "Road" also finds "ROAD". The cast relies on the kind test above.
    return SelectFirstMatch([&](void* item) { return static_cast<CFeatureType*>(item)->m_strName.CompareNoCase(name) == 0; });
}

bool CFeatureListCtrl::SelectPointById(CPointId id)
{
    if (m_nKind != FLK_POINTS)
        return false;
    return SelectFirstMatch([&](void* item) { return static_cast<CUdfPointRecord*>(item)->m_nPointId == id; });
}

bool CFeatureListCtrl::SelectWaypoint(const CWaypoint* waypoint)
{
    // A null waypoint is refused here because the comparison below dereferences it.
    if (m_nKind != FLK_WAYPOINTS || !waypoint)
        return false;
    return SelectFirstMatch([&](void* item) { return IsSameWaypoint(*static_cast<CWaypoint*>(item), *waypoint); });
}
