// Folders on a removable medium carry the storage-card mark in their attributes; the medium is
// found through a stand-in mount table and sysfs.
#include "core/FileApi.h"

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
