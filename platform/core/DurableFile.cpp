#include "core/DurableFile.h"

#include "core/CString.h"
#include "core/DevicePath.h"
#include "core/FileFaults.h"
#include "core/FileShare.h"
#include "core/WinTypes.h"

#include <algorithm>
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

bool WriteAll(int fd, const fs::path& path, std::string_view bytes)
{
    // A failure made on purpose by a test writes what it allows, then fails.
    std::uint64_t allowed = bytes.size();
    bool diskFull = false;
    const bool pass = FileFaults::PassWrite(path, bytes.size(), bytes.size(), allowed, diskFull);
    const size_t limit = static_cast<size_t>(allowed);
    size_t done = 0;
    while (done < limit)
    {
        const ssize_t n = ::write(fd, bytes.data() + done, limit - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<size_t>(n);
    }
    return pass;
}

// Renames one file over another, through the file layer's point of failures for tests.
bool RenameOver(const fs::path& from, const fs::path& to)
{
    if (!FileFaults::Pass(FileFaults::Op::Rename, to))
        return false;
    return ::rename(from.c_str(), to.c_str()) == 0;
}

// True when a handle of this process holds the file at the path open: replacing it would leave
// that handle on a file that no longer has a name, and everything written through it would be
// lost when it closes.
bool HeldOpen(const fs::path& target)
{
    FileShare::FileId id;
    return FileShare::IdOf(target, id) && FileShare::IsOpen(id);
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
    if (!FileFaults::Pass(FileFaults::Op::Flush, file))
        return false;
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
    if (HeldOpen(target))
    {
        ::unlink(temp.c_str());
        SetLastError(ERROR_SHARING_VIOLATION);
        return false;
    }
    if (!SyncFile(temp))
    {
        ::unlink(temp.c_str());
        return false;
    }
    if (!Survives(Step::Synced, target))
        return false;
    if (!RenameOver(temp, target))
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

bool CommitSet(const std::vector<std::pair<fs::path, fs::path>>& tempAndTarget)
{
    if (tempAndTarget.empty())
        return true;
    auto removeTemps = [&](size_t from)
    {
        for (size_t i = from; i < tempAndTarget.size(); ++i)
            ::unlink(tempAndTarget[i].first.c_str());
    };
    for (const auto& [temp, target] : tempAndTarget)
        if (!Survives(Step::Written, target))
            return false;
    for (const auto& [temp, target] : tempAndTarget)
        if (HeldOpen(target))
        {
            removeTemps(0);
            SetLastError(ERROR_SHARING_VIOLATION);
            return false;
        }
    for (const auto& [temp, target] : tempAndTarget)
        if (!SyncFile(temp))
        {
            removeTemps(0);
            return false;
        }
    for (const auto& [temp, target] : tempAndTarget)
        if (!Survives(Step::Synced, target))
            return false;

    // The older files stay reachable under a second name until the whole set is in place. The
    // last file of the set is the one readers open the set by (a shapefile's .SHP): an older one
    // is moved aside before any other file of the set is replaced, and the new one takes its name
    // last, so that at no moment does that name stand beside files of another set.
    const size_t key = tempAndTarget.size() - 1;
    std::vector<fs::path> kept(tempAndTarget.size());
    std::vector<bool> hadTarget(tempAndTarget.size(), false);
    for (size_t i = 0; i < tempAndTarget.size(); ++i)
    {
        const fs::path& target = tempAndTarget[i].second;
        hadTarget[i] = ::access(target.c_str(), F_OK) == 0;
        if (!hadTarget[i])
            continue;
        fs::path backup = TempPathFor(target);
        // (A set of one file is replaced by its rename alone, which no cut can split.)
        if (i == key && key > 0)
        {
            if (!RenameOver(target, backup))
            {
                removeTemps(0);
                for (const fs::path& k : kept)
                    if (!k.empty())
                        ::unlink(k.c_str());
                return false;
            }
            kept[i] = backup;
            // The older set is taken down on the disk before any of its files is replaced.
            SyncFolder(FolderOf(target));
        }
        else if (::link(target.c_str(), backup.c_str()) == 0)
            kept[i] = backup;
    }
    auto dropKept = [&]
    {
        for (const fs::path& k : kept)
            if (!k.empty())
                ::unlink(k.c_str());
    };
    for (size_t i = 0; i < tempAndTarget.size(); ++i)
    {
        const auto& [temp, target] = tempAndTarget[i];
        if (RenameOver(temp, target))
            continue;
        // Undo the renames made so far, and bring the older key file back.
        for (size_t j = 0; j < i; ++j)
        {
            const fs::path& done = tempAndTarget[j].second;
            if (!kept[j].empty())
            {
                if (::rename(kept[j].c_str(), done.c_str()) == 0)
                    kept[j].clear();
            }
            else if (!hadTarget[j])
                ::unlink(done.c_str());
        }
        if (!kept[key].empty() && ::rename(kept[key].c_str(), tempAndTarget[key].second.c_str()) == 0)
            kept[key].clear();
        removeTemps(i);
        dropKept();
        return false;
    }
    for (const auto& [temp, target] : tempAndTarget)
        if (!Survives(Step::Renamed, target))
            return false;
    std::vector<fs::path> folders;
    for (const auto& [temp, target] : tempAndTarget)
        if (std::find(folders.begin(), folders.end(), FolderOf(target)) == folders.end())
            folders.push_back(FolderOf(target));
    // The new set is on the disk before the older files' last names go.
    for (const fs::path& folder : folders)
        SyncFolder(folder);
    dropKept();
    for (const fs::path& folder : folders)
        SyncFolder(folder);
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
    const bool written = WriteAll(fd, temp, bytes);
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
