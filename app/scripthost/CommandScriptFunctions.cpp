// Families whose functions are not written yet register no names.
#include "scripthost/ScriptFunctionTable.h"

SScriptFunctionFamily GetCommandScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetEventScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetIpcScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetHandOffScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetToolbarScriptFunctions()
{
    return {nullptr, 0};
}

SScriptFunctionFamily GetMacroScriptFunctions()
{
    return {nullptr, 0};
}
