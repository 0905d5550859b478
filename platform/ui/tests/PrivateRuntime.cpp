// Every test process publishes its windows into a runtime folder of its own, so that tests run in
// parallel (and any real program of the user) never see each other's windows in a walk or a
// FindWindow. Tests that start peer programs pass the folder on through the environment.
#include <cstdlib>
#include <filesystem>
#include <string>

#include <stdlib.h>

namespace
{
struct PrivateRuntimeFolder
{
    std::filesystem::path dir;
    PrivateRuntimeFolder()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orvaT.XXXXXX").string();
        if (mkdtemp(pattern.data()) == nullptr)
            return;
        dir = pattern;
        setenv("XDG_RUNTIME_DIR", pattern.c_str(), 1);
    }
    ~PrivateRuntimeFolder()
    {
        std::error_code ec;
        if (!dir.empty())
            std::filesystem::remove_all(dir, ec);
    }
} g_privateRuntime;
} // namespace
