// Inside the core: which files the process holds open, so that deleting or renaming an open file
// is refused as on the handheld.
#pragma once

#include <compare>
#include <filesystem>
#include <sys/types.h>

namespace FileShare
{
struct FileId
{
    dev_t device;
    ino_t inode;
    auto operator<=>(const FileId&) const = default;
};

// The identity of the file at a host path; false when it does not exist.
bool IdOf(const std::filesystem::path& host, FileId& id);
// True while a handle of this process has the file open.
bool IsOpen(const FileId& id);
} // namespace FileShare
