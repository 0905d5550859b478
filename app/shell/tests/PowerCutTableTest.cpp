// The program killed by a power cut at each of the file operations an action makes. The real
// program runs the action from its start-up script; the file layer ends the process at once in
// place of its nth write, flush, change of length or rename of the files concerned
// (ORVA_POWER_CUT), for n = 1, 2, ... until the action runs through. After each cut the program
// starts again and opens the project, the settings are the last ones or the ones before, and the
// project holds its points as before or as after the action.
#include "BasemapRoad.h"
#include "ComingDevice.h"
#include "ProcessUtil.h"
#include "TestPaths.h"

#include "attributes/CEditFeatureCodesDlg.h"
#include "basemap/CBasemap.h"
#include "basemap/CVectorLayer.h"
#include "shape/CShapefileObject.h"
#include "core/DevicePath.h"
#include "core/FileFaults.h"
#include "gps/CGPSEngine.h"
#include "logging/CLogByIntervalDlg.h"
#include "logging/CLoggedDataDlgs.h"
#include "logging/CPointSelectDlg.h"
#include "mapcontrol/CMapControl.h"
#include "project/CFeatureFile.h"
#include "project/COrvaFieldDoc.h"
#include "project/CUdfFeatureRecord.h"
#include "res/ExportRes.h"
#include "res/FeatureCodesRes.h"
#include "res/LoggingRes.h"
#include "res/MapControlRes.h"
#include "res/NavigationRes.h"
#include "res/ShellRes.h"

#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <map>
#include <sstream>
#include <string>
#include <vector>

namespace
{
namespace fs = std::filesystem;

const char kProject[] = "\\Built-in Storage\\ORVA\\Demo.UDF";

bool StoreHas(const std::string& store, const std::string& value)
{
    const size_t persist = store.find("\"ORVA Varira\" \"Persist\"\n");
    if (persist == std::string::npos)
        return false;
    const size_t next = store.find("\nkey ", persist + 1);
    return store.substr(persist, next == std::string::npos ? next : next - persist).find(value) !=
           std::string::npos;
}

// The kill points of an action of `operations` file operations: every one, or for a long action
// every k-th (at most `most` of them, the first among them) and every one of its last `tail` (where
// an action puts its files in place by renames, its last operations), with the last, so that the
// table keeps its time. `most` 0: every one.
std::vector<unsigned> SampledKillPoints(unsigned operations, unsigned most, unsigned tail = 0)
{
    std::vector<unsigned> points;
    if (most == 0 || operations <= most + tail)
    {
        for (unsigned n = 1; n <= operations; ++n)
            points.push_back(n);
        return points;
    }
    const unsigned head = operations - tail;
    const unsigned step = (head + most - 1) / most;
    for (unsigned n = 1; n <= head; n += step)
        points.push_back(n);
    for (unsigned n = head + 1; n <= operations; ++n)
        points.push_back(n);
    if (points.back() != operations)
        points.push_back(operations);
    return points;
}

// What a script wrote with writeline (UTF-16 text), as plain characters.
std::string ScriptText(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    std::string text;
    for (char c; in.get(c);)
        if (c > 0 && c != '\r' && c != '\n')
            text += c;
    return text;
}

struct Row
{
    const char* action;
    std::string script;  // run at start-up, after the project is opened
    std::string cutPath; // the files whose operations are counted, below the device root
};

class PowerCutTable
{
public:
    explicit PowerCutTable(const std::string& name) : m_name(name)
    {
        m_env = MakeChildEnv(name);
        m_ready = MakeDemoRoot(m_env, name);
        m_program = fs::path(m_env.root) / "Program Files" / fs::path(ORVAFIELD_EXE).filename();
        m_pristine = fs::path(m_env.root).parent_path() / "pristine";
        std::error_code ec;
        fs::create_directories(m_program, ec);
        fs::copy(m_env.root, m_pristine, fs::copy_options::recursive, ec);
        m_ready = m_ready && !ec;
    }
    ~PowerCutTable() { RemoveChildEnv(m_env); }
    bool Ready() const { return m_ready; }
    const ChildEnv& Env() const { return m_env; }

