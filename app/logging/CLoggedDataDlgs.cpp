/*
 * Lets the user browse, inspect, edit, reorder, delete and measure logged features and points. The
 * list dialog either returns the selection to its caller or opens the info dialog, which hands one
 * feature pointer to its three tab pages. The pages change records through the document and its
 * project file and then broadcast hints, so that other windows and the pages themselves refresh.
 * Message boxes and nested dialogs run message loops in which a record can be deleted, so handlers
 * test their pointers again afterwards. When the feature itself goes, the info dialog clears the
 * pages' pointers first and tells the user later.
 */
#include "logging/CLoggedDataDlgs.h"

#include "logging/LoggingApp.h"

#include "foundation/FoundationServices.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"
#include "foundation/UnitsDDX.h"
#include "project/COrvaFieldDoc.h"
#include "project/CPointTagStore.h"
#include "project/CFeatureType.h"
#include "project/CUdfAttributeRecord.h"
#include "project/CUdfFile.h"
#include "project/CUdfPointRecord.h"
#include "res/ExportRes.h"
#include "res/LoggingRes.h"
#include "res/OrvaResources.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include "ui/ModalLoops.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <utility>
#include <vector>

namespace
{
// Looked up anew at each call and possibly null, so callers test the result before use.
COrvaFieldDoc* Doc()
{
    return LoggingApp().GetDoc();
}

// Posted to Logged Data Info when its feature was deleted behind it; the timer tries again while
// a loop of its own runs over it.
constexpr UINT kFeatureGoneMessage = WM_APP + 0x161;
constexpr UINT_PTR kFeatureGoneTimer = 0x161;

// The direction pictures of the Links tab ('.' transparent, 'k' black).
struct LinkPicture
{
    // One picture of 16 rows with 16 characters each; LinkBitmap finds it by its id.
    UINT id;
    const char* rows[16];
};

const LinkPicture kLinkPictures[] = {
    {IDB_LINK_BOTH,
     {"................", "................", "................", "................", "...k......k.....",
      "..kk......kk....", ".kkkkkkkkkkkk...", "kkkkkkkkkkkkkk..", ".kkkkkkkkkkkk...", "..kk......kk....",
      "...k......k.....", "................", "................", "................", "................",
      "................"}},
    {IDB_LINK_RIGHT,
     {"................", "................", "................", "................", "..........k.....",
      "..........kk....", "kkkkkkkkkkkkk...", "kkkkkkkkkkkkkk..", "kkkkkkkkkkkkk...", "..........kk....",
      "..........k.....", "................", "................", "................", "................",
      "................"}},
    {IDB_LINK_LEFT,
     {"................", "................", "................", "................", "...k............",
      "..kk............", ".kkkkkkkkkkkkk..", "kkkkkkkkkkkkkk..", ".kkkkkkkkkkkkk..", "..kk............",
      "...k............", "................", "................", "................", "................",
      "................"}},
};

// Ids outside the table, such as the point, line and area pictures, come from the export
// resources. The caller has to release the handle; the Links tab does so by attaching it to a
// CBitmap.
HBITMAP LinkBitmap(UINT id, COLORREF transparent)
{
    for (const LinkPicture& p : kLinkPictures)
        if (p.id == id)
            return OrvaMakeBitmap(p.rows, transparent);
    return ExportCopyBitmap(id, transparent);
}

// The value column of the Feature tab: a menu attribute's stored code shown as its item text.
CString InfoValueText(const CUdfAttributeRecord* value, const CAttributeDef* def)
{
    CString menuText;
    bool found = false;
    // Menu items are matched by code text. A value stored as a number is first turned into such
    // text with its fraction cut off, so 3.0 becomes "3" and finds the item whose code is "3".
    // Null items are skipped and the first match wins.
    if (def->m_nKind == ATTR_KIND_MENU)
    {
        CString code = value->m_strValue;
        if (value->m_nValueKind == UDF_VALUE_NUMBER)
            code.Format(L"%i", static_cast<int>(value->m_dValue));
        for (const CMenuItemCode* item : def->m_Items.m_Codes)
            if (item && item->m_strCode == code)
            {
                menuText = item->m_strItem;
                found = true;
                break;
            }
    }
    switch (value->m_nValueKind)
    {
    case UDF_VALUE_NUMBER:
    {
        // An automatic value is shown as the catalogue shows it: a length, area or angle in the
        // display units, not the stored metres, square metres or radians.
        CString automatic;
        if (LoggingApp().FormatAutomaticValue(*value, automatic))
            return automatic;
        // Reached when the value is not an automatic one: the item text comes first, then the
        // plain number with the record's own count of decimals.
        return found ? menuText : FormatNumber(value->m_dValue, value->m_nDecimals, false);
    }
    case UDF_VALUE_MENU:
        if (found)
            return menuText;
        // A code that the definition does not list is still shown as stored, or as the number when
        // the stored text is empty.
        return value->m_strValue.IsEmpty() ? FormatNumber(value->m_dValue, value->m_nDecimals, false)
                                           : value->m_strValue;
    default:
        return found ? menuText : value->GetValueText();
    }
}

// An id that the parent does not have is skipped.
void EnableItem(CWnd* parent, int id, bool enable)
{
    if (CWnd* item = parent->GetDlgItem(id))
        item->EnableWindow(enable);
}
} // namespace

// Expects the new coordinates to be in *point already, since it writes the record as it stands in
// memory. When the record is deleted, the file is closed or the write fails, the whole record is
// put back from before, so that memory does not run ahead of the file. The caller still has to
// restore other values that it changed itself.
bool RewriteMovedPoint(CUdfPointRecord* point, const CUdfPointRecord& before)
{
    COrvaFieldDoc* doc = Doc();
    if (!doc || !point || point->IsDeleted() || !doc->m_UdfFile.IsOpen() ||
        !doc->m_UdfFile.UpdateRecordStatus(point, 0x440, true))
    {
        if (point)
            *point = before;
        return false;
    }
    // The rewrite is in the file; the group or the batch around it puts it on the storage.
    return true;
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLoggedItemsDlg, CStackDialog)
ON_NOTIFY(NM_DBLCLK, IDC_LOGGED_ITEMS_LIST, &CLoggedItemsDlg::OnListDoubleTap)
END_MESSAGE_MAP()

CLoggedItemsDlg::CLoggedItemsDlg(CWnd* parent) : CStackDialog(IDD_LOGGED_ITEMS, parent)
{
    RegisterLoggingResources();
}

void CLoggedItemsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_LOGGED_ITEMS_LIST, m_List);
}

// The caller sets m_bSelectMode and m_nListKind between construction and DoModal, because they are
// read here once.
BOOL CLoggedItemsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    SetDlgItemText(IDC_LOGGED_ITEMS_TEXT,
                   LoggingString(m_bSelectMode ? IDS_SELECT_TO_PICK : IDS_SELECT_TO_VIEW));
    m_List.m_nKind = m_nListKind;
    m_List.Initialize();
    return TRUE;
}

