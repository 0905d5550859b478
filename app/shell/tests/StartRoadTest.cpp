// The program's start on the demo device root that ./run.sh prepares, as a second run shows it:
// the start dialog with the sky of the demo walk (the satellites its emulation log reports, played
// by the real GPS engine) and its choices, which open the last project, an existing one or a new
// one. Expected sky places come from the log's own GSV sentences, put on the plot as the sky
// plot's polar layout says (zenith in the centre, north up, east right).
#include "TestPaths.h"
#include "ShellTestUtil.h"

#include "shell/ShellDialogs.h"

#include "devices/SkyPlot.h"
#include "foundation/CFileDialogCE2.h"
#include "project/COrvaFieldDoc.h"
#include "res/DevicesRes.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
struct SkySatellite
{
    int prn = 0, elevation = 0, azimuth = 0;
    bool used = false;
};

struct LoggedSky
{
    std::map<int, SkySatellite> inView; // by PRN, from the GSV sentences
    std::set<int> used;                 // from the GSA sentences
    int gsvCount = -1;                  // the satellites-in-view field of the GSV sentences
    std::set<std::string> ggaUsed, ggaHdop, gsaHdop;
};

std::vector<std::string> Fields(const std::string& line)
{
    std::vector<std::string> f;
    std::stringstream ss(line.substr(0, line.find('*')));
    for (std::string item; std::getline(ss, item, ',');)
        f.push_back(item);
    return f;
}

// The satellites of the emulation log, read as a receiver's user reads the sentences.
LoggedSky ReadSky(const std::string& path)
{
    LoggedSky sky;
    std::ifstream in(path);
    for (std::string line; std::getline(in, line);)
    {
        if (!line.empty() && line.back() == '\r')
            line.pop_back();
        const std::vector<std::string> f = Fields(line);
        if (f.empty())
            continue;
        if (f[0] == "$GPGGA" && f.size() > 8)
        {
            sky.ggaUsed.insert(f[7]);
            sky.ggaHdop.insert(f[8]);
        }
        else if (f[0] == "$GPGSA" && f.size() >= 18)
        {
            for (size_t i = 3; i <= 14; ++i)
                if (!f[i].empty())
                    sky.used.insert(std::stoi(f[i]));
            sky.gsaHdop.insert(f[16]);
        }
        else if (f[0] == "$GPGSV" && f.size() >= 4)
        {
            sky.gsvCount = std::stoi(f[3]);
            for (size_t i = 4; i + 2 < f.size(); i += 4)
            {
                SkySatellite s;
                s.prn = std::stoi(f[i]);
                s.elevation = std::stoi(f[i + 1]);
                s.azimuth = std::stoi(f[i + 2]);
                sky.inView[s.prn] = s;
            }
        }
    }
    for (auto& [prn, s] : sky.inView)
        s.used = sky.used.count(prn) != 0;
    return sky;
}

// The place of a satellite on a plot with this client rectangle: the client shrunk by 4 pixels and
// squared, the zenith in its centre, the horizon on its circle.
CPoint PlaceOnPlot(const CRect& client, const SkySatellite& s)
{
    CRect square(client.left + 4, client.top + 4, client.right - 4, client.bottom - 4);
    const int cut = std::abs(square.Width() - square.Height()) / 2;
    if (square.Width() > square.Height())
        square.DeflateRect(cut, 0);
    else
        square.DeflateRect(0, cut);
    const int cx = square.left + square.Width() / 2, cy = square.top + square.Height() / 2;
    const int radius = square.Height() / 2;
    const double r = (90.0 - s.elevation) * radius / 90.0;
    const double t = (90.0 - s.azimuth) * M_PI / 180.0;
    return CPoint(cx + static_cast<int>(r * std::cos(t)), cy - static_cast<int>(r * std::sin(t)));
}

