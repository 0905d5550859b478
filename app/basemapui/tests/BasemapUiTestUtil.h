// Helpers of the basemap user interface tests: a private device root, the test application with
// its main window, GDAL's command-line tools for tables that are not ours, a value source that
// stands for an attribute table, and the folder snapshots go to.
#pragma once

#include "TestPaths.h"
#include "basemap/tests/TestBasemapServices.h"
#include "basemapui/tests/TestBasemapUiServices.h"
#include "basemapui/CTheme.h"

#include "foundation/MessageDialogs.h"
#include "res/FoundationRes.h"

#include "core/DevicePath.h"
#include "core/Registry.h"
#include "core/tests/RemoveAtExit.h"
#include "ui/TestDriver.h"
#include "ui/WinApp.h"
#include "ui/Wnd.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <deque>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include <unistd.h>

namespace bmui
{
namespace fs = std::filesystem;

inline const fs::path& Root()
{
    static const fs::path root = []
    {
        std::string pattern = (fs::temp_directory_path() / "orvabasemapui-XXXXXX").string();
        std::vector<char> buffer(pattern.begin(), pattern.end());
        buffer.push_back('\0');
        const char* made = mkdtemp(buffer.data());
        fs::path p = made ? fs::path(made) : fs::temp_directory_path() / "orvabasemapui-tests";
        fs::create_directories(p);
        setenv("ORVA_ROOT", p.c_str(), 1);
        RemoveAtExit(p);
        // The storage folder (where layer information files go) exists from the program's
        // start-up on.
        fs::create_directories(p / "Built-in Storage" / "ORVA");
        CTestDriver::Arm();
        EnsureBasemapUiResources();
        return p;
    }();
    return root;
}

// Every test starts with an empty device root and so an empty profile, as in a process of its
// own: the files and profile keys a test leaves behind never reach the next test of the program.
class CEmptyRootEachTest : public ::testing::EmptyTestEventListener
{
    void OnTestStart(const ::testing::TestInfo&) override
    {
        const fs::path& root = Root();
        RegReloadStore(); // the profile is read again, from the emptied root, when next used
        std::error_code ec;
        for (const fs::directory_entry& entry : fs::directory_iterator(root, ec))
            fs::remove_all(entry.path(), ec);
        fs::create_directories(root / "Built-in Storage" / "ORVA");
    }
};
inline const bool kEmptyRootEachTest = []
{
    ::testing::UnitTest::GetInstance()->listeners().Append(new CEmptyRootEachTest);
    return true;
}();

// A fresh folder of the device root; its handheld path ("\name\").
inline std::wstring Folder(const std::string& name)
{
    fs::path host = Root() / name;
    fs::remove_all(host);
    fs::create_directories(host);
    return L"\\" + std::wstring(name.begin(), name.end()) + L"\\";
}

inline fs::path Host(const std::wstring& devicePath)
{
    Root();
    fs::path host;
    EXPECT_TRUE(DevicePath::ToHost(devicePath.c_str(), host));
    return host;
}

inline std::string Narrow(const CString& s)
{
    std::string out;
    for (int i = 0; i < s.GetLength(); ++i)
        out += s[i] < 128 ? static_cast<char>(s[i]) : '?';
    return out;
}

inline void WriteText(const fs::path& p, const std::string& text)
{
    std::ofstream(p, std::ios::binary) << text;
}

inline std::string ReadText(const fs::path& p)
{
    std::ifstream in(p, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// The application object of the test program (one per process) with a main window.
inline CWnd& TestMainWindow()
{
    Root();
    static CWinApp* app = AfxGetApp() ? AfxGetApp() : new CWinApp(L"Orva Field");
    static CWnd main;
    if (!main.m_hWnd)
        main.CreateEx(0, nullptr, L"Main", WS_POPUP | WS_VISIBLE, 0, 0, 240, 320, nullptr, nullptr);
    app->m_pMainWnd = &main;
    if (!app->m_pszRegistryKey)
        app->SetRegistryKey(L"Orva Test");
    return main;
}

inline std::string Run(const std::string& command, int* status = nullptr)
{
    std::string out;
    if (FILE* p = popen((command + " 2>&1").c_str(), "r"))
    {
        char buf[4096];
        size_t n;
        while ((n = fread(buf, 1, sizeof buf, p)) > 0)
            out.append(buf, n);
        const int rc = pclose(p);
        if (status)
            *status = rc;
    }
    return out;
}

inline bool HaveOgr()
{
    static const bool have = [] { int rc = -1; Run("ogr2ogr --version", &rc); return rc == 0; }();
    return have;
}

#define REQUIRE_OGR()                                                                              \
    do                                                                                             \
    {                                                                                              \
        if (!bmui::HaveOgr())                                                                      \
            GTEST_SKIP() << "ogr2ogr (GDAL) is not installed";                                     \
    } while (0)

// A point shapefile made by ogr2ogr from a CSV text (columns x and y place the points; the other
// columns become the attribute table, typed by GDAL's detection).
inline bool MakeShapefileFromCsv(const std::wstring& shp, const std::string& csv)
{
    const fs::path host = Host(shp);
    const fs::path csvPath = host.parent_path() / (host.stem().string() + "_src.csv");
    WriteText(csvPath, csv);
    int rc = -1;
    const std::string out = Run("ogr2ogr -f 'ESRI Shapefile' '" + host.string() + "' '" + csvPath.string() +
                                    "' -oo X_POSSIBLE_NAMES=x -oo Y_POSSIBLE_NAMES=y -oo AUTODETECT_TYPE=YES",
                                &rc);
    EXPECT_EQ(rc, 0) << out;
    return rc == 0 && fs::exists(host);
}

// A value source standing for a table of one field.
class CTableSource : public IThemeValueSource
{
public:
    CTableSource(int type, std::vector<std::wstring> values) : m_nType(type), m_Values(std::move(values)) {}
    CString GetName() const override { return L"table.shp"; }
    bool HasTable() override { return m_bHasTable; }
    bool OpenField(const CString& field, int& fieldType, int& recordCount) override
    {
        if (field != L"F")
            return false;
        fieldType = m_nType;
        recordCount = static_cast<int>(m_Values.size());
        return true;
    }
    bool GetValue(int record, CString& value) override
    {
        if (record < 1 || record > static_cast<int>(m_Values.size()))
            return false;
        value = m_Values[static_cast<size_t>(record) - 1].c_str();
        ++m_nReads;
        return true;
    }
    int m_nType;
    std::vector<std::wstring> m_Values;
    bool m_bHasTable = true;
    int m_nReads = 0;
};

// Answers the program's message boxes while it lives: records each text and answers Yes/No boxes
// from the queue (No when it is empty), OK boxes with OK.
struct CMessages
{
    CMessages()
    {
        Root();
        CTestDriver::Reset();
        CTestDriver::Arm();
        CTestDriver::OnDialog(
            IDD_MESSAGEBOX,
            [this](CWnd* box)
            {
                auto* dlg = static_cast<CMessageBoxDlg*>(box);
                shown.push_back(Narrow(dlg->m_strText));
                int answer = IDOK;
                if ((dlg->m_nFlags & 0x0F) != 0)
                {
                    answer = answers.empty() ? IDNO : answers.front();
                    if (!answers.empty())
                        answers.pop_front();
                }
                dlg->EndDialog(answer);
            },
            0);
    }
    ~CMessages()
    {
        CTestDriver::Reset();
        CTestDriver::Arm();
    }
    std::vector<std::string> shown;
    std::deque<int> answers;
};

inline fs::path SnapshotPath(const char* name)
{
    fs::path dir;
#ifdef ORVA_SNAPSHOT_DIR
    dir = ORVA_SNAPSHOT_DIR;
#else
    dir = fs::current_path() / "snapshots";
#endif
    fs::create_directories(dir);
    return dir / name;
}
} // namespace bmui
