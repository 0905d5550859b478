// Theme files and user symbol files: the first byte selects the reader. Theme files go through
// the .thm reader from a fresh device root (a huge or negative class count must stay bounded);
// symbol files are read as records from the bytes and from a file of the same bytes.
#include "FreshRoot.h"

#include "basemapui/CTheme.h"
#include "basemapui/CUserSymbolFile.h"
#include "foundation/tests/TestServiceDefaults.h"

#include "ui/TestDriver.h"

#include <cstddef>
#include <cstdint>
#include <fstream>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > (1u << 20))
        return 0;
    // A version message box is closed at once instead of waiting for a user.
    static const bool armed = (CTestDriver::Arm(), InstallTestServiceDefaults(), true);
    (void)armed;
    FreshRoot root("basemapui");
    const bool symbols = data[0] & 1;
    const char* name = symbols ? "usersymbols.dat" : "input.thm";
    {
        std::ofstream out(root.Path() / name, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data + 1), static_cast<std::streamsize>(size - 1));
    }
    if (symbols)
    {
        CUserSymbolFile bytes;
        bytes.ReadRecords(data + 1, size - 1);
        CUserSymbolFile file(L"\\usersymbols.dat");
        file.Load();
        if (file.GetRecords().size() != bytes.GetRecords().size())
            __builtin_trap();
        return 0;
    }
    CTheme theme;
    if (theme.ReadThmFile(L"\\input.thm") && theme.GetClassCount() > 10000)
        __builtin_trap();
    theme.WriteThmFile(L"\\output.thm");
    return 0;
}