// Checks every satellite whose place no other satellite's symbol or number covers: a used one is a
// light-grey disc there, one outside the solution a dark-grey disc. Gives how many were looked at.
int CheckSymbols(CWnd* plot, const LoggedSky& sky)
{
    CRect client;
    plot->GetClientRect(&client);
    std::vector<std::pair<SkySatellite, CPoint>> placed;
    for (const auto& [prn, s] : sky.inView)
        placed.emplace_back(s, PlaceOnPlot(client, s));
    int looked = 0;
    for (const auto& [s, p] : placed)
    {
        bool covered = false;
        for (const auto& [other, q] : placed)
            if (other.prn != s.prn && ((std::abs(q.x - p.x) <= 12 && std::abs(q.y - p.y) <= 12) ||
                                       (p.x >= q.x + 4 && p.x <= q.x + 30 && p.y >= q.y - 18 && p.y <= q.y)))
                covered = true;
        if (covered)
            continue;
        ++looked;
        EXPECT_EQ(CTestDriver::GetPixel(plot, p + CPoint(1, 1)),
                  s.used ? RGB(192, 192, 192) : RGB(128, 128, 128))
            << "satellite " << s.prn << " at " << p.x << "," << p.y;
    }
    return looked;
}

class StartRoad : public ShellFixture
{
protected:
    // The demo device root as ./run.sh makes it on the first run, with the emulation log where
    // this program looks for its own.
    void MakeDemoRoot()
    {
        const std::filesystem::path root = std::getenv("ORVA_ROOT");
        RegFlushKey(HKEY_CURRENT_USER);
        ASSERT_EQ(std::system(ORVA_DEMO_ROOT_EXE " > /dev/null"), 0);
        RegReloadStore();
        const std::filesystem::path demo = root / "Program Files" / "orvafield";
        const std::filesystem::path own =
            root / "Program Files" / std::filesystem::read_symlink("/proc/self/exe").filename();
        std::filesystem::create_directories(own);
        for (const char* file : {"Emulation.log", "GPSStatus"})
            std::filesystem::copy_file(demo / file, own / file,
                                       std::filesystem::copy_options::overwrite_existing);
        m_Log = (own / "Emulation.log").string();
        ShellServices() = CShellServices();
        InstallShellServices();
    }
    // Starts the program without a project and answers its start dialog with the button.
    void StartAndChoose(int button)
    {
        app->m_pszRunningName = nullptr;
        CTestDriver::OnDialog(IDD_STARTUP, [button](CWnd* w) { CTestDriver::PressButton(w, button); });
        ASSERT_TRUE(app->InitInstance());
    }
    // The demo project's path on the device.
    CString DemoProject() const { return app->m_DataFolder + L"Demo.UDF"; }
    void TearDown() override
    {
        if (app && app->GetMainFrame())
        {
            CloseSplash();
            app->ExitInstance();
        }
        ShellFixture::TearDown();
    }

    std::string m_Log;
};
} // namespace

