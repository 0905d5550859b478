// What the script host's tests share: a device root of their own, an application double, a host,
// and the test functions dump(tag, value) and rerun(path) that the scripts call.
#pragma once

#include "scripthost/CScriptHost.h"

#include "ProcessRoot.h"

#include "core/DevicePath.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace hosttest
{
inline std::filesystem::path Root()
{
    return scripthosttest::ProcessRoot();
}

// Writes a script into the device root; its device path.
inline std::wstring WriteScript(const std::string& name, const std::string& text)
{
    std::ofstream(Root() / name, std::ios::binary) << text;
    return L"\\" + DevicePath::Utf8ToWide(name);
}

inline std::string Narrow(const std::wstring& w)
{
    return DevicePath::WideToUtf8(w);
}

class CFakeApp : public IScriptHostApp
{
public:
    CWnd* GetMainWindow() override { return m_pMain; }
    void SetFeatureCodeLock(bool locked) override { m_bLock = locked; }
    void StartEventLog(const CString& file) override { m_Log.push_back(L"start " + std::wstring(file)); }
    void SetEventLogInterval(int seconds) override
    {
        m_Log.push_back(L"interval " + std::to_wstring(seconds));
    }
    void StopEventLog() override { m_Log.push_back(L"stop"); }
    CString GetProjectPath() override { return m_strProject; }
    bool GetActiveMapExtents(double& minX, double& minY, double& maxX, double& maxY) override
    {
        if (!m_bMap)
            return false;
        minX = -2.1, minY = 0.7, maxX = -2.0, maxY = 0.8;
        return true;
    }
    CMenu* GetMainMenu() override { return m_pMenu; }
    void ShowModeBarPart(int part, bool show) override
    {
        m_Log.push_back(L"bar " + std::to_wstring(part) + (show ? L" on" : L" off"));
    }
    void SetToolbarViewOption(int part, bool show) override
    {
        m_Log.push_back(L"option " + std::to_wstring(part) + (show ? L" on" : L" off"));
    }
    void UpdateModeBarMenuStates() override { m_Log.push_back(L"menu states"); }
    bool SetMapMenuBox(bool show) override
    {
        m_bMenuBox = show;
        return m_bMap;
    }
    void SetModeBoxText(const CString& text) override { m_strModeBox = text; }
    void ShowMessage(const CString& text) override { m_Log.push_back(L"message " + std::wstring(text)); }
    void RequestMapRedraw() override { ++m_nRedraws; }

    CWnd* m_pMain = nullptr;
    CMenu* m_pMenu = nullptr;
    bool m_bLock = false;
    bool m_bMap = true;
    bool m_bMenuBox = false;
    int m_nRedraws = 0;
    CString m_strProject = L"\\Data\\site.udf";
    CString m_strModeBox;
    std::vector<std::wstring> m_Log;
};

// One item of a value as "<n|s|o|u>:<text>".
inline std::wstring ItemText(const CVarBase& item)
{
    const wchar_t kinds[] = L"nsou";
    const int type = item.GetType();
    return std::wstring(1, type >= 0 && type < 3 ? kinds[type == 0 ? 3 : type - 1] : L'?') + L":" +
           static_cast<LPCTSTR>(item.GetStringValue());
}

inline std::vector<std::wstring>& Dumps()
{
    static std::vector<std::wstring> dumps;
    return dumps;
}

// dump(tag, value): records "tag|item|item...".
inline CBasicVariable Dump(COrvaBasic*, CBasicVarArray& args, int)
{
    std::wstring line = args.empty() ? L"" : static_cast<LPCTSTR>(args[0].GetStringValue());
    for (std::size_t a = 1; a < args.size(); ++a)
        for (int i = 0; i < args[a].GetNumItems(); ++i)
            line += L"|" + ItemText(args[a].GetItem(i));
    Dumps().push_back(line);
    return CBasicVariable(1);
}

// rerun(path): runs a script through the host, from inside a script.
inline CBasicVariable Rerun(COrvaBasic*, CBasicVarArray& args, int)
{
    if (CScriptHost* host = CScriptHost::GetInstance(); host && !args.empty())
        host->RunScript(args[0].GetStringValue());
    return CBasicVariable(1);
}

// A host on a fake application, the test functions registered by an interpreter that lives as
// long as the fixture (the library keeps its host functions while one interpreter lives).
class HostTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Root();
        if (!AfxGetApp())
            new CWinApp(L"Orva Field");
        Dumps().clear();
        CTestDriver::Reset();
        m_Keeper.AddCustomFunction(L"dump", Dump, 0);
        m_Keeper.AddCustomFunction(L"rerun", Rerun, 0);
        m_pHost = std::make_unique<CScriptHost>(&m_App);
        AnswerErrors(false);
    }
    void TearDown() override
    {
        for (const std::wstring& e : m_Errors)
            std::printf("script error: %s\n", Narrow(e).c_str());
        m_pHost.reset();
        CTestDriver::Reset();
    }

    // Answers error boxes with Cancel (or OK) and records their first lines.
    void AnswerErrors(bool cancel)
    {
        CTestDriver::Reset();
        CTestDriver::OnText(
            L"OrvaBasic",
            [this, cancel](CWnd* box)
            {
                std::wstring text = static_cast<LPCTSTR>(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT));
                m_Errors.push_back(text.substr(0, text.find(L'\n')));
                CTestDriver::PressButton(box, box->GetDlgItem(IDCANCEL) && cancel ? IDCANCEL : IDOK);
            },
            0);
    }

    CFakeApp m_App;
    COrvaBasic m_Keeper;
    std::unique_ptr<CScriptHost> m_pHost;
    std::vector<std::wstring> m_Errors;
};
} // namespace hosttest
