/*
 * Helpers for paths, files, sizes and resource texts. Most path functions cut the path into drive,
 * folder, title and extension with SplitPath and join the parts they need. The file functions work
 * on device paths through the Win32-style calls, several of them after collapsing doubled
 * backslashes, while setting a file time first turns the path into a host path. The searches
 * compare extensions in upper case and without the dot, the form GetFileExtension returns. The
 * version reader walks the raw resource bytes with bounds-checked 16-bit reads.
 */
#include "foundation/FileHelpers.h"

#include "res/OrvaResources.h"

#include "core/CFile.h"
#include "core/Collections.h"
#include "core/DevicePath.h"
#include "core/FileApi.h"
#include "core/KernelObject.h"
#include "core/Resources.h"
#include "foundation/FoundationServices.h"
#include "foundation/FoundationStrings.h"

#include <cstring>
#include <fcntl.h>
#include <sys/stat.h>

namespace
{
// Accepts both kinds of slash and gives the index of the later one, or -1 when there is none.
int LastSeparator(const CString& path)
{
    const int a = path.ReverseFind(L'\\');
    const int b = path.ReverseFind(L'/');
    return a > b ? a : b;
}

// The path is taken by value, so collapsing its backslashes leaves the caller's string alone. The
// attributes are meaningful only when the result is true.
bool GetAttributes(CString path, DWORD& attributes)
{
    CollapseDoubleBackslashes(path);
    attributes = GetFileAttributesW(path);
    return attributes != INVALID_FILE_ATTRIBUTES;
}

// Characters that may not appear in a file name, in the order they are replaced.
const wchar_t kInvalidNameChars[] = L"\\/:*?\">|<";
} // namespace

// Cuts the trimmed path at the first colon, the last separator and the last dot, with pos marking
// the start of what is left. "C:\Maps\site.v2.dxf" gives "C:", "\Maps\", "site.v2" and ".dxf". The
// separators and the dot stay in the parts, so joining the four gives the trimmed path again.
void SplitPath(const CString& input, CString& drive, CString& folder, CString& title, CString& extension)
{
    drive.Empty();
    folder.Empty();
    title.Empty();
    extension.Empty();
    CString path = input;
    path.Trim();
    const int k = path.Find(L':');
    const int s = LastSeparator(path);
    const int d = path.ReverseFind(L'.');
    int pos = 0;
    if (k >= 0)
    {
        drive = path.Left(k + 1);
        pos = k + 1;
    }
    if (s >= pos)
    {
        folder = path.Mid(pos, s + 1 - pos);
        pos = s + 1;
    }
    // The dot must come after the last separator, or a dot in a folder name would count: "\a.b\c"
    // has the title "c" and no extension.
    if (d > s && d >= pos)
    {
        title = path.Mid(pos, d - pos);
        extension = path.Mid(d);
    }
    else
        title = path.Mid(pos);
}

CString GetFileNameFromPath(const CString& path)
{
    CString drive, folder, title, ext;
    SplitPath(path, drive, folder, title, ext);
    return title + ext;
}

CString GetFileTitleFromPath(const CString& path)
{
    CString drive, folder, title, ext;
    SplitPath(path, drive, folder, title, ext);
    return title;
}

// Strips trailing backslashes so that exactly one stands before the name: "\Maps\" and "a.txt"
// give "\Maps\a.txt". A root or empty folder gives "\a.txt".
CString JoinFolderPath(const CString& folder, const CString& name)
{
    CString f = folder;
    while (f.GetLength() > 1 && f.Right(1) == L"\\")
        f = f.Left(f.GetLength() - 1);
    if (f == L"\\" || f.IsEmpty())
        return CString(L"\\") + name;
    return f + L"\\" + name;
}

CString GetFolderFromPath(const CString& path)
{
    CString drive, folder, title, ext;
    SplitPath(path, drive, folder, title, ext);
    return drive + folder;
}

CString GetFileExtension(const CString& path)
{
    CString drive, folder, title, ext;
    SplitPath(path, drive, folder, title, ext);
    ext.TrimLeft(L'.');
    ext.MakeUpper();
    return ext;
}

// The extension may come with or without its dot, since leading dots are removed and one is put
// back. An empty extension therefore leaves a name that ends in a dot.
CString ChangeFileExtension(const CString& path, const CString& extension)
{
    CString drive, folder, title, ext;
    SplitPath(path, drive, folder, title, ext);
    CString newExt = extension;
    newExt.TrimLeft(L'.');
    return drive + folder + title + L"." + newExt;
}

