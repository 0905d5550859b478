// Outside input of the attributes: the first byte chooses the reader, the rest is its input.
// 0: a dBASE table file (opened, searched both ways, loaded, written); 1: proprietary sentences
// for the embedded-NMEA store and its field cutter; 2: bytes arriving on a user serial port, cut
// into lines and fields; 3: a hyperlink name resolved against the data and link folders; 4: a menu
// item text file (the next byte picks the field) tested as Add Menu Item(s) candidates; 5: a
// run-time menu file read into a menu attribute, copied and cleared.
#include "attributes/CAddMenuItemsDlg.h"
#include "attributes/CDbfTable.h"
#include "attributes/CEmbeddedNmeaStore.h"
#include "attributes/Hyperlinks.h"
#include "attributes/SerialInput.h"

#include "FreshRoot.h"

#include "core/DevicePath.h"
#include "project/CAttributeDef.h"
#include "project/ProjectApp.h"

#include <cstddef>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

namespace
{
// Each byte becomes one wide character of the same value (0xE9 gives U+00E9), so no byte sequence
// is refused by a decoder. The length is kept, and a NUL byte stays inside the text.
std::wstring Latin1(const uint8_t* data, size_t size)
{
    std::wstring text;
    for (size_t i = 0; i < size; ++i)
        text += static_cast<wchar_t>(data[i]);
    return text;
}

void Table(const uint8_t* data, size_t size)
{
    FreshRoot root("attributes");
    {
        // The inner block ends the stream's life, which flushes the bytes to disk before the table
        // opens the file.
        std::ofstream out(root.Path() / "t.dbf", std::ios::binary);
        out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
    }
    CDbfTable table;
    if (!table.Open(L"\\t.dbf"))
        return;
    // The count comes from the fuzzed file and may be 0. The calls below still ask for record 1
    // then, and for record 0 through n.
    const uint32_t n = table.GetNumRecords();
    // At most eight fields are tried, so a header that declares many cannot make one input slow.
    for (int f = 0; f < table.GetFieldCount() && f < 8; ++f)
    {
        const CString name = table.GetFieldDescriptor(f)->m_strName;
        CString key = L"a";
        // The two searches pass opposite flags, and 1 against n as the number. The key is set
        // again between them, with spaces and a capital around the same letter.
        table.FindRecord(name, key, true, 1, true);
        key = L" A ";
        table.FindRecord(name, key, false, n, false);
        CString value;
        table.GetValue(value, 1, name);
        table.GetValue(value, n, name);
        // The write needs a record number of at least 1, so an empty table is asked to write
        // record 1.
        table.SetValue(n ? n : 1, name, L"12");
    }
    // Loading comes after the writes, so it meets the table as SetValue left it.
    table.LoadRecord(1);
    table.LoadRecord(n);
}

void Sentences(const uint8_t* data, size_t size)
{
    CEmbeddedNmeaStore store;
    std::wstring text = Latin1(data, size);
    size_t start = 0;
    // The test is <= so that the text after the last newline, even an empty one, is a line too.
    // For "A\nB" start goes 0, 2, 4 and the loop ends, since 4 is past the size 3.
    while (start <= text.size())
    {
        size_t end = text.find(L'\n', start);
        if (end == std::wstring::npos)
            end = text.size();
        const CString line(text.substr(start, end - start));
        // The line's offset serves as the second argument: it rises from line to line and is the
        // same each time the input is replayed.
        store.AddSentence(line, static_cast<uint32_t>(start));
        if (line.GetLength() > 2)
            for (int n = -1; n < 6; ++n)
            {
                // The line's own second character is the separator here, so the input chooses it;
                // the length test above makes sure it exists. Field numbers run from -1 to 5 to go
                // below and beyond the real fields.
                CEmbeddedNmeaStore::GetFieldText(line, line.Mid(1, 1), n);
                CEmbeddedNmeaStore::GetFieldNumber(line, L",", n);
            }
        start = end + 1;
    }
}

void PortBytes(const uint8_t* data, size_t size)
{
    CString buffer;
    std::vector<CString> lines;
    // Chunks as the reader gets them: the text ends at a NUL.
    size_t i = 0;
    while (i < size)
    {
        // The byte at i gives a chunk length of 1 to 64: a 2 means three bytes, at i + 1 to i + 3,
        // and the next length byte is at i + 4. A NUL cuts the chunk's text short, but i still
        // moves past the whole chunk.
        const size_t len = 1 + data[i] % 64;
        std::wstring chunk;
        for (size_t k = i + 1; k < size && k <= i + len && data[k] != 0; ++k)
            chunk += static_cast<wchar_t>(data[k]);
        // Both buffer and lines outlive the chunk, so whatever one call leaves in them is there
        // for the next.
        CSerialInputPort::CutLines(buffer, CString(chunk), lines);
        i += len + 1;
    }
    for (const CString& line : lines)
    {
        CString value;
        // The field number, 0 to 6, follows from the line's length, so it varies with the input
        // yet repeats on replay. The second call uses the line's own first two characters as the
        // lead text.
        CSerialInputPort::ExtractValue(line, L"", L",;", static_cast<int>(line.GetLength() % 7), value);
        CSerialInputPort::ExtractValue(line, line.Left(2), L" ", 2, value);
    }
}

void LinkName(const uint8_t* data, size_t size)
{
    FreshRoot root("attributes");
    CHyperlinkEnvironment& env = HyperlinkEnvironment();
    // This is a reference to the environment the resolver uses, so the change outlasts the
    // function unless it is undone; the last line puts a default one back for the next input.
    env.dataFolder = [] { return CString(L"\\Data\\"); };
    CHyperlinkSettings settings;
    settings.SetFolder(L"Photos");
    settings.SetFileType(L"JPG");
    CString path;
    ResolveHyperlink(settings, CString(Latin1(data, size)), path);
    IsProgramFile(CString(Latin1(data, size)));
    env = CHyperlinkEnvironment();
}
void WriteRootFile(const FreshRoot& root, const char* name, const uint8_t* data, size_t size)
{
    std::ofstream out(root.Path() / name, std::ios::binary);
    out.write(reinterpret_cast<const char*>(data), static_cast<std::streamsize>(size));
}

void MenuItemFile(const uint8_t* data, size_t size)
{
    if (size < 1)
        return;
    FreshRoot root("attributes");
    WriteRootFile(root, "items.txt", data + 1, size - 1);
    std::vector<CString> candidates;
    // The byte is reduced to a field number from 0 to 20; 45 gives 3.
    if (!ReadMenuItemFile(L"\\items.txt", data[0] % 21, candidates))
        return;
    CMenuItemTree target;
    // With one item already in the tree, a file line "Oak" can meet an existing entry.
    target.m_Items.push_back(new CMenuItemNode(L"Oak"));
    MenuItemSelection selection;
    SelectMenuItemCandidates(candidates, &target, selection);
}

void RunTimeMenuFile(const uint8_t* data, size_t size)
{
    FreshRoot root("attributes");
    WriteRootFile(root, "menu.txt", data, size);
    // The menu file lies at the top of the device root, so the data folder must be that root for
    // the bare name to be found.
    GetProjectApp().m_strDataFolder = L"\\";
    CAttributeDef def;
    def.m_nKind = ATTR_KIND_MENU;
    def.m_strName = L"Menu";
    if (!def.LoadMenuFile(L"menu.txt"))
        return;
    def.m_Items.m_Codes.push_back(new CHiddenValueLink(L"Menu", L"a", L"1"));
    // The same link pointer goes into each top item's list: with three items read, four lists hold
    // one link. Copying and clearing must cope with that sharing.
    for (CMenuItemNode* item : def.m_Items.m_Items)
        item->m_SubItems.m_Codes.push_back(def.m_Items.m_Codes.back());
    // The copy is destroyed after def's items are cleared, so it must not depend on nodes def has
    // given up.
    CAttributeDef copy;
    copy.CopyFrom(&def);
    def.m_Items.Clear();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // The shift binds tighter than the comparison, so the limit is 65536 bytes.
    if (size < 1 || size > 1 << 16)
        return 0;
    switch (data[0] % 6)
    {
    case 0:
        Table(data + 1, size - 1);
        break;
    case 1:
        Sentences(data + 1, size - 1);
        break;
    case 2:
        PortBytes(data + 1, size - 1);
        break;
    case 3:
        LinkName(data + 1, size - 1);
        break;
    case 4:
        MenuItemFile(data + 1, size - 1);
        break;
    default:
        RunTimeMenuFile(data + 1, size - 1);
        break;
    }
    return 0;
}