    // The root as the demo made it.
    void Restore()
    {
        std::error_code ec;
        fs::remove_all(m_env.root, ec);
        fs::copy(m_pristine, m_env.root, fs::copy_options::recursive, ec);
        fs::create_directories(m_program, ec);
    }
    // Starts the program with the start-up script, ending itself after `seconds`; the power is cut
    // at the nth operation (0: none).
    std::unique_ptr<Child> Start(const std::string& script, const std::string& cutPath, unsigned n,
                                 const std::string& tag, int seconds = 3)
    {
        std::ofstream(m_program / "startup.bas") << "x = orva_udf_openproject(\"" << kProject << "\")\n"
                                                 << script;
        std::vector<std::string> extra;
        if (n > 0)
            extra.push_back("ORVA_POWER_CUT=" + std::to_string(n) + ":" + m_env.root + "/" + cutPath);
        const std::string err = m_env.root + "/../" + tag + ".err";
        return std::make_unique<Child>(m_env,
                                       std::vector<std::string>{ORVAFIELD_EXE,
                                                                "--screenshot=" + m_env.root + "/../" + tag + ".png",
                                                                "--seconds=" + std::to_string(seconds)},
                                       err, extra);
    }
    // Runs the program as Start does and waits for its end. The exit code: 137 for a cut, 0 for a
    // run that ended by itself.
    int Run(const std::string& script, const std::string& cutPath, unsigned n, const std::string& tag)
    {
        const std::unique_ptr<Child> child = Start(script, cutPath, n, tag);
        if (!child->Started())
            return -2;
        return child->Wait(std::chrono::seconds(180));
    }
    // Start-up script lines that write the value of the expression to the file (in the program's
    // folder) when the script comes to them.
    std::string WriteFileLine(const std::string& name, const std::string& value = "1") const
    {
        const std::string device = "\\Program Files\\" + fs::path(ORVAFIELD_EXE).filename().string() + "\\" + name;
        return "open \"" + device + "\" for output text as 9\nx = writeline(9, " + value + ")\nclose 9\n";
    }
    fs::path Program() const { return m_program; }
    // Runs the program with the start-up script and kills it (SIGKILL) `settle` after the script
    // has run through; false when the script never ran through.
    bool RunAndKill(const std::string& script, std::chrono::milliseconds settle)
    {
        const fs::path up = m_program / "up.txt";
        fs::remove(up);
        const std::unique_ptr<Child> run = Start(script + WriteFileLine("up.txt"), "", 0, "cut", 120);
        if (!run->Started())
            return false;
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(120);
        while (!fs::exists(up) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        if (!fs::exists(up))
            return false;
        std::this_thread::sleep_for(settle);
        ::kill(run->Pid(), SIGKILL);
        return run->Wait(std::chrono::seconds(30)) == -1;
    }
    // The project's point count as the program reads it after a start (-1: it did not open).
    int PointsAfterAStart(const std::string& tag)
    {
        const std::string device =
            "\\Program Files\\" + fs::path(ORVAFIELD_EXE).filename().string() + "\\count.txt";
        fs::remove(m_program / "count.txt");
        const int code = Run("n = orva_udf_getnumpoints()\nopen \"" + device +
                                 "\" for output text as 9\nx = writeline(9, n)\nclose 9\n",
                             "", 0, tag);
        const std::string text = ScriptText(m_program / "count.txt");
        if (code != 0 || text.empty())
            return -1;
        return std::atoi(text.c_str());
    }
    std::string Store() const { return ReadText(m_env.root + "/.registry"); }

private:
    std::string m_name;
    ChildEnv m_env;
    fs::path m_program, m_pristine;
    bool m_ready = false;
};
} // namespace

TEST(PowerCut, EveryKillPointOfASettingsChangeAndALoggedPointLeavesTheLastStateOrTheOneBefore)
{
    const std::string manual = "value \"LogMode\" 4 x 00000000";
    const Row rows[] = {
        {"a settings change (Log With: Manual)", "x = orva_set_logmode(0)\n", ".registry"},
        {"a logged point with an attribute", "x = orva_log(\"Pole\", \"p\", 0.8, -2.1, 3, \"Tag\", \"A\")\n",
         "Built-in Storage/ORVA/Demo.UDF"},
    };
    PowerCutTable table("powercut");
    ASSERT_TRUE(table.Ready());
    const int pointsBefore = table.PointsAfterAStart("before");
    ASSERT_GT(pointsBefore, 0) << "the demo project opens";
    table.Restore();
    ASSERT_FALSE(StoreHas(table.Store(), manual)) << "the demo logs with the GPS";
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.action);
        unsigned cuts = 0;
        for (unsigned n = 1; n <= 60; ++n)
        {
            SCOPED_TRACE("power cut at operation " + std::to_string(n));
            table.Restore();
            const int code = table.Run(row.script, row.cutPath, n, "cut");
            if (code == 0)
                break; // the action ran through: every one of its operations has been a kill point
            ASSERT_EQ(code, 137) << "the program ended otherwise";
            ++cuts;
            // The settings: a whole store (the demo's own value is there) with Log With as it was
            // before the change or as the change made it.
            const std::string store = table.Store();
            EXPECT_TRUE(StoreHas(store, "value \"Been here\" 4 x 01000000")) << store;
            EXPECT_TRUE(!StoreHas(store, "value \"LogMode\"") || StoreHas(store, manual) ||
                        StoreHas(store, "value \"LogMode\" 4 x 01000000"))
                << store;
            // The program starts and opens the project, which holds its points as before or as
            // after the action.
            const int points = table.PointsAfterAStart("after");
            const bool logs = row.cutPath != ".registry";
            EXPECT_TRUE(points == pointsBefore || (logs && points == pointsBefore + 1)) << points;
        }
        EXPECT_GT(cuts, 0u) << "the action writes its files";
        std::printf("power cut table: %s: %u kill points, all passing\n", row.action, cuts);
    }
}

