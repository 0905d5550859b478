// The registry store: typed values, keys, enumeration order, persistence, atomic saving, and the
// application profile functions on it.
#include "DeviceRootFixture.h"
#include "TestTiming.h"

#include "core/DurableFile.h"
#include "core/FileFaults.h"
#include "core/Registry.h"

#include <cstring>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace fs = std::filesystem;

using RegistryTest = DeviceRootTest;

namespace
{
// Returns an open handle that the caller must close with RegCloseKey. A failure is reported with
// EXPECT because ASSERT cannot be used in a function that returns a value, so the test then runs
// on with whatever the call left in the handle. A caller that passes a disposition learns whether
// the key was created or was already there.
HKEY Create(HKEY parent, const wchar_t* path, DWORD* disposition = nullptr)
{
    HKEY key = nullptr;
    EXPECT_EQ(RegCreateKeyEx(parent, path, 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key, disposition),
              ERROR_SUCCESS);
    return key;
}

// The size goes in as bytes and counts the terminating null: "abcdef" is 7 characters, so 28 bytes
// where wchar_t has 4. The result is handed back unchecked because some tests expect an error from
// it, such as ERROR_KEY_DELETED.
LONG SetString(HKEY key, const wchar_t* name, const std::wstring& text, DWORD type = REG_SZ)
{
    return RegSetValueEx(key, name, 0, type, reinterpret_cast<const BYTE*>(text.c_str()),
                         static_cast<DWORD>((text.size() + 1) * sizeof(wchar_t)));
}

// Opens the key afresh by its path, so the answer does not depend on a handle the test still
// holds. The two marker texts let a failed comparison show whether the key or the value was
// missing.
std::wstring GetString(HKEY root, const wchar_t* path, const wchar_t* name)
{
    HKEY key = nullptr;
    if (RegOpenKeyEx(root, path, 0, KEY_READ, &key) != ERROR_SUCCESS)
        return L"<no key>";
    // The zeroed buffer keeps the conversion to a string bounded for short values. A value of more
    // than 256 characters, its null included, comes back as "<no value>", since the query then
    // fails.
    wchar_t buffer[256] = {};
    DWORD size = sizeof buffer, type = 0;
    const LONG result = RegQueryValueEx(key, name, nullptr, &type, reinterpret_cast<BYTE*>(buffer), &size);
    RegCloseKey(key);
    return result == ERROR_SUCCESS ? std::wstring(buffer) : L"<no value>";
}
} // namespace

