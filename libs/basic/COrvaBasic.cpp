#include "basic/COrvaBasic.h"

#include "basic/CBasicEngine.h"
#include "basic/CTextFile.h"
#include "core/Registry.h"
#include "core/Resources.h"
#include "ui/MessageBox.h"
#include "ui/ModalLoops.h"

#include <algorithm>
#include <cstring>
#include <mutex>
#include <new>
#include <unordered_map>

namespace
{
// Process-wide state shared by every interpreter.
struct CShared
{
    std::unordered_map<std::wstring, CFuncDesc> m_ExtFunctionTable;
    std::vector<COrvaBasic*> m_List;
    std::recursive_mutex m_Door;
    int m_nNumberOfCopies = 0;
    // The key of the listener that tells every interpreter of a held close (0: not added yet).
    int m_nCloseListener = 0;
};

CShared& Shared()
{
    static CShared* s = new CShared; // never destroyed: interpreters may outlive static destruction
    return *s;
}

// A close request is held: every live interpreter ends its program and handlers.
void EndAllForClose()
{
    CShared& s = Shared();
    std::lock_guard<std::recursive_mutex> lock(s.m_Door);
    for (COrvaBasic* p : s.m_List)
        if (CBasicEngine* engine = p->GetEngine())
            engine->EndForClose();
}

// The key that encrypted scripts were enciphered with before it became a setting.
const unsigned char kDefaultScriptKey[8] = {0x4F, 0x72, 0x76, 0x61, 0x42, 0x61, 0x73, 0x31};
} // namespace

const wchar_t* const COrvaBasic::kKeyPath = L"Software\\OrvaBasic";
const wchar_t* const COrvaBasic::kKeyValue = L"ScriptKey";

// Used by the engine: the host-function table and the live list.
std::unordered_map<std::wstring, CFuncDesc>& BasicExtFunctionTable()
{
    return Shared().m_ExtFunctionTable;
}

COrvaBasic::COrvaBasic() : m_pEngine(std::make_shared<CBasicEngine>(this))
{
    CShared& s = Shared();
    std::lock_guard<std::recursive_mutex> lock(s.m_Door);
    s.m_List.push_back(this);
    ++s.m_nNumberOfCopies;
    if (!s.m_nCloseListener)
        s.m_nCloseListener = AfxAddCloseListener(&EndAllForClose);
}

COrvaBasic::~COrvaBasic()
{
    CShared& s = Shared();
    {
        std::lock_guard<std::recursive_mutex> lock(s.m_Door);
        s.m_List.erase(std::remove(s.m_List.begin(), s.m_List.end(), this), s.m_List.end());
        if (s.m_nNumberOfCopies == 1)
            s.m_ExtFunctionTable.clear();
        --s.m_nNumberOfCopies;
    }
    // A run still inside this interpreter holds the engine and ends at its next statement.
    std::shared_ptr<CBasicEngine> engine = std::move(m_pEngine);
    engine->Abandon();
}

bool COrvaBasic::ExecuteProgram(LPCTSTR lpszPath)
{
    std::shared_ptr<CBasicEngine> keep = m_pEngine;
    return keep->ExecuteProgram(CString(lpszPath ? lpszPath : L""));
}

CString COrvaBasic::GetLastError() const
{
    return m_pEngine->m_strLastError;
}

bool COrvaBasic::IsResident() const
{
    return m_pEngine->m_bResident;
}

void COrvaBasic::ReportError(int nError)
{
    std::shared_ptr<CBasicEngine> keep = m_pEngine;
    keep->ReportError(nError);
}

void COrvaBasic::SetStepLimit(std::uint64_t nSteps)
{
    m_pEngine->m_nStepLimit = nSteps;
}

bool COrvaBasic::AddCustomFunction(LPCTSTR lpszName, BASIC_HOST_FUNCTION pCallback, int nSelector, void*)
{
    if (!lpszName || !*lpszName || !pCallback)
        return false;
    CFuncDesc desc;
    desc.m_strName = lpszName;
    desc.m_strEntryName = lpszName;
    desc.m_nType = FUNC_HOST;
    desc.m_nKind = 1;
    desc.m_pCallback = pCallback;
    desc.m_nSelector = nSelector;
    Shared().m_ExtFunctionTable.emplace(std::wstring(lpszName), desc); // the first registration wins
    return true;
}

bool COrvaBasic::EventThrow(LPCTSTR lpszName, const CBasicVariable* pValue)
{
    if (!pValue)
        return false;
    CBasicVarArray args(1, *pValue);
    return EventThrow(lpszName, args);
}

