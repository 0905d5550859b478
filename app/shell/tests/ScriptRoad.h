// The program that runs scripts as the user runs them (Tool > Run OrvaBasic Script, a file
// picked in the file dialog), for the script road tests. A script notes what the functions answer
// in a text file of its own (the script language's file functions), which the test reads; event
// handlers of resident scripts write one file per event. Expected positions come from PROJ's cs2cs.
#pragma once

#include "ShellTestUtil.h"

#include "project/COrvaFieldDoc.h"
#include "shell/CMainSettingsDlg.h"

#include "ui/MessageBox.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace scriptroad
{
inline constexpr double kDeg = M_PI / 180.0;

inline std::string Narrow(const CString& text)
{
    std::string out;
    for (int i = 0; i < text.GetLength(); ++i)
        out += text[i] < 128 ? static_cast<char>(text[i]) : '?';
    return out;
}

// The lines of a text file the script language wrote: UTF-16LE after its byte-order mark (a
// "text" slot), else 8-bit.
inline std::vector<std::string> ReadLines(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::string text;
    if (bytes.size() >= 2 && static_cast<unsigned char>(bytes[0]) == 0xFF &&
        static_cast<unsigned char>(bytes[1]) == 0xFE)
    {
        for (size_t i = 2; i + 1 < bytes.size(); i += 2)
        {
            const unsigned c = static_cast<unsigned char>(bytes[i]) | static_cast<unsigned char>(bytes[i + 1])
                                                                          << 8;
            text += c < 128 ? static_cast<char>(c) : '?';
        }
    }
    else
        text = bytes;
    std::vector<std::string> lines;
    std::stringstream ss(text);
    for (std::string line; std::getline(ss, line);)
    {
        while (!line.empty() && line.back() == '\r')
            line.pop_back();
        lines.push_back(line);
    }
    return lines;
}

// Projected coordinates of geographic ones (degrees) by cs2cs, in UTM zone 10 on WGS84.
inline std::vector<std::pair<double, double>>
Cs2csUtm10(const std::vector<std::pair<double, double>>& lonLatDeg)
{
    static int calls = 0;
    const std::string in =
        std::filesystem::temp_directory_path() /
        ("orva-script-cs2cs-" + std::to_string(::getpid()) + "-" + std::to_string(++calls));
    {
        std::ofstream out(in);
        for (const auto& [lon, lat] : lonLatDeg)
        {
            char row[96];
            std::snprintf(row, sizeof row, "%.12f %.12f\n", lon, lat);
            out << row;
        }
    }
    std::vector<std::pair<double, double>> result;
    const std::string command =
        "cs2cs -f %.6f +proj=longlat +datum=WGS84 +to +proj=utm +zone=10 +datum=WGS84 < " + in;
    if (FILE* pipe = ::popen(command.c_str(), "r"))
    {
        double x = 0, y = 0, z = 0;
        while (std::fscanf(pipe, "%lf %lf %lf", &x, &y, &z) == 3)
            result.emplace_back(x, y);
        ::pclose(pipe);
    }
    std::filesystem::remove(in);
    return result;
}

// The project as its file holds it: the open project's file is closed and read back with the
// project's reader; null when it cannot be read.
inline std::unique_ptr<COrvaFieldDoc> ReadBack(COrvaFieldDoc& doc)
{
    const CString project = doc.m_UdfFile.m_strPath;
    doc.m_UdfFile.Close();
    auto back = std::make_unique<COrvaFieldDoc>();
    GetProjectApp().m_strProjectPath = project;
    if (!back->ReadProject())
        return nullptr;
    return back;
}

inline bool HaveCs2cs()
{
    return std::system("command -v cs2cs > /dev/null 2>&1") == 0;
}

// What a script noted: each "#name" line starts an entry, the lines after it are its items.
using Notes = std::map<std::string, std::vector<std::string>>;

// Script lines that note the value of an expression under a name: one line per item, as the
// language writes them (reals with six decimals, booleans "True"/"False"; unset items and empty
// texts write nothing).
inline std::wstring Note(const wchar_t* name, const wchar_t* expression)
{
    return std::wstring(L"v__ = ") + expression + L"\nx__ = writeline(9, \"#" + name +
           L"\")\nx__ = writeline(9, v__)\n";
}

// The same for the first items of an array of reals, each with nine decimals.
inline std::wstring NoteReals(const wchar_t* name, const wchar_t* expression, int items)
{
    std::wstring s = std::wstring(L"v__ = ") + expression + L"\nx__ = writeline(9, \"#" + name + L"\")\n";
    for (int i = 0; i < items; ++i)
        s += L"x__ = writeline(9, format(v__[" + std::to_wstring(i) + L"], \"%.9f\"))\n";
    return s;
}

inline double Real(const Notes& notes, const std::string& name, size_t item = 0)
{
    const auto it = notes.find(name);
    if (it == notes.end() || item >= it->second.size())
    {
        ADD_FAILURE() << "the script noted no item " << item << " of " << name;
        return NAN;
    }
    return std::stod(it->second[item]);
}

class ScriptRoad : public ShellFixture
{
protected:
    void SetUp() override
    {
        UsePrivateRoot();
        ShellFixture::SetUp();
        // Message boxes are answered with OK (questions that hold a text of yesTo with Yes) and
        // kept; a box of a script (an error) ends the script and fails the test, unless the test
        // answers its scripts' boxes itself.
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* w)
            {
                if (auto* box = dynamic_cast<CMessageBoxDlg*>(w))
                {
                    messages.push_back(box->m_strText);
                    if (whileMessageUp)
                        whileMessageUp(box);
                    for (const std::wstring& text : yesTo)
                        if (box->m_strText.Find(text.c_str()) >= 0)
                        {
                            CTestDriver::PressButton(w, IDC_MSG_YES);
                            return;
                        }
                    box->EndDialog(IDOK);
                }
            },
            0);
        // Run Script's file dialog (its title names the script language too) picks the next script.
        CTestDriver::OnText(
            L"Open OrvaBasic file",
            [this](CWnd* w)
            {
                ++picked;
                CTestDriver::SetText(w, IDC_FILE_NAME, L"\\");
                CTestDriver::PressButton(w, IDC_FILE_OK);
                CTestDriver::SetText(w, IDC_FILE_NAME, nextScript.Mid(1));
                CTestDriver::PressButton(w, IDC_FILE_OK);
            },
            0);
        CTestDriver::OnText(
            L"OrvaBasic",
            [this](CWnd* box)
            {
                if (scriptBox)
                {
                    scriptBox(box);
                    return;
                }
                ADD_FAILURE() << "script error: " << Narrow(CTestDriver::GetText(box, AFX_IDC_MSGBOX_TEXT));
                CTestDriver::PressButton(box, box->GetDlgItem(IDCANCEL) ? IDCANCEL : IDOK);
            },
            0);
    }

    // The main window without a receiver, a project in UTM zone 10 (the program's Settings dialog).
    void StartWithProject(const wchar_t* name)
    {
        // No receiver until a test connects one.
        app->WriteProfileInt(L"Persist", L"NoGps", 1);
        StartFrame();
        ASSERT_TRUE(NewProject(name));
        CMainSettingsDlg dlg(app->GetMainFrame());
        ChooseProjection(dlg, 1, L"UTM", L"WGS84", L"Zone 10");
    }

    CString DeviceFile(const wchar_t* name) const { return app->m_DataFolder + name; }

    void WriteScript(const CString& path, const std::wstring& text) const
    {
        std::ofstream out(HostPath(path), std::ios::binary);
        for (wchar_t c : text)
            out << static_cast<char>(c);
    }

    // Tool > Run OrvaBasic Script with the file picked in the file dialog.
    void RunScriptCommand(const CString& path)
    {
        nextScript = path;
        const int before = picked;
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_RUN_SCRIPT, 0);
        EXPECT_EQ(picked, before + 1) << "Run Script showed no file dialog";
    }

    // Runs the script body through Run Script and returns what it noted.
    Notes Run(const std::wstring& body)
    {
        const CString script = DeviceFile(L"road.bas"), out = DeviceFile(L"road.txt");
        std::filesystem::remove(HostPath(out));
        WriteScript(script, L"open \"" + std::wstring(out.GetString()) + L"\" for output text as 9\n" + body +
                                L"close 9\n");
        RunScriptCommand(script);
        Notes notes;
        std::string key;
        for (const std::string& line : ReadLines(HostPath(out)))
        {
            if (!line.empty() && line[0] == '#')
                notes[key = line.substr(1)];
            else if (!key.empty())
                notes[key].push_back(line);
        }
        return notes;
    }

    // Lines of a resident script's handler that write the value of its event to a file of that
    // name in the data folder.
    std::wstring WriteEventFile(const wchar_t* sub, const wchar_t* file) const
    {
        return std::wstring(L"sub ") + sub + L"(v)\nopen \"" + DeviceFile(file).GetString() +
               L"\" for output text as 8\nx = writeline(8, v)\nclose 8\nendsub\n";
    }

    std::vector<CString> messages;
    std::vector<std::wstring> yesTo;
    // Called with each message box of the program before it is answered.
    std::function<void(CMessageBoxDlg*)> whileMessageUp;
    // Answers the boxes of scripts (print, errors) in place of failing the test.
    std::function<void(CWnd*)> scriptBox;
    CString nextScript;
    int picked = 0;
};
} // namespace scriptroad
