// Dialog templates of the basemap user interface.
#include "res/BasemapUiRes.h"
#include "res/OrvaResources.h"

#include "ui/DialogTemplate.h"
#include "ui/Wnd.h"

void RegisterBasemapUiDialogs()
{
}