// A double tap does what OK does in either mode: it picks the row in select mode and opens the
// info dialog otherwise.
void CLoggedItemsDlg::OnListDoubleTap(NMHDR*, LRESULT* pResult)
{
    *pResult = 0;
    if (m_bSelectMode)
        OnOK();
    else
        ViewInfo();
}

void CLoggedItemsDlg::ViewInfo()
{
    CUdfFeatureRecord* feature = m_List.GetSelectedFeature();
    // A selected feature takes precedence; the list is asked for a point only when there is none.
    CUdfPointRecord* point = feature ? nullptr : m_List.GetSelectedPoint();
    if (!feature && !point)
    {
        ShowMessage(LoggingString(IDS_SELECT_ITEM));
        m_List.SetFocus();
        return;
    }
    bool deleted = false;
    if (feature)
    {
        CLoggedDataInfoDlg info(feature, true, this);
        info.DoModal();
        deleted = info.WasDeleted();
    }
    else
    {
        CLoggedDataInfoDlg info(point, true, this);
        info.DoModal();
        deleted = info.WasDeleted();
    }
    // After a deletion the rows may stand for records that are gone, so the list is rebuilt, and
    // neither feature nor point is used again after DoModal.
    if (deleted)
        m_List.Refresh();
}

// In view mode OK opens the info dialog and leaves this one open. In select mode the choice is
// left in m_pSelectedFeature and m_SelectedPosition, which the caller reads once DoModal has
// returned IDOK.
void CLoggedItemsDlg::OnOK()
{
    if (!m_bSelectMode)
    {
        ViewInfo();
        return;
    }
    m_pSelectedFeature = m_List.GetSelectedFeature();
    // Reset first, so that the position of an earlier attempt cannot linger when the list supplies
    // none. A feature, a logged point or a way point each counts as a valid choice.
    m_SelectedPosition = CGeoPosition();
    m_List.GetSelectedPosition(m_SelectedPosition);
    if (!m_pSelectedFeature && !m_SelectedPosition.m_pPointRecord && !m_SelectedPosition.HasWaypoint())
    {
        ShowMessage(LoggingString(IDS_SELECT_ITEM));
        m_List.SetFocus();
        return;
    }
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

CEditPointLocationDlg::CEditPointLocationDlg(CWnd* parent) : CStackDialog(IDD_EDIT_POINT_LOCATION, parent)
{
    RegisterLoggingResources();
}

BOOL CEditPointLocationDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // Mode 0 is the geographic display: it shows the entry hint and hides the two grid units. The
    // other modes do the reverse; the height unit stays in both cases.
    const int mode = FoundationServices().GetDisplaySettings().nCoordinateMode;
    if (mode != 0)
        GetDlgItem(IDC_EDIT_LOC_HINT)->ShowWindow(SW_HIDE);
    else
    {
        GetDlgItem(IDC_EDIT_LOC_EAST_UNIT)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_EDIT_LOC_NORTH_UNIT)->ShowWindow(SW_HIDE);
    }
    UpdateData(FALSE);
    return TRUE;
}

void CEditPointLocationDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_EASTING_CAPTION, m_EastCaption);
    DDX_Control(pDX, IDC_NORTHING_CAPTION, m_NorthCaption);
    DDX_Control(pDX, IDC_EDIT_LOC_EAST_UNIT, m_EastUnit);
    DDX_Control(pDX, IDC_EDIT_LOC_NORTH_UNIT, m_NorthUnit);
    DDX_Control(pDX, IDC_EDIT_LOC_HEIGHT_UNIT, m_HeightUnit);
    double east = 0, north = 0, height = 0;
    if (!DDX_EastingOrLongitude(pDX, IDC_EDIT_LOC_EAST, m_Position, &east) ||
        !DDX_NorthingOrLatitude(pDX, IDC_EDIT_LOC_NORTH, m_Position, &north) ||
        !DDX_Height(pDX, IDC_EDIT_LOC_HEIGHT, m_Position, &height))
        return;
    if (!pDX->m_bSaveAndValidate)
        return;
    // Fields the user did not touch keep the point's own numbers: a place whose easting and
    // northing were left as shown is not converted back from the grid at all.
    const bool placeKept =
        DDX_IsUntouched(pDX, IDC_EDIT_LOC_EAST) && DDX_IsUntouched(pDX, IDC_EDIT_LOC_NORTH);
    const bool heightKept = DDX_IsUntouched(pDX, IDC_EDIT_LOC_HEIGHT);
    // With nothing touched, m_Position keeps its exact numbers. CPointInfoPage::OnEdit relies on
    // this when it compares with == to find out whether the point was moved at all.
    if (placeKept && heightKept)
        return;
    const int mode = FoundationServices().GetDisplaySettings().nCoordinateMode;
    if (placeKept || mode == 0)
    {
        // This branch serves two cases. In a grid display with only the height edited, say from 12
        // to 15, longitude and latitude come from m_Position and just the height is new. In
        // geographic mode with an edited place, the fields already hold longitude and latitude.
        const double lon = placeKept ? m_Position.GetLongitude() : east;
        const double lat = placeKept ? m_Position.GetLatitude() : north;
        m_Position = CGeoPosition::FromGeographic(lon, lat, height);
    }
    else if (mode == 1 && !CGeoPosition::FromProjected(east, north, height, m_Position))
    {
        // A grid position that cannot be converted fails the exchange, which keeps the dialog open
        // for a correction.
        ShowMessage(LoggingString(IDS_LOCATION_NOT_VALID));
        pDX->Fail();
    }
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CReorderPointsDlg, CStackDialog)
ON_BN_CLICKED(IDC_REORDER_TO_END, &CReorderPointsDlg::OnToEnd)
END_MESSAGE_MAP()

CReorderPointsDlg::CReorderPointsDlg(CUdfPointRecord* point, CWnd* parent)
    : CStackDialog(IDD_REORDER_POINTS, parent), m_pPoint(point)
{
    RegisterLoggingResources();
}

void CReorderPointsDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Control(pDX, IDC_FEATURE_LIST, m_List);
}

BOOL CReorderPointsDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    UpdateData(FALSE);
    COrvaFieldDoc* doc = Doc();
    m_List.m_nKind = FLK_POINTS;
    // The list is tied to the feature that owns the point, since a point is moved within its own
    // feature. Without a document or a point it gets no feature.
    m_List.SetFeature(doc && m_pPoint ? doc->FindFeature(m_pPoint->GetFeatureId()) : nullptr);
    m_List.Initialize();
    CString id;
    id.Format(L"%d", m_pPoint ? static_cast<int>(m_pPoint->m_nPointId.Value()) : 0);
    SetDlgItemText(IDC_REORDER_ID, id);
    return TRUE;
}

