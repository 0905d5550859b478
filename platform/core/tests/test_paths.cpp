// Handheld paths on the host: mapping into the device root, case-insensitive lookup, refusal of
// anything that leaves the root.
#include "DeviceRootFixture.h"

#include "core/FileApi.h"
#include "core/KernelObject.h"

#include <unistd.h>

namespace fs = std::filesystem;

using PathTest = DeviceRootTest;

// The test makes none of these files, so ToHost has to succeed for names that do not exist yet and
// keep them spelled as asked.
TEST_F(PathTest, MapsHandheldPathsIntoTheRoot)
{
    struct Case
    {
        const wchar_t* device;
        const char* host; // relative to the root
    } cases[] = {
        {L"\\My Documents\\GeoData\\a.udf", "My Documents/GeoData/a.udf"},
        {L"\\My Documents/GeoData/a.udf", "My Documents/GeoData/a.udf"}, // either separator
        {L"a.txt", "a.txt"},                                             // relative paths start at the root
        {L"\\\\folder\\\\b.txt", "folder/b.txt"},                        // doubled separators count once
        {L"\\folder\\.\\c.txt", "folder/c.txt"},
    };
    for (const Case& c : cases)
    {
        fs::path host;
        ASSERT_TRUE(DevicePath::ToHost(c.device, host)) << c.host;
        EXPECT_EQ(host, m_root / c.host);
    }
    // The root alone must come back without a trailing separator: fs::path compares element by
    // element, and a trailing slash adds an empty element that would make the two differ.
    fs::path host;
    ASSERT_TRUE(DevicePath::ToHost(L"\\", host));
    EXPECT_EQ(host, m_root);
}

// Each row must fail in ToHost with its own error code, and CreateFileW must turn the same path
// down.
TEST_F(PathTest, RefusesPathsThatLeaveTheRootOrAreInvalid)
{
    // This file exists so that the third row is refused for its ".." and not because its target is
    // missing.
    MakeFile("inside/file.txt");
    struct Case
    {
        const wchar_t* device;
        DWORD error;
    } cases[] = {
        {L"..\\outside.txt", ERROR_ACCESS_DENIED},
        {L"\\inside\\..\\..\\outside.txt", ERROR_ACCESS_DENIED},
        {L"\\inside\\..\\inside\\file.txt", ERROR_ACCESS_DENIED}, // ".." is refused even when it stays inside
        {L"C:\\Windows\\win.ini", ERROR_ACCESS_DENIED},
        {L"/etc/passwd", ERROR_ACCESS_DENIED},
        {L"\\.registry", ERROR_ACCESS_DENIED}, // the core's own store is not a device file
        {L"\\a<b.txt", ERROR_INVALID_NAME},
        {L"\\a|b.txt", ERROR_INVALID_NAME},
        {L"\\*\\b.txt", ERROR_INVALID_NAME},
        {L"\\b?.txt", ERROR_INVALID_NAME},
    };
    for (const Case& c : cases)
    {
        // Neighbouring rows expect the same code, so a value left by the previous row would
        // otherwise pass for this one's.
        SetLastError(0);
        fs::path host;
        EXPECT_FALSE(DevicePath::ToHost(c.device, host)) << DevicePath::WideToUtf8(c.device);
        EXPECT_EQ(GetLastError(), c.error) << DevicePath::WideToUtf8(c.device);
        // The file functions refuse the same paths.
        EXPECT_EQ(CreateFileW(c.device, GENERIC_READ, 0, nullptr, OPEN_ALWAYS, 0, nullptr),
                  INVALID_HANDLE_VALUE);
    }
    // OPEN_ALWAYS creates a missing file, so either "..\outside.txt" row, if let through, would
    // have left this file beside the root.
    EXPECT_FALSE(fs::exists(m_root.parent_path() / "outside.txt"));
}

