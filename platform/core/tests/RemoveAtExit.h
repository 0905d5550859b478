// Removes a test process's own temporary folder when the process ends normally, so that test runs
// leave nothing behind in the temporary folder. Only the process that asked removes it: a child
// forked from a test does not take the folder away from its parent.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

inline void RemoveAtExit(const std::filesystem::path& folder)
{
    static std::string s_folder;
    static pid_t s_owner = 0;
    const bool first = s_folder.empty();
    s_folder = folder.string();
    s_owner = ::getpid();
    if (first)
        std::atexit(
            []
            {
                if (::getpid() != s_owner || s_folder.empty())
                    return;
                std::error_code ec;
                std::filesystem::remove_all(s_folder, ec);
            });
}