// Whatever follows the last separator counts as a file name: "\Maps\North\a.txt" and
// "\Maps\North\" give "North", but "\Maps\North" gives "Maps".
CString GetLastFolderName(const CString& path)
{
    CString folder = GetFolderFromPath(path);
    if (folder.IsEmpty())
        return folder;
    const wchar_t last = folder[folder.GetLength() - 1];
    if (last == L'\\' || last == L'/')
        folder = folder.Left(folder.GetLength() - 1);
    return folder.Mid(LastSeparator(folder) + 1);
}

// Goes up one level from the folder of the path and keeps the closing separator:
// "\Maps\North\a.txt" gives "\Maps\". The result is empty when there is no level above.
CString GetParentFolder(const CString& path)
{
    CString folder = GetFolderFromPath(path);
    if (folder.IsEmpty())
        return folder;
    const wchar_t last = folder[folder.GetLength() - 1];
    if (last == L'\\' || last == L'/')
        folder = folder.Left(folder.GetLength() - 1);
    const int s = LastSeparator(folder);
    return s >= 0 ? folder.Left(s + 1) : CString();
}

// Looks for backslashes only and returns a path without one unchanged, where GetFolderFromPath
// would return an empty string.
CString GetFolderPart(const CString& path)
{
    const int s = path.ReverseFind(L'\\');
    return s >= 0 ? path.Left(s + 1) : path;
}

void CollapseDoubleBackslashes(CString& path)
{
    // One pass only halves a longer run, so it repeats until nothing is replaced: four backslashes
    // become two, then one. A leading pair, as in a network path, is reduced as well.
    while (path.Replace(L"\\\\", L"\\") > 0)
    {
    }
}

// The characters are replaced one after another, so a replacement that holds a character later in
// the list is itself replaced again. The result tells whether the name changed.
bool ReplaceInvalidFileNameChars(CString& name, const CString& replacement)
{
    const CString before = name;
    for (const wchar_t* c = kInvalidNameChars; *c; ++c)
    {
        const wchar_t single[2] = {*c, 0};
        name.Replace(single, replacement);
    }
    return name != before;
}

bool FileExists(CString path)
{
    DWORD a;
    return GetAttributes(path, a) && !(a & FILE_ATTRIBUTE_DIRECTORY);
}

bool FolderExists(CString path)
{
    DWORD a;
    return GetAttributes(path, a) && (a & FILE_ATTRIBUTE_DIRECTORY);
}

// A result of -1 means that the file's status could not be read; an empty file gives 0.
LONG GetFileSizeByName(CString path)
{
    CollapseDoubleBackslashes(path);
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
        return -1;
    return static_cast<LONG>(static_cast<DWORD>(status.m_size));
}

bool SetFileModifiedTime(const CString& path, const CTime& time)
{
    CFileStatus status;
    if (!CFile::GetStatus(path, status))
        return false;
    std::filesystem::path host;
    // utimensat is a call of the host system and needs the host's form of the path.
    if (!DevicePath::ToHost(path, host))
        return false;
    timespec times[2];
    times[0].tv_sec = 0;
    // UTIME_OMIT keeps the access time as it is; only the modification time is set, in whole
    // seconds.
    times[0].tv_nsec = UTIME_OMIT;
    times[1].tv_sec = time.GetTime();
    times[1].tv_nsec = 0;
    return utimensat(AT_FDCWD, host.c_str(), times, 0) == 0;
}

bool CreateFolder(CString path, void* security)
{
    // Adding a backslash, collapsing and cutting the last character removes a trailing backslash
    // if there was one: "\Maps" and "\Maps\" both become "\Maps".
    path += L"\\";
    CollapseDoubleBackslashes(path);
    path = path.Left(path.GetLength() - 1);
    return CreateDirectoryW(path, security) != FALSE;
}

bool CanCreateFile(const CString& path)
{
    if (FileExists(path))
        return true;
    // Finds out by trying: CREATE_NEW fails rather than touch an existing file, and the empty
    // probe file is deleted again below.
    HANDLE h = CreateFileW(path, GENERIC_READ | GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL,
                           nullptr);
    if (h == INVALID_HANDLE_VALUE)
        return false;
    CloseHandle(h);
    DeleteFileW(path);
    return true;
}