bool COrvaBasic::EventThrow(LPCTSTR lpszName, CBasicVarArray& args)
{
    std::shared_ptr<CBasicEngine> keep = m_pEngine;
    return keep->EventThrow(CString(lpszName ? lpszName : L""), args);
}

const std::vector<CString>* COrvaBasic::EventFind(LPCTSTR lpszName) const
{
    CString name(lpszName ? lpszName : L"");
    name.MakeLower();
    auto it = m_pEngine->m_EventTable.find(name.Str());
    return it == m_pEngine->m_EventTable.end() ? nullptr : &it->second;
}

void COrvaBasic::SendEvent(LPCTSTR lpszName, const CBasicVariable* pValue, EventDelivery delivery)
{
    if (!pValue)
        return;
    CBasicVarArray args(1, *pValue);
    SendEvent(lpszName, args, delivery);
}

void COrvaBasic::SendEvent(LPCTSTR lpszName, CBasicVarArray& args, EventDelivery delivery)
{
    const CString name(lpszName ? lpszName : L"");
    const CBasicEngine::EHold hold =
        delivery == EventDelivery::Newest ? CBasicEngine::EHold::Newest : CBasicEngine::EHold::Queued;
    CShared& s = Shared();
    std::lock_guard<std::recursive_mutex> lock(s.m_Door);
    // Handlers may create or destroy interpreters (their own included): walk a copy of the list and
    // skip every interpreter that is no longer alive when its turn comes.
    std::vector<COrvaBasic*> snapshot = s.m_List;
    for (COrvaBasic* p : snapshot)
    {
        if (!IsValidInterpreter(p))
            continue;
        // Cancel in an error box inside a handler ends that script only: the abort stops here
        // instead of skipping the other interpreters and leaving through the caller.
        std::shared_ptr<CBasicEngine> engine = p->m_pEngine;
        try
        {
            engine->RaiseOutside(name, args, hold);
        }
        catch (CUserException* e)
        {
            e->Delete();
            engine->EndAfterCancel();
        }
        catch (const std::bad_alloc&)
        {
            engine->EndAfterNoMemory();
        }
    }
}

void COrvaBasic::End()
{
    m_pEngine->Abandon();
}

bool COrvaBasic::IsRunning() const
{
    // Every run, handler and window callback inside the interpreter holds its engine.
    return m_pEngine.use_count() > 1;
}

bool COrvaBasic::IsValidInterpreter(const COrvaBasic* pInterpreter)
{
    CShared& s = Shared();
    std::lock_guard<std::recursive_mutex> lock(s.m_Door);
    return std::find(s.m_List.begin(), s.m_List.end(), pInterpreter) != s.m_List.end();
}

int COrvaBasic::GetNumberOfCopies()
{
    return Shared().m_nNumberOfCopies;
}

void COrvaBasic::RaiseWatch(COrvaBasic* pInterpreter, const CString& strEvent, const CBasicVariable* pValue)
{
    if (IsValidInterpreter(pInterpreter))
        pInterpreter->EventThrow(strEvent, pValue);
}

void COrvaBasic::GetScriptKey(unsigned char key[8])
{
    std::memcpy(key, kDefaultScriptKey, 8);
    HKEY hKey = nullptr;
    if (RegOpenKeyEx(HKEY_LOCAL_MACHINE, kKeyPath, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return;
    BYTE data[8];
    DWORD type = 0;
    DWORD size = sizeof(data);
    if (RegQueryValueEx(hKey, kKeyValue, nullptr, &type, data, &size) == ERROR_SUCCESS &&
        type == REG_BINARY && size == 8)
        std::memcpy(key, data, 8);
    RegCloseKey(hKey);
}

bool COrvaBasic::IsExtensionScript(LPCTSTR lpszPath, CString& strMenuText)
{
    CTextFile file(false);
    if (!file.Open(lpszPath, CFile::modeRead | CFile::shareDenyNone))
        return false;
    CString line;
    bool ok = false;
    try
    {
        if (file.ReadString(line))
        {
            CString upper = line;
            upper.MakeUpper();
            int at = upper.Find(L"TOOLMENU");
            if (at >= 0)
            {
                int eq = upper.Find(L'=', at);
                if (eq >= 0 && eq + 1 < line.GetLength())
                {
                    strMenuText = line.Mid(eq + 1);
                    ok = true;
                }
            }
        }
    }
    catch (CException* e)
    {
        e->Delete();
        ok = false;
    }
    return ok;
}

CString LoadModuleString(UINT nID)
{
    wchar_t buf[129];
    if (LoadString(AfxGetResourceHandle(), nID, buf, 129) > 0)
        return CString(buf);
    ::MessageBox(nullptr, L"Error loading resource string.", L"OrvaBasic", MB_OK);
    return CString();
}
