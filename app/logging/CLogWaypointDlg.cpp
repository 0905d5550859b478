/*
 * Collects a name, a comment and a position from the user and writes them as one way point to a
 * text file. The constructor settles the target path, data exchange converts between the edit
 * fields and m_Position in the coordinate system that is set, and OnLogNow runs the checks and the
 * write. OnLogNow works in a fixed order: read the fields, refuse unsuitable characters, refuse a
 * duplicate name, write the file, then add to the list. A failure at one of these steps leaves the
 * dialog open with the shared list as it was.
 */
#include "logging/CLogWaypointDlg.h"

#include "logging/LoggingApp.h"

#include "foundation/FileHelpers.h"
#include "foundation/MessageDialogs.h"
#include "foundation/UnitsDDX.h"
#include "res/LoggingRes.h"

#include "ui/DDX.h"
#include "ui/MessageBox.h"

#include <algorithm>

// An empty folder gives the bare name, and a folder that already ends in a backslash gets no
// second one: "C:\Data" and "C:\Data\" both give "C:\Data\a.txt" for the name "a.txt".
CString JoinDataPath(const CString& folder, const CString& name)
{
    if (folder.IsEmpty() || folder[folder.GetLength() - 1] == L'\\')
        return folder + name;
    return folder + L"\\" + name;
}

BEGIN_MESSAGE_MAP(CLogWaypointDlg, CStackDialog)
ON_BN_CLICKED(IDC_WPT_LOG_NOW, &CLogWaypointDlg::OnLogNow)
END_MESSAGE_MAP()

CLogWaypointDlg::CLogWaypointDlg(const CGeoPosition& position, CWnd* parent)
    : CStackDialog(IDD_LOG_WAYPOINT, parent), m_Position(position)
{
    RegisterLoggingResources();
    SetCancelOnly();
    CLoggingApp& app = LoggingApp();
    // The path is settled here for the life of the dialog; OnLogNow compares it with the
    // application's path at that time.
    m_strFile = JoinDataPath(app.GetDataFolder(), app.GetWaypointFileName());
}

bool CLogWaypointDlg::WaypointFileExists() const
{
    return FileExists(m_strFile);
}

void CLogWaypointDlg::DoDataExchange(CDataExchange* pDX)
{
    CStackDialog::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_WPT_COMMENT, m_strComment);
    DDX_Text(pDX, IDC_WPT_NAME, m_strName);
    DDX_Text(pDX, IDC_WPT_LAST_NAME, m_strLastName);
    DDX_Control(pDX, IDC_WPT_NORTH_UNIT, m_NorthUnit);
    DDX_Control(pDX, IDC_WPT_EAST_UNIT, m_EastUnit);
    DDX_Control(pDX, IDC_WPT_HEIGHT_UNIT, m_HeightUnit);
    DDX_Control(pDX, IDC_EASTING_CAPTION, m_EastCaption);
    DDX_Control(pDX, IDC_NORTHING_CAPTION, m_NorthCaption);
    double east = 0.0, north = 0.0, height = 0.0;
    // The chain stops at the first field that fails, before m_Position is touched.
    if (!DDX_EastingOrLongitude(pDX, IDC_WPT_EAST, m_Position, &east) ||
        !DDX_NorthingOrLatitude(pDX, IDC_WPT_NORTH, m_Position, &north) ||
        !DDX_Height(pDX, IDC_WPT_HEIGHT, m_Position, &height))
        return;
    if (pDX->m_bSaveAndValidate)
    {
        // Mode 0 takes the numbers as longitude and latitude, in that order. Mode 1 converts grid
        // coordinates and fails the exchange when they give no place, so that UpdateData in
        // OnLogNow returns FALSE and nothing is written.
        const int mode = LoggingApp().GetSettings().coordSys;
        if (mode == 0)
            m_Position = CGeoPosition::FromGeographic(east, north, height);
        else if (mode == 1 && !CGeoPosition::FromProjected(east, north, height, m_Position))
        {
            ShowMessage(LoggingString(IDS_LOCATION_NOT_VALID));
            pDX->Fail();
        }
    }
}

