#include "core/RemovableMedia.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <mutex>
#include <sstream>
#include <string>

namespace fs = std::filesystem;

namespace
{
fs::path SysRoot()
{
    const char* root = std::getenv("ORVA_SYSFS");
    return root && *root ? fs::path(root) : fs::path("/sys");
}

fs::path MountTable()
{
    const char* table = std::getenv("ORVA_MOUNTINFO");
    return table && *table ? fs::path(table) : fs::path("/proc/self/mountinfo");
}

std::string FirstLine(const fs::path& file)
{
    std::ifstream in(file);
    std::string line;
    std::getline(in, line);
    while (!line.empty() && (line.back() == ' ' || line.back() == '\r'))
        line.pop_back();
    return line;
}

// A block device's sysfs folder (a link to it, or its canonical path): removable when the disk
// says so, or when it is an SD card in a built-in slot, whose disk reports itself as fixed. A
// partition answers for its disk, the folder above it.
bool BlockDeviceRemovable(const fs::path& link)
{
    std::error_code error;
    fs::path folder = fs::canonical(link, error);
    if (error)
        return false;
    if (fs::exists(folder / "partition", error))
        folder = folder.parent_path();
    if (FirstLine(folder / "removable") == "1")
        return true;
    return FirstLine(folder / "device" / "type") == "SD";
}

// The mount table's source devices by file-system device number ("major:minor" as the table
// writes it), kept between lookups: a folder lookup of a file system without a block device of
// its own would otherwise read the whole table each time. The table is read again only when it
// changed: the kernel marks its open table file at every mount and unmount (poll, POLLPRI); a
// table named by ORVA_MOUNTINFO (a plain file) counts as changed when its identity, size or
// modification time did.
class CMountSources
{
public:
    ~CMountSources()
    {
        if (m_watch >= 0)
            ::close(m_watch);
    }

    // The source device of the file system with this number; empty when none is a device file.
    std::string SourceOf(const std::string& number)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        const fs::path table = MountTable();
        if (Changed(table))
            Read(table);
        const auto it = m_sources.find(number);
        return it == m_sources.end() ? std::string() : it->second;
    }

private:
    bool Changed(const fs::path& table)
    {
        bool changed = !m_loaded || table != m_table;
        if (table != m_table && m_watch >= 0)
        {
            ::close(m_watch);
            m_watch = -1;
        }
        m_table = table;
        if (table.string().rfind("/proc/", 0) == 0)
        {
            if (m_watch < 0)
            {
                m_watch = ::open(table.c_str(), O_RDONLY | O_CLOEXEC);
                changed = true;
            }
            pollfd watch{m_watch, POLLPRI, 0};
            if (m_watch < 0 || (::poll(&watch, 1, 0) > 0 && (watch.revents & (POLLPRI | POLLERR))))
                changed = true;
            return changed;
        }
        struct stat st
        {
        };
        if (::stat(table.c_str(), &st) != 0)
            return true;
        changed = changed || st.st_dev != m_stat.st_dev || st.st_ino != m_stat.st_ino ||
                  st.st_size != m_stat.st_size || st.st_mtim.tv_sec != m_stat.st_mtim.tv_sec ||
                  st.st_mtim.tv_nsec != m_stat.st_mtim.tv_nsec;
        m_stat = st;
        return changed;
    }

    void Read(const fs::path& table)
    {
        m_sources.clear();
        std::ifstream in(table);
        std::string line;
        while (std::getline(in, line))
        {
            // id parent major:minor root mount-point options [optional fields...] - type source options
            std::istringstream fields(line);
            std::string id, parent, device;
            if (!(fields >> id >> parent >> device))
                continue;
            const size_t separator = line.find(" - ");
            if (separator == std::string::npos)
                continue;
            std::istringstream tail(line.substr(separator + 3));
            std::string type, source;
            if (tail >> type >> source && source.rfind("/dev/", 0) == 0)
                m_sources.emplace(device, source);
        }
        m_loaded = true;
    }

    std::mutex m_mutex;
    fs::path m_table;
    int m_watch = -1;
    struct stat m_stat
    {
    };
    bool m_loaded = false;
    std::map<std::string, std::string> m_sources;
};

std::string MountSource(const std::string& number)
{
    static CMountSources sources;
    return sources.SourceOf(number);
}
} // namespace

bool IsOnRemovableMedium(dev_t device)
{
    const std::string number = std::to_string(major(device)) + ":" + std::to_string(minor(device));
    const fs::path sys = SysRoot();
    std::error_code error;
    const fs::path own = sys / "dev" / "block" / number;
    if (fs::exists(own, error))
        return BlockDeviceRemovable(own);
    const std::string source = MountSource(number);
    if (source.empty())
        return false;
    return BlockDeviceRemovable(sys / "class" / "block" / fs::path(source).filename());
}
