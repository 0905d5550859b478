// Script functions that post the program's menu commands, and the small ones of no other family.
#include "scripthost/CScriptHost.h"
#include "scripthost/ScriptFunctionTable.h"
#include "scripthost/ScriptValues.h"

namespace
{
// Walks from the host to its application to the main window and gives null as soon as one of them
// is absent. A window object without a live handle also counts as absent, so callers need one null
// test before they post.
CWnd* MainWindow()
{
    CScriptHost* host = CScriptHost::GetInstance();
    IScriptHostApp* app = host ? host->GetApp() : nullptr;
    CWnd* main = app ? app->GetMainWindow() : nullptr;
    return main && main->GetSafeHwnd() ? main : nullptr;
}

// The command runs when the user-interface thread next reads its queue, as if chosen from the
// menu; the script has gone on by then.
CBasicVariable PostCommand(COrvaBasic*, CBasicVarArray&, int nSelector)
{
    // The result is 1 with or without a main window, so a script cannot tell from it whether the
    // command was queued.
    if (CWnd* main = MainWindow())
        main->PostMessage(WM_COMMAND, static_cast<WPARAM>(nSelector), 0);
    return CBasicVariable(1.0);
}

// Posts a command whose number comes from the script's first argument; the table's selector is not
// used. Like PostCommand it does not wait, and its result says nothing about the outcome.
CBasicVariable PostMessageFunction(COrvaBasic*, CBasicVarArray& args, int)
{
    // Without an argument nothing is posted.
    if (!args.empty())
        if (CWnd* main = MainWindow())
            main->PostMessage(WM_COMMAND, static_cast<WPARAM>(scriptvalues::ArgUnsigned(args, 0)), 0);
    return CBasicVariable(1);
}

CBasicVariable TestPlug(COrvaBasic*, CBasicVarArray&, int)
{
    return CBasicVariable(1.0);
}

// Any nonzero first argument sets the lock and 0 releases it. A call without an argument gives -1
// and leaves the lock as it was.
CBasicVariable LockFeatureCode(COrvaBasic*, CBasicVarArray& args, int)
{
    if (args.empty())
        return CBasicVariable(-1.0);
    CScriptHost* host = CScriptHost::GetInstance();
    // Without a host or an application the lock is not changed, yet the script still gets 1.
    if (host && host->GetApp())
        host->GetApp()->SetFeatureCodeLock(scriptvalues::ArgLong(args, 0) != 0);
    return CBasicVariable(1.0);
}

// Each row holds the script name, the function and the selector handed to it. For PostCommand the
// selector is the command number itself: orva_zoom_in posts WM_COMMAND with 32797. These numbers
// must stay equal to the ones the main window handles, as nothing here checks them.
const SScriptFunction kCommandFunctions[] = {
    {L"orva_postmessage", PostMessageFunction, 0},
    {L"orva_dialog_newproject", PostCommand, 57600},
    {L"orva_dialog_openproject", PostCommand, 57601},
    {L"orva_dialog_export", PostCommand, 32834},
    {L"orva_dialog_backup", PostCommand, 32910},
    {L"orva_dialog_settings", PostCommand, 32777},
    {L"orva_dialog_loggedpoints", PostCommand, 32778},
    {L"orva_dialog_loggedfeatures", PostCommand, 32779},
    {L"orva_dialog_basemap", PostCommand, 32821},
    {L"orva_dialog_findfeature", PostCommand, 32903},
    {L"orva_dialog_activelayer", PostCommand, 32842},
    {L"orva_dialog_logpoint", PostCommand, 32781},
    {L"orva_dialog_loganother", PostCommand, 32800},
    {L"orva_dialog_loglaser", PostCommand, 32883},
    {L"orva_dialog_loginterval", PostCommand, 32806},
    {L"orva_dialog_loginterval_offset", PostCommand, 33000},
    {L"orva_dialog_logat", PostCommand, 32811},
    {L"orva_dialog_changepoint", PostCommand, 32812},
    {L"orva_dialog_endfeature", PostCommand, 32782},
    {L"orva_dialog_navigate", PostCommand, 32785},
    {L"orva_dialog_editfeaturecodes", PostCommand, 32815},
    {L"orva_dialog_gpsconfigure", PostCommand, 32829},
    {L"orva_dialog_lasersettings", PostCommand, 32882},
    {L"orva_dialog_skyplot", PostCommand, 32831},
    {L"orva_dialog_distance", PostCommand, 32791},
    {L"orva_dialog_objectlength", PostCommand, 32789},
    {L"orva_dialog_objectheight", PostCommand, 32792},
    {L"orva_dialog_grid", PostCommand, 32889},
    {L"orva_zoom_everything", PostCommand, 32827},
    {L"orva_zoom_logged", PostCommand, 32794},
    {L"orva_zoom_window", PostCommand, 32795},
    {L"orva_zoom_in", PostCommand, 32797},
    {L"orva_zoom_out", PostCommand, 32798},
    {L"orva_zoom_tocurrent", PostCommand, 32810},
    {L"orva_zoom_previous", PostCommand, 32828},
    {L"orva_zoom_activelayer", PostCommand, 32872},
    {L"orva_zoom_refresh", PostCommand, 32871},
    {L"orva_zoom_image", PostCommand, 32886},
    {L"orva_dialog_zoomsaved", PostCommand, 32874},
    {L"orva_dialog_zoomtopoint", PostCommand, 32796},
    {L"orva_zoom_image1x", PostCommand, 32887},
    {L"orva_lockfeaturecode", LockFeatureCode, 0},
    {L"test_plug", TestPlug, 0},
};
} // namespace

// The family points into the static table, which lives as long as the program. The count comes
// from the array, so a new row needs no other change here.
SScriptFunctionFamily GetCommandScriptFunctions()
{
    return {kCommandFunctions, std::size(kCommandFunctions)};
}
