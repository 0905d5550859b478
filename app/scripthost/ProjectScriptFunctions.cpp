// Families whose functions are not written yet register no names.
#include "scripthost/ScriptFunctionTable.h"

SScriptFunctionFamily GetProjectQueryScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetProjectEditScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetMapViewScriptFunctions()
{
    // A null table with count 0 is an empty family: a loop over the count ends before it reads the
    // pointer. Pointer and count must change together once the family has a table of its own.
    return {nullptr, 0};
}

SScriptFunctionFamily GetGpsLoggingScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetFeatureLinkScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetRegistryScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetCoordinateScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetFileScriptFunctions()
{
    return {nullptr, 0};
}
