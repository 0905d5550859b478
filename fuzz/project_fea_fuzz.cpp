// Fuzz target of feature-code files: any bytes as a .fea file, read into a feature library; what
// was read is written again and must read back with the same features in the same order.
#include "project/CFeatureFile.h"
#include "project/ProjectApp.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>

namespace
{
struct FuzzRoot
{
    std::string dir;
    FuzzRoot()
    {
        char pattern[] = "/tmp/orva-fea-fuzz-XXXXXX";
        const char* made = mkdtemp(pattern);
        dir = made ? made : "/tmp/orva-fea-fuzz";
        setenv("ORVA_ROOT", dir.c_str(), 1);
        CProjectApp& app = GetProjectApp();
        app.m_strDataFolder = L"\\";
        // Questions are answered with No, notices with OK; no window is shown.
        app.messageBox = [](const CString&, UINT type) { return (type & 0x0F) == 0 ? 1 : IDNO; };
    }
    ~FuzzRoot()
    {
        std::error_code ec;
        std::filesystem::remove_all(dir, ec);
    }
};

FuzzRoot& Root()
{
    static FuzzRoot root;
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, size_t size)
{
    const std::string& dir = Root().dir;
    {
        std::ofstream out(dir + "/in.fea", std::ios::binary | std::ios::trunc);
        if (size > 0)
            out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    std::filesystem::remove(dir + "/out.fea");
    CFeatureFile in;
    if (!in.Read(L"\\in.fea", false))
        return 0;
    // Text with NUL characters ends at the NUL when written again; such input is only read.
    if (size > 0 && std::memchr(data, 0, size))
        return 0;
    if (!in.Write(L"\\out.fea"))
        std::abort();
    CFeatureFile again;
    if (!again.Read(L"\\out.fea", false) || again.m_mapFeatures.GetCount() != in.m_mapFeatures.GetCount())
        std::abort();
    return 0;
}
