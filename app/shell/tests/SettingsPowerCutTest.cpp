// A setting changed while the program runs is in the profile's store shortly after, not only at
// a clean exit: the real program changes Log With (through its start-up script, as a user's
// script or menu does), is killed as a power cut kills it, and the next start has the setting.
#include "ProcessUtil.h"
#include "TestPaths.h"

#include <filesystem>
#include <fstream>
#include <string>

namespace
{
// Whether the store has the DWORD value under the program's "Persist" section.
bool StoreHas(const std::string& store, const std::string& value)
{
    const size_t persist = store.find("\"ORVA Varira\" \"Persist\"\n");
    if (persist == std::string::npos)
        return false;
    const size_t next = store.find("\nkey ", persist + 1);
    return store.substr(persist, next == std::string::npos ? next : next - persist).find(value) !=
           std::string::npos;
}
} // namespace

TEST(SettingsPowerCut, LogWithChangedWhileRunningIsThereAfterAKill)
{
    const ChildEnv env = MakeChildEnv("settingskill");
    ASSERT_TRUE(MakeDemoRoot(env, "settingskill"));
    const std::string storePath = env.root + "/.registry";
    const std::string manual = "value \"LogMode\" 4 x 00000000";
    ASSERT_FALSE(StoreHas(ReadText(storePath), manual)) << "the demo logs with the GPS";
    const std::filesystem::path program =
        std::filesystem::path(env.root) / "Program Files" / std::filesystem::path(ORVAFIELD_EXE).filename();
    std::filesystem::create_directories(program);
    std::ofstream(program / "startup.bas") << "x = orva_set_logmode(0)\n";

    const std::string err = env.root + "/../program.err";
    {
        Child running(
            env, {ORVAFIELD_EXE, "--screenshot=" + env.root + "/../a.png", "--seconds=120", "Demo.UDF"}, err);
        ASSERT_TRUE(running.Started());
        // The store gets the change while the program runs (the limit only bounds a failure).
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(90);
        while (!StoreHas(ReadText(storePath), manual) && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
        ASSERT_TRUE(StoreHas(ReadText(storePath), manual)) << ReadText(storePath) << ReadText(err);
        ::kill(running.Pid(), SIGKILL);
        EXPECT_EQ(running.Wait(std::chrono::seconds(30)), -1) << "ended by the signal";
    }
    // The next start reads the setting (and, exiting cleanly, keeps it: a start that had read
    // "GPS" would store that back).
    std::filesystem::remove(program / "startup.bas");
    Child next(env, {ORVAFIELD_EXE, "--screenshot=" + env.root + "/../b.png", "--seconds=3", "Demo.UDF"},
               err);
    ASSERT_TRUE(next.Started());
    EXPECT_EQ(next.Wait(std::chrono::seconds(120)), 0) << ReadText(err);
    EXPECT_TRUE(StoreHas(ReadText(storePath), manual)) << ReadText(storePath);
    RemoveChildEnv(env);
}
