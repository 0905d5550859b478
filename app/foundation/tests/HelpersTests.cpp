/*
 * Checks the text, path, file, version, distance unit and resource helpers, partly with fixed
 * tables of input and expected result and partly against real files in test folders. Small
 * functions at the top create files and turn string arrays into vectors, so that whole lists can
 * be compared at once. Some tests register their own modules, version data or string tables first,
 * because the helpers look these up by module or id. The resource string test also replaces the
 * global foundation services with a recorder and has to put the defaults back itself.
 */
#include "TestRoot.h"

#include "core/tests/MediaStandIn.h"

#include "core/Collections.h"
#include "core/Resources.h"
#include "core/FileApi.h"
#include "core/KernelObject.h"
#include "foundation/CDistanceUnits.h"
#include "foundation/FileHelpers.h"
#include "foundation/tests/TestFoundationServices.h"
#include "foundation/TextHelpers.h"
#include "ui/GdiApi.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>
#include <fstream>

namespace
{
// Creates the file, or empties and rewrites an existing one, with exactly the bytes of content and
// no terminator, so "12345" gives a size of 5. A failed assertion leaves only this helper; the
// calling test goes on.
void Touch(const CString& path, const char* content = "x")
{
    HANDLE h = CreateFileW(path, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    WriteFile(h, content, static_cast<DWORD>(std::strlen(content)), &written, nullptr);
    // The file was opened without sharing, so it must be closed before a helper under test opens
    // it.
    CloseHandle(h);
}

std::vector<CString> ToVector(const CStringArray& a)
{
    std::vector<CString> v;
    for (INT_PTR i = 0; i < a.GetSize(); ++i)
        v.push_back(a[i]);
    return v;
}

// Returns the array it was given, so a call can fill it and pass it on in one expression. The old
// items are removed first, which lets one array serve several checks.
CStringArray& Fill(CStringArray& a, std::initializer_list<const wchar_t*> items)
{
    a.RemoveAll();
    for (const wchar_t* s : items)
        a.Add(s);
    return a;
}
} // namespace

TEST(TextHelpers, PatternsAndComparisons)
{
    EXPECT_EQ(FormatString2(L"%1 and %1, %2", L"x", L"y"), CString(L"x and x, y"));
    // Inserted text is not searched again for the marker it replaced, so a %1 inside the first
    // argument does not loop.
    EXPECT_EQ(FormatString2(L"[%1]", L"%1", L"y"), CString(L"[%1]"));
    // %1 is replaced before %2, so a %2 brought in by the first argument is filled as well:
    // "a%2/%2" becomes "ab/b".
    EXPECT_EQ(FormatString2(L"%1/%2", L"a%2", L"b"), CString(L"ab/b"));
    EXPECT_TRUE(SameTextNoCase(L"  Oak ", L"OAK"));
    EXPECT_FALSE(SameTextNoCase(L"Oak", L"Oaks"));
}

TEST(TextHelpers, NumberedNames)
{
    // The number after the # is raised by one and anything behind its digits is dropped, so
    // Tree#7a gives Tree#8. A name without a number counts as the first and gets #2, and so does
    // one whose # is followed by no number, as in Tree#x. A number too large to count up leaves
    // the name as it was, and an empty name stays empty.
    const struct
    {
        const wchar_t* in;
        const wchar_t* out;
    } cases[] = {
        {L"", L""},
        {L"Tree", L"Tree#2"},
        {L"Tree#", L"Tree#2"},
        {L"Tree#7", L"Tree#8"},
        {L"Tree#7a", L"Tree#8"},
        {L"Pole#99", L"Pole#100"},
        {L"Tree#x", L"Tree#x#2"},
        {L"A#1&b", L"A#2"},
        {L"A#99999999999", L"A#99999999999"},
        {L"A#-3", L"A#-2"},
    };
    for (const auto& c : cases)
    {
        CString name = c.in;
        IncrementNameNumber(name);
        EXPECT_EQ(name, CString(c.out)) << CString(c.in).GetLength();
    }
}

TEST(TextHelpers, StringLists)
{
    CStringArray a;
    // Letter case is ignored, the first spelling and the order are kept, and empty strings are
    // dropped too.
    RemoveDuplicateStrings(Fill(a, {L"Oak", L"oak", L"", L"Pine", L"OAK"}));
    EXPECT_EQ(ToVector(a), (std::vector<CString>{L"Oak", L"Pine"}));
    EXPECT_TRUE(StringArrayContains(L"PINE", a));
    EXPECT_FALSE(StringArrayContains(L"Elm", a));
    SortStringArray(Fill(a, {L"b", L"A", L"c", L"a2"}));
    EXPECT_EQ(ToVector(a), (std::vector<CString>{L"A", L"a2", L"b", L"c"}));
}

TEST(TextHelpers, FixedBufferCopies)
{
    // A field of five characters and one more place. Filling it with # beforehand shows which
    // places a call has written.
    wchar_t wide[6];
    std::fill(std::begin(wide), std::end(wide), L'#');
    // With false as the last argument the rest of the field is filled with zeros and a terminator
    // follows it, so the buffer needs n + 1 places.
    CopyWideString(wide, L"ab", 5, false);
    EXPECT_EQ(std::wmemcmp(wide, L"ab\0\0\0\0", 6), 0);
    std::fill(std::begin(wide), std::end(wide), L'#');
    // With true exactly n characters are written and no terminator: the # in the sixth place
    // survives.
    CopyWideString(wide, L"abcdefgh", 5, true);
    EXPECT_EQ(std::wmemcmp(wide, L"abcde#", 6), 0);

    char narrow[11];
    std::memset(narrow, '#', sizeof narrow);
    WideToMultiByte(narrow, L"hello", 10, false);
    EXPECT_STREQ(narrow, "hello");
    // Windows-1252 characters come out as their bytes.
    WideToMultiByte(narrow, L"caf\u00E9 \u20AC", 10, false);
    // The blank after \xE9 ends the escape; a hex digit in its place would be read as part of it.
    EXPECT_STREQ(narrow, "caf\xE9 \x80");
    // Too long for the field: cut to n bytes and terminated.
    std::memset(narrow, '#', sizeof narrow);
    // The buffer was refilled just before, so the zero at index 10 can only come from this call.
    WideToMultiByte(narrow, L"abcdefghijklmnop", 10, false);
    EXPECT_EQ(std::memcmp(narrow, "abcdefghij", 10), 0);
    EXPECT_EQ(narrow[10], 0);
    // A character with no 8-bit form: the code page's default character.
    WideToMultiByte(narrow, L"a\u4E2Db", 10, false);
    EXPECT_STREQ(narrow, "a?b");
    // There is no room for a terminator here, so the last argument must be true; with false a
    // fifth byte would be written past the end.
    char exact[4];
    WideToMultiByte(exact, L"abcd", 4, true);
    EXPECT_EQ(std::memcmp(exact, "abcd", 4), 0);
}

TEST(PathHelpers, SplittingPaths)
{
    // The four parts joined together give back the path without its outer blanks. The drive has no
    // backslash, the folder keeps its separators at both ends and the extension keeps its dot.
    // Only a dot after the last separator starts an extension, so the one in \a.b\readme does not,
    // while .profile is all extension and has no title.
    const struct
    {
        const wchar_t* path;
        const wchar_t *drive, *folder, *title, *ext;
    } cases[] = {
        {L"X:\\data\\pts.udf", L"X:", L"\\data\\", L"pts", L".udf"},
        {L"\\a.b\\readme", L"", L"\\a.b\\", L"readme", L""},
        {L"file", L"", L"", L"file", L""},
        {L"X:", L"X:", L"", L"", L""},
        {L"\\a\\", L"", L"\\a\\", L"", L""},
        {L".profile", L"", L"", L"", L".profile"},
        {L"  /x/y.z  ", L"", L"/x/", L"y", L".z"},
    };
    for (const auto& c : cases)
    {
        CString d, f, t, e;
        SplitPath(c.path, d, f, t, e);
        EXPECT_EQ(d, CString(c.drive)) << CString(c.path).GetLength();
        EXPECT_EQ(f, CString(c.folder));
        EXPECT_EQ(t, CString(c.title));
        EXPECT_EQ(e, CString(c.ext));
    }
    // Unlike the part from SplitPath, this extension has no dot and is in upper case, ready for
    // comparing. Only the text after the last dot counts.
    EXPECT_EQ(GetFileExtension(L"a.b.tar"), CString(L"TAR"));
    EXPECT_EQ(GetFileExtension(L"X:\\a\\b.udf"), CString(L"UDF"));
    EXPECT_EQ(GetFileExtension(L"noext"), CString(L""));
    EXPECT_EQ(ChangeFileExtension(L"\\d\\x.txt", L".udf"), CString(L"\\d\\x.udf"));
    EXPECT_EQ(ChangeFileExtension(L"\\d\\x.txt", L"udf"), CString(L"\\d\\x.udf"));
    // An empty extension still leaves the dot; it does not remove the extension altogether.
    EXPECT_EQ(ChangeFileExtension(L"\\d\\x.txt", L""), CString(L"\\d\\x."));
    EXPECT_EQ(GetLastFolderName(L"\\a\\b\\c.txt"), CString(L"b"));
    // The folder above the one that holds the file, not the file's own folder.
    EXPECT_EQ(GetParentFolder(L"\\a\\b\\c.txt"), CString(L"\\a\\"));
    EXPECT_EQ(GetFolderPart(L"\\a/b\\c"), CString(L"\\a/b\\"));
    // Only a backslash separates folders here, so a path with none comes back whole. SplitPath
    // accepts forward slashes as well.
    EXPECT_EQ(GetFolderPart(L"a/b"), CString(L"a/b"));
    EXPECT_EQ(GetFileNameFromPath(L"\\a\\b.c"), CString(L"b.c"));
    // Three backslashes, a, two backslashes, b. Runs of more than two must also shrink to one, at
    // the start of the path too.
    CString p = L"\\\\\\a\\\\b";
    CollapseDoubleBackslashes(p);
    EXPECT_EQ(p, CString(L"\\a\\b"));
    CString name = L"a:b?c";
    EXPECT_TRUE(ReplaceInvalidFileNameChars(name, L"_"));
    EXPECT_EQ(name, CString(L"a_b_c"));
    name = L"abc";
    // The result tells whether anything was replaced, not whether the name is valid: a good name
    // gives false.
    EXPECT_FALSE(ReplaceInvalidFileNameChars(name, L"_"));
}

TEST(PathHelpers, FilesAndFolders)
{
    const CString dir = MakeTestFolder(L"files");
    // The upper-case extension is deliberate: later checks ask for x.udf and must still find this
    // file.
    Touch(dir + L"\\x.UDF");
    Touch(dir + L"\\y.udf", "12345");
    // Its extension is bak, so searches for udf must pass over it although the name contains .udf.
    Touch(dir + L"\\z.udf.bak");
    // Trailing backslashes are accepted. The folder must exist before w.udf can be created in it.
    ASSERT_TRUE(CreateFolder(dir + L"\\sub\\\\"));
    EXPECT_TRUE(FolderExists(dir + L"\\sub"));
    Touch(dir + L"\\sub\\w.udf");

    EXPECT_TRUE(FileExists(dir + L"\\\\x.udf"));
    EXPECT_FALSE(FileExists(dir + L"\\sub"));
    EXPECT_FALSE(FolderExists(dir + L"\\y.udf"));
    EXPECT_EQ(GetFileSizeByName(dir + L"\\y.udf"), 5);
    // A missing file gives -1, which keeps it apart from an empty file of size 0.
    EXPECT_EQ(GetFileSizeByName(dir + L"\\none.udf"), -1);

    CStringList list;
    // The fifth argument includes subfolders: false finds x and y, true also finds sub\w.udf. The
    // list is reused below, and each count covers only the latest search.
    FindFiles(list, dir, L"", L"udf", false, true);
    ASSERT_EQ(list.GetCount(), 2);
    EXPECT_EQ(list.GetHead(), dir + L"\\x.UDF");
    EXPECT_EQ(list.GetTail(), dir + L"\\y.udf");
    FindFiles(list, dir, L"", L"udf", true, true);
    EXPECT_EQ(list.GetCount(), 3);
    // The name filter ignores letter case, and an empty extension accepts every file type.
    FindFiles(list, dir, L"Y", L"", false, true);
    EXPECT_EQ(list.GetCount(), 1);
    FindFiles(list, dir + L"\\missing", L"", L"", true, true);
    EXPECT_EQ(list.GetCount(), 0);

    CString unique = dir + L"\\x.udf";
    EXPECT_TRUE(MakeUniqueFileName(unique));
    // The name was taken, so a three-digit number goes before the extension. The extension comes
    // out in upper case although x.udf was passed in.
    EXPECT_EQ(unique, dir + L"\\x001.UDF");
    CString fresh = dir + L"\\new.txt";
    // A name that is still free counts as success and is left unchanged.
    EXPECT_TRUE(MakeUniqueFileName(fresh));
    EXPECT_EQ(fresh, dir + L"\\new.txt");

    EXPECT_TRUE(CanCreateFile(dir + L"\\probe.tmp"));
    // Trying whether a file can be created must leave nothing behind.
    EXPECT_FALSE(FileExists(dir + L"\\probe.tmp"));
    EXPECT_FALSE(CanCreateFile(dir + L"\\no\\such\\folder\\f.tmp"));

    // Both files were written moments ago, so their times could be equal. Moving x back to 2020
    // makes y clearly the newest.
    ASSERT_TRUE(SetFileModifiedTime(dir + L"\\x.udf", CTime(2020, 1, 1, 0, 0, 0)));
    CString newest;
    EXPECT_TRUE(FindNewestFile(newest, dir, L"UDF"));
    EXPECT_EQ(newest, dir + L"\\y.udf");
    EXPECT_FALSE(FindNewestFile(newest, dir, L"xyz"));
    // When nothing matches, the earlier result y.udf must be cleared, so that a caller cannot take
    // it for a new one.
    EXPECT_TRUE(newest.IsEmpty());
    EXPECT_FALSE(IsOnStorageCard(dir + L"\\x.udf"));
    // Only a name is made up; the file itself is not created.
    EXPECT_FALSE(FileExists(MakeTempFileName()));
    EXPECT_FALSE(GetProgramFolder().IsEmpty());
}

TEST(PathHelpers, StorageCardIsTheFirstFolderOnARemovableMedium)
{
    const CString dir = MakeTestFolder(L"Storage Card");
    ASSERT_TRUE(CreateFolder(dir + L"\\data"));
    Touch(dir + L"\\data\\x.udf");
    const struct
    {
        const wchar_t* path;
        // The expected answer for the same path on a removable and on a fixed medium. On a fixed
        // one it is false in each row, whatever the folder is called.
        bool onRemovable, onFixed;
    } cases[] = {
        {L"\\Storage Card\\data\\x.udf", true, false},
        {L"\\Storage Card\\data\\", true, false},
        {L"\\storage card\\DATA\\new.udf", true, false}, // names in any letter case; the file need not exist
        {L"\\Storage Card\\x.udf", true, false},
        {L"\\Storage Card", false, false},   // no folder part: nothing to look up
        {L"\\x.udf", false, false},          // in the root, on no card
        {L"\\No Card\\x.udf", false, false}, // the first folder does not exist
    };
    for (const bool removable : {true, false})
    {
        // Only the first field changes between the two passes, so a different answer can come only
        // from the medium being removable. The object has to live until the inner loop is done.
        mediatest::MediaStandIn media(TestRootHost(), {removable, nullptr, true, true, "vfat", "/dev/sdz1"});
        for (const auto& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.path << (removable ? " on a stick" : " fixed"));
            EXPECT_EQ(IsOnStorageCard(c.path), removable ? c.onRemovable : c.onFixed);
        }
    }
}

