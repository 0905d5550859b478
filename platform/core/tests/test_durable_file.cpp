#include "DeviceRootFixture.h"
#include "core/CString.h"
#include "core/DurableFile.h"

#include <fstream>
#include <iterator>
#include <set>

#include <sys/stat.h>

namespace fs = std::filesystem;

namespace
{
class DurableFileTest : public DeviceRootTest
{
protected:
    void TearDown() override
    {
        DurableFile::SetCrashHook(nullptr);
        DeviceRootTest::TearDown();
    }

    // Every file of the root whose name is not the target's: temporaries left behind.
    std::vector<std::string> Leftovers(const std::string& target) const
    {
        std::vector<std::string> names;
        for (const auto& e : fs::directory_iterator(m_root))
            if (e.path().filename() != target && e.path().filename() != ".registry")
                names.push_back(e.path().filename().string());
        return names;
    }
};

// Stops the replacement at one step, as a crash there would.
void CrashAt(DurableFile::Step at)
{
    DurableFile::SetCrashHook([at](DurableFile::Step step, const fs::path&) { return step != at; });
}
} // namespace

TEST_F(DurableFileTest, ReplaceWritesTheWholeFileAndLeavesNoTemporary)
{
    const fs::path target = m_root / "data.txt";
    ASSERT_TRUE(DurableFile::Replace(target, "first"));
    EXPECT_EQ(ReadHost("data.txt"), "first");
    ASSERT_TRUE(DurableFile::Replace(target, std::string(100000, 'z')));
    EXPECT_EQ(ReadHost("data.txt"), std::string(100000, 'z'));
    ASSERT_TRUE(DurableFile::Replace(L"\\data.txt", ""));
    EXPECT_EQ(ReadHost("data.txt"), "");
    EXPECT_TRUE(Leftovers("data.txt").empty());

    ASSERT_TRUE(DurableFile::Replace(m_root / "secret", "s", {}, 0600));
    struct stat st {};
    ASSERT_EQ(::stat((m_root / "secret").c_str(), &st), 0);
    EXPECT_EQ(st.st_mode & 0777, 0600u);
}

TEST_F(DurableFileTest, TemporaryNamesLieBesideTheTargetAndDiffer)
{
    const fs::path a = DurableFile::TempPathFor(m_root / "x.ini");
    const fs::path b = DurableFile::TempPathFor(m_root / "x.ini");
    EXPECT_EQ(a.parent_path(), m_root);
    EXPECT_NE(a, b);
    const CString device = DurableFile::TempPathFor(L"\\Folder\\x.ini");
    EXPECT_EQ(device.Left(14), CString(L"\\Folder\\x.ini."));
}

TEST_F(DurableFileTest, ACrashBetweenAnyTwoStepsLeavesTheOldOrTheNewFileWhole)
{
    const struct
    {
        DurableFile::Step step;
        const char* expected;
        bool temporaryLeft;
    } cases[] = {
        {DurableFile::Step::Written, "old content", true},
        {DurableFile::Step::Synced, "old content", true},
        {DurableFile::Step::Renamed, "the whole new content", false},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(static_cast<int>(c.step));
        for (const auto& e : fs::directory_iterator(m_root))
            fs::remove(e.path());
        MakeFile("file.dat", "old content");
        CrashAt(c.step);
        EXPECT_FALSE(DurableFile::Replace(m_root / "file.dat", "the whole new content"));
        DurableFile::SetCrashHook(nullptr);
        EXPECT_EQ(ReadHost("file.dat"), c.expected);
        EXPECT_EQ(Leftovers("file.dat").size(), c.temporaryLeft ? 1u : 0u);
    }
}

TEST_F(DurableFileTest, AFailedReplaceKeepsTheTargetAndRemovesTheTemporary)
{
    MakeFile("keep.txt", "old");
    // The folder of the target does not exist: nothing can be written.
    EXPECT_FALSE(DurableFile::Replace(m_root / "missing" / "keep.txt", "new"));
    // A temporary that is not there cannot be committed.
    EXPECT_FALSE(DurableFile::Commit(m_root / "nothing.tmp", m_root / "keep.txt"));
    // The target is a folder: the rename fails and the temporary goes.
    fs::create_directory(m_root / "dir");
    MakeFile("dir/inside", "x");
    EXPECT_FALSE(DurableFile::Replace(m_root / "dir", "new"));
    EXPECT_EQ(ReadHost("keep.txt"), "old");
    std::vector<std::string> left = Leftovers("keep.txt");
    EXPECT_EQ(left, std::vector<std::string>{"dir"});
    // A device path outside the root is refused before anything is written.
    EXPECT_FALSE(DurableFile::Replace(L"..\\..\\escape.txt", "new"));
}

// A set of files replaces its older set as one: when a later rename fails (here the table's name
// is taken by a folder), the files renamed before it are their older selves again, a file that
// did not exist before is gone, and no temporary or kept file is left.
TEST_F(DurableFileTest, ASetIsReplacedWholeOrNotAtAll)
{
    auto write = [](const fs::path& p, const std::string& text)
    { std::ofstream(p, std::ios::binary) << text; };
    auto read = [](const fs::path& p)
    {
        std::ifstream in(p, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), {});
    };
    const fs::path shp = m_root / "set.shp", shx = m_root / "set.shx", dbf = m_root / "set.dbf";
    write(shp, "old shapes");
    fs::create_directories(dbf / "inside");
    std::vector<std::pair<fs::path, fs::path>> set;
    for (const fs::path& target : {dbf, shx, shp})
    {
        const fs::path temp = DurableFile::TempPathFor(target);
        write(temp, "new " + target.extension().string());
        set.emplace_back(temp, target);
    }
    EXPECT_FALSE(DurableFile::CommitSet(set));
    EXPECT_EQ(read(shp), "old shapes");
    EXPECT_FALSE(fs::exists(shx));
    std::set<std::string> names;
    for (const auto& e : fs::directory_iterator(m_root))
        if (e.path().filename() != ".registry")
            names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"set.shp", "set.dbf"}));

    fs::remove_all(dbf);
    for (const auto& [temp, target] : set)
        write(temp, "new " + target.extension().string());
    EXPECT_TRUE(DurableFile::CommitSet(set));
    for (const fs::path& target : {shp, shx, dbf})
        EXPECT_EQ(read(target), "new " + target.extension().string());
    names.clear();
    for (const auto& e : fs::directory_iterator(m_root))
        if (e.path().filename() != ".registry")
            names.insert(e.path().filename().string());
    EXPECT_EQ(names, (std::set<std::string>{"set.shp", "set.shx", "set.dbf"}));
}
