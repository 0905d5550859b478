#include "core/DurableFile.h"

#include "core/CString.h"
#include "core/DevicePath.h"

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <mutex>
#include <string>

#include <fcntl.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace DurableFile
{
namespace
{
std::mutex g_hookMutex;
CrashHook g_hook;
std::atomic<unsigned> g_counter{0};

std::string UniqueSuffix()
{
    return ".~" + std::to_string(::getpid()) + "-" + std::to_string(g_counter.fetch_add(1)) + ".tmp";
}

bool SyncPath(const fs::path& path, int flags)
{
    int fd;
    do
        fd = ::open(path.c_str(), flags | O_CLOEXEC);
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    int rc;
    do
        rc = ::fsync(fd);
    while (rc != 0 && errno == EINTR);
    return ::close(fd) == 0 && rc == 0;
}

bool WriteAll(int fd, std::string_view bytes)
{
    size_t done = 0;
    while (done < bytes.size())
    {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return true;
}

fs::path FolderOf(const fs::path& target)
{
    fs::path folder = target.parent_path();
    return folder.empty() ? fs::path(".") : folder;
}
} // namespace

void SetCrashHook(CrashHook hook)
{
    std::lock_guard<std::mutex> lock(g_hookMutex);
    g_hook = std::move(hook);
}

bool Survives(Step step, const fs::path& target)
{
    CrashHook hook;
    {
        std::lock_guard<std::mutex> lock(g_hookMutex);
        hook = g_hook;
    }
    return !hook || hook(step, target);
}

fs::path TempPathFor(const fs::path& target)
{
    fs::path temp = target;
    temp += UniqueSuffix();
    return temp;
}

CString TempPathFor(LPCWSTR target)
{
    if (target == nullptr || *target == L'\0')
        return CString();
    const std::string suffix = UniqueSuffix();
    return CString(target) + CString(std::wstring(suffix.begin(), suffix.end()).c_str());
}

bool SyncFile(const fs::path& file)
{
    return SyncPath(file, O_RDONLY);
}

bool SyncFolder(const fs::path& folder)
{
    return SyncPath(folder, O_RDONLY | O_DIRECTORY);
}

bool Commit(const fs::path& temp, const fs::path& target)
{
    if (!Survives(Step::Written, target))
        return false;
    if (!SyncFile(temp))
    {
        ::unlink(temp.c_str());
        return false;
    }
    if (!Survives(Step::Synced, target))
        return false;
    if (::rename(temp.c_str(), target.c_str()) != 0)
    {
        ::unlink(temp.c_str());
        return false;
    }
    if (!Survives(Step::Renamed, target))
        return false;
    // The new content is in place whatever this returns; a folder that cannot be synced (a file
    // system without directory fsync) leaves the rename to the system's own write-back.
    SyncFolder(FolderOf(target));
    return true;
}

bool Commit(LPCWSTR temp, LPCWSTR target)
{
    fs::path hostTemp, hostTarget;
    if (!DevicePath::ToHost(temp, hostTemp))
        return false;
    if (!DevicePath::ToHost(target, hostTarget))
    {
        ::unlink(hostTemp.c_str());
        return false;
    }
    return Commit(hostTemp, hostTarget);
}

bool Replace(const fs::path& target, std::string_view bytes, const fs::path& tempGiven, unsigned mode)
{
    const fs::path temp = tempGiven.empty() ? TempPathFor(target) : tempGiven;
    int fd;
    do
        fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, static_cast<mode_t>(mode));
    while (fd < 0 && errno == EINTR);
    if (fd < 0)
        return false;
    const bool written = WriteAll(fd, bytes);
    if (::close(fd) != 0 || !written)
    {
        ::unlink(temp.c_str());
        return false;
    }
    return Commit(temp, target);
}

bool Replace(LPCWSTR target, std::string_view bytes)
{
    fs::path hostTarget;
    if (!DevicePath::ToHost(target, hostTarget))
        return false;
    return Replace(hostTarget, bytes);
}
} // namespace DurableFile