// Writes values whose contents are hard to keep in a text file, drops the memory copy and compares
// type and raw bytes. A change to how the store escapes or encodes data shows here as a difference
// in bytes.
TEST_F(RegistryTest, ValuesOfEveryTypeSurviveAReload)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Maker\\App\\Persist");
    const DWORD number = 0xDEADBEEF;
    // Null, quote, backslash and newline bytes would end or split a quoted line if written as they
    // are. The zero at the end shows whether trailing nulls get trimmed.
    const BYTE binary[] = {0, 1, 0xFF, '"', '\\', '\n', 0};
    // The literal's own terminator follows the written \0, so the list ends in two nulls as a
    // REG_MULTI_SZ must. Only sizeof gives the full length here; a string function would stop
    // after "first".
    const wchar_t multi[] = L"first\0second \"q\"\0\u00e9\u20ac\\x\0";
    // The last character lies above U+FFFF and does not fit into one 16-bit unit, so it tests more
    // than the accented letter before it.
    const std::wstring odd = L"line\nbreak\ttab \"quoted\" back\\slash \u00fc\U0001F600";
    ASSERT_EQ(RegSetValueEx(key, L"Num", 0, REG_DWORD, reinterpret_cast<const BYTE*>(&number), 4),
              ERROR_SUCCESS);
    ASSERT_EQ(RegSetValueEx(key, L"Bin", 0, REG_BINARY, binary, sizeof binary), ERROR_SUCCESS);
    ASSERT_EQ(
        RegSetValueEx(key, L"Multi", 0, REG_MULTI_SZ, reinterpret_cast<const BYTE*>(multi), sizeof multi),
        ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, L"Text", odd), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, L"Path", L"%ROOT%\\x", REG_EXPAND_SZ), ERROR_SUCCESS);
    // A null name means the default value of the key. It is read back below under the empty name.
    ASSERT_EQ(SetString(key, nullptr, L"default value"), ERROR_SUCCESS);
    ASSERT_EQ(SetString(key, L"name with \"quotes\" and \\", L"v"), ERROR_SUCCESS);
    // A value without data still exists: the query must succeed with size 0 and not report
    // ERROR_FILE_NOT_FOUND.
    ASSERT_EQ(RegSetValueEx(key, L"Empty", 0, REG_BINARY, nullptr, 0), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);

    RegReloadStore(); // forget everything in memory; read the file again
    // The path is spelled in another case than at creation, so the names must also match without
    // regard to case after they have been read from the file.
    ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"software\\MAKER\\app\\persist", 0, KEY_READ, &key),
              ERROR_SUCCESS);
    struct Expected
    {
        const wchar_t* name;
        DWORD type;
        std::vector<BYTE> data;
    };
    auto bytesOf = [](const void* p, size_t n)
    { return std::vector<BYTE>(static_cast<const BYTE*>(p), static_cast<const BYTE*>(p) + n); };
    const Expected expected[] = {
        {L"Num", REG_DWORD, bytesOf(&number, 4)},
        {L"Bin", REG_BINARY, bytesOf(binary, sizeof binary)},
        {L"Multi", REG_MULTI_SZ, bytesOf(multi, sizeof multi)},
        {L"Text", REG_SZ, bytesOf(odd.c_str(), (odd.size() + 1) * sizeof(wchar_t))},
        {L"Path", REG_EXPAND_SZ, bytesOf(L"%ROOT%\\x", sizeof(L"%ROOT%\\x"))},
        {L"", REG_SZ, bytesOf(L"default value", sizeof(L"default value"))},
        {L"NAME WITH \"QUOTES\" AND \\", REG_SZ, bytesOf(L"v", sizeof(L"v"))},
        {L"Empty", REG_BINARY, {}},
    };
    for (const Expected& e : expected)
    {
        // The first query passes no buffer and only asks for type and size; the second fetches the
        // data into a buffer made to that size.
        DWORD type = 0, size = 0;
        ASSERT_EQ(RegQueryValueEx(key, e.name, nullptr, &type, nullptr, &size), ERROR_SUCCESS);
        EXPECT_EQ(type, e.type);
        ASSERT_EQ(size, e.data.size());
        // The extra byte keeps data() from being null for the empty value. A null buffer would
        // turn the second query into another question about the size.
        std::vector<BYTE> data(size + 1);
        ASSERT_EQ(RegQueryValueEx(key, e.name, nullptr, &type, data.data(), &size), ERROR_SUCCESS);
        data.resize(size);
        EXPECT_EQ(data, e.data);
    }
    RegCloseKey(key);
}

TEST_F(RegistryTest, QueryReportsSizesAndMissingValues)
{
    HKEY key = Create(HKEY_LOCAL_MACHINE, L"Drivers\\Test");
    ASSERT_EQ(SetString(key, L"Name", L"abcdef"), ERROR_SUCCESS);
    DWORD type = 0, size = 0;
    wchar_t small[2];
    // On the way in, size is the room in the buffer; on the way out, it is the room needed. Two
    // characters do not hold "abcdef", so the call fails but still reports 7 characters in bytes,
    // together with the type.
    size = sizeof small;
    EXPECT_EQ(RegQueryValueEx(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), &size),
              ERROR_MORE_DATA);
    EXPECT_EQ(size, 7 * sizeof(wchar_t));
    EXPECT_EQ(type, static_cast<DWORD>(REG_SZ));
    EXPECT_EQ(RegQueryValueEx(key, L"Other", nullptr, &type, nullptr, &size), ERROR_FILE_NOT_FOUND);
    // A buffer without a size is refused, as the call could not know how much it may write.
    EXPECT_EQ(RegQueryValueEx(key, L"Name", nullptr, &type, reinterpret_cast<BYTE*>(small), nullptr),
              ERROR_INVALID_PARAMETER);
    // The value is deleted under another case than it was set with. The second call proves that
    // the first one removed it.
    EXPECT_EQ(RegDeleteValue(key, L"name"), ERROR_SUCCESS);
    EXPECT_EQ(RegDeleteValue(key, L"name"), ERROR_FILE_NOT_FOUND);
    RegCloseKey(key);
    HKEY missing = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_LOCAL_MACHINE, L"Drivers\\Nothing", 0, KEY_READ, &missing),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(missing, nullptr);
    // HKEY_CURRENT_USER and HKEY_LOCAL_MACHINE are separate trees.
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Drivers\\Test", 0, KEY_READ, &missing), ERROR_FILE_NOT_FOUND);
}

