// Path, file and resource helpers. Paths are handheld paths; "\" and "/" both count as
// separators where the last separator is looked for, and ":" ends a drive.
#pragma once

#include "core/CString.h"
#include "core/Time.h"
#include "core/WinTypes.h"

class CStringList;

// Path parts.
void SplitPath(const CString& path, CString& drive, CString& folder, CString& title, CString& extension);
CString GetFileNameFromPath(const CString& path);
CString GetFileTitleFromPath(const CString& path);
CString GetFolderFromPath(const CString& path);
CString GetFileExtension(const CString& path);
CString ChangeFileExtension(const CString& path, const CString& extension);
CString GetLastFolderName(const CString& path);
CString GetParentFolder(const CString& path);
CString GetFolderPart(const CString& path);
// The path of a file named name in folder ("\" as the separator; the root is "\").
CString JoinFolderPath(const CString& folder, const CString& name);
void CollapseDoubleBackslashes(CString& path);
bool ReplaceInvalidFileNameChars(CString& name, const CString& replacement);

// Files and folders.
bool FileExists(CString path);
bool FolderExists(CString path);
LONG GetFileSizeByName(CString path);
bool SetFileModifiedTime(const CString& path, const CTime& time);
bool CreateFolder(CString path, void* security = nullptr);
bool CanCreateFile(const CString& path);
bool IsOnStorageCard(const CString& path);
CString GetProgramFolder();
void FindFiles(CStringList& list, CString folder, const CString& title, const CString& extension,
               bool subFolders, bool clearFirst);
bool FindNewestFile(CString& path, CString folder, const CString& extension);
bool MakeUniqueFileName(CString& path);
CString MakeTempFileName();
bool GetFreeDiskSpace(const CString& path, ULONGLONG& freeToCaller, ULONGLONG& total);
CString FormatFileSize(ULONGLONG bytes);
CString FormatFreeSpace(const CString& path);

// Resources and system texts.
// The string-table text of id; when it cannot be loaded the program's message box "Error loading
// string." is shown and an empty string returned.
CString LoadResString(UINT id);
// The text of one of the foundation's own string ids: the string table's when the program has
// registered it, else the built-in English text (no message box).
CString FoundationString(UINT id);
// A 16 x 16 icon of the program's resources (shared, not to be destroyed); null when it has none.
void* LoadSmallIcon(UINT id);
bool GetVersionInfoString(HMODULE module, const CString& name, CString& text);
bool GetProgramFileVersion(HMODULE module, CString& text);
CString GetLastErrorText();