// ---- the program's own roads, cut at each of their file operations ---------------------------
// The program in this test process holds a project (a line and a tree logged) and a shapefile
// layer of two squares. Each action runs in a child of the process (fork), as the user's road runs
// it: the dialogs answered, the files written by the program's own code. The file layer ends the
// child at its nth write, flush, change of length or rename inside the data folder, for n = 1, 2,
// ... up to the number of operations the action makes when nothing stops it. After each cut every
// file of the action reads as it did before the action or as the action leaves it (the project as
// its reader reads it, a shapefile set as GDAL's ogrinfo lists it, other files byte for byte), and
// the real program starts on a copy of the data and opens the project.
namespace
{
enum class Reading
{
    Bytes,
    Project,
    Shapefile,
};

struct CutFile
{
    CString device;
    Reading reading;
};

class PowerCutRoad : public BasemapRoad
{
protected:
    std::string State(const CutFile& f)
    {
        const fs::path host = HostPath(f.device);
        if (!fs::exists(host))
            return "<none>";
        switch (f.reading)
        {
        case Reading::Project:
            return ProjectContent(host);
        case Reading::Shapefile:
        {
            // A set whose files hold the same bytes as one listed before lists the same: ogrinfo
            // is asked only for sets not seen yet (it is the slow part of a kill point).
            std::string key = host.parent_path().string() + "\n";
            std::map<std::string, fs::path> members;
            std::error_code ec;
            for (const auto& entry : fs::directory_iterator(host.parent_path(), ec))
            {
                std::string name = entry.path().filename().string(), stem = entry.path().stem().string();
                for (std::string* text : {&name, &stem})
                    for (char& c : *text)
                        c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                std::string own = host.stem().string();
                for (char& c : own)
                    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
                if (stem == own && (name == own + ".SHP" || name == own + ".SHX" || name == own + ".DBF"))
                    members[name] = entry.path();
            }
            for (const auto& [name, path] : members)
            {
                std::ifstream in(path, std::ios::binary);
                key += name + ":" + std::string(std::istreambuf_iterator<char>(in), {}) + "\n";
            }
            auto known = m_listings.find(key);
            if (known == m_listings.end())
                known = m_listings.emplace(key, OgrInfoListing(host.string())).first;
            // The projection file belongs to the set: a set is as before or as after with it.
            fs::path prj = host;
            prj.replace_extension(".PRJ");
            std::ifstream in(prj, std::ios::binary);
            return known->second + "\nprojection: " +
                   (in ? std::string(std::istreambuf_iterator<char>(in), {}) : std::string("<none>"));
        }
        default:
        {
            std::ifstream in(host, std::ios::binary);
            return std::string(std::istreambuf_iterator<char>(in), {});
        }
        }
    }
    // Every file of the data folder, as it is now: what a cut action is undone to.
    void KeepDataFolder()
    {
        m_kept.clear();
        std::error_code ec;
        for (const auto& entry : fs::recursive_directory_iterator(HostPath(app->m_DataFolder), ec))
            if (entry.is_regular_file())
            {
                std::ifstream in(entry.path(), std::ios::binary);
                m_kept[entry.path()] = std::string(std::istreambuf_iterator<char>(in), {});
            }
    }
    // The data folder as it was kept: files written back in place (the program in this process
    // holds some of them open), files the action made removed.
    void RestoreDataFolder()
    {
        std::error_code ec;
        std::vector<fs::path> made;
        for (const auto& entry : fs::recursive_directory_iterator(HostPath(app->m_DataFolder), ec))
            if (entry.is_regular_file() && !m_kept.count(entry.path()))
                made.push_back(entry.path());
        for (const fs::path& p : made)
            fs::remove(p, ec);
        for (const auto& [path, bytes] : m_kept)
            std::ofstream(path, std::ios::binary | std::ios::trunc) << bytes;
    }
    // Runs the action in a child of this process with the data folder's file operations counted,
    // the power cut at the nth (0: none). Its exit code: 137 for a cut, 0 for an action that ran
    // through (its count of file operations in `operations`), 1 for one whose checks failed, -1
    // when it did not end in time.
    int RunInChild(const std::function<void()>& action, unsigned n, unsigned* operations = nullptr)
    {
        const std::string countFile = HostPath(app->m_DataFolder) + "/../powercut.count";
        std::remove(countFile.c_str());
        std::fflush(nullptr);
        // The basemap's drawing thread is ended for the fork and started again afterwards: the
        // child starts its own when an edit needs a pass.
        CWnd* drawTarget = m_Basemap ? m_Basemap->StopDrawThread() : nullptr;
        const pid_t pid = ::fork();
        if (pid == 0)
        {
            // Only this thread lives on in the child: the program's worker threads (the map's
            // raster and basemap passes) are not there to answer, so the main window is hidden
            // and nothing draws the map while the action runs.
            app->GetMainFrame()->ShowWindow(SW_HIDE);
            // The checks of the action that fail in the child (those of the test before it do not
            // count here).
            const ::testing::TestResult& result =
                *::testing::UnitTest::GetInstance()->current_test_info()->result();
            const int partsBefore = result.total_part_count();
            FileFaults::Arm(HostPath(app->m_DataFolder));
            FileFaults::CutPowerAt(n);
            action();
            CTestDriver::DispatchPending();
            const unsigned total = FileFaults::Counted().Total();
            FileFaults::Disarm();
            bool failed = false;
            for (int i = partsBefore; i < result.total_part_count(); ++i)
                failed = failed || result.GetTestPartResult(i).failed();
            std::ofstream(countFile) << total;
            std::fflush(nullptr);
            ::_exit(failed ? 1 : 0);
        }
        if (pid < 0)
        {
            if (drawTarget)
                m_Basemap->StartDrawThread(drawTarget);
            return -2;
        }
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        int status = 0;
        bool late = false;
        while (!late && ::waitpid(pid, &status, WNOHANG) == 0)
        {
            late = std::chrono::steady_clock::now() > end;
            if (late)
            {
                ::kill(pid, SIGKILL);
                ::waitpid(pid, &status, 0);
            }
            else
                std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
        if (drawTarget)
            m_Basemap->StartDrawThread(drawTarget);
        if (late || !WIFEXITED(status))
            return -1;
        if (operations)
            *operations = static_cast<unsigned>(std::atoi(ReadText(countFile).c_str()));
        return WEXITSTATUS(status);
    }
    // The real program started on a copy of the device root's data folder with the project: the
    // number of its points as the program reads them, or -1 when it did not open.
    int ProgramReadsProject()
    {
        const fs::path root = std::getenv("ORVA_ROOT");
        const fs::path data = HostPath(app->m_DataFolder);
        const ChildEnv env = MakeChildEnv("powercutopen");
        const fs::path copy = fs::path(env.root) / fs::relative(data, root);
        std::error_code ec;
        fs::create_directories(copy, ec);
        fs::copy(data, copy, fs::copy_options::recursive | fs::copy_options::overwrite_existing, ec);
        const fs::path program =
            fs::path(env.root) / "Program Files" / fs::path(ORVAFIELD_EXE).filename();
        fs::create_directories(program, ec);
        const std::string countDevice =
            "\\Program Files\\" + fs::path(ORVAFIELD_EXE).filename().string() + "\\count.txt";
        std::ofstream(program / "startup.bas")
            << "x = orva_udf_openproject(\"" << DevicePath::WideToUtf8(m_project.GetString()) << "\")\n"
            << "n = orva_udf_getnumpoints()\nopen \"" << countDevice
            << "\" for output text as 9\nx = writeline(9, n)\nclose 9\n";
        int points = -1;
        {
            Child child(env, {ORVAFIELD_EXE, "--screenshot=" + env.root + "/../open.png", "--seconds=2"},
                        env.root + "/../open.err");
            if (child.Started() && child.Wait(std::chrono::seconds(120)) == 0)
            {
                const std::string text = ScriptText(program / "count.txt");
                if (!text.empty())
                    points = std::atoi(text.c_str());
            }
        }
        RemoveChildEnv(env);
        return points;
    }

    // The action run through once (the files it leaves, the number of its file operations), then
    // cut at each of its operations in turn, the data folder restored before each run.
    // `most` samples the kill points of a long action (SampledKillPoints; 0: every one).
    void RunCuts(const std::string& name, const std::vector<CutFile>& files, const std::function<void()>& action,
                 bool opensProject, unsigned most = 0)
    {
        SCOPED_TRACE(name);
        KeepDataFolder();
        std::vector<std::string> before, after;
        for (const CutFile& f : files)
            before.push_back(State(f));
        const int pointsBefore = opensProject ? ProgramReadsProject() : 0;
        ASSERT_GE(pointsBefore, 0) << "the program opens the project before the action";
        unsigned operations = 0;
        ASSERT_EQ(RunInChild(action, 0, &operations), 0) << "the action runs through";
        for (const CutFile& f : files)
            after.push_back(State(f));
        const int pointsAfter = opensProject ? ProgramReadsProject() : 0;
        ASSERT_GT(operations, 0u) << "the action wrote nothing";
        for (size_t i = 0; i < files.size(); ++i)
            EXPECT_NE(before[i], after[i]) << "the action changed nothing in " << Narrow(files[i].device);
        unsigned passed = 0;
        const std::vector<unsigned> points = SampledKillPoints(operations, most);
        for (unsigned n : points)
        {
            SCOPED_TRACE("power cut at operation " + std::to_string(n));
            // A child can find a lock that another thread of this process held when it forked (only
            // the forking thread lives on in it) and wait for ever: such a run says nothing of the
            // action, and is run again.
            int code = -1;
            for (int run = 0; run < 3 && code == -1; ++run)
            {
                RestoreDataFolder();
                code = RunInChild(action, n);
            }
            EXPECT_EQ(code, 137) << "the child ended otherwise";
            bool good = code == 137;
            for (size_t i = 0; i < files.size(); ++i)
            {
                const std::string now = State(files[i]);
                const bool either = now == before[i] || now == after[i];
                EXPECT_TRUE(either) << Narrow(files[i].device) << " is neither as before nor as after:\n"
                                    << now << "\nbefore:\n"
                                    << before[i] << "\nafter:\n"
                                    << after[i];
                good = good && either;
            }
            if (opensProject)
            {
                const int points = ProgramReadsProject();
                EXPECT_TRUE(points == pointsBefore || points == pointsAfter) << points;
                good = good && (points == pointsBefore || points == pointsAfter);
            }
            passed += good;
        }
        RestoreDataFolder();
        if (points.size() == operations)
            m_table << name << ": " << operations << " kill points, " << passed << " passing\n";
        else
            m_table << name << ": " << operations << " operations, " << points.size() << " kill points, "
                    << passed << " passing\n";
    }
    // The project of these roads (a line of three points and a tree logged, with its file flushed)
    // beside the squares' layer, the catalogue in the program folder.
    void StartWithProjectAndSquares()
    {
        ASSERT_NO_FATAL_FAILURE(StartWithSquares(L"cut.udf"));
        app->m_NoGps = true; // no receiver: its start is not part of these roads
        PlaceProgramCatalogue();
        app->m_CoordSys = 1; // positions typed as easting and northing
        app->m_Units = 0;    // in metres
        m_YesTo = {L"cannot be undone", L"delete this object", L"location will be changed", L"compacted"};
        COrvaFieldDoc* doc = app->GetActiveDoc();
        m_project = doc->m_UdfFile.m_strPath;
        CLogFeature line = NewFeatureToLog(*doc, L"Line", UDF_KIND_LINE);
        for (int i = 0; i < 3; ++i)
            ASSERT_TRUE(LogPointInto(*doc, line, 48.2 + 0.001 * i, 16.37 + 0.002 * i, 1000 + i));
        ASSERT_TRUE(doc->EndFeature(line.Get()));
        CLogFeature tree = NewFeatureToLog(*doc, L"Tree", UDF_KIND_POINT);
        ASSERT_TRUE(LogPointInto(*doc, tree, 48.21, 16.38, 2000));
        doc->m_LogTarget.Reset();
        ASSERT_TRUE(doc->m_UdfFile.Flush());
        m_treeId = tree->GetId();
    }

    static std::string Narrow(const CString& s) { return DevicePath::WideToUtf8(s.GetString()); }

    CString m_project;
    CFeatureId m_treeId;
    std::map<std::string, std::string> m_listings; // ogrinfo's listing of each set's bytes
    std::map<fs::path, std::string> m_kept;
    std::ostringstream m_table;
};
} // namespace

TEST_F(PowerCutRoad, EveryKillPointOfAPointEditAndAFeatureCodeSaveLeavesEachFileAsBeforeOrAfter)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // Each cut runs in a fork of this many-threaded process. The sanitizers' allocators are not
    // made safe for that: a child can inherit a lock another thread held and never end. The
    // table runs in the Release build.
    GTEST_SKIP() << "the forked cuts run in the Release build";
#endif
#endif
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProjectAndSquares());
    const CutFile project{m_project, Reading::Project};

    // Logged Data: the tree's point, Edit, a new height, OK, and Yes to the question.
    RunCuts(
        "Logged Data point edit", {project},
        [&]
        {
            CUdfFeatureRecord* feature = app->GetActiveDoc()->FindFeature(m_treeId);
            ASSERT_NE(feature, nullptr);
            CTestDriver::OnDialog(IDD_EDIT_POINT_LOCATION,
                                  [](CWnd* w)
                                  {
                                      CTestDriver::SetText(w, IDC_EDIT_LOC_HEIGHT, L"123.4");
                                      w->SendMessage(WM_COMMAND, IDOK, 0);
                                  });
            CTestDriver::OnDialog(IDD_LOGGED_DATA_INFO,
                                  [](CWnd* w)
                                  {
                                      auto* dlg = static_cast<CLoggedDataInfoDlg*>(w);
                                      CTestDriver::PressButton(&dlg->m_PointPage, IDC_INFO_EDIT);
                                      w->SendMessage(WM_COMMAND, IDOK, 0);
                                  });
            CLoggedDataInfoDlg info(feature->m_Points.GetHead(), true, app->GetMainFrame());
            info.DoModal();
        },
        true);

    // File > Feature Codes on the project's own library: a type deleted and Save.
    {
        CFeatureFile fea;
        fea.CreateDefaultFeatures();
        ASSERT_TRUE(fea.Write(app->m_DataFolder + L"Cut.fea"));
        GetProjectApp().m_strFeatureFile = L"Cut.fea";
        app->GetActiveDoc()->LoadProjectSideFiles(true, false);
    }
    RunCuts(
        "feature-code save", {{app->m_DataFolder + L"Cut.fea", Reading::Bytes}},
        [&]
        {
            CTestDriver::OnDialog(IDD_EDIT_FEATURE_CODES,
                                  [](CWnd* w)
                                  {
                                      auto* dlg = static_cast<CEditFeatureCodesDlg*>(w);
                                      dlg->m_Tree.SelectItem(dlg->m_Tree.GetRootItem());
                                      CTestDriver::PressButton(w, IDC_FC_DELETE);
                                      CTestDriver::PressButton(w, IDC_FC_SAVE);
                                      w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                  });
            app->GetMainFrame()->SendMessage(WM_COMMAND, ID_FEATURE_CODES, 0);
        },
        true);

    std::printf("power cut table (the program's roads):\n%s", m_table.str().c_str());
}

