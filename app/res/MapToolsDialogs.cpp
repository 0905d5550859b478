// Dialog templates of the map tools.
#include "res/MapToolsRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

void RegisterMapToolsDialogs()
{
}

void RegisterMapToolsResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterMapToolsStrings();
    RegisterMapToolsDialogs();
}
