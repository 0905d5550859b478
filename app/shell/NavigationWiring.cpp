// The program's side of navigation: the view's Navigate command and the Point Select dialog that
// picks the destination of a moved basemap vertex. The log-with source is the application's.
#include "shell/COrvaFieldApp.h"
#include "shell/ShellServices.h"

#include "logging/NavigationEntry.h"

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
}
