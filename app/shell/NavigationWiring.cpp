// The program's side of navigation: the view's Navigate command and the Point Select dialog that
// picks the destination of a moved basemap vertex, the map's choices of a point or a line (zoom to
// a point, the map grid's origin and axis) and its view of the newest GPS fix. The log-with source
// is the application's.
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellServices.h"

#include "foundation/CGeoPosition.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CSelectLineDlg.h"
#include "logging/CWaypointInfoDlg.h"
#include "logging/NavigationEntry.h"
#include "mapcontrol/MapApp.h"

void InstallNavigationServices()
{
    CNavigationHooks& hooks = NavigationHooks();
    hooks.getLogWith = [] { return GetOrvaApp() ? GetOrvaApp()->GetLogWith() : 1; };
    hooks.setLogWith = [](int source)
    {
        if (COrvaFieldApp* app = GetOrvaApp())
            app->SetLogWith(source);
    };
    CShellServices& s = ShellServices();
    s.navigate = [](CMapControl* map) { RunNavigateCommand(map); };
    s.selectDestination = [](double& x, double& y, int& page, int& stylus)
    { return SelectDestination(x, y, page, stylus); };

    // The map's point and line choices open over the dialog whose map asks (the top of the stack
    // of open dialogs), or over the main window for the view's map.
    CMapApp& map = GetMapApp();
    map.choosePoint = [](const CString& caption, CGeoPosition& chosen)
    {
        CWnd* top = CStackDialog::GetTopDialog();
        CPointSelectDlg dlg(true, true, true, true, true, top ? top : ShellMainWindow());
        dlg.m_strTitle = caption;
        if (dlg.DoModal() != IDOK)
            return false;
        chosen = dlg.m_Result;
        return true;
    };
    map.chooseLine = [](const CString& caption, CGeoPosition& first, CGeoPosition& second, int& ends)
    {
        CWnd* top = CStackDialog::GetTopDialog();
        CLineSelectDlg dlg(true, true, true, true, top ? top : ShellMainWindow());
        dlg.m_strTitle = caption;
        if (dlg.DoModal() != IDOK)
            return false;
        ends = 0;
        if (dlg.GetEndPoint(0, first))
            ++ends;
        if (dlg.GetEndPoint(1, second))
            ++ends;
        return true;
    };
    map.showWaypointInfo = [](const CGeoPosition& position) { ShowWaypointInfoAt(position); };
    map.lastGpsFix = [](double& lat, double& lon, double& height)
    {
        COrvaFieldView* view = ShellActiveView();
        int quality = 0;
        return view && view->GetLastFix(lat, lon, height, quality);
    };
}