void CReorderPointsDlg::OnOK()
{
    CUdfPointRecord* chosen = m_List.GetSelectedPoint();
    COrvaFieldDoc* doc = Doc();
    if (!doc)
    {
        EndDialog(IDOK);
        return;
    }
    if (SayPointGone())
        return;
    // A move that fails (said once, by the file or the document) leaves the points in their order,
    // in the file as here, and the dialog open for another choice or Cancel.
    // The point itself chosen: it stays where it is.
    if (chosen == m_pPoint)
    {
        EndDialog(IDOK);
        return;
    }
    if (!chosen)
    {
        // No row chosen means the end of the feature, as in OnToEnd. The dialog also closes after
        // a failed move when the point is deleted or belongs to no feature any more, because
        // another try could not succeed.
        if (doc->MovePoint(m_pPoint, nullptr) || m_pPoint->IsDeleted() || !doc->FindFeatureOfPoint(m_pPoint))
            EndDialog(IDOK);
        return;
    }
    // The dialog tells the user that the point goes BEFORE the chosen row. The document puts a
    // point moved towards the start before the point it is given, and one moved towards the end
    // after it: towards the end, the point is given the chosen row's predecessor.
    const CUdfFeatureRecord* feature = m_pPoint ? doc->FindFeatureOfPoint(m_pPoint) : nullptr;
    // A copy of the feature's order, so that the places of the two points can be compared and the
    // chosen row's predecessor found.
    std::vector<CUdfPointRecord*> order;
    if (feature)
        for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
            order.push_back(feature->m_Points.GetNext(p));
    const auto own = std::find(order.begin(), order.end(), m_pPoint);
    const auto target = std::find(order.begin(), order.end(), chosen);
    bool moved = true;
    // With the points A B C D, moving A before D finds the target behind the point, so A is given
    // C and lands after it: B C A D. Moving D before B goes towards the start, so D is given B
    // itself: A D B C. A point missing from the copied order also takes the second branch.
    if (own != order.end() && target != order.end() && target > own)
    {
        CUdfPointRecord* predecessor = *(target - 1);
        // Right after the point itself: it already stands before the chosen row.
        if (predecessor != m_pPoint)
            moved = doc->MovePoint(m_pPoint, predecessor) != FALSE;
    }
    else
        moved = doc->MovePoint(m_pPoint, chosen) != FALSE;
    // A move refused for another reason (a listener deleted the point or its feature meanwhile)
    // ends the dialog as well.
    if (moved || !doc->FindFeatureOfPoint(m_pPoint) || m_pPoint->IsDeleted())
        EndDialog(IDOK);
}

// The dialog stays open only when the move failed and the point still lives in a feature. Without
// a document it simply closes.
void CReorderPointsDlg::OnToEnd()
{
    if (SayPointGone())
        return;
    // A move that fails (said once) leaves the points in their order, in the file as here, and
    // the dialog open.
    COrvaFieldDoc* doc = Doc();
    if (doc && !doc->MovePoint(m_pPoint, nullptr) && !m_pPoint->IsDeleted() && doc->FindFeatureOfPoint(m_pPoint))
        return;
    EndDialog(IDOK);
}

// Returns true after it has told the user and ended the dialog with Cancel, so a caller has to
// return at once. A null point does not count as gone.
bool CReorderPointsDlg::SayPointGone()
{
    // A resident script may have deleted the point while the dialog was open.
    if (!m_pPoint || !m_pPoint->IsDeleted())
        return false;
    ShowMessage(LoggingString(IDS_POINT_GONE));
    EndDialog(IDCANCEL);
    return true;
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFeatureInfoPage, CTabPageDlg)
ON_BN_CLICKED(IDC_INFO_DELETE, &CFeatureInfoPage::OnDelete)
ON_BN_CLICKED(IDC_INFO_EDIT, &CFeatureInfoPage::OnEditValues)
ON_BN_CLICKED(IDC_INFO_GOTO, &CFeatureInfoPage::OnGoTo)
END_MESSAGE_MAP()

CFeatureInfoPage::CFeatureInfoPage() : CTabPageDlg(IDD_FEATURE_INFO_PAGE, nullptr)
{
    m_pOwnerWnd = this;
}

BOOL CFeatureInfoPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_List.SubclassDlgItem(IDC_FEATURE_LIST, this);
    m_List.InsertColumn(0, LoggingString(IDS_NAME_COLUMN), LVCFMT_LEFT, 70);
    m_List.InsertColumn(1, LoggingString(IDS_VALUE_COLUMN), LVCFMT_LEFT, 120);
    // The info dialog copies m_bEditable and m_pFeature into the page before it adds it to the
    // tabs, so both hold their final values here.
    EnableItem(this, IDC_INFO_DELETE, m_bEditable);
    EnableItem(this, IDC_INFO_EDIT, m_bEditable);
    EnableItem(this, IDC_INFO_GOTO, m_bEditable);
    FillRows();
    return TRUE;
}

// Rebuilds the fields and rows from m_pFeature alone, so it can be called after any change. A null
// feature leaves everything blank, which is how the page looks once its feature has been deleted.
void CFeatureInfoPage::FillRows()
{
    m_List.DeleteAllItems();
    if (!m_pFeature)
    {
        for (int id : {IDC_INFO_NAME, IDC_INFO_ID, IDC_INFO_POINTS, IDC_INFO_TYPE})
            SetDlgItemText(id, L"");
        return;
    }
    CString number;
    SetDlgItemText(IDC_INFO_NAME, m_pFeature->m_strName);
    number.Format(L"%d", static_cast<int>(m_pFeature->GetId().Value()));
    SetDlgItemText(IDC_INFO_ID, number);
    number.Format(L"%d", static_cast<int>(m_pFeature->m_Points.GetCount()));
    SetDlgItemText(IDC_INFO_POINTS, number);
    SetDlgItemText(IDC_INFO_TYPE, FeatureKindText(m_pFeature->m_nKind));
    COrvaFieldDoc* doc = Doc();
    const CFeatureType* type = doc ? doc->GetFeatureType(m_pFeature, false) : nullptr;
    int row = 0;
    for (POSITION p = m_pFeature->m_Attributes.GetHeadPosition(); p;)
    {
        const CUdfAttributeRecord* value = m_pFeature->m_Attributes.GetNext(p);
        const CAttributeDef* def = type ? type->FindAttribute(value->m_strName) : nullptr;
        // Values without a definition in the feature type, or whose definition has kind 6 or
        // above, get no row. If the type itself is not found, the list stays empty. The row
        // counter moves on only after an insertion, so the rows have no gaps.
        if (!def || def->m_nKind >= 6)
            continue;
        m_List.InsertItem(row, value->m_strName);
        m_List.SetItemText(row, 1, InfoValueText(value, def));
        ++row;
        // The submenu choice gets a row of its own right below its menu: a menu in row 2 puts the
        // submenu in row 3 and the next attribute in row 4.
        if (value->m_nValueKind == UDF_VALUE_MENU && !value->m_strSubValue.IsEmpty())
        {
            m_List.InsertItem(row, LoggingString(IDS_SUBMENU));
            m_List.SetItemText(row, 1, value->m_strSubValue);
            ++row;
        }
    }
    m_List.AutoSizeColumns();
}

