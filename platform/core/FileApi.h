// The operating system's file functions on handheld paths (see core/DevicePath.h). A file handle
// is a kernel object (core/KernelObject.h): ReadFile, WriteFile and CloseHandle work on it.
// CreateFileW on "COM<n>:" opens serial port n instead (core/Serial.h).
//
// Sharing follows the handheld: an open is refused with ERROR_SHARING_VIOLATION when another open
// handle of the same file in this process does not share the access asked for, or when the new
// open does not share the access of one already open; an open file cannot be deleted or renamed.
// Errors are reported through GetLastError.
#pragma once

#include "core/Time.h"
#include "core/WinTypes.h"

#include <string>

#define GENERIC_READ 0x80000000u
#define GENERIC_WRITE 0x40000000u
#define GENERIC_EXECUTE 0x20000000u
#define GENERIC_ALL 0x10000000u

#define FILE_SHARE_READ 0x00000001
#define FILE_SHARE_WRITE 0x00000002

#define CREATE_NEW 1
#define CREATE_ALWAYS 2
#define OPEN_EXISTING 3
#define OPEN_ALWAYS 4
#define TRUNCATE_EXISTING 5

#define FILE_ATTRIBUTE_READONLY 0x00000001
#define FILE_ATTRIBUTE_HIDDEN 0x00000002
#define FILE_ATTRIBUTE_SYSTEM 0x00000004
#define FILE_ATTRIBUTE_DIRECTORY 0x00000010
#define FILE_ATTRIBUTE_ARCHIVE 0x00000020
#define FILE_ATTRIBUTE_NORMAL 0x00000080
#define FILE_ATTRIBUTE_TEMPORARY 0x00000100
#define FILE_FLAG_WRITE_THROUGH 0x80000000u
#define FILE_FLAG_RANDOM_ACCESS 0x10000000u

#define FILE_BEGIN 0
#define FILE_CURRENT 1
#define FILE_END 2

#define INVALID_FILE_SIZE 0xFFFFFFFFu
#define INVALID_SET_FILE_POINTER 0xFFFFFFFFu
#define INVALID_FILE_ATTRIBUTES 0xFFFFFFFFu

#define ERROR_NEGATIVE_SEEK 131L
#define ERROR_FILENAME_EXCED_RANGE 206L
#define ERROR_MOD_NOT_FOUND 126L
#define ERROR_NOT_SAME_DEVICE 17L
#define ERROR_DIRECTORY 267L

union ULARGE_INTEGER
{
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    };
    struct
    {
        DWORD LowPart;
        DWORD HighPart;
    } u;
    ULONGLONG QuadPart;
};
using PLONG = LONG*;
using PULARGE_INTEGER = ULARGE_INTEGER*;

struct WIN32_FIND_DATAW
{
    DWORD dwFileAttributes;
    FILETIME ftCreationTime;
    FILETIME ftLastAccessTime;
    FILETIME ftLastWriteTime;
    DWORD nFileSizeHigh;
    DWORD nFileSizeLow;
    DWORD dwOID;
    WCHAR cFileName[MAX_PATH];
};
using WIN32_FIND_DATA = WIN32_FIND_DATAW;
using LPWIN32_FIND_DATAW = WIN32_FIND_DATAW*;
using LPWIN32_FIND_DATA = WIN32_FIND_DATAW*;

// Opens or creates a file; INVALID_HANDLE_VALUE on failure. Folders cannot be opened. When
// CREATE_ALWAYS or OPEN_ALWAYS finds an existing file the open succeeds and the last error is
// ERROR_ALREADY_EXISTS.
HANDLE CreateFileW(LPCWSTR name, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                   DWORD flags, HANDLE templateFile);
inline HANDLE CreateFile(LPCWSTR name, DWORD access, DWORD shareMode, void* security, DWORD disposition,
                         DWORD flags, HANDLE templateFile)
{
    return CreateFileW(name, access, shareMode, security, disposition, flags, templateFile);
}
// As CreateFileW; for a file (not a port) storedPath receives its handheld path with the names
// of the folders and file as they are stored, the name the file classes report (empty on failure
// and for a port).
HANDLE CreateFileStored(LPCWSTR name, DWORD access, DWORD shareMode, DWORD disposition, DWORD flags,
                        std::wstring& storedPath);