BOOL CLogWaypointDlg::OnInitDialog()
{
    CStackDialog::OnInitDialog();
    CLoggingApp& app = LoggingApp();
    if (app.GetSettings().coordSys == 0)
    {
        GetDlgItem(IDC_WPT_EAST_UNIT)->ShowWindow(SW_HIDE);
        GetDlgItem(IDC_WPT_NORTH_UNIT)->ShowWindow(SW_HIDE);
    }
    else
        GetDlgItem(IDC_WPT_DMS_HINT)->ShowWindow(SW_HIDE);
    // The list may be empty or end in a null entry; the field then keeps its empty text.
    // UpdateData(FALSE) has to follow to bring the name onto the screen.
    if (!app.Waypoints().empty() && app.Waypoints().back())
        m_strLastName = app.Waypoints().back()->m_strName;
    UpdateData(FALSE);
    return TRUE;
}

void CLogWaypointDlg::OnLogNow()
{
    if (!UpdateData(TRUE))
        return;
    const struct
    {
        const CString& text;
        UINT comma, lf, cr;
    } checks[] = {{m_strName, IDS_WPT_NAME_COMMA, IDS_WPT_NAME_LF, IDS_WPT_NAME_CR},
                  {m_strComment, IDS_WPT_COMMENT_COMMA, IDS_WPT_COMMENT_LF, IDS_WPT_COMMENT_CR}};
    for (const auto& c : checks)
    {
        if (c.text.IsEmpty())
            continue;
        // The first match in the order comma, line feed, carriage return decides the message:
        // "a\r\nb" is reported as a line feed. Zero means that none was found.
        const UINT message = c.text.Find(L',') >= 0    ? c.comma
                             : c.text.Find(L'\n') >= 0 ? c.lf
                             : c.text.Find(L'\r') >= 0 ? c.cr
                                                       : 0;
        if (message)
        {
            ShowMessage(LoggingString(message), MB_OK);
            return;
        }
    }
    CLoggingApp& app = LoggingApp();
    std::vector<CWaypoint*>& list = app.Waypoints();
    // False when the application's folder or file name no longer matches the dialog's path. The
    // way point then goes to the file alone, with no duplicate check and no list entry.
    const bool listFile = JoinDataPath(app.GetDataFolder(), app.GetWaypointFileName()) == m_strFile;
    if (!m_strName.IsEmpty() && listFile &&
        std::any_of(list.begin(), list.end(), [&](const CWaypoint* w) { return w && w->m_strName == m_strName; }))
    {
        ShowMessage(LoggingString(IDS_WPT_DUPLICATE), MB_OK);
        return;
    }
    CWaypointOwner point = CWaypointDeleter::Make();
    point->m_strName = m_strName;
    point->m_strDescription = m_strComment;
    point->m_dLatitude = m_Position.GetLatitude();
    point->m_dLongitude = m_Position.GetLongitude();
    point->m_dHeight = m_Position.GetHeight();
    CPointTextFile file;
    // The list takes the way point only once the file holds it: a way point that could not be
    // written would be gone at the next load and refused as a duplicate when tried again.
    if (!file.Open(m_strFile, true) || !file.WriteWaypoint(point.get()))
    {
        CString text = L"The way point was not written: the way-point file cannot be written, or the name or "
                       L"comment holds \"<ICON\" or a character that the file's character set cannot hold.";
        if (!file.GetPutBackError().IsEmpty())
            text += L"\n" + file.GetPutBackError();
        ShowMessage(text, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    file.Close();
    if (listFile)
    {
        // The raw pointer is taken before the move, which leaves the owner empty.
        m_pLogged = point.get();
        app.AddWaypoint(std::move(point));
    }
    EndDialog(IDOK);
}
