// Handheld paths on the host. The program names files the handheld's way
// ("\My Documents\GeoData\a.udf"); these functions map such names onto a folder of the host that
// stands for the device's file system (the device root), and back.
//
// - The device root is $ORVA_ROOT, or $HOME/.local/share/orvafield/root when it is not set; it is
//   created when first needed.
// - "\" and "/" separate components; empty and "." components are dropped; a relative path is
//   taken from the root, as the handheld has no current folder.
// - Each component that exists is looked up without regard to letter case, so a file created
//   under a name that exists in another case keeps the existing name.
// - Nothing outside the root is reachable: "..", drive letters, host paths outside the root and
//   symbolic links that lead out of the root are refused with ERROR_ACCESS_DENIED.
#pragma once

#include "core/WinTypes.h"

#include <filesystem>
#include <string>

namespace DevicePath
{
// The host folder of the device root (absolute, created when missing).
std::filesystem::path Root();
// What the root is worked out from, without a look at the disk: the root is the same folder as
// long as this is the same text.
std::string RootSetting();

// Maps a handheld path to its host path. On failure returns false and sets the thread's last
// error: ERROR_ACCESS_DENIED for a path leaving the root, ERROR_INVALID_NAME for characters the
// handheld refuses in names (wildcards are allowed in the last component when allowWildcards).
bool ToHost(const wchar_t* devicePath, std::filesystem::path& hostPath, bool allowWildcards = false);
// As ToHost (no wildcards), and also the handheld form of the path found, with the names of the
// existing part as they are stored: what ToDevice gives for the host path, without another walk.
bool ToHost(const wchar_t* devicePath, std::filesystem::path& hostPath, std::wstring& storedPath);

// The handheld form ("\folder\name", "\" for the root) of a host path inside the root; false when
// the host path lies outside it.
bool ToDevice(const std::filesystem::path& hostPath, std::wstring& devicePath);

// Conversions between the program's wide names and the host's UTF-8 file names.
std::string WideToUtf8(const std::wstring& text);
std::wstring Utf8ToWide(const std::string& text);

// Letter-case-insensitive comparison of names as the handheld's file system makes it.
bool SameName(const std::wstring& a, const std::wstring& b);
wchar_t FoldCase(wchar_t c);

// Matches a name against a pattern with "*" and "?" the handheld's way (ignoring case; "*.*"
// matches every name, also one without a dot).
bool MatchesPattern(const std::wstring& name, const std::wstring& pattern);

// True for the host files the core keeps in the root for itself (the registry store), which are
// not part of the device's file system.
bool IsReservedRootEntry(const std::filesystem::path& hostPath);
} // namespace DevicePath
