/*
 * Runs script files, keeps the interpreters of resident scripts and raises program events into
 * scripts. RunScript gives each run a new interpreter with all function families registered, then
 * either frees it or moves it to the resident map under its upper-cased path. An interpreter that
 * is replaced while still running goes to the retired list, which is swept after each run and each
 * raised event. The host owns the interpreters in both containers.
 */
#include "scripthost/CScriptHost.h"

#include "scripthost/ScriptFunctionTable.h"

#include "core/CFile.h"
#include "core/CObject.h"

namespace
{
CScriptHost* g_pScriptHost = nullptr;

// Paths that differ only in case give the same key, so "Tools\a.bas" and "TOOLS\A.BAS" share one
// resident entry.
std::wstring UpperKey(const CString& path)
{
    CString upper = path;
    upper.MakeUpper();
    return std::wstring(static_cast<LPCTSTR>(upper));
}
} // namespace

void RegisterScriptFunctions(COrvaBasic* pInterpreter)
{
    if (!pInterpreter)
        return;
    const SScriptFunctionFamily families[] = {
        GetCommandScriptFunctions(),      GetEventScriptFunctions(),       GetIpcScriptFunctions(),
        GetHandOffScriptFunctions(),      GetToolbarScriptFunctions(),     GetMacroScriptFunctions(),
        GetProjectQueryScriptFunctions(), GetProjectEditScriptFunctions(), GetMapViewScriptFunctions(),
        GetGpsLoggingScriptFunctions(),   GetFeatureLinkScriptFunctions(), GetRegistryScriptFunctions(),
        GetCoordinateScriptFunctions(),   GetFileScriptFunctions(),        GetRedliningScriptFunctions(),
        GetShapefileScriptFunctions(),    GetWaypointScriptFunctions(),    GetScreenDebugScriptFunctions()};
    for (const SScriptFunctionFamily& family : families)
        for (std::size_t i = 0; i < family.nCount; ++i)
            pInterpreter->AddCustomFunction(family.pFunctions[i].pszName, family.pFunctions[i].pfnHandler,
                                            family.pFunctions[i].nSelector, nullptr);
}

CScriptHost::CScriptHost(IScriptHostApp* pApp) : m_pApp(pApp)
{
    g_pScriptHost = this;
}

CScriptHost::~CScriptHost()
{
    ReleaseAll();
    for (CScriptInterpreter* p : m_Retired)
        delete p;
    m_Retired.clear();
    DestroyToolbar();
    if (g_pScriptHost == this)
        g_pScriptHost = nullptr;
}

CScriptHost* CScriptHost::GetInstance()
{
    return g_pScriptHost;
}

bool CScriptHost::RunScript(LPCTSTR lpszPath)
{
    const CString path(lpszPath ? lpszPath : L"");
    std::unique_ptr<CScriptInterpreter> interpreter(new CScriptInterpreter);
    RegisterScriptFunctions(interpreter.get());
    bool result = false;
    try
    {
        result = interpreter->ExecuteProgram(path);
    }
    catch (CUserException* e)
    {
        // Cancel in the error box of a script that could not be loaded or deciphered.
        e->Delete();
    }
    if (interpreter->IsResident())
    {
        const std::wstring key = UpperKey(path);
        // The older copy must go first: assigning over its map entry would lose the only owning
        // pointer to it.
        RemoveResidentScript(CString(key.c_str()));
        m_ResidentScripts[key] = interpreter.release();
    }
    interpreter.reset();
    DeleteRetired();
    return result;
}

// The path may come in any case, as the key is upper-cased here again. Returns false when no such
// script is resident.
bool CScriptHost::RemoveResidentScript(const CString& strUpperPath)
{
    auto it = m_ResidentScripts.find(UpperKey(strUpperPath));
    if (it == m_ResidentScripts.end())
        return false;
    CScriptInterpreter* old = it->second;
    // Erased before the interpreter is ended or deleted, so that no lookup can find it from then
    // on.
    m_ResidentScripts.erase(it);
    if (old->IsRunning())
    {
        // A handler of this script is on the stack (it re-ran its own script, or reached a run
        // from one of its dialogs): end it now, free it once nothing runs in it.
        old->End();
        m_Retired.push_back(old);
    }
    else
        delete old;
    return true;
}

void CScriptHost::ReleaseAll()
{
    std::map<std::wstring, CScriptInterpreter*> scripts;
    // The map is emptied before the deletions, so anything that looks up a script meanwhile finds
    // none rather than a deleted one.
    scripts.swap(m_ResidentScripts);
    for (auto& entry : scripts)
        delete entry.second;
}

void CScriptHost::DeleteRetired()
{
    // The index moves on only past a running interpreter. With an idle A and a running B, A is
    // erased, B slides to index 0 and is tested there next.
    for (std::size_t i = 0; i < m_Retired.size();)
    {
        if (!m_Retired[i]->IsRunning())
        {
            delete m_Retired[i];
            m_Retired.erase(m_Retired.begin() + static_cast<std::ptrdiff_t>(i));
        }
        else
            ++i;
    }
}

// The host keeps ownership; the pointer is good only until the script is replaced or removed.
COrvaBasic* CScriptHost::FindResidentScript(const CString& strPath) const
{
    auto it = m_ResidentScripts.find(UpperKey(strPath));
    return it == m_ResidentScripts.end() ? nullptr : it->second;
}

void CScriptHost::RaiseEvent(LPCTSTR lpszName, const CBasicVariable& value,
                             COrvaBasic::EventDelivery delivery)
{
    try
    {
        COrvaBasic::SendEvent(lpszName, &value, delivery);
    }
    catch (CUserException* e)
    {
        e->Delete();
    }
    // A handler that has just returned may have been the last run inside a retired interpreter, so
    // the list is swept here.
    if (g_pScriptHost)
        g_pScriptHost->DeleteRetired();
}

bool CScriptHost::FireUserCommandEvent(UINT id)
{
    // Scripts get the button number: command 32936 arrives as 0 and 32956 as 20. The range is not
    // checked here.
    RaiseEvent(L"OnUserCommand", CBasicVariable(static_cast<int>(id) - 32936));
    return false;
}
