// The script interpreter. A host creates one COrvaBasic per script run, registers its host
// functions (AddCustomFunction), calls ExecuteProgram with the script's path and afterwards destroys
// the interpreter, or keeps it while the script stays resident so that later events run its
// handlers. The program text is read token by token each time a statement runs.
//
// Events raised from outside a script (SendEvent, timer ticks) never run a handler inside another
// handler of the same interpreter: a handler that waits in a message loop (a box, a dialog) lets
// the program's messages run, and an event that arrives then is held and delivered when the
// handler has returned. Only the notifications of the script's own dialogs run at once. An error
// box's Cancel ends the script.
//
// The interpreter's state lives in an engine object shared with the calls that are running in it,
// so an interpreter that is destroyed from inside one of its own handlers or host callbacks ends
// its script at the next statement instead of running on freed memory.
#pragma once

#include "basic/CBasicVariable.h"
#include "core/CString.h"

#include <cstdint>
#include <memory>
#include <vector>

class COrvaBasic;
class CBasicEngine;

using CBasicVarArray = std::vector<CBasicVariable>;

// A host function: the interpreter running the call, the evaluated arguments in call order and
// the selector given at registration; returns the call's value.
using BASIC_HOST_FUNCTION = CBasicVariable (*)(COrvaBasic* pInterpreter, CBasicVarArray& args, int nSelector);

// Handler of a family of built-in functions.
using BASIC_BUILTIN_HANDLER = bool (CBasicEngine::*)(CBasicVariable& result, CBasicVarArray& args, int nType);

// Function numbers that are not built-ins.
enum : std::int32_t
{
    FUNC_SCRIPT = 89,
    FUNC_HOST = 90,
    FUNC_DECLARED = 91,
    FUNC_METHOD = 92
};

// The descriptor of one callable name.
class CFuncDesc
{
public:
    CString m_strName;
    CString m_strLibrary;
    CString m_strEntryName;
    std::int32_t m_nType = 0;
    std::int32_t m_nKind = 0; // 1 built-in or host, 2 script function, 4 declared function, 5 declared sub
    std::uint32_t m_nPosition = 0;
    std::vector<std::uint32_t> m_ParamTypes;
    std::uint32_t m_nReturnType = 0;
    BASIC_HOST_FUNCTION m_pCallback = nullptr;
    BASIC_BUILTIN_HANDLER m_pBuiltin = nullptr;
    int m_nSelector = 0;
};

// Loads string nID (at most 128 characters) from the string table of the current resource module
// (the calling library's own, through CResourceModuleScope); when it cannot be loaded, shows
// "Error loading resource string." in a message box and returns an empty string.
CString LoadModuleString(UINT nID);

class COrvaBasic
{
public:
    COrvaBasic();
    virtual ~COrvaBasic();
    COrvaBasic(const COrvaBasic&) = delete;
    COrvaBasic& operator=(const COrvaBasic&) = delete;

    // Loads and runs a script (a device path); false when the file could not be loaded.
    bool ExecuteProgram(LPCTSTR lpszPath);
    // The last error: the message, a line feed and the source line; empty when none.
    CString GetLastError() const;
    // True after the script executed `stayresident`.
    bool IsResident() const;
    // Shows script error nError (OK goes on, Cancel ends the script).
    void ReportError(int nError);

    // Registers a host function for every interpreter of the process (the first registration of
    // a name wins). Names are called in lower case.
    bool AddCustomFunction(LPCTSTR lpszName, BASIC_HOST_FUNCTION pCallback, int nSelector,
                           void* pReserved = nullptr);
    // How an event that arrives while the interpreter is inside a handler of another outside
    // event (or shows an error box) waits for it: queued in order behind the others (one-off
    // events), or as the newest of its name only, replacing one held before (a stream: fixes,
    // laser shots, redraws).
    enum class EventDelivery
    {
        Queued,
        Newest
    };
    // Raises an event in every live interpreter. An error box's Cancel inside a handler ends that
    // script only, and the other interpreters still get the event.
    static void SendEvent(LPCTSTR lpszName, const CBasicVariable* pValue,
                          EventDelivery delivery = EventDelivery::Queued);
    static void SendEvent(LPCTSTR lpszName, CBasicVarArray& args,
                          EventDelivery delivery = EventDelivery::Queued);
    // Raises an event in this interpreter at once, as the script's own `throw` does; false when
    // nobody attached a handler to it.
    bool EventThrow(LPCTSTR lpszName, const CBasicVariable* pValue);
    bool EventThrow(LPCTSTR lpszName, CBasicVarArray& args);
    // The handler names of an event, or null.
    const std::vector<CString>* EventFind(LPCTSTR lpszName) const;
    static bool IsValidInterpreter(const COrvaBasic* pInterpreter);
    // True while a program, an event handler or a window callback runs in this interpreter.
    bool IsRunning() const;
    // Ends the script as destroying it would (its run stops at the next statement, its handlers,
    // timer, ports and dialogs end) while the object stays, for a host that frees it later.
    void End();
    static int GetNumberOfCopies();

    // The menu text that a script declares on its first line ("rem toolmenu=Text").
    static bool IsExtensionScript(LPCTSTR lpszPath, CString& strMenuText);

    // Bounds the number of statements a run may execute (0: no bound), so that tests and the
    // fuzzer can run scripts that never end. Valid scripts are unaffected while the bound is 0.
    void SetStepLimit(std::uint64_t nSteps);

    // The key of encrypted scripts: the setting "ScriptKey" (8 binary bytes) under
    // HKEY_LOCAL_MACHINE\Software\OrvaBasic, or the built-in default when it is not set.
    static void GetScriptKey(unsigned char key[8]);
    static const wchar_t* const kKeyPath;
    static const wchar_t* const kKeyValue;

    // Used by script values to raise their watch event.
    static void RaiseWatch(COrvaBasic* pInterpreter, const CString& strEvent, const CBasicVariable* pValue);

    CBasicEngine* GetEngine() const { return m_pEngine.get(); }

private:
    std::shared_ptr<CBasicEngine> m_pEngine;
};