// A second start on the demo root shows the start dialog: its sky plot has the walk's satellites,
// each in its place, used ones light and the others dark; the Satellite Signal dialog of the View
// menu shows them too, with a signal bar each.
TEST_F(StartRoad, StartDialogAndSatelliteSignalShowTheWalksSatellites)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot());
    const LoggedSky sky = ReadSky(m_Log);
    // The log's sky agrees with its fixes: as many satellites used as every GGA says, with the
    // GGA's horizontal dilution, all of them in view.
    ASSERT_FALSE(sky.inView.empty()) << "the walk reports its satellites";
    EXPECT_EQ(sky.gsvCount, static_cast<int>(sky.inView.size()));
    ASSERT_EQ(sky.ggaUsed.size(), 1u);
    EXPECT_EQ(static_cast<int>(sky.used.size()), std::stoi(*sky.ggaUsed.begin()));
    EXPECT_EQ(sky.gsaHdop, sky.ggaHdop);
    for (int prn : sky.used)
        EXPECT_TRUE(sky.inView.count(prn)) << "satellite " << prn << " is used but not in view";
    EXPECT_LT(sky.used.size(), sky.inView.size()) << "some satellites are seen but not used";

    std::filesystem::create_directories(ORVA_SNAPSHOT_DIR);
    app->m_pszRunningName = nullptr;
    int drawn = -1, looked = 0;
    CTestDriver::OnDialog(IDD_STARTUP,
                          [&](CWnd* w)
                          {
                              CSkyPlotCtrl* plot = static_cast<CStartupDlg*>(w)->m_pSkyPlot.get();
                              ASSERT_NE(plot, nullptr);
                              PumpUntil([&] { return plot->m_nDrawnCount > 0; }, std::chrono::seconds(60));
                              drawn = plot->m_nDrawnCount;
                              plot->Invalidate(FALSE);
                              plot->UpdateWindow();
                              looked = CheckSymbols(plot, sky);
                              EXPECT_TRUE(
                                  CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/demo_start_sky.png"));
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    ASSERT_TRUE(app->InitInstance());
    EXPECT_EQ(drawn, static_cast<int>(sky.inView.size()));
    EXPECT_GE(looked, 4) << "too few satellites stand clear of the others to be looked at";

    int bars = -1, plotted = -1;
    looked = 0;
    CTestDriver::OnDialog(
        IDD_SATELLITE_SIGNAL,
        [&](CWnd* w)
        {
            auto* dlg = static_cast<CSatelliteSignalDlg*>(w);
            PumpUntil([&] { return dlg->m_SkyPlot.m_nDrawnCount > 0; }, std::chrono::seconds(60));
            plotted = dlg->m_SkyPlot.m_nDrawnCount;
            bars = dlg->m_Bars.m_GpsData.m_nSatsInView;
            dlg->m_SkyPlot.Invalidate(FALSE);
            dlg->m_SkyPlot.UpdateWindow();
            looked = CheckSymbols(&dlg->m_SkyPlot, sky);
            EXPECT_TRUE(CTestDriver::SaveSnapshot(w, ORVA_SNAPSHOT_DIR "/demo_satellite_signal.png"));
            dlg->EndDialog(IDCANCEL);
        });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SKY_PLOT, 0);
    EXPECT_EQ(plotted, static_cast<int>(sky.inView.size()));
    EXPECT_EQ(bars, static_cast<int>(sky.inView.size()));
    EXPECT_GE(looked, 4);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// "Open the last project I used" names the last project on its second line and opens it.
TEST_F(StartRoad, LastProjectButtonOpensTheLastProject)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot());
    app->WriteProfileString(L"Recent File List", L"File1", L"\\Built-in Storage\\ORVA\\Demo.UDF");
    CString label;
    CTestDriver::OnDialog(IDD_STARTUP,
                          [&](CWnd* w)
                          {
                              label = CTestDriver::GetText(w, IDC_STARTUP_LAST);
                              CTestDriver::PressButton(w, IDC_STARTUP_LAST);
                          });
    app->m_pszRunningName = nullptr;
    ASSERT_TRUE(app->InitInstance());
    EXPECT_NE(label.Find(L"\n(Demo.UDF)"), -1);
    ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
    EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath.CompareNoCase(DemoProject()), 0);
    EXPECT_EQ(app->GetActiveDoc()->m_Features.size(), 4u) << "the demo's tree, tree, path and pond";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// "Open an existing project..." shows the file dialog in the data folder; the project chosen there
// opens.
TEST_F(StartRoad, OpenButtonOpensTheProjectChosenInTheDataFolder)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot());
    CString folder;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              folder = static_cast<CFileDialogCE2*>(w)->m_strFolder;
                              CTestDriver::SetText(w, IDC_FILE_NAME, L"Demo.UDF");
                              CTestDriver::PressButton(w, IDC_FILE_OK);
                          });
    ASSERT_NO_FATAL_FAILURE(StartAndChoose(IDC_STARTUP_OPEN));
    ASSERT_TRUE(PumpUntil([&] { return app->IsProjectOpen(); }, std::chrono::seconds(20)));
    EXPECT_EQ(folder.CompareNoCase(app->m_DataFolder), 0);
    EXPECT_EQ(app->GetActiveDoc()->m_UdfFile.m_strPath.CompareNoCase(DemoProject()), 0);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// "Create a new project..." asks for the file in "Create Project File", opened in the data folder