TEST(PathHelpers, FileSizeTexts)
{
    // The change to KB comes at 0.9 KB: 921 / 1024 is 0.899 and stays in bytes, 922 / 1024 is
    // 0.9004. From there three significant digits are shown, so 12595 gives 12.3 and 102390, which
    // is 99.99 KB, gives 100. There is no larger unit: the greatest DWORD is shown as 4,194,304
    // KB.
    const struct
    {
        DWORD bytes;
        const wchar_t* text;
    } cases[] = {
        {921, L"921 bytes"}, {922, L"0.90 KB"},      {1500, L"1.46 KB"}, {12595, L"12.3 KB"},
        {102390, L"100 KB"}, {1048576, L"1,024 KB"}, {0, L"0 bytes"},    {4294967295u, L"4,194,304 KB"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(FormatFileSize(c.bytes), CString(c.text)) << c.bytes;
    // The free space differs from machine to machine, so only the presence of a text can be
    // checked.
    EXPECT_FALSE(FormatFreeSpace(L"\\").IsEmpty());
}

TEST(PathHelpers, VersionTextsFromTheModuleResource)
{
    HMODULE module = AfxRegisterModule(L"foundation-version-test");
    const WORD version[4] = {1, 2, 3, 4};
    AfxRegisterVersionInfo(module, version, {{L"CompanyName", L"Orva"}, {L"FileVersion", L"1.2.3.4"}});
    // The old content shows that the call really replaces the text.
    CString text = L"old";
    EXPECT_TRUE(GetProgramFileVersion(module, text));
    EXPECT_EQ(text, CString(L"1.2.3.4"));
    EXPECT_TRUE(GetVersionInfoString(module, L"CompanyName", text));
    EXPECT_EQ(text, CString(L"Orva"));
    // A name missing from the version data gives false and also empties the text, which still held
    // the company name.
    EXPECT_FALSE(GetVersionInfoString(module, L"ProductName", text));
    EXPECT_TRUE(text.IsEmpty());
    EXPECT_FALSE(GetVersionInfoString(AfxRegisterModule(L"foundation-no-version"), L"FileVersion", text));
    // The error code belongs to the thread and other system calls may overwrite it, so it is set
    // right before the text is read.
    SetLastError(ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(GetLastErrorText(), CString(L"The system cannot find the file specified."));
    SetLastError(123456);
    // A code without a system message comes out as its number.
    EXPECT_EQ(GetLastErrorText(), CString(L"123456"));
}

TEST(DistanceUnits, TableLookups)
{
    EXPECT_EQ(GetDistanceUnitIndex(L"meters"), 7);
    // An unknown name gives 14, past the named units 0 to 12. The factor for 14 is 1.0, so a value
    // multiplied by it stays as it is.
    EXPECT_EQ(GetDistanceUnitIndex(L"Furlongs"), 14);
    EXPECT_EQ(GetDistanceUnitFactor(14), 1.0);
    EXPECT_EQ(GetDistanceUnitFactor(-1), 1.0);
    EXPECT_TRUE(GetDistanceUnitName(13).IsEmpty());
    EXPECT_TRUE(GetDistanceUnitName(-3).IsEmpty());
    // Compared exactly with the table's own digits; 1200.0 / 3937.0 would differ in the later
    // decimals and fail.
    EXPECT_EQ(GetDistanceUnitFactor(6), 0.3048006);
    EXPECT_EQ(GetDistanceUnitFactor(8), 1609.3472186944375);
    double f = 0;
    EXPECT_TRUE(CDistanceUnits().LookupFactor(L"  Chains  ", f));
    EXPECT_EQ(f, 20.11684);
    // The same text that LookupFactor has just accepted is refused here because of its outer
    // blanks. Not found is -1 in this function, but 14 in GetDistanceUnitIndex.
    EXPECT_EQ(FindDistanceUnit(L"  Chains  "), -1);
    EXPECT_EQ(FindDistanceUnit(L"NAUTICAL MILES"), 10);
    CStringArray names;
    EXPECT_EQ(FillDistanceUnitNames(names), 13);
    ASSERT_EQ(names.GetSize(), 13);
    EXPECT_EQ(names[0], CString(L"Centimeters"));
    EXPECT_EQ(names[12], CString(L"Yards"));
    EXPECT_TRUE(IsValidDistanceUnit(12));
    EXPECT_FALSE(IsValidDistanceUnit(13));
}

namespace
{
// Keeps the messages in a list instead of showing them, so a test can count and read them.
class MessageRecorder : public CTestFoundationServices
{
public:
    void ShowMessage(const CString& text, UINT) override { shown.push_back(text); }
    std::vector<CString> shown;
};
} // namespace

TEST(ResourceHelpers, StringsFromTheTableAndTheirFallbacks)
{
    MessageRecorder recorder;
    SetFoundationServices(&recorder);
    // An id that is in no string table gives an empty text and one message to the user.
    EXPECT_TRUE(LoadResString(4242424).IsEmpty());
    ASSERT_EQ(recorder.shown.size(), 1u);
    EXPECT_EQ(recorder.shown[0], CString(L"Error loading string."));
    // The foundation's own texts: the built-in text until the program's table holds the id.
    EXPECT_EQ(FoundationString(33452), CString(L"Miles"));
    // The id is registered only now, so its text can come from the table; the id checked before it
    // had to fall back on the built-in text.
    const ORVA_STRING_ENTRY entry{33205, L"(unknown)"};
    AfxRegisterStringTable(AfxRegisterModule(L"foundation-strings-test"), &entry, 1);
    EXPECT_EQ(FoundationString(33205), CString(L"(unknown)"));
    EXPECT_EQ(LoadResString(33205), CString(L"(unknown)"));
    // Still the one message from the first load: neither the built-in fallback nor a string that
    // was found reports an error.
    EXPECT_EQ(recorder.shown.size(), 1u);
    // The recorder is a local object, so the global pointer must be moved off it before the test
    // ends.
    SetFoundationServices(&TestFoundationDefaults());
}

// The program's small icons of its buttons and maps load by their resource ids: cancel (171),
// the newest averaging epoch (179), find (320), next (322) and previous (323) record; each is 16
// pixels wide with a picture on it. An id the program has no icon for gives none.
TEST(ResourceHelpers, SmallIconsOfTheButtonsAndMaps)
{
    for (UINT id : {171u, 179u, 320u, 322u, 323u})
    {
        SCOPED_TRACE(id);
        auto* icon = static_cast<HICON>(LoadSmallIcon(id));
        ASSERT_NE(icon, nullptr);
        ICONINFO info{};
        // GetIconInfo hands over new bitmaps that belong to the caller, which is why they are
        // deleted at the end of each pass.
        ASSERT_TRUE(::GetIconInfo(icon, &info));
        BITMAP bm{};
        // An icon without a colour bitmap is measured by its mask.
        ASSERT_NE(::GetObject(info.hbmColor ? info.hbmColor : info.hbmMask, sizeof(bm), &bm), 0);
        EXPECT_EQ(bm.bmWidth, 16);
        // Opaque pixels: drawn the same on white and on black (a transparent one shows either).
        std::vector<COLORREF> drawn[2];
        // Pass 0 draws on white and pass 1 on black, each on a fresh bitmap.
        for (int b = 0; b < 2; ++b)
        {
            HDC dc = ::CreateCompatibleDC(nullptr);
            // The colour depth is given explicitly: a bitmap made to match a new memory DC would
            // be monochrome and lose the colours to be compared.
            HBITMAP target = ::CreateBitmap(16, 16, 1, 32, nullptr);
            HGDIOBJ old = ::SelectObject(dc, target);
            HBRUSH brush = ::CreateSolidBrush(b ? RGB(0, 0, 0) : RGB(255, 255, 255));
            RECT all{0, 0, 16, 16};
            ::FillRect(dc, &all, brush);
            ::DeleteObject(brush);
            ::DrawIconEx(dc, 0, 0, icon, 16, 16, 0, nullptr, DI_NORMAL);
            // Both passes read the pixels row by row, so the same index means the same pixel in
            // both lists.
            for (int y = 0; y < 16; ++y)
                for (int x = 0; x < 16; ++x)
                    drawn[b].push_back(::GetPixel(dc, x, y));
            ::SelectObject(dc, old);
            ::DeleteObject(target);
            ::DeleteDC(dc);
        }
        int opaque = 0;
        // A fully transparent pixel reads white in one list and black in the other; equal colours
        // mean that the icon covered the background.
        for (std::size_t i = 0; i < drawn[0].size(); ++i)
            opaque += drawn[0][i] == drawn[1][i];
        // Of the 256 pixels more than 20 must be covered, so a blank icon of the right size fails.
        EXPECT_GT(opaque, 20);
        if (info.hbmColor)
            ::DeleteObject(info.hbmColor);
        ::DeleteObject(info.hbmMask);
    }
    EXPECT_EQ(LoadSmallIcon(451), nullptr);
}