TEST_F(PathTest, AcceptsHostPathsInsideTheRootOnly)
{
    fs::path host;
    const std::wstring inside = DevicePath::Utf8ToWide((m_root / "Folder" / "x.txt").string());
    ASSERT_TRUE(DevicePath::ToHost(inside.c_str(), host));
    EXPECT_EQ(host, m_root / "Folder" / "x.txt");
    // For a root /tmp/r this is /tmp/r-other/x.txt. It starts with the same characters as the
    // root, so the comparison has to end at a path separator and not be a plain string prefix
    // test.
    const std::wstring sibling = DevicePath::Utf8ToWide(m_root.string() + "-other/x.txt");
    EXPECT_FALSE(DevicePath::ToHost(sibling.c_str(), host));
}

TEST_F(PathTest, RefusesLinksLeadingOutOfTheRoot)
{
    // mkdtemp replaces the XXXXXX in place, which is why it gets the string's own writable buffer;
    // afterwards the string holds the real directory name.
    std::string outsidePattern = (fs::temp_directory_path() / "orva-outside-XXXXXX").string();
    ASSERT_NE(mkdtemp(outsidePattern.data()), nullptr);
    const fs::path outside = outsidePattern;
    std::ofstream(outside / "secret.txt") << "secret";
    // Two links lead out, one to a directory and one to a file; the alias below stays inside and
    // must go on working.
    fs::create_directory_symlink(outside, m_root / "escape");
    fs::create_symlink(outside / "secret.txt", m_root / "secret.txt");
    MakeFile("real/data.txt", "data");
    fs::create_directory_symlink(m_root / "real", m_root / "alias");

    fs::path host;
    SetLastError(0);
    EXPECT_FALSE(DevicePath::ToHost(L"\\escape\\secret.txt", host));
    EXPECT_EQ(GetLastError(), ERROR_ACCESS_DENIED);
    // Lookup ignores case, so another spelling reaches the same link and must be refused just as
    // the stored one is.
    EXPECT_FALSE(DevicePath::ToHost(L"\\SECRET.TXT", host));
    EXPECT_FALSE(DevicePath::ToHost(L"\\Escape\\secret.txt", host));
    // Nothing exists below the link here, so the refusal has to come from checking the existing
    // part of the path, not the final target.
    EXPECT_FALSE(DevicePath::ToHost(L"\\escape\\missing\\new.txt", host));
    EXPECT_EQ(CreateFileW(L"\\escape\\new.txt", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr),
              INVALID_HANDLE_VALUE);
    // Asked of the host directly: a failed handle alone would not show that no file was created
    // through the link.
    EXPECT_FALSE(fs::exists(outside / "new.txt"));

    // A link that stays inside the root works.
    HANDLE h = CreateFileW(L"\\alias\\data.txt", GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // Listings leave the escaping links out.
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(L"\\*", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names{data.cFileName};
    while (FindNextFileW(find, &data))
        names.emplace_back(data.cFileName);
    FindClose(find);
    // The vectors are compared in order, so this also expects the listing to give alias before
    // real.
    EXPECT_EQ(names, (std::vector<std::wstring>{L"alias", L"real"}));
    // This directory lies outside m_root, so the test removes it itself.
    fs::remove_all(outside);
}

TEST_F(PathTest, LooksUpExistingNamesIgnoringCase)
{
    MakeFile("GeoData/Site.UDF", "old");
    fs::path host;
    ASSERT_TRUE(DevicePath::ToHost(L"\\geodata\\SITE.udf", host));
    EXPECT_EQ(host, m_root / "GeoData" / "Site.UDF");

    // Creating under another spelling reuses the existing folder and file names.
    HANDLE h = CreateFileW(L"\\GEODATA\\site.udf", GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    DWORD written = 0;
    ASSERT_TRUE(WriteFile(h, "new", 3, &written, nullptr));
    CloseHandle(h);
    // CREATE_NEW fails on an existing file, so this adds a second file, through a third spelling
    // of the folder.
    h = CreateFileW(L"\\geoDATA\\Added.txt", GENERIC_WRITE, 0, nullptr, CREATE_NEW, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    CloseHandle(h);

    // The host directory is read directly, because on a case-sensitive file system a wrongly
    // created GEODATA would sit beside GeoData as a second entry.
    std::vector<std::string> entries;
    for (const auto& e : fs::directory_iterator(m_root))
        entries.push_back(e.path().filename().string());
    EXPECT_EQ(entries, std::vector<std::string>{"GeoData"});
    entries.clear();
    for (const auto& e : fs::directory_iterator(m_root / "GeoData"))
        entries.push_back(e.path().filename().string());
    // directory_iterator gives entries in no specified order, so they are sorted before the
    // comparison.
    std::sort(entries.begin(), entries.end());
    EXPECT_EQ(entries, (std::vector<std::string>{"Added.txt", "Site.UDF"}));
    EXPECT_EQ(ReadHost("GeoData/Site.UDF"), "new");

    // Letters beyond ASCII fold too.
    MakeFile("Übersicht/Straße.txt");
    ASSERT_TRUE(DevicePath::ToHost(L"\\\u00fcBERSICHT\\stra\u00dfe.TXT", host));
    EXPECT_EQ(host, m_root / "Übersicht" / "Straße.txt");
}

TEST_F(PathTest, ConvertsHostPathsBack)
{
    std::wstring device;
    ASSERT_TRUE(DevicePath::ToDevice(m_root / "My Documents" / "a.udf", device));
    EXPECT_EQ(device, L"\\My Documents\\a.udf");
    ASSERT_TRUE(DevicePath::ToDevice(m_root, device));
    EXPECT_EQ(device, L"\\");
    EXPECT_FALSE(DevicePath::ToDevice(m_root.parent_path() / "elsewhere", device));
    // This path begins with the root's own elements yet lies outside it, so matching the leading
    // elements is not enough; the ".." has to count.
    EXPECT_FALSE(DevicePath::ToDevice(m_root / ".." / "elsewhere", device));
}

// The handheld form given with the host path: the names of the existing part as they are stored,
// the rest as asked, exactly what converting the host path back gives.
TEST_F(PathTest, GivesTheStoredFormWithTheHostPath)
{
    MakeFile("GeoData/Site.UDF");
    // The literal is split because "b" is a hex digit and would be read as part of the \x9c
    // escape. The byte \xff is not valid UTF-8; the table below expects it as the wide character
    // \xdcff.
    MakeFile("\xc3\x9c"
             "bersicht/bad\xff.txt");
    // The stored form keeps the link's name: \alias\site.UDF becomes \Alias\Site.UDF, not
    // \GeoData\Site.UDF.
    fs::create_directory_symlink(m_root / "GeoData", m_root / "Alias");
    // Spelled site.udf on purpose, to show that a host path is also given back with the stored
    // name Site.UDF.
    const std::wstring hostForm = DevicePath::Utf8ToWide((m_root / "GeoData" / "site.udf").string());
    struct Case
    {
        std::wstring device;
        std::wstring stored;
    } cases[] = {
        {L"\\geodata\\SITE.udf", L"\\GeoData\\Site.UDF"},
        {L"GEODATA/new folder\\New.txt", L"\\GeoData\\new folder\\New.txt"},
        {L"\\", L"\\"},
        {L"\\.\\", L"\\"},
        {L"\\alias\\site.UDF", L"\\Alias\\Site.UDF"},
        {L"\\\u00fcBERSICHT\\BAD\xdcff.TXT", L"\\\u00dcbersicht\\bad\xdcff.txt"},
        {hostForm, L"\\GeoData\\Site.UDF"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(DevicePath::WideToUtf8(c.device));
        fs::path host, plain;
        std::wstring stored, back;
        ASSERT_TRUE(DevicePath::ToHost(c.device.c_str(), host, stored));
        ASSERT_TRUE(DevicePath::ToHost(c.device.c_str(), plain));
        // Asking for the stored form must not change the host path that the two-argument call
        // gives.
        EXPECT_EQ(host, plain);
        EXPECT_EQ(stored, c.stored);
        ASSERT_TRUE(DevicePath::ToDevice(host, back));
        EXPECT_EQ(stored, back);
    }
    std::wstring stored = L"left over";
    fs::path host;
    EXPECT_FALSE(DevicePath::ToHost(L"\\a|b.txt", host, stored));
    EXPECT_EQ(GetLastError(), static_cast<DWORD>(ERROR_INVALID_NAME));
}

TEST_F(PathTest, KeepsHostNamesByteForByte)
{
    // UTF-8 names come out as their characters; bytes that are not UTF-8 survive a round trip.
    const std::string invalid = "bad\xff\xfe.txt";
    MakeFile(invalid, "raw");
    MakeFile("Gr\xc3\xbc\xc3\x9f"
             "e.txt",
             "utf8");
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(L"\\*.txt", &data);
    ASSERT_NE(find, INVALID_HANDLE_VALUE);
    std::vector<std::wstring> names{data.cFileName};
    while (FindNextFileW(find, &data))
        names.emplace_back(data.cFileName);
    FindClose(find);
    ASSERT_EQ(names.size(), 2u);
    // The indexes rely on the listing putting "bad" before "Gr", an order that ignores case: by
    // plain character code G (0x47) comes before b (0x62).
    EXPECT_EQ(names[1], L"Gr\u00fc\u00dfe.txt");
    // The listed name is passed back unchanged, so its wide form must lead to the exact bytes
    // \xff\xfe, or the open would not find the file.
    HANDLE h = CreateFileW((L"\\" + names[0]).c_str(), GENERIC_READ, 0, nullptr, OPEN_EXISTING, 0, nullptr);
    ASSERT_NE(h, INVALID_HANDLE_VALUE);
    char buffer[8] = {};
    DWORD read = 0;
    ASSERT_TRUE(ReadFile(h, buffer, sizeof buffer, &read, nullptr));
    EXPECT_EQ(std::string(buffer, read), "raw");
    CloseHandle(h);
}

// The pattern has to cover the whole name, so *.udf rejects a.udf.bak. A "?" takes exactly one
// character, so a?c.txt rejects ac.txt. A final ".*" also accepts a name without a dot, as
// report.* does with report.
TEST(PathPattern, MatchesTheHandheldWay)
{
    struct Case
    {
        const wchar_t* name;
        const wchar_t* pattern;
        bool match;
    } cases[] = {
        {L"a.udf", L"*.udf", true},
        {L"A.UDF", L"*.udf", true},
        {L"a.udf.bak", L"*.udf", false},
        {L"noext", L"*.*", true},
        {L"noext", L"*", true},
        {L"abc.txt", L"a?c.txt", true},
        {L"ac.txt", L"a?c.txt", false},
        {L"report", L"report.*", true},
        {L"report.doc", L"report.*", true},
        {L"x.bas", L"*.BAS", true},
        {L"startup.bas", L"start*", true},
        {L"tart.bas", L"start*", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(DevicePath::MatchesPattern(c.name, c.pattern), c.match)
            << DevicePath::WideToUtf8(c.name) << " ~ " << DevicePath::WideToUtf8(c.pattern);
}

TEST(DeviceRoot, DefaultsBelowHomeAndIsCreated)
{
    const char* saved = std::getenv("ORVA_ROOT");
    // Copied because later setenv and unsetenv calls may invalidate what getenv returned; after
    // this the pointer serves just to tell whether the variable was set.
    const std::string savedRoot = saved ? saved : "";
    const char* savedHome = std::getenv("HOME");
    const std::string home = savedHome ? savedHome : "";
    std::string pattern = (fs::temp_directory_path() / "orva-home-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    // With ORVA_ROOT gone, Root() has to fall back to HOME, and it must read the environment at
    // this call, since a root remembered from earlier would fail the comparison.
    unsetenv("ORVA_ROOT");
    setenv("HOME", pattern.c_str(), 1);
    const fs::path root = DevicePath::Root();
    // The expected path goes through canonical because the temporary directory may itself be
    // reached through a link, and Root() is expected to return the resolved form.
    EXPECT_EQ(root, fs::canonical(pattern) / ".local/share/orvafield/root");
    // The test creates just the home directory, so the folders below it must have been made by
    // Root().
    EXPECT_TRUE(fs::is_directory(root));
    setenv("HOME", home.c_str(), 1);
    // If the variable was not set before, it stays unset, so later tests in this process find it
    // as it was.
    if (saved)
        setenv("ORVA_ROOT", savedRoot.c_str(), 1);
    fs::remove_all(pattern);
}
