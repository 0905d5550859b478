#include "TestRoot.h"

#include "core/DevicePath.h"

#include <cstdlib>
#include <unistd.h>

namespace
{
std::filesystem::path MakeRoot()
{
    char pattern[] = "/tmp/orva-foundation-XXXXXX";
    const char* dir = mkdtemp(pattern);
    std::filesystem::path root = dir ? dir : "/tmp/orva-foundation";
    setenv("ORVA_ROOT", root.c_str(), 1);
    return root;
}

// Removes the root when the test program ends.
struct RootCleanup
{
    ~RootCleanup()
    {
        std::error_code ec;
        std::filesystem::remove_all(TestRootHost(), ec);
    }
} g_cleanup;
} // namespace

const std::filesystem::path& TestRootHost()
{
    static const std::filesystem::path root = MakeRoot();
    return root;
}

// Made before main, so every use of the device root sees it.
static const bool g_rootMade = !TestRootHost().empty();

CString MakeTestFolder(const wchar_t* name)
{
    const std::filesystem::path host = TestRootHost() / DevicePath::WideToUtf8(name);
    std::error_code ec;
    std::filesystem::remove_all(host, ec);
    std::filesystem::create_directories(host, ec);
    return CString(L"\\") + name;
}
