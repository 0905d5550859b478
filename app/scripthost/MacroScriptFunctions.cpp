#include "scripthost/ScriptFunctionTable.h"

SScriptFunctionFamily GetMacroScriptFunctions()
{
    return {nullptr, 0};
}