// Keys created as zeta, Alpha, beta must come back as Alpha, beta, zeta, while the values stay in
// the order Zoom, Size, Color in which they were first set.
TEST_F(RegistryTest, EnumeratesKeysAlphabeticallyAndValuesInOrderOfCreation)
{
    HKEY parent = Create(HKEY_CURRENT_USER, L"Software\\Enum");
    for (const wchar_t* name : {L"zeta", L"Alpha", L"beta"})
        RegCloseKey(Create(parent, name));
    DWORD disposition = 0;
    // "ALPHA" must open the existing "Alpha". If it made a second key, or took over the new
    // spelling, the list compared below would differ.
    RegCloseKey(Create(parent, L"ALPHA", &disposition));
    EXPECT_EQ(disposition, static_cast<DWORD>(REG_OPENED_EXISTING_KEY));
    for (const wchar_t* name : {L"Zoom", L"Size", L"Color"})
        SetString(parent, name, L"x");
    SetString(parent, L"size", L"again"); // replacing keeps the place and the first spelling

    std::vector<std::wstring> keys, values;
    wchar_t name[64];
    for (DWORD i = 0;; ++i)
    {
        // Must be set again in each round: the call takes the room including the null and replaces
        // it with the length of the name without it. Left alone, "Alpha" would leave room for only
        // 5 characters for the next name.
        DWORD length = 64;
        const LONG r = RegEnumKeyEx(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr);
        if (r == ERROR_NO_MORE_ITEMS)
            break;
        ASSERT_EQ(r, ERROR_SUCCESS);
        EXPECT_EQ(length, std::wcslen(name));
        keys.emplace_back(name);
    }
    for (DWORD i = 0;; ++i)
    {
        DWORD length = 64;
        // Unlike the loop over the keys, this one ends on any error. An early failure still shows,
        // because the list of values is then too short.
        if (RegEnumValue(parent, i, name, &length, nullptr, nullptr, nullptr, nullptr) != ERROR_SUCCESS)
            break;
        values.emplace_back(name);
    }
    EXPECT_EQ(keys, (std::vector<std::wstring>{L"Alpha", L"beta", L"zeta"}));
    EXPECT_EQ(values, (std::vector<std::wstring>{L"Zoom", L"Size", L"Color"}));
    // "Zoom" has 4 letters and needs 5 characters with its null, so room for 4 is just one too
    // few.
    DWORD tooShort = 4;
    EXPECT_EQ(RegEnumValue(parent, 0, name, &tooShort, nullptr, nullptr, nullptr, nullptr), ERROR_MORE_DATA);
    RegCloseKey(parent);
    // Completes the check on replacing: the name kept its first spelling and place, but the data
    // is the new one, found under a third spelling.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Enum", L"SIZE"), L"again");
}

TEST_F(RegistryTest, DeletingAKeyRemovesItsSubtreeAndInvalidatesHandles)
{
    HKEY open = Create(HKEY_CURRENT_USER, L"Software\\Del\\Child\\Grandchild");
    SetString(open, L"v", L"1");
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"Software\\Del"), ERROR_SUCCESS);
    // The handle outlives its key. Using it reports ERROR_KEY_DELETED, not ERROR_INVALID_HANDLE,
    // and it must still be closed once.
    EXPECT_EQ(SetString(open, L"v", L"2"), ERROR_KEY_DELETED);
    EXPECT_EQ(RegCloseKey(open), ERROR_SUCCESS);
    EXPECT_EQ(RegCloseKey(open), ERROR_INVALID_HANDLE); // closed twice
    HKEY key = nullptr;
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Del\\Child", 0, KEY_READ, &key),
              ERROR_FILE_NOT_FOUND);
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L"Software\\Del"), ERROR_FILE_NOT_FOUND);
    // An empty path names no subkey, and the call must not take it as an order to delete the whole
    // tree.
    EXPECT_EQ(RegDeleteKey(HKEY_CURRENT_USER, L""), ERROR_INVALID_PARAMETER);
    // The address of a local variable is a pointer the registry never gave out, so it must be
    // turned down as a handle.
    int bogus = 0;
    EXPECT_EQ(RegSetValueEx(reinterpret_cast<HKEY>(&bogus), L"v", 0, REG_SZ, nullptr, 0),
              ERROR_INVALID_HANDLE);
    // Reading the file again must not bring the deleted key back.
    RegReloadStore();
    EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Del", 0, KEY_READ, &key), ERROR_FILE_NOT_FOUND);
}