// and proposing a name made from the time; cancelling it leaves the program without a project and
// writes nothing.
TEST_F(StartRoad, NewProjectCancelledInItsFileDialogCreatesNothing)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot());
    const std::filesystem::path data = HostPath(L"\\Built-in Storage\\ORVA");
    const auto before = std::distance(std::filesystem::directory_iterator(data), {});
    CString title, folder, name;
    CTestDriver::OnDialog(IDD_FILE_DIALOG,
                          [&](CWnd* w)
                          {
                              w->GetWindowText(title);
                              folder = static_cast<CFileDialogCE2*>(w)->m_strFolder;
                              name = CTestDriver::GetText(w, IDC_FILE_NAME);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    ASSERT_NO_FATAL_FAILURE(StartAndChoose(IDC_STARTUP_NEW));
    ASSERT_TRUE(PumpUntil([&] { return !title.IsEmpty(); }, std::chrono::seconds(20)));
    EXPECT_EQ(title, CString(L"Create Project File"));
    EXPECT_EQ(folder.CompareNoCase(app->m_DataFolder), 0);
    EXPECT_FALSE(name.IsEmpty()) << "a name made from the time";
    EXPECT_FALSE(app->IsProjectOpen());
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(data), {}), before);
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}

// "startup.bas" of the program folder runs as the program starts, and an entry of the scripts menu
// (a script of the program folder that names a menu) runs its script.
TEST_F(StartRoad, StartupScriptRunsAtStartAndTheScriptsMenuRunsItsEntry)
{
    ASSERT_NO_FATAL_FAILURE(MakeDemoRoot());
    const std::string exe = std::filesystem::read_symlink("/proc/self/exe").filename().string();
    const std::filesystem::path folder = std::filesystem::path(std::getenv("ORVA_ROOT")) / "Program Files" / exe;
    const std::string device = "\\Program Files\\" + exe + "\\";
    auto script = [&](const char* name, const std::string& head, const char* word)
    {
        std::ofstream(folder / name) << head << "open \"" << device << word << ".txt\" for output text as 9\n"
                                     << "x = writeline(9, \"" << word << "\")\nclose 9\n";
    };
    // What a script wrote (UTF-16 text), as plain characters.
    auto written = [&](const char* word)
    {
        std::ifstream in(folder / (std::string(word) + ".txt"), std::ios::binary);
        std::string text;
        for (char c; in.get(c);)
            if (c > 0 && c != '\r' && c != '\n')
                text += c;
        return text;
    };
    for (const char* word : {"startup", "menu"})
        std::filesystem::remove(folder / (std::string(word) + ".txt"));
    // Scripts that other tests of the same process left in the program folder would fill the menu.
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator(folder, error))
        if (entry.path().extension() == ".bas")
            std::filesystem::remove(entry.path());
    script("startup.bas", "", "startup");
    script("menu.bas", "rem toolmenu=Tool\n", "menu");

    app->m_pszRunningName = nullptr;
    CTestDriver::OnDialog(IDD_STARTUP, [](CWnd* w) { static_cast<CDialog*>(w)->EndDialog(IDCANCEL); });
    ASSERT_TRUE(app->InitInstance());
    EXPECT_NE(written("startup").find("startup"), std::string::npos) << "startup.bas did not run";
    EXPECT_EQ(written("menu"), "");

    ASSERT_EQ(app->m_ScriptFiles.size(), 1u);
    EXPECT_NE(app->m_ScriptFiles[0].Find(L"menu.bas"), -1);
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_SCRIPT_FIRST, 0);
    EXPECT_NE(written("menu").find("menu"), std::string::npos) << "the scripts menu's entry did not run";
    EXPECT_TRUE(CTestDriver::Unanswered().empty());
}
