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
    if (!hooks.getLogWith)
        hooks.getLogWith = [] { return GetOrvaApp() ? GetOrvaApp()->GetLogWith() : 1; };
    if (!hooks.setLogWith)
        hooks.setLogWith = [](int source)
        {
            if (COrvaFieldApp* app = GetOrvaApp())
                app->SetLogWith(source);
        };
    CShellServices& s = ShellServices();
    if (!s.navigate)
        s.navigate = [](CMapControl* map) { RunNavigateCommand(map); };
    if (!s.selectDestination)
        s.selectDestination = [](double& x, double& y, int& page, int& stylus)
        { return SelectDestination(x, y, page, stylus); };

    CMapApp& map = GetMapApp();
    if (!map.choosePoint)
        map.choosePoint = [](const CString& caption, CGeoPosition& chosen)
        {
            CPointSelectDlg dlg(true, true, true, true, true, ShellMainWindow());
            dlg.m_strTitle = caption;
            if (dlg.DoModal() != IDOK)
                return false;
            chosen = dlg.m_Result;
            return true;
        };
    if (!map.chooseLine)
        map.chooseLine = [](const CString& caption, CGeoPosition& first, CGeoPosition& second, int& ends)
        {
            CLineSelectDlg dlg(true, true, true, true, ShellMainWindow());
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
    if (!map.showWaypointInfo)
        map.showWaypointInfo = [](const CGeoPosition& position) { ShowWaypointInfoAt(position); };
    if (!map.lastGpsFix)
        map.lastGpsFix = [](double& lat, double& lon, double& height)
        {
            COrvaFieldView* view = ShellActiveView();
            int quality = 0;
            return view && view->GetLastFix(lat, lon, height, quality);
        };
}
