// Durable file replacement: a file is replaced so that after a crash or a power cut at any moment
// the target holds either its old content or the whole new content, never a mix or nothing.
//
// The new content goes to a temporary file in the target's own folder (a rename is only atomic
// within one file system), which is written, flushed to the disk with fsync, renamed over the
// target, and then the folder itself is synced so that the rename is on the disk too. Without
// the two syncs a rename that "succeeded" can reach the disk before the data it points at, and
// after a power cut both the old and the new file can be gone.
//
// Every place that replaces a file uses this: the project backup, INI files, the registry store,
// the shapefile compaction swap, exports and unpacked files.
#pragma once

#include "core/WinTypes.h"

#include <filesystem>
#include <functional>
#include <string_view>
#include <utility>
#include <vector>

class CString;

namespace DurableFile
{
// The points between the steps of a replacement where a crash can happen.
enum class Step
{
    Written, // the temporary file is written but not yet synced
    Synced,  // the temporary file is on the disk; the target is not yet replaced
    Renamed, // the target is replaced; the folder is not yet synced
};

// Tests install a hook that stands for a crash: called at each step with the target's host path,
// it returns false to stop the replacement right there, leaving the files as a crash would (the
// call then reports failure). Null removes the hook. Process-wide.
using CrashHook = std::function<bool(Step step, const std::filesystem::path& target)>;
void SetCrashHook(CrashHook hook);
// Runs the crash hook, if any, for the step; false when it stands for a crash.
bool Survives(Step step, const std::filesystem::path& target);

// A name for a temporary file beside the target (same folder, unique in this process and among
// processes): "<target name>.~<pid>-<n>.tmp".
std::filesystem::path TempPathFor(const std::filesystem::path& target);
// The same for a device path; empty when the path does not map to the host.
CString TempPathFor(LPCWSTR target);

// Flushes a file's data (fsync), or a folder's entries. False when it cannot be opened or synced.
bool SyncFile(const std::filesystem::path& file);
bool SyncFolder(const std::filesystem::path& folder);

// Puts a complete temporary file (written and closed by the caller, in the target's folder) in the
// target's place: syncs it, renames it over the target and syncs the folder. On failure the
// temporary file is removed (unless a crash hook stopped the replacement) and the target is as it
// was. A target that a handle of this process holds open is not replaced (the last error is then
// ERROR_SHARING_VIOLATION): the handle would go on writing to a file without a name, lost when it
// closes. The device-path form maps both paths to the host first.
bool Commit(const std::filesystem::path& temp, const std::filesystem::path& target);
bool Commit(LPCWSTR temp, LPCWSTR target);

// Puts a set of complete temporary files in their targets' places as one (a shapefile's .DBF,
// .SHX and .SHP): every temporary file is synced first, and only when all are on the disk are
// they renamed over their targets. The last pair is the file readers open the set by (the .SHP):
// an older one is moved aside before anything else is replaced and the new one is renamed last,
// so that after a power cut that name is there with the older set whole, with the new set whole,
// or not at all; never beside half of another set. A rename that fails brings the targets renamed
// before it back to their older files (kept as hard links while the set is replaced, where the
// file system has them). Targets held open are refused as by Commit. On failure every temporary
// file is removed and false is returned.
bool CommitSet(const std::vector<std::pair<std::filesystem::path, std::filesystem::path>>& tempAndTarget);

// Replaces the target with the bytes: writes them to a temporary file (TempPathFor(target), or the
// given one, which must be in the target's folder) and commits it; a new file gets the permission
// bits of mode. Creates nothing else: the folder must exist.
bool Replace(const std::filesystem::path& target, std::string_view bytes,
             const std::filesystem::path& temp = {}, unsigned mode = 0644);
bool Replace(LPCWSTR target, std::string_view bytes);
} // namespace DurableFile
