// The program's side of navigation: the view's Navigate command and the Point Select dialog that
// picks the destination of a moved basemap vertex, the map's choices of a point or a line (zoom to
// a point, the map grid's origin and axis) and its view of the newest GPS fix. The log-with source
// is the application's.
#include "shell/COrvaFieldApp.h"
#include "shell/COrvaFieldView.h"
#include "shell/ShellServices.h"

#include "foundation/AppHelpers.h"
#include "foundation/CGeoPosition.h"
#include "foundation/CStackDialog.h"
#include "logging/CPointSelectDlg.h"
#include "logging/CSelectLineDlg.h"
#include "logging/CWaypointInfoDlg.h"
#include "logging/NavigationEntry.h"
#include "mapcontrol/MapApp.h"

namespace
{
// The window a chooser opened from the map belongs to: the dialog it was asked from (the Map
// Grid Options dialog), else the main window.
CWnd* ChooserParent()
{
    CWnd* top = CStackDialog::GetTopDialog();
    return top ? top : ShellMainWindow();
}
} // namespace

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
    s.selectDestination = [](CMapControl* extentsOf, double& x, double& y, int& page, int& stylus)
    { return SelectDestination(extentsOf, x, y, page, stylus, ShellMainWindow()); };

    // The map's point and line choices open over the dialog whose map asks (the top of the stack
    // of open dialogs), or over the main window for the view's map.
    CMapApp& map = GetMapApp();
    map.choosePoint = [](const CString& caption, const bool pages[5], CGeoPosition& chosen)
    {
        CPointSelectDlg dlg(pages[0], pages[1], pages[2], pages[3], pages[4], ChooserParent());
        dlg.m_strTitle = caption;
        // The dialog opens at the caller's position: the Location page shows it, and its map
        // shows what the program's map shows.
        dlg.m_Result = chosen;
        dlg.m_LocationPage.m_Position = chosen;
        dlg.m_MapPage.PresetExtentsOf(dynamic_cast<CMapControl*>(GetActiveMapControl()));
        if (dlg.DoModal() != IDOK)
            return false;
        chosen = dlg.m_Result;
        return true;
    };
    map.chooseLine = [](const CString& caption, CGeoPosition& first, CGeoPosition& second, int& ends)
    {
        CLineSelectDlg dlg(true, true, true, true, ChooserParent());
        dlg.m_strTitle = caption;
        dlg.m_LocationPage.m_Position = first;
        dlg.m_MapPage.PresetExtentsOf(dynamic_cast<CMapControl*>(GetActiveMapControl()));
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
