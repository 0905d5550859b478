// The hooks a dialog is given when it is opened, checked as it is made. A dialog (or page, or
// control) that keeps hooks of the program (std::function members that its constructor requires)
// reports every one of them, set or empty, from its constructor:
//
//     CheckDialogHooks("CLegendWnd", {ORVA_DIALOG_HOOK(m_OpenLegendEditor)});
//
// The record is process-wide. The program's census test opens the program's dialogs the way the
// user does and fails on every hook a dialog reported empty, and on every std::function member of
// a dialog that its report leaves out; so a dialog opened without one of its hooks is found before
// the user meets a button that does nothing.
#pragma once

#include <initializer_list>
#include <map>
#include <string>

struct CDialogHook
{
    const char* name;
    bool set;
};

// A hook as a dialog reports it: the member's name and whether it holds a target.
#define ORVA_DIALOG_HOOK(member)                                                                             \
    CDialogHook                                                                                              \
    {                                                                                                        \
#member, static_cast < bool>(member)                                                                 \
    }

// Records the hooks of one dialog as it is made; a hook once reported empty stays so on record.
void CheckDialogHooks(const char* dialog, std::initializer_list<CDialogHook> hooks);

// What the dialogs reported since the last reset: dialog -> hook -> set.
std::map<std::string, std::map<std::string, bool>> ReportedDialogHooks();
void ResetDialogHookReports();