namespace
{
// Ends the process once the temporary file is synced. _exit runs no exit handlers or static
// destructors, so nothing gets a chance to finish the save. Status 0 is the sign the parent looks
// for; the child's own last line exits with 1.
bool StopBeforeRename(DurableFile::Step step, const fs::path&)
{
    if (step == DurableFile::Step::Synced)
        _exit(0);
    return true;
}
} // namespace

TEST_F(RegistryTest, ACrashBetweenWritingAndRenamingKeepsTheOldStore)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Maker\\App\\Persist");
    SetString(key, L"Project", L"old.udf");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Closing a key only leads to a write soon afterwards. The flush makes sure the old store is
    // on disk before its text is taken for the comparison.
    ASSERT_EQ(RegFlushKey(HKEY_CURRENT_USER), ERROR_SUCCESS);
    const std::string before = ReadHost(".registry");
    ASSERT_NE(before.find("old.udf"), std::string::npos);

    // The hook and the new value exist only in the child's copy of memory, so the parent can later
    // load and save undisturbed.
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0)
    {
        // The child changes the value and dies after the temporary file is complete.
        DurableFile::SetCrashHook(StopBeforeRename);
        HKEY k = nullptr;
        RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Maker\\App\\Persist", 0, KEY_ALL_ACCESS, &k);
        SetString(k, L"Project", L"new.udf");
        RegFlushKey(k);
        _exit(1); // not reached when the hook ran
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFEXITED(status));
    ASSERT_EQ(WEXITSTATUS(status), 0) << "the save did not reach the point before the rename";
    // The temporary file carries the process id of the process that saves, which is how the parent
    // knows the name of the child's file.
    const std::string temp = ".registry.tmp-" + std::to_string(child);
    EXPECT_TRUE(fs::exists(m_root / temp));
    EXPECT_NE(ReadHost(temp).find("new.udf"), std::string::npos);
    EXPECT_EQ(ReadHost(".registry"), before);

    RegReloadStore();
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Maker\\App\\Persist", L"Project"), L"old.udf");

    // Loading removed the leftover of the ended process; the next save replaces the store.
    EXPECT_FALSE(fs::exists(m_root / temp));
    key = Create(HKEY_CURRENT_USER, L"Software\\Maker\\App\\Persist");
    SetString(key, L"Project", L"newer.udf");
    ASSERT_EQ(RegFlushKey(key), ERROR_SUCCESS);
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_FALSE(fs::exists(m_root / (".registry.tmp-" + std::to_string(getpid()))));
    RegReloadStore();
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Maker\\App\\Persist", L"Project"), L"newer.udf");
}

// Each text breaks one rule of the format, such as the header line, the order of key and value,
// the quotes, the type number, the hex pairs or the escapes. Whatever breaks, nothing of the file
// may be loaded and its text must be kept under the other name.
TEST_F(RegistryTest, DamagedStoresOfEveryKindLoadAsEmpty)
{
    const char* damaged[] = {
        "",
        "not a store\n",
        "ORVA registry 1\nvalue \"v\" 1 s \"x\"\n", // a value before any key
        "ORVA registry 1\nkey \"HKEY_NOWHERE\"\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\" \"\"\n", // empty key name
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\" \"open\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 3 x 0\n", // odd hex digits
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 3 x zz\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" one s \"x\"\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 1 q \"x\"\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 1 s \"\\u12\"\n", // short escape
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 1 s \"\\q\"\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 1 s \"x\" extra\n",
        "ORVA registry 1\nkey \"HKEY_CURRENT_USER\"\nvalue \"v\" 1 s \"x\\",
    };
    for (const char* text : damaged)
    {
        std::error_code ec;
        // Clears the copy left by the round before, so that the last check sees the file set aside
        // for this text. With the error code, a missing file in the first round does not throw.
        fs::remove(m_root / ".registry.damaged", ec);
        MakeFile(".registry", text);
        RegReloadStore();
        HKEY key = nullptr;
        EXPECT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, L"Software", 0, 0, &key), ERROR_FILE_NOT_FOUND) << text;
        DWORD size = 0;
        // Several texts hold a good key line before the broken value. The value "v" must not be
        // found either, so a half-read store does not count as loaded.
        EXPECT_EQ(RegQueryValueEx(HKEY_CURRENT_USER, L"v", nullptr, nullptr, nullptr, &size),
                  ERROR_FILE_NOT_FOUND)
            << text;
        EXPECT_EQ(ReadHost(".registry.damaged"), text);
    }
}