// ---- roads that need the program's worker threads, each run in a fresh process ---------------
// A basemap edit waits for the map's worker threads, which a forked child does not have. These
// roads run in a new process of this test program, started for the one test with the environment
// naming the road, the operation to cut at and the folders to use; it builds the same state, runs
// the road and leaves its files for this process to read. No fork, so no lock of another thread
// is inherited; a run starts the whole program anew, though, so these rows sample their kill points
// and run in the Release build, as the forked ones do.
namespace
{
const char kFreshRun[] = "ORVA_POWERCUT_FRESH";

// What the environment gives a fresh run: "<road>|<n>|<output folder>|<device root>".
struct FreshRun
{
    std::string road;
    unsigned n = 0;
    fs::path out, root;
};

bool ThisIsAFreshRun(FreshRun& run)
{
    const char* text = std::getenv(kFreshRun);
    if (!text || !*text)
        return false;
    std::vector<std::string> parts;
    std::stringstream in(text);
    for (std::string part; std::getline(in, part, '|');)
        parts.push_back(part);
    if (parts.size() != 4)
        return false;
    run = {parts[0], static_cast<unsigned>(std::strtoul(parts[1].c_str(), nullptr, 10)), parts[2], parts[3]};
    return true;
}

void PutRunText(const fs::path& path, const std::string& text)
{
    std::ofstream(path, std::ios::binary | std::ios::trunc) << text;
}

class PowerCutFreshRoad : public PowerCutRoad
{
protected:
    struct Road
    {
        std::string key;                  // names the road to a fresh run
        std::string name;                 // in the table
        std::function<void()> prepare;    // run before the files are read as they were before
        std::function<void()> action;     // cut at its nth file operation
        std::vector<CutFile> files;       // names within the data folder
        unsigned most = 0, tail = 0;      // the kill points sampled (SampledKillPoints)
    };

