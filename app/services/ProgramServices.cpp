#include "services/ProgramServices.h"

#include "coordsys/GeodeticTransform.h"
#include "foundation/Formatting.h"
#include "foundation/MessageDialogs.h"
#include "foundation/TimeHelpers.h"
#include "project/ProjectApp.h"
#include "project/ProjectServices.h"
#include "services/CProjectPowerAdapter.h"
#include "services/ServiceInstallers.h"
#include "ui/MessageBox.h"
#include "ui/MsgMap.h"
#include "ui/WinApp.h"

#include <memory>

namespace
{
// The wait cursor is counted process-wide; without an application object any command target
// carries the count.
void ShowWaitCursor(bool on)
{
    if (CWinApp* app = AfxGetApp())
    {
        app->DoWaitCursor(on ? 1 : -1);
        return;
    }
    static CCmdTarget target;
    if (on)
        target.BeginWaitCursor();
    else
        target.EndWaitCursor();
}

// The project file's own box ("Write Error"), owned by the main window. While it is open the
// program's modal-UI flag is set, as for every message box, so that no watchdog opens a dialog
// over it; the flag goes back to the value found.
void ShowProjectMessage(const CString& caption, const CString& text, UINT type)
{
    CWnd* main = AfxGetMainWnd();
    const CString title = caption.IsEmpty() ? CString(AfxGetAppName()) : caption;
    const bool saved = GetModalUIFlag();
    SetModalUIFlag(true);
    ::MessageBox(main ? main->m_hWnd : nullptr, text, title, type);
    SetModalUIFlag(saved);
}

int ZoneIndexOf(int method, int which)
{
    switch (which)
    {
    case ZONE_INDEX_CUSTOM:
        return GetCustomIndex(method, true);
    case ZONE_INDEX_GEODETIC:
        return GetGeodeticIndex(method);
    case ZONE_INDEX_ALBERS:
        return GetAlbersIndex(method, true);
    case ZONE_INDEX_SP1927:
        return GetStatePlane1927Index(method, true);
    case ZONE_INDEX_SP1983:
        return GetStatePlane1983Index(method, true);
    case ZONE_INDEX_UTM:
        return GetUTMIndex(method, true);
    default:
        return -1;
    }
}

// The "in progress" pop-up lives from the show call to the close call. A plain pointer: a pop-up
// still open at exit is not destroyed after the window layer has gone.
CPopupMessageDlg* g_popup = nullptr;

void ShowPopup(const CString& text, bool show)
{
    delete g_popup;
    g_popup = nullptr;
    if (show)
        g_popup = new CPopupMessageDlg(text);
}

void InstallProjectServices()
{
    ProjectServices& s = GetProjectServices();
    s.makePowerNotify = [] { return std::unique_ptr<CProjectPowerSource>(new CProjectPowerAdapter); };
    s.messageBox = ShowProjectMessage;
    s.waitCursor = ShowWaitCursor;
    // Latitude first, radians in, as the project's point records hold them.
    s.latLonToGrid = [](double lat, double lon, double height, double& x, double& y, double& z)
    {
        double e = 0.0, n = 0.0, h = 0.0;
        if (!LatLonToGrid(lat, lon, height, e, n, h, true))
            return false;
        x = e;
        y = n;
        z = h;
        return true;
    };
}

void InstallProjectAppHooks()
{
    CProjectApp& app = GetProjectApp();
    app.initGeodeticParams = [] { InitGeodeticParams(); };
    app.formatGeodeticParams = [] { return FormatGeodeticParams(); };
    app.sideshot = [](double& lat, double& lon, double& height, double bearing, double distance)
    { return SideshotLatLon(lat, lon, height, bearing, distance); };
    app.zoneIndex = ZoneIndexOf;
    app.addRecentProject = [](const CString& path)
    {
        if (CWinApp* winApp = AfxGetApp())
            winApp->AddToRecentFileList(path);
    };
    app.popupMessage = ShowPopup;
    app.showNotice = [](const CString& text)
    {
        CNoticeDlg notice(text, CString(), AfxGetMainWnd());
        notice.DoModal();
    };
}
} // namespace

void InstallProgramServices()
{
    InstallCoordSysServices();
    InstallProjectServices();
    InstallProjectAppHooks();
}