TEST_F(RegistryTest, ADamagedStoreIsKeptAsideNotOverwritten)
{
    MakeFile(".registry", "ORVA registry 1\nkey \"HKEY_CURRENT_USER\" \"Soft\nvalue broken");
    // No reload is called before this: the first access to the registry loads the file and sets it
    // aside.
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Soft", L"x"), L"<no key>");
    EXPECT_TRUE(fs::exists(m_root / ".registry.damaged"));
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Fresh");
    SetString(key, L"x", L"1");
    RegCloseKey(key);
    EXPECT_NE(ReadHost(".registry.damaged").find("value broken"), std::string::npos);
    // Nothing was flushed after the key was closed, so the pending change must reach the file
    // before the memory copy is dropped.
    RegReloadStore();
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Fresh", L"x"), L"1");
}

TEST_F(RegistryTest, ClosingAChangedKeyWritesTheStoreSoon)
{
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Soon");
    SetString(key, L"x", L"written");
    EXPECT_FALSE(fs::exists(m_root / ".registry")); // nothing is written while the key is open
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    // Waits for the text and not just for the file, as the write may come after RegCloseKey has
    // returned.
    EXPECT_TRUE(
        coretest::WaitUntil([&] { return ReadHost(".registry").find("written") != std::string::npos; }));
}

// A write of the store that fails (a full card) leaves the store as it was and is tried again a
// little later: the change reaches the disk without another change to bring it.
TEST_F(RegistryTest, AStoreThatCouldNotBeWrittenIsWrittenAgainWithoutAnotherChange)
{
    FileFaults::Scope faults(m_root);
    // Set up before the change, so that the first write of the store is the one that fails.
    FileFaults::FailNth(FileFaults::Op::Write, 1);
    HKEY key = Create(HKEY_CURRENT_USER, L"Software\\Retry");
    SetString(key, L"x", L"kept");
    ASSERT_EQ(RegCloseKey(key), ERROR_SUCCESS);
    EXPECT_TRUE(coretest::WaitUntil([&] { return ReadHost(".registry").find("kept") != std::string::npos; }));
    // Shows that the first attempt did fail; without this the test would also pass if no fault had
    // been hit and nothing was retried.
    EXPECT_EQ(FileFaults::Counted().failed, 1u);
}

// The threads share the parent key "Threads" but each fills its own subkey. Closing the key after
// every value asks for saves while other threads are still changing the store.
TEST_F(RegistryTest, ThreadsWritingAtOnceLoseNothing)
{
    std::vector<std::thread> threads;
    for (int t = 0; t < 8; ++t)
        threads.emplace_back(
            [t]
            {
                const std::wstring path = L"Software\\Threads\\T" + std::to_wstring(t);
                for (int i = 0; i < 50; ++i)
                {
                    HKEY key = nullptr;
                    RegCreateKeyEx(HKEY_CURRENT_USER, path.c_str(), 0, nullptr, 0, 0, nullptr, &key, nullptr);
                    // Distinct for every thread and index, since i stays below 1000: thread 3
                    // writes 3007 as its eighth value. A value that lands in the wrong key is
                    // therefore noticed.
                    const DWORD value = static_cast<DWORD>(t * 1000 + i);
                    RegSetValueEx(key, (L"V" + std::to_wstring(i)).c_str(), 0, REG_DWORD,
                                  reinterpret_cast<const BYTE*>(&value), 4);
                    RegCloseKey(key);
                }
            });
    for (auto& th : threads)
        th.join();
    RegReloadStore();
    for (int t = 0; t < 8; ++t)
    {
        HKEY key = nullptr;
        ASSERT_EQ(RegOpenKeyEx(HKEY_CURRENT_USER, (L"Software\\Threads\\T" + std::to_wstring(t)).c_str(), 0,
                               0, &key),
                  ERROR_SUCCESS);
        for (int i = 0; i < 50; ++i)
        {
            DWORD value = 0, size = 4;
            ASSERT_EQ(RegQueryValueEx(key, (L"V" + std::to_wstring(i)).c_str(), nullptr, nullptr,
                                      reinterpret_cast<BYTE*>(&value), &size),
                      ERROR_SUCCESS);
            EXPECT_EQ(value, static_cast<DWORD>(t * 1000 + i));
        }
        RegCloseKey(key);
    }
}

