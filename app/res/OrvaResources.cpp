/*
 * Registers the program's resources in one pass, guarded by a flag so that repeated calls cost
 * nothing, and hands out the module handle, which is created on first request.
 */
#include "res/OrvaResources.h"
#include "res/BasemapRes.h"
#include "res/ExportRes.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"

#include "core/Resources.h"

HMODULE OrvaResourceModule()
{
    static HMODULE module = AfxRegisterModule(L"orvafield");
    return module;
}

void RegisterProgramResources()
{
    static bool done = false;
    if (done)
        return;
    done = true;
    // Called for its effect: the module must exist before string tables go into it.
    OrvaResourceModule();
    RegisterFoundationStrings();
    RegisterFoundationDialogs();
    RegisterProjectStrings();
    RegisterProjectDialogs();
    RegisterExportStrings();
    RegisterExportDialogs();
    RegisterMapControlStrings();
    RegisterBasemapStrings();
    RegisterBasemapDialogs();
    RegisterLoggingResources();
    RegisterNavigationResources();
}
