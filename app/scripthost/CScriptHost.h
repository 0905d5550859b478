// The program's side of the script language: script runs with a fresh interpreter each, the
// interpreters of resident scripts (one per upper-cased path), the events that the program raises
// into scripts, the IPC sink of the script functions and the script toolbar with its buttons.
//
// Everything runs on the user-interface thread. The application reaches in through RunScript,
// FireScriptEvent (as an update listener, and directly from the map control for taps) and
// FireUserCommandEvent; the host reaches the application, its main window, mode bar, menus and
// map through IScriptHostApp, which the shell supplies.
#pragma once

#include "basic/COrvaBasic.h"
#include "foundation/CBroadcastListener.h"
#include "ipc/CIPCSink.h"
#include "ui/Controls.h"
#include "ui/Wnd.h"

#include <map>
#include <memory>
#include <string>
#include <vector>

class CMenu;
class CIconButton;
class CReBar;

// What the script functions of the host use of the application. The shell implements it; tests
// use a double.
class IScriptHostApp
{
public:
    virtual ~IScriptHostApp() = default;

    // The main frame window, or null while there is none.
    virtual CWnd* GetMainWindow() = 0;
    // The feature-code lock of the Edit Feature Codes dialog.
    virtual void SetFeatureCodeLock(bool locked) = 0;
    // The event log: started on a file (appending, "Log File Opened"), its GPS interval in
    // seconds, stopped ("Log File Closed"; nothing when none is open).
    virtual void StartEventLog(const CString& file) = 0;
    virtual void SetEventLogInterval(int seconds) = 0;
    virtual void StopEventLog() = 0;
    // The full path of the open project file (empty when none).
    virtual CString GetProjectPath() = 0;
    // The visible area of the active map control as a geographic box; false without one.
    virtual bool GetActiveMapExtents(double& minX, double& minY, double& maxX, double& maxY) = 0;
    // The main menu, or null.
    virtual CMenu* GetMainMenu() = 0;
    // The mode bar: shows part 0 (first band), 1 (zoom toolbar) or 2 (varirary toolbar); the
    // View Options' "Zoom Toolbar" and "Varirary Toolbar" switches; its menu check marks.
    virtual void ShowModeBarPart(int part, bool show) = 0;
    virtual void SetToolbarViewOption(int part, bool show) = 0;
    virtual void UpdateModeBarMenuStates() = 0;
    // The "Menu" box of the active document's first view's map control (and a redraw); false
    // when there is no document or view.
    virtual bool SetMapMenuBox(bool show) = 0;
    // The map's mode-box text.
    virtual void SetModeBoxText(const CString& text) = 0;
    // The program's standard message box with an OK button.
    virtual void ShowMessage(const CString& text) = 0;
    // Asks the active map control, when there is one, to redraw.
    virtual void RequestMapRedraw() = 0;
};

// Every interpreter the program creates.
class CScriptInterpreter : public COrvaBasic
{
public:
    CScriptInterpreter() = default;
    ~CScriptInterpreter() override = default;
};

// The relay window of the script toolbar: the parent of the script buttons, which forwards their
// commands to the main window.
class CScriptButtonWnd : public CStatic
{
public:
    BOOL OnCommand(WPARAM wParam, LPARAM lParam) override;
    // Sends WM_COMMAND(id) to the main window and waits for it; ids above 64000 are not forwarded.
    void OnButtonCommand(UINT id);
};

// Registers the program's script functions, every family in its fixed order, into an interpreter.
void RegisterScriptFunctions(COrvaBasic* pInterpreter);

class CScriptHost : public CBroadcastListener
{
public:
    // The program's commands that run scripts.
    static constexpr UINT kRunScriptCommand = 32912;
    // The user commands of script buttons 0 to 20.
    static constexpr UINT kFirstUserCommand = 32936;
    static constexpr UINT kLastUserCommand = 32956;

    explicit CScriptHost(IScriptHostApp* pApp);
    ~CScriptHost() override;
    CScriptHost(const CScriptHost&) = delete;
    CScriptHost& operator=(const CScriptHost&) = delete;

    // The host of the program (the last constructed one), or null.
    static CScriptHost* GetInstance();
    IScriptHostApp* GetApp() const { return m_pApp; }

    // Runs a script file in a fresh interpreter; false when the file cannot be loaded. A script
    // that declares itself resident replaces an earlier resident copy of the same path after it
    // has run.
    bool RunScript(LPCTSTR lpszPath);
    bool RemoveResidentScript(const CString& strUpperPath);
    void ReleaseAll();

    // The document's hints (and the map control's taps) as script events.
    void OnUpdate(UINT hint, LPARAM data) override { FireScriptEvent(hint, data); }
    void FireScriptEvent(UINT hint, LPARAM data);
    // "OnUserCommand" with id - 32936, for the commands 32936 to 32956; returns false.
    bool FireUserCommandEvent(UINT id);
    // Raises a named event in every live interpreter; an error box's Cancel inside a handler
    // ends that script only. An interpreter inside a handler gets it when that handler has
    // returned: in order with the others, or, for the events of a stream (fixes, laser shots,
    // redraws), only the newest one.
    static void RaiseEvent(LPCTSTR lpszName, const CBasicVariable& value,
                           COrvaBasic::EventDelivery delivery = COrvaBasic::EventDelivery::Queued);

    int GetResidentCount() const { return static_cast<int>(m_ResidentScripts.size()); }
    COrvaBasic* FindResidentScript(const CString& strPath) const;

    // The IPC sink of the script functions.
    CIPCSink& GetIPCSink() { return m_IPCSink; }

    // The script toolbar (created on the first call with the given height) and its buttons.
    CWnd* GetScriptToolbar(int height);
    void AddToolbarButton(CIconButton* pButton);
    CScriptButtonWnd& GetButtonRelay() { return m_ButtonRelay; }
    const std::vector<CIconButton*>& GetButtons() const { return m_Buttons; }

private:
    // Deletes the replaced interpreters whose runs have ended.
    void DeleteRetired();
    void DestroyToolbar();

    IScriptHostApp* m_pApp;
    CIPCSink m_IPCSink;
    std::map<std::wstring, CScriptInterpreter*> m_ResidentScripts;
    // Interpreters taken out of the resident map while a run or handler was still inside them;
    // they are ended at once and deleted when nothing runs in them any more.
    std::vector<CScriptInterpreter*> m_Retired;
    CReBar* m_pScriptToolbar = nullptr;
    CScriptButtonWnd m_ButtonRelay;
    std::vector<CIconButton*> m_Buttons;
};
