/*
 * Makes one temporary host folder per process, names it in ORVA_ROOT as the device root, and hands
 * out emptied subfolders of it as handheld paths.
 */
#include "TestRoot.h"

#include "core/DevicePath.h"
#include "core/tests/RemoveAtExit.h"

#include <cstdlib>
#include <string>
#include <unistd.h>

namespace
{
std::filesystem::path MakeRoot()
{
    // mkdtemp overwrites the six X characters in place, so the pattern has to be a writable
    // string.
    std::string pattern = (std::filesystem::temp_directory_path() / "orva-foundation-XXXXXX").string();
    const char* dir = mkdtemp(pattern.data());
    std::filesystem::path root = dir ? dir : std::filesystem::temp_directory_path() / "orva-foundation";
    setenv("ORVA_ROOT", root.c_str(), 1);
    // Only a folder mkdtemp created is removed; the fixed fallback folder stays.
    if (dir)
        RemoveAtExit(root); // when the test program ends
    return root;
}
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
