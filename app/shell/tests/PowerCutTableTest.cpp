// The program killed by a power cut at each of the file operations an action makes. The real
// program runs the action from its start-up script; the file layer ends the process at once in
// place of its nth write, flush, change of length or rename of the files concerned
// (ORVA_POWER_CUT), for n = 1, 2, ... until the action runs through. After each cut the program
// starts again and opens the project, the settings are the last ones or the ones before, and the
// project holds its points as before or as after the action.
#include "ProcessUtil.h"
#include "TestPaths.h"

#include <filesystem>
#include <fstream>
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
    // Runs the program with the start-up script; the power is cut at the nth operation (0: none).
    // The exit code: 137 for a cut, 0 for a run that ended by itself.
    int Run(const std::string& script, const std::string& cutPath, unsigned n, const std::string& tag)
    {
        std::ofstream(m_program / "startup.bas") << "x = orva_udf_openproject(\"" << kProject << "\")\n"
                                                 << script;
        std::vector<std::string> extra;
        if (n > 0)
            extra.push_back("ORVA_POWER_CUT=" + std::to_string(n) + ":" + m_env.root + "/" + cutPath);
        const std::string err = m_env.root + "/../" + tag + ".err";
        Child child(m_env,
                    {ORVAFIELD_EXE, "--screenshot=" + m_env.root + "/../" + tag + ".png", "--seconds=3"}, err,
                    extra);
        if (!child.Started())
            return -2;
        return child.Wait(std::chrono::seconds(180));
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