bool IsOnStorageCard(const CString& path)
{
    CString part = GetFolderPart(path);
    if (part.IsEmpty() || part[part.GetLength() - 1] != L'\\')
        return false;
    // Climbs to the first-level folder, whose only backslash is at index 0. "\Card\Maps\a.txt"
    // starts as "\Card\Maps\", becomes "\Card\" and ends as "\Card". For a file in the root
    // nothing is left, and the answer is false.
    for (;;)
    {
        part = part.Left(part.GetLength() - 1);
        const int s = part.ReverseFind(L'\\');
        if (s <= 0)
            break;
        part = GetFolderPart(part);
    }
    if (part.IsEmpty())
        return false;
    const DWORD a = GetFileAttributesW(part);
    if (a == INVALID_FILE_ATTRIBUTES)
        return false;
    // The decision rests on the attributes of that first-level folder alone, not on those of the
    // file, which need not exist.
    return (a & FILE_ATTRIBUTE_DIRECTORY) && (a & FILE_ATTRIBUTE_TEMPORARY) &&
           !(a & FILE_ATTRIBUTE_READONLY) && !(a & 0x40);
}

CString GetProgramFolder()
{
    // The buffer is zeroed and one character longer than the size passed, so even a path cut short
    // is terminated.
    wchar_t buffer[MAX_PATH + 1] = {};
    if (GetModuleFileNameW(nullptr, buffer, MAX_PATH) == 0)
        return L"\\";
    return GetFolderPart(buffer);
}

