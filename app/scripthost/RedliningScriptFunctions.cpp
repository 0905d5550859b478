// Families whose functions are not written yet register no names.
#include "scripthost/ScriptFunctionTable.h"

SScriptFunctionFamily GetRedliningScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetShapefileScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetWaypointScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetScreenDebugScriptFunctions()
{
    return {nullptr, 0};
}