TEST_F(RegistryTest, ProfileSectionsAreSubkeysOfTheApplicationKey)
{
    CProfile profile;
    // The two names become the path Software\first\second below HKEY_CURRENT_USER, and each
    // section is a subkey of that. The plain registry reads further down rely on this path.
    profile.SetRegistryKey(L"Kelvanestromveldish", L"ORVA Varira");
    EXPECT_EQ(profile.GetProfileInt(L"Persist", L"LogMode", 1), 1u);
    EXPECT_EQ(profile.GetProfileString(L"Persist", L"FileDir", L"\\Built-in Storage\\ORVA"),
              CString(L"\\Built-in Storage\\ORVA"));
    EXPECT_EQ(profile.GetProfileString(L"Persist", L"FileDir"), CString());

    EXPECT_TRUE(profile.WriteProfileInt(L"Persist", L"LogMode", 2));
    EXPECT_TRUE(profile.WriteProfileInt(L"View", L"Negative", -5));
    EXPECT_TRUE(profile.WriteProfileString(L"Grid", L"GdSp", L"1.500000"));
    BYTE blob[] = {1, 2, 3, 0, 255};
    EXPECT_TRUE(profile.WriteProfileBinary(L"BMap", L"Blob", blob, sizeof blob));

    RegReloadStore();
    EXPECT_EQ(profile.GetProfileInt(L"persist", L"logmode", 1), 2u);
    // GetProfileInt returns an unsigned number, so -5 comes back as 0xFFFFFFFB and needs the cast
    // to compare as negative.
    EXPECT_EQ(static_cast<int>(profile.GetProfileInt(L"View", L"Negative", 0)), -5);
    EXPECT_EQ(profile.GetProfileString(L"Grid", L"GdSp"), CString(L"1.500000"));
    EXPECT_EQ(profile.GetProfileInt(L"Grid", L"GdSp", 7), 7u); // text is not a number here
    EXPECT_EQ(GetString(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish\\ORVA Varira\\Grid", L"GdSp"),
              L"1.500000");
    LPBYTE data = nullptr;
    UINT bytes = 0;
    // On success the caller owns the returned array and must free it with delete[].
    ASSERT_TRUE(profile.GetProfileBinary(L"BMap", L"Blob", &data, &bytes));
    EXPECT_EQ(std::vector<BYTE>(data, data + bytes), std::vector<BYTE>(blob, blob + sizeof blob));
    delete[] data;
    // data still points to the freed array here. The failing call must set it to null, or a caller
    // that frees it regardless would do so twice.
    EXPECT_FALSE(profile.GetProfileBinary(L"BMap", L"None", &data, &bytes));
    EXPECT_EQ(data, nullptr);

    // A null value removes the entry, a null entry the whole section.
    EXPECT_TRUE(profile.WriteProfileString(L"Grid", L"GdSp", nullptr));
    EXPECT_EQ(profile.GetProfileString(L"Grid", L"GdSp", L"gone"), CString(L"gone"));
    EXPECT_TRUE(profile.WriteProfileString(L"View", nullptr, nullptr));
    EXPECT_EQ(profile.GetProfileInt(L"View", L"Negative", 9), 9u);
    HKEY key = nullptr;
    // The key itself must be gone; a section that was merely emptied would also have given the
    // default above.
    EXPECT_EQ(
        RegOpenKeyEx(HKEY_CURRENT_USER, L"Software\\Kelvanestromveldish\\ORVA Varira\\View", 0, 0, &key),
        ERROR_FILE_NOT_FOUND);

    CProfile unset; // no profile key: defaults, and nothing written
    EXPECT_EQ(unset.GetProfileInt(L"Persist", L"LogMode", 4), 4u);
    EXPECT_FALSE(unset.WriteProfileInt(L"Persist", L"LogMode", 3));
}
