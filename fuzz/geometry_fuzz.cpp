// Outside input through the geometry library: the bytes as a text file read line by line (with
// positions taken and revisited) and each line split by the field parser into numbers.
#include "geometry/CParser.h"
#include "geometry/CTextFile.h"

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
const std::filesystem::path& Root()
{
    static const std::filesystem::path root = []
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "orva-geometry-fuzz-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        setenv("ORVA_ROOT", pattern.c_str(), 1);
        return std::filesystem::path(pattern);
    }();
    // The private root goes away with the process.
    static const struct Cleanup
    {
        ~Cleanup()
        {
            std::error_code ec;
            std::filesystem::remove_all(root, ec);
        }
    } cleanup;
    return root;
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    {
        std::ofstream out(Root() / "input.txt", std::ios::binary | std::ios::trunc);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CTextFile file;
    if (!file.Open(L"\\input.txt", 0x4000))
        return 0;
    std::vector<DWORD> starts;
    std::vector<CString> lines;
    CString line;
    for (int n = 0; n < 10000; ++n)
    {
        starts.push_back(file.GetCurrentPosition());
        if (!file.ReadString(line))
            break;
        lines.push_back(line);
        CParser parser(line, L",*", (n & 1) != 0);
        try
        {
            int i = 0;
            double d = 0;
            CString field;
            while (parser.HasMoreFields())
            {
                parser.GetDouble(d);
                parser.GetInt(i);
                parser.GetNextString(field);
                (void)parser.GetRemainingBuffer();
            }
        }
        catch (CException* e)
        {
            e->Delete();
        }
    }
    // Every position taken before a line leads back to that same line.
    for (size_t i = 0; i < lines.size(); ++i)
    {
        if (!file.SeekToPosition(starts[i]) || !file.ReadString(line) || line != lines[i])
            std::abort();
    }
    return 0;
}
