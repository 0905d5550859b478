// The device root of the script host's test program: one fresh folder under the temporary folder
// for the whole process, named in ORVA_ROOT, with the private runtime folder where windows are
// published. Every test file's helpers use this one root, so that the tests run alike one per
// process (as ctest runs them) and all in one process.
#pragma once

#include "core/Registry.h"
#include "core/tests/RemoveAtExit.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

namespace scripthosttest
{
inline const std::filesystem::path& ProcessRoot()
{
    static const std::filesystem::path root = []
    {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("scripthost_tests_" + std::to_string(::getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p / ".run");
        std::filesystem::permissions(p / ".run", std::filesystem::perms::owner_all,
                                     std::filesystem::perm_options::replace);
        ::setenv("ORVA_ROOT", p.c_str(), 1);
        ::setenv("XDG_RUNTIME_DIR", (p / ".run").c_str(), 1);
        RemoveAtExit(p);
        RegReloadStore();
        return p;
    }();
    return root;
}
} // namespace scripthosttest
