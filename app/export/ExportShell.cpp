/*
 * Registers the program's resources on each call, the export's strings and dialogs once.
 */
#include "export/ExportShell.h"

#include "res/ExportRes.h"
#include "res/OrvaResources.h"

void EnsureExportResources()
{
    RegisterProgramResources();
    static bool done = false;
    if (done)
        return;
    done = true;
    RegisterExportStrings();
    RegisterExportDialogs();
}