    // The fresh runs are of the one test that starts them, whatever share of the tests this
    // process was given: the sharing is not handed on. Called before any thread of the program.
    static void RunOnlyThisTestInFreshRuns()
    {
        for (const char* name : {"GTEST_TOTAL_SHARDS", "GTEST_SHARD_INDEX", "GTEST_SHARD_STATUS_FILE"})
            ::unsetenv(name);
    }

    // In a fresh run: the device root the test gave it (the one SetUp made is removed), before
    // anything of the program starts.
    static void UseGivenRoot(const FreshRun& run)
    {
        const char* made = std::getenv("ORVA_ROOT");
        const fs::path own = made ? made : "";
        fs::create_directories(run.root);
        ::setenv("ORVA_ROOT", run.root.c_str(), 1);
        const fs::path runtime = run.root / ".run";
        fs::create_directories(runtime);
        ::chmod(runtime.c_str(), 0700);
        ::setenv("XDG_RUNTIME_DIR", runtime.c_str(), 1);
        std::error_code ec;
        if (!own.empty() && own != run.root)
            fs::remove_all(own, ec);
    }

    // A fresh run of one road: the files as they are before the action, the action with the power
    // cut at its nth file operation (none for 0), then what it left; the process ends here.
    [[noreturn]] void RunHere(const FreshRun& run, Road& road)
    {
        if (!::testing::Test::HasFailure())
            road.prepare();
        // Read only by the run through (a cut run ends before it could say what it left).
        const auto states = [&]
        {
            std::string text;
            if (run.n == 0)
                for (const CutFile& f : road.files)
                    text += State({app->m_DataFolder + f.device, f.reading}) + "\n----\n";
            return text;
        };
        const std::string before = states();
        PutRunText(run.out / "before", before);
        PutRunText(run.out / "data", Narrow(app->m_DataFolder));
        std::fflush(nullptr);
        FileFaults::Arm(HostPath(app->m_DataFolder));
        FileFaults::CutPowerAt(run.n);
        if (!::testing::Test::HasFailure())
            road.action();
        CTestDriver::DispatchPending();
        const unsigned total = FileFaults::Counted().Total();
        FileFaults::Disarm();
        PutRunText(run.out / "after", states());
        PutRunText(run.out / "count", std::to_string(total));
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }

    // Starts a fresh run of this test for the road, cut at the nth operation; its exit code (137
    // for a cut, 0 for a run through, -1 when it did not end in time).
    int StartFreshRun(const std::string& key, unsigned n, const fs::path& out, const fs::path& root)
    {
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::remove_all(root, ec);
        fs::create_directories(out, ec);
        const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
        const std::string filter = std::string("--gtest_filter=") + info->test_suite_name() + "." + info->name();
        char self[4096] = {};
        const ssize_t length = ::readlink("/proc/self/exe", self, sizeof self - 1);
        if (length <= 0)
            return -2;
        ChildEnv env{root.string(), (out / "run").string()};
        fs::create_directories(env.runtime, ec);
        // What the run leaves in the temporary folder (a device's link) goes with its output.
        fs::create_directories(out / "tmp", ec);
        Child child(env, {std::string(self, static_cast<size_t>(length)), filter},
                    (out / "stderr").string(),
                    {std::string(kFreshRun) + "=" + key + "|" + std::to_string(n) + "|" + out.string() + "|" +
                         root.string(),
                     "TMPDIR=" + (out / "tmp").string()});
        if (!child.Started())
            return -2;
        return child.Wait(std::chrono::seconds(180));
    }

    // The road run through once in a fresh process (the files before and after, the number of its
    // file operations), then cut at each kill point in a fresh process of its own. After each cut
    // the program opens each set as it opens a basemap layer (which finishes or takes back what the
    // cut stopped), and every file reads as before or as after the action.
    void RunFreshCuts(const Road& road)
    {
        SCOPED_TRACE(road.name);
        const fs::path base = fs::path(std::getenv("ORVA_ROOT"));
        const fs::path out = base / "fresh-out", root = base / "fresh";
        ASSERT_EQ(StartFreshRun(road.key, 0, out, root), 0)
            << "the action runs through: " << ReadText((out / "stderr").string());
        const std::string before = ReadText((out / "before").string());
        const std::string after = ReadText((out / "after").string());
        const unsigned operations = static_cast<unsigned>(std::atoi(ReadText((out / "count").string()).c_str()));
        ASSERT_GT(operations, 0u) << "the action wrote nothing";
        ASSERT_NE(before, after) << "the action changed nothing";
        const CString data = CString(L"\\fresh") + CString(DevicePath::Utf8ToWide(ReadText((out / "data").string())).c_str());
        unsigned passed = 0;
        const std::vector<unsigned> points = SampledKillPoints(operations, road.most, road.tail);
        for (unsigned n : points)
        {
            SCOPED_TRACE("power cut at operation " + std::to_string(n));
            const int code = StartFreshRun(road.key, n, out, root);
            EXPECT_EQ(code, 137) << "the run ended otherwise: " << ReadText((out / "stderr").string());
            std::string now;
            for (const CutFile& f : road.files)
            {
                const CString here = data + f.device;
                if (f.reading == Reading::Shapefile)
                {
                    CShapefileObject set;
                    if (set.Open(here, CFile::modeRead))
                        set.Close();
                }
                now += State({here, f.reading}) + "\n----\n";
            }
            const bool either = now == before || now == after;
            EXPECT_TRUE(either) << "neither as before nor as after:\n"
                                << now << "\nbefore:\n"
                                << before << "\nafter:\n"
                                << after;
            passed += code == 137 && either;
        }
        std::error_code ec;
        fs::remove_all(out, ec);
        fs::remove_all(root, ec);
        m_table << road.name << ": " << operations << " operations, " << points.size() << " kill points, "
                << passed << " passing\n";
    }
};
} // namespace

