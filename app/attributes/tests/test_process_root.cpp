// Each test process of the attributes works in a device root of its own (a folder under the
// root the run gives), so that test cases run in parallel by ctest never share project files or
// tables.
#include <cstdlib>
#include <filesystem>
#include <string>
#include <system_error>

#include <unistd.h>

namespace
{
struct ProcessRoot
{
    ProcessRoot()
    {
        const char* base = std::getenv("ORVA_ROOT");
        const std::filesystem::path parent =
            base && *base ? std::filesystem::path(base) : std::filesystem::temp_directory_path();
        path = parent / ("attributes-" + std::to_string(::getpid()));
        std::filesystem::create_directories(path);
        setenv("ORVA_ROOT", path.c_str(), 1);
    }
    ~ProcessRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(path, ec);
    }
    std::filesystem::path path;
};
const ProcessRoot kProcessRoot;
} // namespace
