// Runs small scripts with the project, map, GPS and logging, link, registry, coordinate and file
// script functions registered, in a private device root, and records what they note.
#pragma once

#include "ScriptTestRoot.h"

#include "scripthost/ScriptFunctionTable.h"

#include "basic/COrvaBasic.h"
#include "core/DevicePath.h"
#include "core/Registry.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace datatest
{
// The device root of this test process.
inline std::filesystem::path Root()
{
    return ScriptTestRoot();
}

// The families these tests cover.
inline std::vector<SScriptFunctionFamily> Families()
{
    return {GetProjectQueryScriptFunctions(), GetProjectEditScriptFunctions(), GetMapViewScriptFunctions(),
            GetGpsLoggingScriptFunctions(),   GetFeatureLinkScriptFunctions(), GetRegistryScriptFunctions(),
            GetCoordinateScriptFunctions(),   GetFileScriptFunctions()};
}

// One item as text: "i:5" integer, "r:2.5" real, "b:1" boolean, "s:text", "u" unset.
inline std::string ItemText(const CVarBase& item)
{
    const VARIANT& v = item.GetVariant();
    char buf[64];
    switch (v.vt)
    {
    case VT_I4:
        return "i:" + std::to_string(v.lVal);
    case VT_R8:
        std::snprintf(buf, sizeof(buf), "r:%.10g", v.dblVal);
        return buf;
    case VT_BOOL:
        return std::string("b:") + (v.boolVal ? "1" : "0");
    case VT_BSTR:
        return "s:" + DevicePath::WideToUtf8(static_cast<LPCTSTR>(item.GetStringValue()));
    default:
        return "u";
    }
}

// A whole value: its items joined by ",".
inline std::string ValueText(const CBasicVariable& value)
{
    std::string text;
    for (int i = 0; i < value.GetNumItems(); ++i)
        text += (i ? "," : "") + ItemText(value.GetItem(i));
    return text;
}

inline std::vector<std::string>& Notes()
{
    static std::vector<std::string> notes;
    return notes;
}

// note(v): records the value with all its items.
inline CBasicVariable Note(COrvaBasic*, CBasicVarArray& args, int)
{
    for (const CBasicVariable& v : args)
        Notes().push_back(ValueText(v));
    return CBasicVariable(1);
}

inline void RegisterFamilies(COrvaBasic& basic)
{
    for (const SScriptFunctionFamily& family : Families())
        for (std::size_t i = 0; i < family.nCount; ++i)
            basic.AddCustomFunction(family.pFunctions[i].pszName, family.pFunctions[i].pfnHandler,
                                    family.pFunctions[i].nSelector);
    basic.AddCustomFunction(L"note", Note, 0);
}

// Runs the script in a fresh interpreter and returns what it noted (a line "note(...)" is run as
// "noted = note(...)"); an interpreter error box is answered with Cancel and fails the test.
inline std::vector<std::string> RunBas(const std::string& script)
{
    Root();
    {
        std::ofstream out(Root() / "t.bas", std::ios::binary);
        std::size_t start = 0;
        while (start < script.size())
        {
            std::size_t end = script.find('\n', start);
            if (end == std::string::npos)
                end = script.size();
            const std::string line = script.substr(start, end - start);
            out << (line.rfind("note(", 0) == 0 ? "noted = " : "") << line << "\n";
            start = end + 1;
        }
    }
    Notes().clear();
    std::vector<std::string> errors;
    CTestDriver::Reset();
    CTestDriver::OnText(
        L"OrvaBasic",
        [&errors](CWnd* box)
        {
            errors.push_back(
                DevicePath::WideToUtf8(static_cast<LPCTSTR>(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT))));
            CTestDriver::PressButton(box, box->GetDlgItem(IDCANCEL) ? IDCANCEL : IDOK);
        },
        0);
    {
        COrvaBasic basic;
        basic.SetStepLimit(50000000);
        RegisterFamilies(basic);
        EXPECT_TRUE(basic.ExecuteProgram(L"\\t.bas"));
    }
    CTestDriver::Reset();
    EXPECT_TRUE(errors.empty()) << script << (errors.empty() ? "" : errors[0]);
    return Notes();
}

// The one noted value of a script "note(<expression>)".
inline std::string Eval(const std::string& expression)
{
    const std::vector<std::string> notes = RunBas("note(" + expression + ")\n");
    return notes.size() == 1 ? notes[0] : "(nothing noted)";
}

} // namespace datatest
