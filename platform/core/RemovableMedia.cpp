#include "core/RemovableMedia.h"

#include <sys/sysmacros.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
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

// The source device that the mount table names for the file system with this device number
// ("major:minor" as the table writes it); empty when none is a device file.
std::string MountSource(const std::string& number)
{
    std::ifstream in(MountTable());
    std::string line;
    while (std::getline(in, line))
    {
        // id parent major:minor root mount-point options [optional fields...] - type source options
        std::istringstream fields(line);
        std::string id, parent, device;
        if (!(fields >> id >> parent >> device) || device != number)
            continue;
        const size_t separator = line.find(" - ");
        if (separator == std::string::npos)
            continue;
        std::istringstream tail(line.substr(separator + 3));
        std::string type, source;
        if (tail >> type >> source && source.rfind("/dev/", 0) == 0)
            return source;
    }
    return {};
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