// Searches depth first and appends full paths. An empty title or extension matches every file. The
// extension is given without a dot and compared as an ending, so "P" matches "SHP" too, while
// ".SHP" does not match a file named "a.shp".
void FindFiles(CStringList& list, CString folder, const CString& title, const CString& extension,
               bool subFolders, bool clearFirst)
{
    if (clearFirst)
        list.RemoveAll();
    CString base = folder + L"\\";
    CollapseDoubleBackslashes(base);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(base + L"*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return;
    CString ext = extension;
    ext.MakeUpper();
    do
    {
        const CString name = data.cFileName;
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
        {
            // Skipping "." and ".." keeps the recursion from running in circles. The nested call
            // passes false for clearFirst, or it would throw away what was found so far.
            if (subFolders && name != L"." && name != L"..")
                FindFiles(list, base + name, title, extension, true, false);
            continue;
        }
        if (!title.IsEmpty() && GetFileTitleFromPath(name).CompareNoCase(title) != 0)
            continue;
        if (!ext.IsEmpty())
        {
            const CString fileExt = GetFileExtension(name);
            if (fileExt.GetLength() < ext.GetLength() || fileExt.Right(ext.GetLength()) != ext)
                continue;
        }
        list.AddTail(base + name);
    } while (FindNextFileW(find, &data));
    FindClose(find);
}

// Looks in the one folder only, with the same matching of extensions as FindFiles. The path is
// emptied first and stays empty when nothing matches.
bool FindNewestFile(CString& path, CString folder, const CString& extension)
{
    path.Empty();
    CString base = folder + L"\\";
    CollapseDoubleBackslashes(base);
    WIN32_FIND_DATAW data;
    HANDLE find = FindFirstFileW(base + L"*", &data);
    if (find == INVALID_HANDLE_VALUE)
        return false;
    CString ext = extension;
    ext.MakeUpper();
    FILETIME newest{};
    bool found = false;
    do
    {
        if (data.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
            continue;
        const CString fileExt = GetFileExtension(data.cFileName);
        if (!ext.IsEmpty() &&
            (fileExt.GetLength() < ext.GetLength() || fileExt.Right(ext.GetLength()) != ext))
            continue;
        // The first match is taken whatever its time; after that only a strictly later one
        // replaces it, so of equal times the first found stays.
        if (!found || CompareFileTime(&data.ftLastWriteTime, &newest) > 0)
        {
            newest = data.ftLastWriteTime;
            path = base + data.cFileName;
            found = true;
        }
    } while (FindNextFileW(find, &data));
    FindClose(find);
    return found;
}

// Numbers the title until a name is free: an existing "\Maps\Track.gpx" becomes
// "\Maps\Track001.GPX", then 002 and so on. No file is created, so the name is not reserved. After
// 999 taken names the result is false and path holds the last one tried.
bool MakeUniqueFileName(CString& path)
{
    if (!FileExists(path))
        return true;
    CString drive, folder, title, ext;
    SplitPath(path, drive, folder, title, ext);
    // SplitPath leaves the dot on its extension, but the format below writes its own, so the form
    // without a dot is needed.
    const CString upperExt = GetFileExtension(path);
    for (int n = 1; n <= 999; ++n)
    {
        path.Format(L"%s%s%03d.%s", (drive + folder).GetString(), title.GetString(), n, upperExt.GetString());
        if (!FileExists(path))
            return true;
    }
    return false;
}

CString MakeTempFileName()
{
    CString name;
    // When the name is taken, the loop tries again until the tick count has moved on. The name has
    // no folder, and the file is not created.
    do
    {
        name.Format(L"temp%u", GetTickCount());
    } while (FileExists(name));
    return name;
}

bool GetFreeDiskSpace(const CString& path, ULONGLONG& freeToCaller, ULONGLONG& total)
{
    ULARGE_INTEGER freeBytes{}, totalBytes{}, totalFree{};
    if (!GetDiskFreeSpaceExW(path, &freeBytes, &totalBytes, &totalFree))
        return false;
    freeToCaller = freeBytes.QuadPart;
    total = totalBytes.QuadPart;
    return true;
}

CString FormatFileSize(ULONGLONG bytes)
{
    CString text;
    const double k = bytes / 1024.0;
    // Up to 921 bytes are shown as bytes, since 921 / 1024 is just below 0.9; 922 bytes become
    // "0.90 KB".
    if (!(k > 0.9))
    {
        text.Format(L"%d bytes", static_cast<int>(bytes));
        return text;
    }
    // Larger sizes get fewer decimals: 1536 bytes give "1.50 KB", 20480 give "20.0 KB" and 2097152
    // give "2,048 KB".
    const int decimals = k > 99 ? 0 : (k > 9 ? 1 : 2);
    text.Format(L"%.*f", decimals, k);
    if (decimals == 0)
    {
        // Commas go in from the right, so the positions still to come are not shifted. Stopping at
        // 0 avoids a leading comma: "123456" becomes "123,456".
        for (int i = text.GetLength() - 3; i > 0; i -= 3)
            text.Insert(i, L',');
    }
    return text + L" KB";
}

CString FormatFreeSpace(const CString& path)
{
    ULONGLONG freeBytes = 0, total = 0;
    if (!GetFreeDiskSpace(path, freeBytes, total))
        return FoundationString(33205);
    // From 4 GB on a fixed text is shown; below that the count fits the DWORD used for the size
    // text.
    if ((freeBytes >> 32) != 0)
        return FoundationString(33045);
    return FormatFileSize(static_cast<DWORD>(freeBytes));
}

CString LoadResString(UINT id)
{
    CString text;
    if (!text.LoadString(id))
    {
        FoundationServices().ShowMessage(L"Error loading string.", 0 /* MB_OK */);
        return CString();
    }
    return text;
}

// Falls back to the built-in text when the resource lacks the string, and to an empty string when
// there is none either. Unlike LoadResString it shows no message.
CString FoundationString(UINT id)
{
    CString text;
    if (text.LoadString(id))
        return text;
    const LPCWSTR fallback = FoundationDefaultString(id);
    return fallback ? CString(fallback) : CString();
}

void* LoadSmallIcon(UINT id)
{
    return OrvaLoadIcon(id);
}

namespace
{
// Reads a 16-bit value of the version resource, within its bounds.
bool Word(const BYTE* data, size_t size, size_t at, WORD& value)
{
    // A read past the end fails and leaves value unchanged. The bytes are joined low byte first,
    // which works at odd offsets too.
    if (at + 2 > size)
        return false;
    value = static_cast<WORD>(data[at] | (data[at + 1] << 8));
    return true;
}

size_t Align4(size_t at)
{
    // Rounds up to a multiple of four: 5 becomes 8 and 8 stays 8.
    return (at + 3) & ~static_cast<size_t>(3);
}
} // namespace

// The resource is a tree of blocks, each with a length, a value length, a type, a key, an optional
// value and its children. The walk steps over just the header and value of each block, so it
// enters the children in turn and meets the nested strings as one flat sequence, until a string
// with the wanted key turns up.
bool GetVersionInfoString(HMODULE module, const CString& name, CString& text)
{
    text.Empty();
    HRSRC res = FindResource(module, MAKEINTRESOURCE(VS_VERSION_INFO), RT_VERSION);
    if (!res)
        return false;
    const DWORD resSize = SizeofResource(module, res);
    const BYTE* data = static_cast<const BYTE*>(LockResource(LoadResource(module, res)));
    if (!data || resSize < 6)
        return false;
    WORD totalLength = 0;
    Word(data, resSize, 0, totalLength);
    // The smaller of the stated and the real size bounds all reads that follow.
    const size_t end = totalLength < resSize ? totalLength : resSize;
    size_t at = 0;
    bool root = true;
    while (at + 6 <= end)
    {
        WORD length = 0, valueLength = 0, type = 0;
        Word(data, end, at, length);
        Word(data, end, at + 2, valueLength);
        Word(data, end, at + 4, type);
        // The key: a zero-terminated wide string of 16-bit units.
        size_t p = at + 6;
        std::wstring key;
        WORD unit = 0;
        while (Word(data, end, p, unit) && unit != 0)
        {
            key += static_cast<wchar_t>(unit);
            p += 2;
        }
        // The key ran to the end without its terminating zero, so nothing usable follows.
        if (p + 2 > end)
            break;
        // Values start on a four-byte boundary. For "FileVersion" in a block at offset 0, header
        // and key take 6 + 22 bytes and the zero 2 more, so the value starts at 32 instead of 30.
        p = Align4(p + 2);
        if (root)
        {
            // The root's value is a binary structure whose length counts bytes, whereas the
            // strings below count 16-bit units and are doubled.
            p = Align4(p + valueLength);
            root = false;
        }
        else if (valueLength > 0)
        {
            const size_t valueBytes = static_cast<size_t>(valueLength) * 2;
            if (p + valueBytes > end)
                break;
            if (type == 1 && key == name.Str())
            {
                std::wstring value;
                for (size_t i = 0; i < valueLength; ++i)
                {
                    WORD c = 0;
                    Word(data, end, p + 2 * i, c);
                    if (c == 0)
                        break;
                    value += static_cast<wchar_t>(c);
                }
                // An empty value does not end the search; a later block with the same key may
                // still supply the text.
                if (!value.empty())
                {
                    text = CString(value);
                    return true;
                }
            }
            p = Align4(p + valueBytes);
        }
        if (p <= at)
            break;
        at = p;
    }
    return false;
}

bool GetProgramFileVersion(HMODULE module, CString& text)
{
    return GetVersionInfoString(module, L"FileVersion", text);
}

CString GetLastErrorText()
{
    // The code is read before anything else, because later calls could overwrite it.
    const DWORD code = GetLastError();
    struct Message
    {
        DWORD code;
        LPCWSTR text;
    };
    // The system's message table, for the codes the core sets.
    static const Message kMessages[] = {
        {ERROR_SUCCESS, L"The operation completed successfully."},
        {ERROR_INVALID_FUNCTION, L"Incorrect function."},
        {ERROR_FILE_NOT_FOUND, L"The system cannot find the file specified."},
        {ERROR_PATH_NOT_FOUND, L"The system cannot find the path specified."},
        {ERROR_TOO_MANY_OPEN_FILES, L"The system cannot open the file."},
        {ERROR_ACCESS_DENIED, L"Access is denied."},
        {ERROR_INVALID_HANDLE, L"The handle is invalid."},
        {ERROR_NOT_ENOUGH_MEMORY, L"Not enough storage is available to process this command."},
        {ERROR_OUTOFMEMORY, L"Not enough storage is available to complete this operation."},
        {ERROR_WRITE_PROTECT, L"The media is write protected."},
        {ERROR_NOT_READY, L"The device is not ready."},
        {ERROR_SHARING_VIOLATION,
         L"The process cannot access the file because it is being used by another process."},
        {ERROR_HANDLE_EOF, L"Reached the end of the file."},
        {ERROR_NOT_SUPPORTED, L"The request is not supported."},
        {ERROR_FILE_EXISTS, L"The file exists."},
        {ERROR_INVALID_PARAMETER, L"The parameter is incorrect."},
        {ERROR_DISK_FULL, L"There is not enough space on the disk."},
        {ERROR_INSUFFICIENT_BUFFER, L"The data area passed to a system call is too small."},
        {ERROR_INVALID_NAME, L"The filename, directory name, or volume label syntax is incorrect."},
        {ERROR_DIR_NOT_EMPTY, L"The directory is not empty."},
        {ERROR_ALREADY_EXISTS, L"Cannot create a file when that file already exists."},
        {ERROR_TIMEOUT, L"This operation returned because the timeout period expired."},
    };
    for (const Message& m : kMessages)
        if (m.code == code)
            return m.text;
    CString text;
    // A code that is not in the table is shown as its decimal number.
    text.Format(L"%d", static_cast<int>(code));
    return text;
}
