// A stand-in for the machine's mount table and sysfs (ORVA_MOUNTINFO, ORVA_SYSFS): one disk
// with one partition, known by a file system's device number directly (as a block file system
// is) or only through the mount table's source (as a FUSE file system is). The previous
// settings come back when it ends.
#pragma once

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace mediatest
{
struct Medium
{
    bool removable = false;      // the disk's "removable" flag
    const char* type = nullptr;  // the disk's device/type ("SD", "MMC"), none when null
    bool partition = true;       // the file system is on a partition, not the whole disk
    bool byNumber = true;        // sysfs knows the file system's device number
    const char* fsType = "ext4"; // the mount table's entry for that number
    const char* source = "/dev/sdz1";
};

// The device number of a host folder as the mount table writes it ("major:minor").
inline std::string DeviceNumber(const std::filesystem::path& folder)
{
    struct stat st
    {
    };
    ::stat(folder.c_str(), &st);
    return std::to_string(major(st.st_dev)) + ":" + std::to_string(minor(st.st_dev));
}

class MediaStandIn
{
public:
    // Describes the medium behind the file system that holds folder.
    MediaStandIn(const std::filesystem::path& folder, const Medium& medium)
    {
        namespace fs = std::filesystem;
        std::string pattern = (fs::temp_directory_path() / "orva-media-XXXXXX").string();
        if (!::mkdtemp(pattern.data()))
            return;
        m_base = pattern;
        const fs::path sys = m_base / "sys";
        const fs::path disk = sys / "devices" / "pci0000:00" / "usb1" / "block" / "sdz";
        const fs::path device = medium.partition ? disk / "sdz1" : disk;
        fs::create_directories(device);
        fs::create_directories(disk / "device");
        std::ofstream(disk / "removable") << (medium.removable ? "1\n" : "0\n");
        if (medium.type)
            std::ofstream(disk / "device" / "type") << medium.type << "\n";
        if (medium.partition)
            std::ofstream(device / "partition") << "1\n";
        const std::string number = DeviceNumber(folder);
        fs::create_directories(sys / "dev" / "block");
        fs::create_directories(sys / "class" / "block");
        const fs::path relative = fs::relative(device, sys / "dev" / "block");
        if (medium.byNumber)
            fs::create_directory_symlink(relative, sys / "dev" / "block" / number);
        fs::create_directory_symlink(fs::relative(device, sys / "class" / "block"),
                                     sys / "class" / "block" / device.filename());
        // Another file system first, and optional fields before the separator, as real tables have.
        std::ofstream(m_base / "mountinfo")
            << "22 1 0:21 / /proc rw,nosuid shared:12 - proc proc rw\n"
            << "61 1 " << number << " / " << folder.string() << " rw,relatime shared:30 master:2 - "
            << medium.fsType << " " << medium.source << " rw\n";
        Set("ORVA_SYSFS", sys.string());
        Set("ORVA_MOUNTINFO", (m_base / "mountinfo").string());
    }
    ~MediaStandIn()
    {
        Restore("ORVA_SYSFS", m_hadSys, m_sys);
        Restore("ORVA_MOUNTINFO", m_hadTable, m_table);
        std::error_code ignored;
        if (!m_base.empty())
            std::filesystem::remove_all(m_base, ignored);
    }
    MediaStandIn(const MediaStandIn&) = delete;
    MediaStandIn& operator=(const MediaStandIn&) = delete;

private:
    void Set(const char* name, const std::string& value)
    {
        const char* old = std::getenv(name);
        (std::string(name) == "ORVA_SYSFS" ? m_hadSys : m_hadTable) = old != nullptr;
        (std::string(name) == "ORVA_SYSFS" ? m_sys : m_table) = old ? old : "";
        ::setenv(name, value.c_str(), 1);
    }
    static void Restore(const char* name, bool had, const std::string& value)
    {
        had ? ::setenv(name, value.c_str(), 1) : ::unsetenv(name);
    }
    std::filesystem::path m_base;
    bool m_hadSys = false, m_hadTable = false;
    std::string m_sys, m_table;
};
} // namespace mediatest
