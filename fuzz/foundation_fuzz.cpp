// Fuzz target of the foundation's text parsers: the delimited-text tokenizer with its number
// readers, the number parsers, numbered names, message patterns, path splitting, the copy of
// wide text into 8-bit fields and INI files (read, changed and written back); inputs that begin
// with the compound-file signature are opened as compound files, and their directory and streams
// are read as well by the program's own reader (used for files past 4 GiB). Each input has a device root
// of its own.
#include "FreshRoot.h"
#include "core/CObject.h"
#include "core/CodePage.h"
#include "core/DevicePath.h"
#include "foundation/CIniFile.h"
#include "foundation/CStorageFile.h"
#include "foundation/CompoundDirectory.h"
#include "foundation/CTokenizer.h"
#include "foundation/FileHelpers.h"
#include "foundation/NumberHelpers.h"
#include "foundation/TextHelpers.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>
#include <system_error>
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
                more = t.ReadDouble(d) || t.RemainderLength() > 0;
                break;
            }
            case 1:
            {
                std::int32_t v;
                more = t.ReadLong(v) || t.RemainderLength() > 0;
                break;
            }
            case 2:
            {
                std::uint32_t v;
                more = t.ReadULong(v) || t.RemainderLength() > 0;
                break;
            }
            case 3:
            {
                std::uint16_t v;
                more = t.ReadWord(v) || t.RemainderLength() > 0;
                break;
            }
            case 4:
            {
                int v;
                more = t.ReadInt(v) || t.RemainderLength() > 0;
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


// The text as an INI file: read, looked up, changed and, when asked, written back (a durable
// replacement) and read again.
void ReadIniFile(const std::uint8_t* data, size_t size, bool unicode, bool write)
{
    std::filesystem::path host;
    if (!DevicePath::ToHost(L"\\fuzz.ini", host))
        return;
    {
        std::ofstream out(host, std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CIniFile ini(L"\\fuzz.ini", unicode);
    if (!ini.Read())
        return;
    for (int i = 0; i < ini.GetSectionCount() && i < 64; ++i)
    {
        ini.GetString(L"Settings", L"Name", L"");
        ini.GetInt(L"Settings", L"Count", 0);
        ini.GetDouble(L"Settings", L"Scale", 1.0);
    }
    ini.SetString(L"Settings", L"Name", L"fuzz", true);
    ini.SetInt(L"Settings", L"Count", 7, true);
    if (write && ini.Write())
    {
        CIniFile again(L"\\fuzz.ini", unicode);
        again.Read();
    }
}

void OpenCompoundFile(const std::uint8_t* data, size_t size)
{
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
            try
            {
                while (s.Read(buffer, sizeof buffer) == sizeof buffer)
                {
                }
            }
            catch (CFileException* e)
            {
                // A stream is read from the file as it goes: a broken one says so when read.
                e->Delete();
            }
        }
        stg.OpenStorage(L"1", STGM_READ);
        stg.Close();
    }
}
// The compound file read by the own directory reader, every stream of up to 1 MB read whole.
void ReadCompoundDirectory(const std::uint8_t* data, size_t size)
{
    CCompoundDirectory directory;
    const bool read = directory.Read(
        [data, size](std::uint64_t offset, void* buffer, size_t count)
        {
            if (offset > size || count > size - offset)
                return false;
            std::memcpy(buffer, data + offset, count);
            return true;
        },
        size);
    if (!read)
        return;
    std::vector<unsigned char> bytes;
    for (std::uint32_t id = 0; id < directory.Entries().size(); ++id)
        for (std::uint32_t child : directory.Children(id))
        {
            const CCompoundDirectory::Entry& entry = directory.Entries()[child];
            if (entry.kind != CCompoundDirectory::KindStream || entry.size > (1u << 20))
                continue;
            bytes.resize(static_cast<size_t>(entry.size));
            CCompoundDirectory::Cursor cursor;
            // A damaged chain refuses the read; either answer is right here.
            static_cast<void>(directory.ReadStream(child, 0, bytes.data(), bytes.size(), cursor));
        }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    static const std::uint8_t kCompoundSignature[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
    FreshRoot root("foundation");
    if (size >= 8 && std::memcmp(data, kCompoundSignature, 8) == 0)
    {
        OpenCompoundFile(data, size);
        ReadCompoundDirectory(data, size);
        return 0;
    }
    if (size == 0)
        return 0;
    const std::uint8_t flags = data[0];
    // Bit 0x20: also an INI file (8-bit or, with bit 1, UTF-16); bit 0x80: written back as well.
    if (flags & 0x20)
        ReadIniFile(data + 1, size - 1, (flags & 1) != 0, (flags & 0x80) != 0);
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
