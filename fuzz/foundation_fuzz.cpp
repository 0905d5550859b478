// Fuzz target of the foundation's text parsers: the delimited-text tokenizer with its number
// readers, the number parsers, numbered names, message patterns, path splitting and the copy of
// wide text into 8-bit fields; inputs that begin with the compound-file signature are opened as
// compound files.
#include "core/CObject.h"
#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "foundation/CStorageFile.h"
#include "foundation/CTokenizer.h"
#include "foundation/FileHelpers.h"
#include "foundation/NumberHelpers.h"
#include "foundation/TextHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
void TokenizeAll(const CString& text, const CString& delimiters, std::uint8_t flags)
{
    CTokenizer t(text, delimiters, (flags & 1) != 0);
    t.SetTrimLeading((flags & 2) != 0);
    t.SetTrimTrailing((flags & 4) != 0);
    try
    {
        for (int i = 0; i < 10000; ++i)
        {
            bool more = false;
            switch ((i + flags) % 6)
            {
            case 0:
            {
                double d;
                more = t.ReadDouble(d) || !t.GetRemainder().IsEmpty();
                break;
            }
            case 1:
            {
                std::int32_t v;
                more = t.ReadLong(v) || !t.GetRemainder().IsEmpty();
                break;
            }
            case 2:
            {
                std::uint32_t v;
                more = t.ReadULong(v) || !t.GetRemainder().IsEmpty();
                break;
            }
            case 3:
            {
                std::uint16_t v;
                more = t.ReadWord(v) || !t.GetRemainder().IsEmpty();
                break;
            }
            case 4:
            {
                int v;
                more = t.ReadInt(v) || !t.GetRemainder().IsEmpty();
                break;
            }
            default:
            {
                CString f;
                more = t.NextToken(f);
                break;
            }
            }
            if (!more)
                break;
        }
    }
    catch (CException* e)
    {
        e->Delete();
    }
}

void OpenCompoundFile(const std::uint8_t* data, size_t size)
{
    static const bool rootSet = []
    {
        char pattern[] = "/tmp/orva-foundation-fuzz-XXXXXX";
        if (const char* dir = mkdtemp(pattern))
            setenv("ORVA_ROOT", dir, 1);
        return true;
    }();
    (void)rootSet;
    std::filesystem::path host;
    if (!DevicePath::ToHost(L"\\fuzz.stg", host))
        return;
    {
        std::ofstream out(host, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CStorageFile stg;
    if (stg.Open(L"\\fuzz.stg", STGM_READ))
    {
        CStorageStreamFile s;
        if (stg.OpenStream(L"0", s, STGM_READ))
        {
            char buffer[256];
            while (s.Read(buffer, sizeof buffer) == sizeof buffer)
            {
            }
        }
        stg.OpenStorage(L"1", STGM_READ);
        stg.Close();
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    if (size >= 8 && std::memcmp(data, kCompoundSignature, 8) == 0)
    {
        OpenCompoundFile(data, size);
        return 0;
    }
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    const std::string bytes(reinterpret_cast<const char*>(data + 1), size - 1);
    const CString text(CodePage::Utf8ToWide(bytes));
    static const wchar_t* const kDelimiters[4] = {L",", L";", L", \t", L""};
    TokenizeAll(text, kDelimiters[(flags >> 3) & 3], flags);

    double value;
    int left;
    ParseDouble(text, value, left);
    int n;
    GetLeadingInt(text, n);
    CString name = text;
    IncrementNameNumber(name);
    FormatString2(text, L"%1%2", text.Left(8));
    CString drive, folder, title, ext;
    SplitPath(text, drive, folder, title, ext);
    GetFileExtension(text);
    GetParentFolder(text);
    std::vector<char> field(33, 0);
    WideToMultiByte(field.data(), text, 32, (flags & 0x40) != 0);
    std::vector<wchar_t> wide(17, 0);
    CopyWideString(wide.data(), text, 16, false);
    return 0;
}
