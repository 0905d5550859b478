// A crash at any point of replacing the project backup, an INI file or the registry store leaves
// either the old file or the new one whole. The crash is stood for by the durable replacement's
// hook, which stops the replacement between its steps exactly as a crash there would.
#include "DocTestUtil.h"
#include "core/DevicePath.h"
#include "core/DurableFile.h"
#include "core/Registry.h"
#include "foundation/CIniFile.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>

using namespace doctest;
namespace fs = std::filesystem;

namespace
{
// A file that is missing or can't be opened reads as an empty string, so its state can still be
// compared instead of stopping the test.
std::string ReadAll(const fs::path& file)
{
    std::ifstream in(file, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
}

// One kind of file that is replaced: writes its old state, then tries to write the new one, and
// reads what is stored now.
struct Target
{
    const char* name;
    std::function<void()> writeOld;
    // Gives false when the replacement is reported as failed, which the test expects for a stop at
    // each of the three steps.
    std::function<bool()> writeNew;
    // Left empty where writeNew can simply run again. The backup needs its own, because its
    // writeNew logs five more points first, and a second run would store a different state than
    // the one the crash interrupted.
    std::function<bool()> retry; // writes the new state again after a crash
    std::function<std::string()> stored;
    // Empty means the state has no text known beforehand, as for the backup. It is then judged
    // only against what was read during the same round.
    std::string oldState, newState;
};

class DurableReplaceTest : public ::testing::Test
{
protected:
    AppFixture app;
    std::unique_ptr<COrvaFieldDoc> doc = std::make_unique<COrvaFieldDoc>();
    void TearDown() override
    {
        // The hook is set through a static function and so outlives the test body. Clearing it
        // here covers a test that ended early on a failed ASSERT while the hook was still in
        // place.
        DurableFile::SetCrashHook(nullptr);
        doc->DeleteContents();
        doc.reset();
    }

    // Logs a run of points whose times and latitudes rise step by step: a count of 3 gives
    // latitudes 0.5, 0.501 and 0.502. The first point is logged with mode 0 and the following ones
    // with mode 2, then the mode goes back to 0 so that the next call starts the same way.
    void LogPoints(int count, std::uint32_t firstTime)
    {
        CLogFeature line = MakeFeature(L"Stream", UDF_KIND_LINE, {{L"Comment:", L"x"}});
        doc->m_LogTarget.m_nMode = 0;
        for (int i = 0; i < count; ++i)
        {
            EXPECT_TRUE(doc->LogPosition(
                line, MakePoint(L"p", 0.5 + i * 0.001, 0.25, firstTime + static_cast<std::uint32_t>(i)),
                true));
            doc->m_LogTarget.m_nMode = 2;
        }
        doc->m_LogTarget.m_nMode = 0;
    }
};

bool SetRegistryValue(const wchar_t* value)
{
    HKEY key = nullptr;
    DWORD disposition = 0;
    if (RegCreateKeyEx(HKEY_CURRENT_USER, L"Software\\Durable\\Test", 0, nullptr, 0, KEY_ALL_ACCESS, nullptr, &key,
                       &disposition) != ERROR_SUCCESS)
        return false;
    // The size is in bytes and includes the terminating null: "old.udf" counts as 8 characters.
    RegSetValueEx(key, L"Project", 0, REG_SZ, reinterpret_cast<const BYTE*>(value),
                  static_cast<DWORD>((wcslen(value) + 1) * sizeof(wchar_t)));
    // The result of the flush becomes the function's result, so a replacement stopped by the hook
    // shows up as false here.
    const bool saved = RegFlushKey(key) == ERROR_SUCCESS;
    RegCloseKey(key);
    return saved;
}
} // namespace

TEST_F(DurableReplaceTest, ACrashBetweenAnyTwoStepsLeavesTheOldOrTheNewFileWhole)
{
    const std::string backupHost = projtest::HostPath("backup/field_BACKUP.UDF");
    const std::string iniHost = projtest::HostPath("data/settings.ini");
    const std::string storeHost = (DevicePath::Root() / ".registry").string();
    app.NewProject(*doc, L"field");

    std::string backupOld, backupNew;
    Target targets[] = {
        {"backup",
         [&]
         {
             // The project is never reset between rounds, so it grows by three points here and
             // five in writeNew. The old backup is therefore different in each round.
             LogPoints(3, 1700000000u);
             CString name;
             // A failed ASSERT inside a lambda leaves only the lambda; the test itself carries on
             // with the round.
             ASSERT_TRUE(doc->BackupProject(name));
         },
         [&]
         {
             LogPoints(5, 1700001000u);
             CString name;
             return doc->BackupProject(name) == TRUE;
         },
         [&]
         {
             CString name;
             return doc->BackupProject(name) == TRUE;
         },
         [&] { return ReadAll(backupHost); },
         {},
         {}},
        {"INI file",
         []
         {
             CIniFile ini(L"\\data\\settings.ini", false);
             ini.SetString(L"Files", L"Project", L"old.udf", true);
             ASSERT_TRUE(ini.Write());
         },
         []
         {
             CIniFile ini(L"\\data\\settings.ini", false);
             // Reading first makes this a change to the stored file, not a file built from
             // nothing.
             ini.Read();
             ini.SetString(L"Files", L"Project", L"new.udf", true);
             // The long value makes the new file far larger than the old one, and a cut-off copy
             // would lack the full run of 5000 letters that stored() looks for.
             ini.SetString(L"Files", L"Other", std::wstring(5000, L'n').c_str(), true);
             return ini.Write();
         },
         {},
         [&]
         {
             CIniFile ini(L"\\data\\settings.ini", false);
             const std::string whole = ReadAll(iniHost);
             if (!ini.Read())
                 return std::string("unreadable");
             return DevicePath::WideToUtf8(static_cast<LPCTSTR>(ini.GetString(L"Files", L"Project", L"none"))) +
                    (whole.find(std::string(5000, 'n')) != std::string::npos ? "+other" : "");
         },
         "old.udf", "new.udf+other"},
        {"registry store",
         [] { ASSERT_TRUE(SetRegistryValue(L"old.udf")); },
         [] { return SetRegistryValue(L"new.udf"); },
         {},
         [&]
         {
             // What the store on the disk holds, as a new process would read it.
             const std::string text = ReadAll(storeHost);
             // The header must stand at the very start, so an empty, missing or differently
             // beginning file all count as damaged.
             if (text.find("ORVA registry 1") != 0)
                 return std::string("damaged");
             return std::string(text.find("new.udf") != std::string::npos   ? "new.udf"
                                : text.find("old.udf") != std::string::npos ? "old.udf"
                                                                            : "neither");
         },
         "old.udf", "new.udf"},
    };

    // In the order the replacement passes them. Only the last one lies after the new file has
    // taken the old one's name.
    const DurableFile::Step steps[] = {DurableFile::Step::Written, DurableFile::Step::Synced,
                                       DurableFile::Step::Renamed};
    for (Target& t : targets)
        for (DurableFile::Step at : steps)
        {
            SCOPED_TRACE(std::string(t.name) + " crash at step " + std::to_string(static_cast<int>(at)));
            t.writeOld();
            const std::string before = t.stored();
            if (!t.oldState.empty())
            {
                EXPECT_EQ(before, t.oldState);
            }

            // Returning false stops the replacement. With Synced chosen, the Written step passes
            // and the next call stops it.
            DurableFile::SetCrashHook([at](DurableFile::Step step, const fs::path&) { return step != at; });
            EXPECT_FALSE(t.writeNew());
            DurableFile::SetCrashHook(nullptr);
            const std::string afterCrash = t.stored();

            // The same change made again without a crash gives the new state to compare with.
            ASSERT_TRUE(t.retry ? t.retry() : t.writeNew());
            const std::string complete = t.stored();
            if (!t.newState.empty())
            {
                EXPECT_EQ(complete, t.newState);
            }
            // If both states were equal, the comparison below would hold whatever the crash had
            // done.
            ASSERT_NE(before, complete);

            // A crash after the rename must leave the new content, one before it the old content.
            // Each step thus has exactly one right answer.
            if (at == DurableFile::Step::Renamed)
                EXPECT_EQ(afterCrash, complete);
            else
                EXPECT_EQ(afterCrash, before);
            app.messages.clear();
        }
}
