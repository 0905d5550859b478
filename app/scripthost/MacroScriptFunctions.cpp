// Script functions of the input macro recorder; their results are always the unset value.
#include "scripthost/CMacroRecorder.h"
#include "scripthost/ScriptFunctionTable.h"

namespace
{
CBasicVariable MacroFunction(COrvaBasic*, CBasicVarArray& args, int nSelector)
{
    CMacroRecorder* recorder = CMacroRecorder::GetInstance();
    if (!recorder)
        return CBasicVariable();
    switch (nSelector)
    {
    case 0:
        if (args.empty())
            recorder->StartRecording();
        else
        {
            const CString name = args[0].GetStringValue();
            recorder->StartRecording(&name);
        }
        break;
    case 1:
        recorder->Stop();
        break;
    case 2:
        // Without a file name nothing is played.
        if (!args.empty())
            recorder->StartPlayback(args[0].GetStringValue());
        break;
    default:
        break;
    }
    return CBasicVariable();
}

const SScriptFunction kMacroFunctions[] = {
    {L"orva_start_macro", MacroFunction, 0},
    {L"orva_stop_macro", MacroFunction, 1},
    {L"orva_play_macro", MacroFunction, 2},
};
} // namespace

SScriptFunctionFamily GetMacroScriptFunctions()
{
    return {kMacroFunctions, std::size(kMacroFunctions)};
}