// The size's low 32 bits (high 32 bits into *high when given); INVALID_FILE_SIZE on failure.
DWORD GetFileSize(HANDLE file, LPDWORD high);
// Moves the position; returns the low 32 bits of the new position (high bits in/out through
// *high when given). A position before the start fails with ERROR_NEGATIVE_SEEK.
DWORD SetFilePointer(HANDLE file, LONG distance, PLONG high, DWORD method);
BOOL SetEndOfFile(HANDLE file);
BOOL FlushFileBuffers(HANDLE file);
BOOL GetFileTime(HANDLE file, LPFILETIME creation, LPFILETIME lastAccess, LPFILETIME lastWrite);

BOOL DeleteFileW(LPCWSTR name);
// Fails with ERROR_ALREADY_EXISTS when the new name exists (a change of letter case only renames).
BOOL MoveFileW(LPCWSTR existing, LPCWSTR newName);
BOOL CopyFileW(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists);
BOOL CreateDirectoryW(LPCWSTR name, void* security);
BOOL RemoveDirectoryW(LPCWSTR name);
DWORD GetFileAttributesW(LPCWSTR name);
// Only FILE_ATTRIBUTE_READONLY has a meaning on the host (write permission); others are ignored.
BOOL SetFileAttributesW(LPCWSTR name, DWORD attributes);
// The names without the W, as the program's code writes them (functions, not macros, so that
// member functions of the same name, as CFileFind::FindNextFile, stay untouched).
inline BOOL DeleteFile(LPCWSTR name)
{
    return DeleteFileW(name);
}
inline BOOL MoveFile(LPCWSTR existing, LPCWSTR newName)
{
    return MoveFileW(existing, newName);
}
inline BOOL CopyFile(LPCWSTR existing, LPCWSTR newName, BOOL failIfExists)
{
    return CopyFileW(existing, newName, failIfExists);
}
inline BOOL CreateDirectory(LPCWSTR name, void* security)
{
    return CreateDirectoryW(name, security);
}
inline BOOL RemoveDirectory(LPCWSTR name)
{
    return RemoveDirectoryW(name);
}
inline DWORD GetFileAttributes(LPCWSTR name)
{
    return GetFileAttributesW(name);
}
inline BOOL SetFileAttributes(LPCWSTR name, DWORD attributes)
{
    return SetFileAttributesW(name, attributes);
}

// Lists a folder: the pattern's last component may hold "*" and "?" (matched ignoring case).
// Entries come in alphabetical order ignoring case; "." and ".." are never returned.
// No match: INVALID_HANDLE_VALUE with ERROR_FILE_NOT_FOUND (ERROR_PATH_NOT_FOUND when the folder
// does not exist). FindNextFile fails with ERROR_NO_MORE_FILES after the last entry.
HANDLE FindFirstFileW(LPCWSTR pattern, LPWIN32_FIND_DATAW data);
BOOL FindNextFileW(HANDLE find, LPWIN32_FIND_DATAW data);
BOOL FindClose(HANDLE find);
inline HANDLE FindFirstFile(LPCWSTR pattern, LPWIN32_FIND_DATAW data)
{
    return FindFirstFileW(pattern, data);
}
inline BOOL FindNextFile(HANDLE find, LPWIN32_FIND_DATAW data)
{
    return FindNextFileW(find, data);
}

// Space of the volume that holds the folder (null: the device root).
BOOL GetDiskFreeSpaceExW(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                         PULARGE_INTEGER totalFree);
inline BOOL GetDiskFreeSpaceEx(LPCWSTR folder, PULARGE_INTEGER freeToCaller, PULARGE_INTEGER total,
                               PULARGE_INTEGER totalFree)
{
    return GetDiskFreeSpaceExW(folder, freeToCaller, total, totalFree);
}

// The program file as a handheld path: "\Program Files\<name>\<name>.exe", <name> being the host
// executable's name (the folder is created when missing, as an installed program has it); for
// another registered module (core/Resources.h) "<module name>.dll" in the same folder. Returns the
// length copied (truncated to the buffer and terminated, ERROR_INSUFFICIENT_BUFFER), 0 on failure.
DWORD GetModuleFileNameW(HMODULE module, LPWSTR buffer, DWORD size);
inline DWORD GetModuleFileName(HMODULE module, LPWSTR buffer, DWORD size)
{
    return GetModuleFileNameW(module, buffer, size);
}

// Special folders of the device. CSIDL_APPDATA is the application data folder "\Application Data"
// in the device root; with create set a missing folder is made. The path (no closing separator)
// is copied into a buffer of at least MAX_PATH characters; FALSE for an unknown folder or a
// folder that does not exist and was not made.
#define CSIDL_APPDATA 0x001a
BOOL SHGetSpecialFolderPath(HWND hwnd, LPWSTR path, int folder, BOOL create);