void CFeatureInfoPage::OnUpdate(UINT hint, LPARAM /*data: the page shows its own feature*/)
{
    if (hint == HINT_AUTO_ATTRIBUTES && GetSafeHwnd())
        FillRows();
}

void CFeatureInfoPage::OnDelete()
{
    COrvaFieldDoc* doc = Doc();
    if (!m_pFeature || !doc)
        return;
    if (ShowMessage(LoggingString(IDS_DELETE_FEATURE_ASK), MB_YESNOCANCEL | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The question ran the message loop: the feature may be gone meanwhile (the dialog says so).
    if (!m_pFeature)
        return;
    // A feature whose records could not be marked (said by the file) leaves the model all the same
    // and comes back when the project is opened again.
    static_cast<void>(doc->DeleteFeature(m_pFeature));
    // Both members are set before IDOK is sent, because CLoggedDataInfoDlg::OnOK reads them to
    // learn that the feature is gone and to clear the other pages' pointers.
    m_pFeature = nullptr;
    m_bDeleted = true;
    // The page's parent is the tab control and the parent of that is the info dialog, which
    // handles the command as if OK had been pressed.
    GetParent()->GetParent()->SendMessage(WM_COMMAND, IDOK, 0);
}

void CFeatureInfoPage::OnEditValues()
{
    // The feature may be deleted while the values are edited: the rows then stay empty.
    if (m_pFeature && LoggingApp().EditFeatureAttributes(m_pFeature) && m_pFeature)
        FillRows();
}

void CFeatureInfoPage::OnGoTo()
{
    if (!m_pFeature || !LoggingApp().GoToFeature(m_pFeature))
        return;
    // The map is to be seen: this dialog ends, and the list or search that opened it too.
    auto* dialog = dynamic_cast<CLoggedDataInfoDlg*>(GetParent() ? GetParent()->GetParent() : nullptr);
    if (!dialog)
        return;
    dialog->EndDialog(IDOK);
    // The cast gives null for an opener that is not a dialog, or for none, and nothing more is
    // closed then.
    if (auto* opener = dynamic_cast<CDialog*>(dialog->m_pOpener))
        opener->EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CPointInfoPage, CTabPageDlg)
ON_BN_CLICKED(IDC_INFO_DELETE, &CPointInfoPage::OnDelete)
ON_BN_CLICKED(IDC_INFO_EDIT, &CPointInfoPage::OnEdit)
ON_BN_CLICKED(IDC_INFO_ORDER, &CPointInfoPage::OnOrder)
ON_NOTIFY(LVN_ITEMCHANGED, IDC_FEATURE_LIST, &CPointInfoPage::OnItemChanged)
END_MESSAGE_MAP()

CPointInfoPage::CPointInfoPage() : CTabPageDlg(IDD_POINT_INFO_PAGE, nullptr) {}

BOOL CPointInfoPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_List.SubclassDlgItem(IDC_FEATURE_LIST, this);
    m_NorthCaption.SubclassDlgItem(IDC_NORTHING_CAPTION, this);
    m_EastCaption.SubclassDlgItem(IDC_EASTING_CAPTION, this);
    m_List.InsertColumn(0, LoggingString(IDS_NAME_COLUMN), LVCFMT_LEFT, 90);
    m_List.InsertColumn(1, LoggingString(IDS_ID_COLUMN), LVCFMT_LEFT, 26);
    m_List.InsertColumn(2, LoggingString(IDS_DATE_COLUMN), LVCFMT_LEFT, 70);
    m_List.InsertColumn(3, LoggingString(IDS_TIME_COLUMN), LVCFMT_LEFT, 70);
    EnableItem(this, IDC_INFO_DELETE, m_bEditable);
    EnableItem(this, IDC_INFO_EDIT, m_bEditable);
    // The constructor of the info dialog has already put a point into m_pCurrent, so this first
    // fill selects that point's row.
    Refill();
    return TRUE;
}

// The message comes after FillList has returned, when rows, m_Points and m_pCurrent are already
// cleared together, so the message loop of the box meets a consistent page.
void CPointInfoPage::Refill()
{
    if (!FillList())
        ShowMessage(LoggingString(IDS_INFO_LOW_MEMORY));
}

// Rebuilds the list so that row i stands for m_Points[i]; OnItemChanged depends on that match.
// Returns false only when memory ran out. A feature without points, or no feature, gives an empty
// list, a null m_pCurrent and true.
bool CPointInfoPage::FillList()
{
    m_List.DeleteAllItems();
    m_Points.clear();
    // Row 0 stands unless m_pCurrent is found below. After the current point has been deleted, the
    // first remaining point therefore becomes the current one.
    int currentRow = 0;
    try
    {
        if (m_pFeature)
            for (POSITION p = m_pFeature->m_Points.GetHeadPosition(); p;)
                if (CUdfPointRecord* point = m_pFeature->m_Points.GetNext(p))
                    m_Points.push_back(point);
        // Reordering needs at least two points.
        EnableItem(this, IDC_INFO_ORDER, m_Points.size() > 1);
        for (size_t i = 0; i < m_Points.size(); ++i)
        {
            const CUdfPointRecord* point = m_Points[i];
            const int row = static_cast<int>(i);
            m_List.InsertItem(row, point->m_strName);
            CString text;
            text.Format(L"%d", static_cast<int>(point->m_nPointId.Value()));
            m_List.SetItemText(row, 1, text);
            CTime time(static_cast<std::time_t>(point->m_tTime));
            m_List.SetItemText(row, 2, FormatDate(time, L"/"));
            m_List.SetItemText(row, 3, FormatTimeOfDay(time, false, true));
            if (point == m_pCurrent)
                currentRow = row;
        }
    }
    catch (const std::bad_alloc&)
    {
        // A partly filled list would have rows that do not match m_Points, so everything is
        // emptied and the detail fields are blanked too.
        m_List.DeleteAllItems();
        m_Points.clear();
        m_pCurrent = nullptr;
        ShowCurrent();
        return false;
    }
    if (m_Points.empty())
    {
        m_pCurrent = nullptr;
        ShowCurrent();
        return true;
    }
    m_pCurrent = m_Points[static_cast<size_t>(currentRow)];
    // Setting the focus makes the list notify OnItemChanged, which finds the same point because
    // m_Points is already complete.
    m_List.SetItemState(currentRow, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    m_List.EnsureVisible(currentRow, FALSE);
    ShowCurrent();
    return true;
}

// Blanks the fields first, so that nothing of the previous point remains when there is no current
// point or when a value, such as the quality numbers, is not available for the new one.
void CPointInfoPage::ShowCurrent()
{
    const int ids[] = {IDC_INFO_NAME,  IDC_PINFO_ID,  IDC_PINFO_DATE,   IDC_PINFO_TIME,    IDC_PINFO_STATUS,
                       IDC_PINFO_PDOP, IDC_PINFO_AVG, IDC_POS_LATITUDE, IDC_POS_LONGITUDE, IDC_POS_HEIGHT};
    for (int id : ids)
        SetDlgItemText(id, L"");
    if (!m_pCurrent)
        return;
    CString text;
    SetDlgItemText(IDC_INFO_NAME, m_pCurrent->m_strName);
    text.Format(L"%d", static_cast<int>(m_pCurrent->m_nPointId.Value()));
    SetDlgItemText(IDC_PINFO_ID, text);
    CTime time(static_cast<std::time_t>(m_pCurrent->m_tTime));
    SetDlgItemText(IDC_PINFO_DATE, FormatDate(time, L"/"));
    SetDlgItemText(IDC_PINFO_TIME, FormatTimeOfDay(time, false, true));
    text.Format(L"%d", m_pCurrent->m_nEpochs);
    SetDlgItemText(IDC_PINFO_AVG, text);
    CString status = CUdfPointRecord::GetSignalQualityName(m_pCurrent->m_nQuality);
    if (COrvaFieldDoc* doc = Doc())
    {
        CPointId id;
        float a = 0, b = 0, c = 0, d = 0;
        int n = 0;
        // A point may have no quality records at all; the status is then the bare quality name and
        // the field for the quality numbers stays blank.
        if (const CPointTag* q = doc->m_PointQuality.Find(m_pCurrent->m_nPointId))
        {
            if (q->GetKind11(id, a, b, c, d, n))
                status += LoggingString(IDS_2D_POINT);
            // Kind 9 is asked first, and kind 11 is read again only when there is no kind 9, so
            // with both present the numbers of kind 9 are shown. The first and fourth values make
            // the text: 1.84 and 42 give "1.84/42 db".
            if (q->GetKind9(id, a, b, c, d) || q->GetKind11(id, a, b, c, d, n))
            {
                text.Format(L"%4.2f/%2.0f db", static_cast<double>(a), static_cast<double>(d));
                SetDlgItemText(IDC_PINFO_PDOP, text);
            }
        }
    }
    SetDlgItemText(IDC_PINFO_STATUS, status);
    CGeoPosition position = CGeoPosition::FromGeographic(m_pCurrent->m_dLongitude, m_pCurrent->m_dLatitude,
                                                         m_pCurrent->m_dHeight);
    // An exchange object in the direction of the screen lets the coordinate helpers be used
    // outside DoDataExchange. They write these three fields in the display's coordinate system
    // without running an exchange over the whole page.
    CDataExchange dx(this, FALSE);
    DDX_NorthingOrLatitude(&dx, IDC_POS_LATITUDE, position);
    DDX_EastingOrLongitude(&dx, IDC_POS_LONGITUDE, position);
    DDX_Height(&dx, IDC_POS_HEIGHT, position);
}

// The current point follows the focus, not the selection. When the focus goes from row 2 to row 5,
// the loss on row 2 clears m_pCurrent and the fields, and the gain on row 5 sets them again. The
// button handlers therefore test m_pCurrent for null. An item index of -1, or one beyond m_Points,
// is ignored.
void CPointInfoPage::OnItemChanged(NMHDR* pNMHDR, LRESULT* pResult)
{
    *pResult = 0;
    const auto* change = reinterpret_cast<NMLISTVIEW*>(pNMHDR);
    if (!(change->uChanged & LVIF_STATE) || change->iItem < 0 ||
        change->iItem >= static_cast<int>(m_Points.size()))
        return;
    const bool had = (change->uOldState & LVIS_FOCUSED) != 0;
    const bool has = (change->uNewState & LVIS_FOCUSED) != 0;
    if (had && !has)
    {
        m_pCurrent = nullptr;
        ShowCurrent();
    }
    else if (has && !had)
    {
        m_pCurrent = m_Points[static_cast<size_t>(change->iItem)];
        ShowCurrent();
    }
}

void CPointInfoPage::OnDelete()
{
    COrvaFieldDoc* doc = Doc();
    // Held in a local, because m_pCurrent can change while the question is on the screen; the
    // point that was asked about is the one deleted.
    CUdfPointRecord* point = m_pCurrent;
    if (!point || !m_pFeature || !doc)
        return;
    if (ShowMessage(LoggingString(IDS_DELETE_POINT_ASK), MB_YESNOCANCEL | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The question ran the message loop: a resident script may have deleted the feature (the
    // dialog says so) or the point meanwhile.
    if (!m_pFeature || point->IsDeleted())
        return;
    // Counted before the deletion changes the number of points.
    const bool only = m_pFeature->m_Points.GetCount() <= 1;
    // A point whose record could not be marked (said by the file) leaves the model all the same.
    static_cast<void>(doc->DeletePoint(point));
    m_pCurrent = nullptr;
    m_bDeleted = true;
    if (only)
    {
        // Without its last point the feature is treated as gone: the null pointer tells the info
        // dialog's OnOK to clear the other pages too. The page object outlives EndDialog, so the
        // broadcast below can still follow.
        m_pFeature = nullptr;
        GetParent()->GetParent()->SendMessage(WM_COMMAND, IDOK, 0);
    }
    else
        Refill();
    doc->UpdateAll(HINT_AUTO_ATTRIBUTES, 0);
}

// Works in stages: ask for a place until it is usable, unchanged or cancelled, ask for
// confirmation, change the point in memory, then write the point and the feature's measures as one
// group. If the file refuses, memory goes back to what it held before.
void CPointInfoPage::OnEdit()
{
    COrvaFieldDoc* doc = Doc();
    CUdfPointRecord* point = m_pCurrent;
    if (!point || !doc)
        return;
    // A snapshot from the start of the edit. It serves to detect an unchanged position and to
    // start again after a refused one, whatever happens to the record while the dialogs are open.
    CUdfPointRecord copy(*point);
    CGeoPosition position = CGeoPosition::FromGeographic(copy.m_dLongitude, copy.m_dLatitude, copy.m_dHeight);
    for (;;)
    {
        CEditPointLocationDlg dlg(this);
        dlg.m_Position = position;
        if (dlg.DoModal() != IDOK)
            return;
        position = dlg.m_Position;
        // OK with nothing changed moves nothing and asks nothing.
        if (position.GetLatitude() == copy.m_dLatitude && position.GetLongitude() == copy.m_dLongitude &&
            position.GetHeight() == copy.m_dHeight)
            return;
        // A place that cannot be projected is refused before anything is changed, and the next
        // round starts from the point's original place.
        if (!CanProjectPosition(position))
        {
            ShowMessage(LoggingString(IDS_LOCATION_NOT_VALID));
            position = CGeoPosition::FromGeographic(copy.m_dLongitude, copy.m_dLatitude, copy.m_dHeight);
            continue;
        }
        break;
    }
    if (ShowMessage(LoggingString(IDS_MOVE_POINT_ASK), MB_YESNO | MB_ICONEXCLAMATION) != IDYES)
        return;
    // The dialogs ran the message loop: a resident script may have deleted the point, or its
    // whole feature (the dialog says that itself), meanwhile.
    if (point->IsDeleted())
    {
        if (m_pFeature)
            ShowMessage(LoggingString(IDS_POINT_GONE));
        return;
    }
    // Taken after the last dialog, unlike copy, so that undoing a failed write also keeps changes
    // which the record received while the dialogs were open.
    const CUdfPointRecord before(*point);
    // The feature's length, area and perimeter follow the moved point, in the file as well: the
    // point and those values are one group of the project file, so that the file never holds the
    // moved point with the old measures (or the new measures beside the old point). Their values
    // in memory are kept for a move the file does not take.
    CUdfFeatureRecord* feature = m_pFeature ? m_pFeature : doc->FindFeatureOfPoint(point);
    // Pairs of the live record and a full copy of it, written back one by one if the move fails.
    std::vector<std::pair<CUdfAttributeRecord*, CUdfAttributeRecord>> values;
    if (feature)
        for (POSITION pos = feature->m_Attributes.GetHeadPosition(); pos;)
        {
            CUdfAttributeRecord* value = feature->m_Attributes.GetNext(pos);
            values.emplace_back(value, *value);
        }
    // The new place has to be in the record first: the rewrite stores the record from memory, and
    // the measures are worked out from the moved point.
    point->m_dHeight = position.GetHeight();
    point->m_dLatitude = position.GetLatitude();
    point->m_dLongitude = position.GetLongitude();
    // The move is kept in the file as the relocation keeps it: the stored record is written again,
    // marked moved, so the point is where it was put when the project is opened again.
    // A move that cannot be written is one message: the relocation's, with the file's reason.
    CUdfOneMessage report(doc->m_UdfFile);
    bool moved = false;
    {
        // The inner scope ends the batch before the result is acted on, so no message box runs
        // while it is open.
        CUdfWriteBatch batch(doc->m_UdfFile);
        doc->m_UdfFile.BeginGroup();
        const bool rewritten = RewriteMovedPoint(point, before);
        // The measures are updated only after the point has been rewritten. Otherwise the group is
        // ended with false, and moved decides below whether memory is restored.
        if (rewritten)
            LoggingApp().UpdateFeatureAutoValues(feature, nullptr);
        moved = doc->m_UdfFile.EndGroup(rewritten);
    }
    if (!moved)
    {
        *point = before;
        for (auto& [value, kept] : values)
            *value = kept;
        if (report.IsOutermost())
            ShowMessage(LoggingString(IDS_RELOCATE_FILE_ERROR) + report.Reason());
        return;
    }
    // Remembered until the info dialog closes: its OnOK then announces the feature as changed.
    m_bChanged = true;
    Refill();
    doc->UpdateAll(HINT_SIDE_DATA_CHANGED, 0);
    doc->UpdateAll(HINT_AUTO_ATTRIBUTES, 0);
}

void CPointInfoPage::OnOrder()
{
    COrvaFieldDoc* doc = Doc();
    if (!m_pCurrent || !doc)
        return;
    // Fetched before the dialog opens, because m_pCurrent may be another point, or null, by the
    // time the measures are updated.
    CUdfFeatureRecord* feature = FeatureOfCurrent();
    CReorderPointsDlg dlg(m_pCurrent, this);
    if (dlg.DoModal() != IDOK)
        return;
    m_bChanged = true;
    Refill();
    // The feature may be gone meanwhile (the dialog says so).
    if (feature && !feature->IsDeleted())
        LoggingApp().UpdateFeatureAutoValues(feature, nullptr);
    doc->UpdateAll(HINT_AUTO_ATTRIBUTES, 0);
}

// Uses the page's own feature when there is one and otherwise searches the document for the owner
// of the current point. Null when there is neither.
CUdfFeatureRecord* CPointInfoPage::FeatureOfCurrent() const
{
    if (m_pFeature)
        return m_pFeature;
    COrvaFieldDoc* doc = Doc();
    return doc && m_pCurrent ? doc->FindFeatureOfPoint(m_pCurrent) : nullptr;
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CFeatureLinksPage, CTabPageDlg)
ON_CBN_SELCHANGE(IDC_LINKS_POINT, &CFeatureLinksPage::OnPointChanged)
END_MESSAGE_MAP()

CFeatureLinksPage::CFeatureLinksPage() : CTabPageDlg(IDD_FEATURE_LINKS_PAGE, nullptr) {}

BOOL CFeatureLinksPage::OnInitDialog()
{
    CTabPageDlg::OnInitDialog();
    m_Points.SubclassDlgItem(IDC_LINKS_POINT, this);
    m_List.SubclassDlgItem(IDC_FEATURE_LIST, this);
    m_List.InsertColumn(0, LoggingString(IDS_TYPE_COLUMN), LVCFMT_LEFT, 40);
    m_List.InsertColumn(1, LoggingString(IDS_FEATURE_NAME_COLUMN), LVCFMT_LEFT, 110);
    m_List.InsertColumn(2, LoggingString(IDS_POINT_NAME_COLUMN), LVCFMT_LEFT, 110);
    m_List.InsertColumn(3, LoggingString(IDS_ID_COLUMN), LVCFMT_LEFT, 26);
    m_Images.DeleteImageList();
    // Six pictures of 16 by 16 pixels, with room to grow by one.
    m_Images.Create(16, 16, ILC_COLOR32 | ILC_MASK, 6, 1);
    // The order fixes the image numbers: point, line and area are 0 to 2, and both ways, right and
    // left are 3 to 5. The kImageLink constants used in FillList have to agree with it.
    for (UINT id :
         {IDB_LIST_POINT, IDB_LIST_LINE, IDB_LIST_AREA, IDB_LINK_BOTH, IDB_LINK_RIGHT, IDB_LINK_LEFT})
    {
        CBitmap bitmap;
        bitmap.Attach(LinkBitmap(id, RGB(255, 0, 255)));
        // The mask colour has to be the one given to LinkBitmap as transparent, or the background
        // would show.
        m_Images.Add(&bitmap, RGB(255, 0, 255));
    }
    m_List.SetImageList(&m_Images, LVSIL_SMALL);
    // The value -1 stands for all points. FillList also expects this entry at index 0.
    m_Points.SetItemData(m_Points.AddString(LoggingString(IDS_ALL_POINTS)), static_cast<DWORD_PTR>(-1));
    if (m_pFeature)
        for (POSITION p = m_pFeature->m_Points.GetHeadPosition(); p;)
        {
            const CUdfPointRecord* point = m_pFeature->m_Points.GetNext(p);
            CString text;
            text.Format(L"ID: %d / %s", static_cast<int>(point->m_nPointId.Value()),
                        point->m_strName.GetString());
            m_Points.SetItemData(m_Points.AddString(text), point->m_nPointId.Value());
        }
    m_Points.SetCurSel(0);
    // Called directly, because SetCurSel sends no selection-change notification.
    OnPointChanged();
    return TRUE;
}

void CFeatureLinksPage::OnPointChanged()
{
    if (!FillList())
        ShowMessage(LoggingString(IDS_INFO_LOW_MEMORY));
}

// Returns false only when memory ran out. No document, no feature or no links is an ordinary
// result: an empty list and true.
bool CFeatureLinksPage::FillList()
{
    m_List.DeleteAllItems();
    COrvaFieldDoc* doc = Doc();
    if (!doc || !m_pFeature)
        return true;
    try
    {
        CFeatureChangeArray* links = doc->FindFeatureChanges(m_pFeature->GetId());
        if (!links)
            return true;
        const int sel = m_Points.GetCurSel();
        // Index 0 and the -1 of an empty selection both mean no filter.
        const DWORD_PTR chosen = sel > 0 ? m_Points.GetItemData(sel) : static_cast<DWORD_PTR>(-1);
        int row = 0;
        for (const CFeatureChange* link : *links)
        {
            if (!link)
                continue;
            // A link names two ends, and this feature may be either one. For a link from feature 7
            // to feature 9 seen from 9, the own point is the second value, and the other feature
            // and its point are the first ones.
            const bool firstIsThis = link->m_nFirstId == m_pFeature->GetId();
            const CPointId ownPoint = firstIsThis ? link->m_nFirstValue : link->m_nSecondValue;
            const CFeatureId otherId = firstIsThis ? link->m_nSecondId : link->m_nFirstId;
            const CPointId otherPoint = firstIsThis ? link->m_nSecondValue : link->m_nFirstValue;
            if (chosen != static_cast<DWORD_PTR>(-1) && ownPoint.Value() != chosen)
                continue;
            const CUdfFeatureRecord* other = doc->FindFeature(otherId);
            // A link whose other feature the document no longer finds is left out.
            if (!other)
                continue;
            // The direction of the link: both ways, or towards or from the other feature.
            const std::uint32_t bits = link->m_nFlags & 3u;
            // Just the two lowest bits count: 1 gives the right arrow, 2 the left arrow, and 0 or
            // 3 the double arrow. Flags of 5 are masked to 1 and so show the right arrow.
            const int image = bits == 0 || bits == 3 ? kImageLinkBoth
                              : (bits & 1u)          ? kImageLinkRight
                                                     : kImageLinkLeft;
            m_List.InsertItem(row, L"", image);
            m_List.SetItemText(row, 1, other->m_strName);
            CString pointName;
            // If the other feature has no point with this id, the name stays empty and the row
            // still shows the id.
            for (POSITION p = other->m_Points.GetHeadPosition(); p;)
            {
                const CUdfPointRecord* point = other->m_Points.GetNext(p);
                if (point->m_nPointId == otherPoint)
                    pointName = point->m_strName;
            }
            m_List.SetItemText(row, 2, pointName);
            CString id;
            id.Format(L"%d", static_cast<int>(otherPoint.Value()));
            m_List.SetItemText(row, 3, id);
            ++row;
        }
    }
    catch (const std::bad_alloc&)
    {
        // Rows added before the failure are removed, so that a partial list is not taken for the
        // full one.
        m_List.DeleteAllItems();
        return false;
    }
    return true;
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLoggedDataInfoDlg, CStackDialog)
ON_MESSAGE(kFeatureGoneMessage, &CLoggedDataInfoDlg::OnFeatureGone)
ON_WM_TIMER()
END_MESSAGE_MAP()

CLoggedDataInfoDlg::CLoggedDataInfoDlg(CUdfFeatureRecord* feature, bool editable, CWnd* parent)
    : CStackDialog(IDD_LOGGED_DATA_INFO, parent), m_pFeature(feature), m_bEditable(editable),
      m_pOpener(parent)
{
    RegisterLoggingResources();
    // Opened for a feature, the Points tab starts at its last point; a feature without points
    // gives null.
    m_PointPage.m_pCurrent = feature && !feature->m_Points.IsEmpty() ? feature->m_Points.GetTail() : nullptr;
}

CLoggedDataInfoDlg::CLoggedDataInfoDlg(CUdfPointRecord* point, bool editable, CWnd* parent)
    : CStackDialog(IDD_LOGGED_DATA_INFO, parent), m_bForPoint(true), m_bEditable(editable), m_pOpener(parent)
{
    RegisterLoggingResources();
    COrvaFieldDoc* doc = Doc();
    // Opened for a point, the dialog still works on the whole feature, which it finds through the
    // feature id in the point.
    m_pFeature = doc && point ? doc->FindFeature(point->GetFeatureId()) : nullptr;
    m_PointPage.m_pCurrent = point;
}

void CLoggedDataInfoDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_PageTabCtrl(pDX, IDC_INFO_TABS, m_TabCtrl);
}

BOOL CLoggedDataInfoDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    // The dialog's own modal loop starts once it is set up.
    m_nModalDepth = AfxModalLoopDepth() + 1;
    // The pages fill themselves from these members when they are initialised, so they have to be
    // set before the pages are added.
    m_FeaturePage.m_pFeature = m_PointPage.m_pFeature = m_LinksPage.m_pFeature = m_pFeature;
    m_FeaturePage.m_bEditable = m_PointPage.m_bEditable = m_bEditable;
    m_TabCtrl.SetValidateMode(0);
    UpdateData(FALSE);
    m_TabCtrl.AddPage(LoggingString(IDS_TAB_FEATURE), &m_FeaturePage, IDD_FEATURE_INFO_PAGE);
    m_TabCtrl.AddPage(LoggingString(IDS_TAB_POINTS), &m_PointPage, IDD_POINT_INFO_PAGE);
    m_TabCtrl.AddPage(LoggingString(IDS_TAB_LINKS), &m_LinksPage, IDD_FEATURE_LINKS_PAGE);
    m_TabCtrl.SelectPage(m_bForPoint ? 1 : 0);
    return TRUE;
}

// Hints are ignored before the window exists and once the loss of the feature has been noticed, so
// LoseFeature does not run twice for one deletion.
void CLoggedDataInfoDlg::OnUpdate(UINT hint, LPARAM data)
{
    if ((hint != HINT_FEATURE_CHANGING && hint != HINT_FEATURE_CHANGED) || !m_pFeature || m_bGone ||
        !GetSafeHwnd())
        return;
    // The test looks at the record's own deleted mark and not at data, so a change hint about
    // another feature reveals the deletion as well.
    if (m_pFeature->IsDeleted())
    {
        LoseFeature();
        return;
    }
    // Points of the feature deleted or moved behind the Points tab: its rows follow.
    if (hint == HINT_FEATURE_CHANGED && reinterpret_cast<CUdfFeatureRecord*>(data) == m_pFeature &&
        m_PointPage.GetSafeHwnd() && m_PointPage.m_pFeature)
        m_PointPage.Refill();
}

// Clears every pointer to the feature before the pages are refilled, so that no page reads the
// deleted record and handlers waiting behind a message box find null. Pages whose window was not
// created yet are skipped and will find the null pointer later.
void CLoggedDataInfoDlg::LoseFeature()
{
    m_bGone = true;
    m_bDeleted = true;
    m_pFeature = nullptr;
    m_FeaturePage.m_pFeature = m_PointPage.m_pFeature = m_LinksPage.m_pFeature = nullptr;
    m_PointPage.m_pCurrent = nullptr;
    if (m_FeaturePage.GetSafeHwnd())
        m_FeaturePage.FillRows();
    if (m_PointPage.GetSafeHwnd())
        m_PointPage.Refill();
    if (m_LinksPage.GetSafeHwnd())
        m_LinksPage.OnPointChanged();
    // Posted instead of telling the user here: this runs within the document's broadcast, which a
    // message box would hold up.
    PostMessage(kFeatureGoneMessage, 0, 0);
}

// Reached from the posted message and from the timer. It does nothing when the loss has been dealt
// with already or the dialog is ending.
LRESULT CLoggedDataInfoDlg::OnFeatureGone(WPARAM, LPARAM)
{
    if (!m_bGone || !ContinueModal())
        return 0;
    // A message box or a dialog opened from a page is still open over this one: once it is gone.
    if (AfxModalLoopDepth() > m_nModalDepth)
    {
        // Setting a timer with the same id replaces the running one, so repeated tries every 200
        // ms do not pile up.
        SetTimer(kFeatureGoneTimer, 200);
        return 0;
    }
    KillTimer(kFeatureGoneTimer);
    // Cleared before the box opens, because its message loop may still deliver a timer message
    // that was already queued; that one then returns at the first test.
    m_bGone = false;
    ShowMessage(LoggingString(IDS_FEATURE_GONE));
    EndDialog(IDOK);
    return 0;
}

void CLoggedDataInfoDlg::OnTimer(UINT_PTR id)
{
    if (id == kFeatureGoneTimer)
        OnFeatureGone(0, 0);
}

void CLoggedDataInfoDlg::OnOK()
{
    // Gathers the deletions made on the pages with one noticed through OnUpdate, so that the
    // opener learns of either.
    m_bDeleted = m_bDeleted || m_FeaturePage.m_bDeleted || m_PointPage.m_bDeleted;
    // If one of these pages has lost the feature, all three give it up, and the change hints below
    // are skipped.
    if (!m_FeaturePage.m_pFeature || !m_PointPage.m_pFeature)
        m_FeaturePage.m_pFeature = m_PointPage.m_pFeature = m_LinksPage.m_pFeature = nullptr;
    COrvaFieldDoc* doc = Doc();
    CUdfFeatureRecord* feature = m_PointPage.m_pFeature;
    if (!m_FeaturePage.m_bDeleted && m_PointPage.m_bChanged && feature && doc)
    {
        // Listeners get the hints as a pair, first changing and then changed, with the feature as
        // data. The document outlives the pair, but the feature may not, hence the test between
        // them.
        doc->UpdateAll(HINT_FEATURE_CHANGING, reinterpret_cast<LPARAM>(feature));
        // A listener may delete the feature while it hears of the change.
        if (!feature->IsDeleted())
            doc->UpdateAll(HINT_FEATURE_CHANGED, reinterpret_cast<LPARAM>(feature));
        m_bChanged = true;
    }
    // A message still queued by LoseFeature now returns at once in OnFeatureGone, so a user who
    // deleted the feature here is not told again that it is gone.
    m_bGone = false;
    KillTimer(kFeatureGoneTimer);
    EndDialog(IDOK);
}

// ---------------------------------------------------------------------------------------------

BEGIN_MESSAGE_MAP(CLengthAreaDlg, CStackDialog)
ON_BN_CLICKED(IDC_LA_SELECT, &CLengthAreaDlg::OnSelect)
END_MESSAGE_MAP()

CLengthAreaDlg::CLengthAreaDlg(CWnd* parent) : CStackDialog(IDD_LENGTH_AREA, parent)
{
    RegisterLoggingResources();
    SetCloseOnly();
}

void CLengthAreaDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Distance(pDX, IDC_LA_LENGTH, m_dLength);
    DDX_AreaTextSmall(pDX, IDC_LA_AREA, m_dArea);
    DDX_AreaText(pDX, IDC_LA_AREA2, m_dAreaCopy);
    DDX_Text(pDX, IDC_LA_NAME, m_strFeatureName);
}

// Adds one segment's length and its signed trapezoid between the line and the Y axis. For the
// square (0,0), (10,0), (10,10), (0,10) in X and Y the four segments add 0, 100, 0 and 0, which
// makes 100; walked the other way round the sum is -100. The area means something only once the
// ring is closed.
void CLengthAreaDlg::AccumulateSegment(const CUdfPointRecord* previous, const CUdfPointRecord* current,
                                       double& length, double& area)
{
    CGeoPosition a = CGeoPosition::FromPointRecord(current);
    CGeoPosition b = CGeoPosition::FromPointRecord(previous);
    length += CGeoPosition::HorizontalDistance(a, b);
    area += (a.GetY() - b.GetY()) * (a.GetX() + b.GetX()) / 2.0;
}

// Needs a feature that is not null. A feature without points gives zero for both results, and a
// single point does too, as its closing segment runs from the point to itself.
void CLengthAreaDlg::Measure(const CUdfFeatureRecord* feature)
{
    m_strFeatureName = feature->m_strName;
    double length = 0.0, area = 0.0;
    const CUdfPointRecord* first = nullptr;
    const CUdfPointRecord* previous = nullptr;
    for (POSITION p = feature->m_Points.GetHeadPosition(); p;)
    {
        const CUdfPointRecord* point = feature->m_Points.GetNext(p);
        if (!first)
            first = point;
        else
            AccumulateSegment(previous, point, length, area);
        previous = point;
    }
    if (first)
    {
        // The closing segment from the last point to the first is needed for the area in any case.
        // A line then gets its open length back: the square above gives 30 as a line and 40 as an
        // area.
        const double open = length;
        AccumulateSegment(previous, first, length, area);
        if (feature->m_nKind == UDF_KIND_LINE)
            length = open;
    }
    m_dLength = length;
    // The sign only tells the direction in which the points were logged, so it is dropped before
    // the grid area is converted to square metres.
    m_dArea = m_dAreaCopy = GridAreaToSquareMetres(std::fabs(area));
    UpdateData(FALSE);
}

void CLengthAreaDlg::OnSelect()
{
    CLoggedItemsDlg items(this);
    items.m_bSelectMode = true;
    items.m_nListKind = FLK_LINES_AND_AREAS;
    // Cancel, or a choice without a feature, leaves the figures of the previous measurement on the
    // screen.
    if (items.DoModal() != IDOK || !items.m_pSelectedFeature)
        return;
    Measure(items.m_pSelectedFeature);
}