// The squares' shapefile set cut at each file operation of a basemap vertex move and of Compact
// File (after a square was deleted).
TEST_F(PowerCutFreshRoad, EveryKillPointOfABasemapVertexMoveAndACompactLeavesTheSetAsBeforeOrAfter)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // A fresh process per kill point takes several seconds, many more under the sanitizers: the
    // table runs in the Release build. The recovery of a stopped compaction is tested in the
    // sanitizer builds too, by the shape library's own tests.
    GTEST_SKIP() << "the table of fresh runs runs in the Release build";
#endif
#endif
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    FreshRun run;
    const bool fresh = ThisIsAFreshRun(run);
    if (fresh)
    {
        UseGivenRoot(run);
        ASSERT_NO_FATAL_FAILURE(StartWithProjectAndSquares());
        ASSERT_NO_FATAL_FAILURE(ShowBox(CBoundingBox(600950.0, 601250.0, 5338950.0, 5339150.0)));
        m_Map->SendMessage(WM_COMMAND, 32850, 0); // the Basemap Feature mode
    }
    // The west square's first corner selected.
    const auto selectCorner = [&]
    {
        ASSERT_NO_FATAL_FAILURE(DrawPassNow());
        CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(600960.0, 5339140.0));
        CTestDriver::DispatchPending();
        CBasemapVertex corner;
        m_Layer->GetElement(1)->GetPoint(0, corner);
        CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(corner.m_Point.x, corner.m_Point.y));
        CTestDriver::DispatchPending();
        ASSERT_NE(m_Basemap->m_SelElement, nullptr);
        ASSERT_EQ(m_Basemap->m_SelVertexIndex, 0);
    };
    const CString shp = L"squares.shp";
    std::vector<Road> roads = {
        {"move", "basemap vertex move (Edit > Move..., a corner to a new place)", selectCorner,
         [&]
         {
             CTestDriver::OnDialog(IDD_POINT_SELECT,
                                   [](CWnd* w)
                                   {
                                       auto* dlg = static_cast<CPointSelectDlg*>(w);
                                       CTestDriver::TapTab(&dlg->m_Tabs, dlg->m_nTab[2]);
                                       CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_EAST, L"600990.00");
                                       CTestDriver::SetText(&dlg->m_LocationPage, IDC_SEL_NORTH, L"5338980.00");
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                   });
             CTestDriver::OnDialog(IDD_MOVE_BASEMAP_POINT,
                                   [](CWnd* w)
                                   {
                                       CTestDriver::PressButton(w, IDC_MBP_MOVE_POINT);
                                       w->SendMessage(WM_COMMAND, IDOK, 0);
                                       if (::IsWindow(w->m_hWnd) && w->IsWindowVisible())
                                           w->SendMessage(WM_COMMAND, IDCANCEL, 0);
                                   });
             View()->SendMessage(WM_COMMAND, ID_MOVE, 0);
         },
         {{shp, Reading::Shapefile}}},
        {"compact", "Compact File (Edit menu, after a square was deleted)",
         [&]
         {
             ASSERT_NO_FATAL_FAILURE(selectCorner());
             app->GetMainFrame()->SendMessage(WM_COMMAND, ID_DELETE, 0);
             CTestDriver::DispatchPending();
             ASSERT_NO_FATAL_FAILURE(DrawPassNow());
             CTestDriver::Tap(m_Map, m_Map->GetTransformer().WorldToDevice(601150.0, 5339050.0));
             CTestDriver::DispatchPending();
             ASSERT_NE(m_Basemap->m_SelElement, nullptr);
         },
         [&]
         {
             CTestDriver::OnText(L"Compact File...",
                                 [](CWnd* menu) { EXPECT_TRUE(CTestDriver::TapMenuItem(menu, L"Compact File...")); });
             m_Map->SendMessage(WM_COMMAND, 33127, 0);
             CTestDriver::DispatchPending();
         },
         {{shp, Reading::Shapefile}},
         6,
         10},
    };
    if (fresh)
    {
        for (Road& road : roads)
            if (road.key == run.road)
                RunHere(run, road);
        FAIL() << "no road " << run.road;
    }
    // Each kill point is a fresh process that builds the state anew (several seconds): of the
    // compaction's writes of its new files every k-th is one, and every one of its last
    // operations, which put the new set in place.
    RunOnlyThisTestInFreshRuns();
    for (const Road& road : roads)
        RunFreshCuts(road);
    std::printf("power cut table (the program's roads):\n%s", m_table.str().c_str());
}

// File > Export as shapefiles into an empty export folder, cut at each of its file operations:
// each set is there whole (as ogrinfo lists it) with its projection file, or not at all. The
// export writes each set with its projection file beside their names and renames its main file
// last.
TEST_F(PowerCutRoad, AShapefileExportCutAtEachOperationLeavesEachSetAsBeforeOrAfter)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // Forked cuts, as above: the table runs in the Release build.
    GTEST_SKIP() << "the forked cuts run in the Release build";
