// Folders on a removable medium carry the storage-card mark in their attributes; the medium is
// found through a stand-in mount table and sysfs.
#include "core/FileApi.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

#include "DeviceRootFixture.h"
#include "MediaStandIn.h"

using mediatest::MediaStandIn;
using mediatest::Medium;

class RemovableMediaTest : public DeviceRootTest
{
};

TEST_F(RemovableMediaTest, FoldersOnARemovableMediumAreMarked)
{
    const struct
    {
        const char* name;
        Medium medium;
        bool marked;
    } cases[] = {
        {"a partition of a USB stick", {true, nullptr, true, true, "vfat", "/dev/sdz1"}, true},
        {"a whole removable disk without partitions", {true, nullptr, false, true, "vfat", "/dev/sdz"}, true},
        {"a fixed disk", {false, nullptr, true, true, "ext4", "/dev/sdz1"}, false},
        {"an SD card in a built-in slot, which calls itself fixed",
         {false, "SD", true, true, "vfat", "/dev/sdz1"},
         true},
        {"built-in eMMC memory", {false, "MMC", true, true, "ext4", "/dev/sdz1"}, false},
        {"a FUSE file system of a USB stick, known by its source",
         {true, nullptr, true, false, "fuseblk", "/dev/sdz1"},
         true},
        {"a FUSE file system of a fixed disk", {false, nullptr, true, false, "fuseblk", "/dev/sdz1"}, false},
        {"a file system with no device behind it", {true, nullptr, true, false, "tmpfs", "tmpfs"}, false},
    };
    MakeFile("Storage Card/data/x.udf");
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        MediaStandIn media(m_root, c.medium);
        const DWORD folder = GetFileAttributesW(L"\\Storage Card");
        ASSERT_NE(folder, INVALID_FILE_ATTRIBUTES);
        EXPECT_TRUE(folder & FILE_ATTRIBUTE_DIRECTORY);
        EXPECT_EQ((folder & FILE_ATTRIBUTE_TEMPORARY) != 0, c.marked);
        EXPECT_EQ((GetFileAttributesW(L"\\Storage Card\\data") & FILE_ATTRIBUTE_TEMPORARY) != 0, c.marked);
        // Only folders carry the mark: a file keeps its own attributes.
        EXPECT_EQ(GetFileAttributesW(L"\\Storage Card\\data\\x.udf") & FILE_ATTRIBUTE_TEMPORARY, 0u);
    }
}

// The mount table is read again when it changed, and only then: a table rewritten to name another
// source, with its size and time as before, still answers as read; once its time moves on, the
// new source counts.
TEST_F(RemovableMediaTest, MountTableIsReadAgainOnlyWhenItChanged)
{
    MakeFile("Storage Card/x.udf");
    MediaStandIn media(m_root, {true, nullptr, true, false, "fuseblk", "/dev/sdz1"});
    const auto marked = []
    { return (GetFileAttributesW(L"\\Storage Card") & FILE_ATTRIBUTE_TEMPORARY) != 0; };
    ASSERT_TRUE(marked());
    const std::string table = std::getenv("ORVA_MOUNTINFO");
    struct stat before
    {
    };
    ASSERT_EQ(::stat(table.c_str(), &before), 0);
    std::string text;
    {
        std::ifstream in(table);
        text.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    }
    const size_t at = text.find("/dev/sdz1");
    ASSERT_NE(at, std::string::npos);
    text.replace(at, 9, "/dev/sdy1"); // a device sysfs does not know: no removable medium
    std::ofstream(table, std::ios::trunc) << text;
    const timespec times[2] = {before.st_atim, before.st_mtim};
    ASSERT_EQ(::utimensat(AT_FDCWD, table.c_str(), times, 0), 0);
    EXPECT_TRUE(marked()) << "the unchanged table was read again";
    const timespec later[2] = {before.st_atim, {before.st_mtim.tv_sec + 1, before.st_mtim.tv_nsec}};
    ASSERT_EQ(::utimensat(AT_FDCWD, table.c_str(), later, 0), 0);
    EXPECT_FALSE(marked()) << "the changed table was not read again";
}
