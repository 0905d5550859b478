// Runs small scripts against script function families registered straight into an interpreter,
// with the host function keep(value) that records every value a script hands it (all items), and
// answers every box the interpreter shows (error boxes are recorded and end the script).
#pragma once

#include "ScriptTestRoot.h"

#include "scripthost/ScriptFunctionTable.h"

#include "basic/COrvaBasic.h"
#include "core/DevicePath.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <string>
#include <vector>

#include <unistd.h>

namespace familytest
{
// The device root of this test process: a folder of its own under the temporary folder (the
// test cases of this program run as processes side by side), which becomes ORVA_ROOT.
inline std::filesystem::path Root()
{
    return ScriptTestRoot();
}

// A folder of the device root for one group of tests, emptied first; returns its device path
// ("\name\").
inline std::wstring Folder(const std::string& name)
{
    std::filesystem::remove_all(Root() / name);
    std::filesystem::create_directories(Root() / name);
    return L"\\" + DevicePath::Utf8ToWide(name) + L"\\";
}

inline void WriteText(const std::filesystem::path& relative, const std::string& text)
{
    std::ofstream out(Root() / relative, std::ios::binary);
    out << text;
}

inline std::string ReadText(const std::filesystem::path& relative)
{
    std::ifstream in(Root() / relative, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

struct ScriptRun
{
    std::vector<CBasicVariable> kept;  // the values passed to keep(), in order
    std::vector<std::wstring> errors;  // error box texts (first line)
};

inline std::vector<CBasicVariable>*& KeptValues()
{
    static std::vector<CBasicVariable>* kept = nullptr;
    return kept;
}

inline CBasicVariable Keep(COrvaBasic*, CBasicVarArray& args, int)
{
    if (KeptValues())
        KeptValues()->push_back(args.empty() ? CBasicVariable() : args[0]);
    return CBasicVariable(1);
}

inline void Register(COrvaBasic& basic, const SScriptFunctionFamily& family)
{
    for (std::size_t i = 0; i < family.nCount; ++i)
        basic.AddCustomFunction(family.pFunctions[i].pszName, family.pFunctions[i].pfnHandler,
                                family.pFunctions[i].nSelector);
}

// A line "keep(expression)" of a test script becomes an assignment of the expression and a call
// of keep with the variable (the language calls functions within expressions).
inline std::string ExpandKeeps(const std::string& script)
{
    std::string out;
    std::size_t at = 0;
    while (at < script.size())
    {
        std::size_t end = script.find('\n', at);
        if (end == std::string::npos)
            end = script.size();
        const std::string line = script.substr(at, end - at);
        if (line.rfind("keep(", 0) == 0 && line.size() > 6 && line.back() == ')')
            out += "kept__ = " + line.substr(5, line.size() - 6) + "\nk__ = keep(kept__)\n";
        else
            out += line + "\n";
        at = end + 1;
    }
    return out;
}

// Runs the script text in a fresh interpreter with keep() and the families registered.
inline ScriptRun RunScript(const std::string& script, std::initializer_list<SScriptFunctionFamily> families)
{
    WriteText("family_test.bas", ExpandKeeps(script));
    ScriptRun run;
    CTestDriver::Reset();
    CTestDriver::OnText(
        L"OrvaBasic",
        [&run](CWnd* box)
        {
            const std::wstring text = static_cast<LPCTSTR>(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT));
            if (box->GetDlgItem(IDCANCEL) && !box->GetDlgItem(IDYES))
            {
                run.errors.push_back(text.substr(0, text.find(L'\n')));
                ADD_FAILURE() << "script error: " << DevicePath::WideToUtf8(text);
                CTestDriver::PressButton(box, IDCANCEL);
            }
            else
                CTestDriver::PressButton(box, box->GetDlgItem(IDYES) ? IDYES : IDOK);
        },
        0);
    KeptValues() = &run.kept;
    {
        COrvaBasic basic;
        basic.AddCustomFunction(L"keep", Keep, 0);
        for (const SScriptFunctionFamily& family : families)
            Register(basic, family);
        basic.SetStepLimit(500000);
        EXPECT_TRUE(basic.ExecuteProgram(L"\\family_test.bas"));
    }
    KeptValues() = nullptr;
    CTestDriver::Reset();
    return run;
}

// The variant type of item i (VT_I4 integer, VT_R8 real, VT_BSTR text, VT_BOOL, VT_EMPTY unset).
inline VARTYPE ItemType(const CBasicVariable& value, int i = 0)
{
    return value.GetItem(i).GetVariant().vt;
}

inline std::wstring ItemText(const CBasicVariable& value, int i = 0)
{
    return static_cast<LPCTSTR>(value.GetItem(i).GetStringValue());
}

inline double ItemNumber(const CBasicVariable& value, int i = 0)
{
    return value.GetItem(i).GetDoubleValue();
}

// All items as numbers.
inline std::vector<double> Numbers(const CBasicVariable& value)
{
    std::vector<double> out;
    for (int i = 0; i < value.GetNumItems(); ++i)
        out.push_back(ItemNumber(value, i));
    return out;
}

// All items as texts.
inline std::vector<std::wstring> Texts(const CBasicVariable& value)
{
    std::vector<std::wstring> out;
    for (int i = 0; i < value.GetNumItems(); ++i)
        out.push_back(ItemText(value, i));
    return out;
}

// The number -1 (a real) that marks a failure.
inline bool IsFailure(const CBasicVariable& value)
{
    return value.GetNumItems() == 1 && ItemType(value) == VT_R8 && ItemNumber(value) == -1.0;
}

inline bool IsUnset(const CBasicVariable& value)
{
    return value.GetNumItems() == 1 && ItemType(value) == VT_EMPTY;
}
} // namespace familytest