#endif
#endif
    if (!RoadHaveTool("ogr2ogr") || !RoadHaveTool("ogrinfo"))
        GTEST_SKIP() << "GDAL's ogr2ogr and ogrinfo are not installed";
    ASSERT_NO_FATAL_FAILURE(StartWithProjectAndSquares());
    // File > Export as shapefiles into an empty export folder. The sets it writes are learnt
    // from a first export.
    app->WriteProfileInt(L"Persist", L"ExpFmt", 3);
    CString exportFolder;
    const auto exportShapefiles = [&]
    {
        CTestDriver::OnDialog(IDD_FILE_EXPORT,
                              [&](CWnd* w)
                              {
                                  exportFolder = CTestDriver::GetText(w, IDC_FE_FOLDER);
                                  CTestDriver::PressButton(w, IDC_FE_OVERWRITE);
                                  CTestDriver::PressButton(w, IDC_FE_EXPORT);
                                  static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                              });
        app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    };
    // The export folder is emptied first: an earlier test in this process can have left sets
    // there that this export leaves as they were.
    CTestDriver::OnDialog(IDD_FILE_EXPORT,
                          [&](CWnd* w)
                          {
                              exportFolder = CTestDriver::GetText(w, IDC_FE_FOLDER);
                              static_cast<CDialog*>(w)->EndDialog(IDCANCEL);
                          });
    app->GetMainFrame()->SendMessage(WM_COMMAND, ID_EXPORT);
    ASSERT_FALSE(exportFolder.IsEmpty());
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(HostPath(exportFolder), ec))
            if (entry.is_regular_file())
                fs::remove(entry.path(), ec);
    }
    {
        KeepDataFolder();
        exportShapefiles();
        ASSERT_FALSE(exportFolder.IsEmpty());
    }
    std::vector<CutFile> exported;
    {
        std::error_code ec;
        for (const auto& entry : fs::directory_iterator(HostPath(exportFolder), ec))
        {
            std::string ext = entry.path().extension().string();
            for (char& c : ext)
                c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
            std::wstring device;
            ASSERT_TRUE(DevicePath::ToDevice(entry.path(), device));
            if (ext == ".SHP")
                exported.push_back({CString(device.c_str()), Reading::Shapefile});
            else if (ext == ".PRJ")
                exported.push_back({CString(device.c_str()), Reading::Bytes});
        }
        RestoreDataFolder();
    }
    ASSERT_GE(exported.size(), 4u) << "a line and a tree, each with its projection file";
    // About 175 operations (the projection files are written in many small pieces): every third
    // is a kill point, with the last.
    RunCuts("shapefile export", exported, exportShapefiles, false, 60);
    std::printf("power cut table (the program's roads):\n%s", m_table.str().c_str());

}

// Log by Interval running, a receiver on a terminal sending a fix every 200 ms, when the power
// goes at one of the file operations of its logging. The logging makes a few operations per
// point; the kill points are sampled (every k-th, with the first and the last) to keep the
// table's time. After each cut the program opens the project with File > Open's road, in this
// process: every point the dialog had counted as logged before the cut is there (the number it
// had reached is written beside the run as it goes), none beyond those logged since, and the open
// says that a torn last record was removed exactly when it cut the file shorter, with the number
// of bytes it cut; otherwise it says nothing of the kind. (The file layer's cut stops an
// operation before it begins, so a record is written whole or not at all here; torn records at
// each byte are ProjectFileRoad's.)
TEST_F(PowerCutFreshRoad, IntervalLoggingCutAtItsFileOperationsKeepsEveryPointLoggedBeforeTheCut)
{
#if defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
    // As above: the fresh runs' table runs in the Release build.
    GTEST_SKIP() << "the table of fresh runs runs in the Release build";
#endif
#endif
    constexpr int kPoints = 5;
    FreshRun run;
    if (ThisIsAFreshRun(run))
    {
        UseGivenRoot(run);
        constexpr int kPort = 73;
        devtest::ComingDevice device(kPort);
        ASSERT_NO_FATAL_FAILURE(StartProgram());
        ASSERT_TRUE(NewProject(L"interval.udf"));
        app->m_CoordSys = 0;
        app->m_NoGps = false;
        app->m_DgpsOnly = false;
        app->m_FilterHdop = 0; // the receiver sends no DOP but the HDOP of its GGA
        app->m_GpsEngine.m_bEmulate = false;
        app->m_ReceiverBrand = L"Garmin 17-N";
        app->m_ReceiverPort = kPort;
        app->WriteProfileInt(L"Persist", L"IntervalType", 0);
        app->WriteProfileString(L"Persist", L"IntervalTimeS", L"1.0");
        ASSERT_TRUE(app->ActivateGpsReceiver());
        devtest::WalkingReceiver receiver(device);
        // The dialog's note that its map shows little while it logs.
        CTestDriver::OnText(
            L"Map display is limited",
            [](CWnd* w)
            {
                CTestDriver::PressButton(w, IDOK);
                if (::IsWindow(w->m_hWnd) && ::IsWindowVisible(w->m_hWnd))
                    EndModal(w, IDOK);
            },
            0);
        COrvaFieldDoc* doc = app->GetActiveDoc();
        LibraryTypes library;
        library.Add(L"Track", UDF_KIND_LINE);
        CLogFeature line = NewFeatureToLog(*doc, L"Track", UDF_KIND_LINE);
        ASSERT_TRUE(doc->m_UdfFile.Flush());
        PutRunText(run.out / "data", Narrow(doc->m_UdfFile.m_strPath));
        unsigned total = 0;
        CTestDriver::OnDialog(
            IDD_LOG_INTERVAL,
            [&](CWnd* w)
            {
                auto* dlg = static_cast<CLogByIntervalDlg*>(w);
                // A failure below still closes the dialog.
                const devtest::CancelOnExit closer{w};
                ASSERT_TRUE(PumpUntil([&] { return dlg->m_bGpsValid != 0; }, std::chrono::seconds(30)));
                std::fflush(nullptr);
                FileFaults::Arm(HostPath(app->m_DataFolder));
                FileFaults::CutPowerAt(run.n);
                CTestDriver::PressButton(dlg, IDC_INT_START);
                int told = 0;
                const bool logged = PumpUntil(
                    [&]
                    {
                        if (dlg->m_nPoints != told)
                        {
                            told = dlg->m_nPoints;
                            PutRunText(run.out / "logged", std::to_string(told));
                        }
                        return told >= kPoints;
                    },
                    std::chrono::seconds(60));
                CTestDriver::PressButton(dlg, IDC_INT_PAUSE);
                ASSERT_TRUE(logged) << dlg->m_nPoints << " points";
            });
        {
            CLogByIntervalDlg dlg(std::move(line), L"P1", app->GetMainFrame());
            dlg.DoModal();
        }
        CTestDriver::DispatchPending();
        total = FileFaults::Counted().Total();
        FileFaults::Disarm();
        PutRunText(run.out / "count", std::to_string(total));
        std::fflush(nullptr);
        ::_exit(::testing::Test::HasFailure() ? 1 : 0);
    }

    // Here the program opens each project the cut runs leave.
    RunOnlyThisTestInFreshRuns();
    RoadAnswerMessagesNo(m_Messages);
    ASSERT_NO_FATAL_FAILURE(StartFrame());
    const fs::path base = fs::path(std::getenv("ORVA_ROOT"));
    const fs::path out = base / "fresh-out", root = base / "fresh";
    const auto number = [&](const char* name)
    { return std::atoi(ReadText((out / name).string()).c_str()); };
    ASSERT_EQ(StartFreshRun("interval", 0, out, root), 0)
        << "the logging runs through: " << ReadText((out / "stderr").string());
    const int operations = number("count");
    const int loggedUncut = number("logged");
    ASSERT_GE(loggedUncut, kPoints);
    ASSERT_GT(operations, 0);
    const std::vector<unsigned> points = SampledKillPoints(static_cast<unsigned>(operations), 12);
    unsigned passed = 0, tornTails = 0;
    for (unsigned n : points)
    {
        SCOPED_TRACE("power cut at operation " + std::to_string(n));
        // A project of this process's own is open while the next run writes (nothing of the
        // cut run's is held open here).
        ASSERT_TRUE(NewProject(CString(L"reader") + CString(std::to_wstring(n).c_str()) + L".udf"));
        std::error_code ec;
        fs::remove(out / "logged", ec);
        const int code = StartFreshRun("interval", n, out, root);
        EXPECT_EQ(code, 137) << "the run ended otherwise: " << ReadText((out / "stderr").string());
        const int loggedBeforeCut = fs::exists(out / "logged") ? number("logged") : 0;
        const CString project =
            CString(L"\\fresh") + CString(DevicePath::Utf8ToWide(ReadText((out / "data").string())).c_str());
        const std::uintmax_t cutLength = fs::file_size(HostPath(project), ec);
        m_Messages.clear();
        const bool opened = app->OpenProjectFile(project);
        EXPECT_TRUE(opened) << "the project opens after the cut";
        int held = -1;
        if (opened)
        {
            held = 0;
            for (const auto& [id, feature] : app->GetActiveDoc()->m_Features)
                held += static_cast<int>(feature->m_Points.GetCount());
        }
        const std::uintmax_t openedLength = fs::file_size(HostPath(project), ec);
        EXPECT_GE(held, loggedBeforeCut) << "a point logged before the cut is missing";
        // Beyond the points counted, only those logged since the count was last looked at: the
        // one being written, or two where a busy machine held the look back.
        EXPECT_LE(held, loggedBeforeCut + 2) << "more points than were logged";
        int saidTorn = 0;
        std::wstring torn;
        for (const std::wstring& m : m_Messages)
            if (m.find(L"was incomplete") != std::wstring::npos)
            {
                ++saidTorn;
                torn = m;
            }
        const bool cutShorter = openedLength < cutLength;
        tornTails += cutShorter;
        EXPECT_EQ(saidTorn, cutShorter ? 1 : 0) << "the open cut " << cutLength - openedLength << " bytes";
        if (cutShorter)
            EXPECT_NE(torn.find(L"removed (" + std::to_wstring(cutLength - openedLength) + L" bytes)"),
                      std::wstring::npos)
                << DevicePath::WideToUtf8(torn);
        EXPECT_FALSE(RoadToldOf(m_Messages, L"Unable to read"));
        passed += code == 137 && opened && held >= loggedBeforeCut && held <= loggedBeforeCut + 2 && saidTorn == (cutShorter ? 1 : 0);
    }
    ASSERT_TRUE(NewProject(L"reader.udf"));
    std::error_code ec;
    fs::remove_all(out, ec);
    fs::remove_all(root, ec);
    m_table << "interval logging (" << kPoints << " points): " << operations << " operations, " << points.size()
            << " kill points (" << tornTails << " with a torn last record), " << passed << " passing\n";
    std::printf("power cut table (the program's roads):\n%s", m_table.str().c_str());
}

