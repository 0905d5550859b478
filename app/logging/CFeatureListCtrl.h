// The list every dialog uses to pick a logged point, a logged feature, a way point or a feature
// type: an owner-data report list whose rows point at objects of the document or the
// application, with texts made on demand and some columns sorted by a tap on their title.
#pragma once

#include "foundation/CBroadcastListener.h"
#include "foundation/CReportListCtrl.h"
#include "project/RecordIds.h"

#include <functional>
#include <vector>

class CFeatureType;
class CGeoPosition;
class CUdfFeatureRecord;
class CUdfPointRecord;
class CWaypoint;

enum FEATURE_LIST_KIND
{
    FLK_POINTS = 0,
    FLK_FEATURES = 1,
    FLK_LINES_AND_AREAS = 2,
    FLK_IN_PROGRESS = 3,
    FLK_WAYPOINTS = 4,
    FLK_FEATURE_TYPES = 5,
    FLK_RECENT_FEATURES = 6,
    FLK_AREA_TYPES = 7
};

class CFeatureListCtrl : public CReportListCtrl, public CBroadcastListener
{
public:
    CFeatureListCtrl() { m_pOwnerWnd = this; }
    ~CFeatureListCtrl() override = default;

    void Initialize();
    void SetupColumns();
    void Refresh();
    void SetFeature(CUdfFeatureRecord* feature) { m_pFeature = feature; }
    bool HasSelection() const;
    CUdfPointRecord* GetSelectedPoint() const;
    CUdfFeatureRecord* GetSelectedFeature() const;
    CFeatureType* GetSelectedFeatureType() const;
    bool GetSelectedPosition(CGeoPosition& position) const;
    bool SelectFeatureTypeByName(const CString& name);
    bool SelectPointById(CPointId id);
    bool SelectWaypoint(const CWaypoint* waypoint);
    // The text of a cell as the list shows it (for tests and the list's own drawing).
    CString GetCellText(int row, int column) const;
    // Sorts by a column as a tap on its title does.
    void SortByColumn(int column);
    // A feature changing or changed (hints 15, 16) refills a list of logged data, and new way
    // points (hint 10) a list of way points, so that no row keeps pointing at a record that has
    // left the project.
    void OnUpdate(UINT hint, LPARAM data) override;

    int m_nKind = -1;
    std::vector<void*> m_Items;
    bool m_bSortAscending = true;
    CUdfFeatureRecord* m_pFeature = nullptr;

protected:
    // Fills m_Items; false when memory ran out.
    bool FillItems();
    int SelectedRow() const;
    // Selects (only) the first row that matches and scrolls it into view.
    bool SelectFirstMatch(const std::function<bool(void*)>& matches);
    void SelectRow(int row);
    BOOL OnGetDispInfo(NMHDR* pNMHDR, LRESULT* pResult);
    BOOL OnColumnClick(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()
};

// "Point", "Line", "Area" or empty.
CString FeatureKindText(int kind);
