// Runs small scripts in a device root of their own and collects what they show: the texts of
// `print` boxes and the messages of error boxes (the first line of each).
#pragma once

#include "basic/COrvaBasic.h"
#include "core/DevicePath.h"
#include "core/tests/RemoveAtExit.h"
#include "ui/MessageBox.h"
#include "ui/TestDriver.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace basictest
{
struct Shown
{
    std::wstring output;              // print texts, in order
    std::vector<std::wstring> errors; // error messages (first line), in order
    std::vector<std::wstring> boxes;  // every other box text (questions)
};

inline std::filesystem::path Root()
{
    static std::filesystem::path root = []
    {
        std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("orvabasic_tests_" + std::to_string(::getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p);
        ::setenv("ORVA_ROOT", p.c_str(), 1);
        RemoveAtExit(p);
        return p;
    }();
    return root;
}

inline void WriteFile(const std::string& name, const std::string& bytes)
{
    std::ofstream out(Root() / name, std::ios::binary);
    out << bytes;
}

inline std::string ReadFile(const std::string& name)
{
    std::ifstream in(Root() / name, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Answers every box: print boxes with OK, error boxes with OK or Cancel, questions with Yes/No.
class CBoxRecorder
{
public:
    explicit CBoxRecorder(Shown& shown, bool continueAfterError = false, int answer = IDYES)
    {
        CTestDriver::Reset();
        CTestDriver::OnText(
            L"OrvaBasic",
            [&shown, continueAfterError, answer](CWnd* box)
            {
                std::wstring text = static_cast<LPCTSTR>(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT));
                if (box->GetDlgItem(IDYES))
                {
                    shown.boxes.push_back(text);
                    CTestDriver::PressButton(box, answer);
                }
                else if (box->GetDlgItem(IDCANCEL))
                {
                    shown.errors.push_back(text.substr(0, text.find(L'\n')));
                    CTestDriver::PressButton(box, continueAfterError ? IDOK : IDCANCEL);
                }
                else
                {
                    shown.output += text;
                    CTestDriver::PressButton(box, IDOK);
                }
            },
            0);
    }
    ~CBoxRecorder() { CTestDriver::Reset(); }
};

// Runs the script text (written as "\t.bas" file name) in a fresh interpreter.
inline Shown RunScript(const std::string& script, bool continueAfterError = false, const char* name = "t.bas",
                       std::uint64_t stepLimit = 200000)
{
    Root();
    WriteFile(name, script);
    Shown shown;
    CBoxRecorder rec(shown, continueAfterError);
    COrvaBasic basic;
    basic.SetStepLimit(stepLimit);
    std::wstring path = L"\\" + DevicePath::Utf8ToWide(name);
    EXPECT_TRUE(basic.ExecuteProgram(path.c_str()));
    return shown;
}

inline std::string Narrow(const std::wstring& w)
{
    return DevicePath::WideToUtf8(w);
}
} // namespace basictest