// ActiveSync's auto-connect, on before a run, switched off in that run (the Ports page's tick
// writes it at once) and the run killed: the next run puts it back on at its exit, as the run cut
// short would have done at its own.
TEST(PowerCut, AnAutoConnectSwitchedOffInARunCutShortIsPutBackByTheNextRun)
{
    PowerCutTable table("autoconnect");
    ASSERT_TRUE(table.Ready());
    const std::string store = table.Env().root + "/.registry";
    const std::string on = "value \"AutoCnct\" 4 x 01000000", off = "value \"AutoCnct\" 4 x 00000000";
    std::ofstream(store, std::ios::app) << "key \"HKEY_CURRENT_USER\" \"ControlPanel\"\n"
                                        << "key \"HKEY_CURRENT_USER\" \"ControlPanel\" \"Comm\"\n"
                                        << on << "\n";
    // The run, killed once started (the settings store writes its changes a moment after they
    // are made).
    ASSERT_TRUE(table.RunAndKill("", std::chrono::seconds(1)));
    // What the run left: auto-connect off.
    std::string text = ReadText(store);
    const size_t at = text.find(on);
    ASSERT_NE(at, std::string::npos) << text;
    text.replace(at, on.size(), off);
    std::ofstream(store, std::ios::trunc) << text;
    // The next run, ended by itself.
    EXPECT_EQ(table.Run("", "", 0, "next"), 0);
    text = ReadText(store);
    EXPECT_NE(text.find(on), std::string::npos) << text;
}

// A redlining mark made in a run (here by its start-up script, as a pen stroke or a script makes
// one) and the run killed a few seconds later: the next run finds the mark in the project's marks.
TEST(PowerCut, ARedliningMarkMadeSecondsBeforeAKillIsThereAtTheNextStart)
{
    PowerCutTable table("redlining");
    ASSERT_TRUE(table.Ready());
    const fs::path count = table.Program() / "count.txt";
    const std::string countMarks = "n = orva_cadnumobjects()\n" + table.WriteFileLine("count.txt", "n");
    const auto marks = [&](const std::string& tag)
    {
        fs::remove(count);
        if (table.Run(countMarks, "", 0, tag) != 0)
            return -1;
        const std::string text = ScriptText(count);
        return text.empty() ? -1 : std::atoi(text.c_str());
    };
    const int before = marks("before");
    ASSERT_GE(before, 0) << "the program did not count the marks";
    ASSERT_TRUE(table.RunAndKill("x = orva_cadrectangle(orva_cadnumobjects() + 100, 0, 0, 10, 10)\n",
                                 std::chrono::seconds(5)));
    EXPECT_EQ(marks("after"), before + 1) << "the mark made before the kill";
}
