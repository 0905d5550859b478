// A new, empty device root for one fuzz input, so that no input sees files an earlier one left:
// a numbered folder under one folder of the run, set as ORVA_ROOT while the object lives and
// removed with it.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

class FreshRoot
{
public:
    explicit FreshRoot(const char* target)
    {
        static unsigned serial = 0;
        // The folder is made before the removal is arranged, so that it still exists when that runs.
        static const bool removedAtExit = (RunFolder(), std::atexit(&RemoveRunFolder), true);
        (void)removedAtExit;
        RunFolder() = std::filesystem::temp_directory_path() /
                      (std::string("orva-") + target + "-fuzz-" + std::to_string(::getpid()));
        m_path = RunFolder() / std::to_string(serial++);
        std::filesystem::create_directories(m_path);
        setenv("ORVA_ROOT", m_path.c_str(), 1);
    }
    ~FreshRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(m_path, ec);
    }
    FreshRoot(const FreshRoot&) = delete;
    FreshRoot& operator=(const FreshRoot&) = delete;

    const std::filesystem::path& Path() const { return m_path; }
    std::string Dir() const { return m_path.string(); }

private:
    static std::filesystem::path& RunFolder()
    {
        static std::filesystem::path folder;
        return folder;
    }
    static void RemoveRunFolder()
    {
        std::error_code ec;
        if (!RunFolder().empty())
            std::filesystem::remove_all(RunFolder(), ec);
    }

    std::filesystem::path m_path;
};
