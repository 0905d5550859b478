// The one device root of a scripthost_tests process, shared by every test file, so that running
// the whole program in one process keeps one ORVA_ROOT (the device paths and the registry store
// follow the first one set): made empty on first use, with the data folder and a private runtime
// folder, and removed at exit.
#pragma once

#include "core/Registry.h"
#include "core/tests/RemoveAtExit.h"

#include <cstdlib>
#include <filesystem>
#include <string>

#include <unistd.h>

inline const std::filesystem::path& ScriptTestRoot()
{
    static const std::filesystem::path root = []
    {
        const std::filesystem::path p =
            std::filesystem::temp_directory_path() / ("scripthost_tests_" + std::to_string(::getpid()));
        std::filesystem::remove_all(p);
        std::filesystem::create_directories(p / "data");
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
