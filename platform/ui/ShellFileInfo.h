// The handheld shell's file information (SHGetFileInfo), as far as the program's file lists use
// it: the small system image list of file and folder icons, the index of a path's icon in that
// list, and the type name of a path. The image list belongs to the process (it is made on first
// use and never destroyed; lists that show it must share it, not own it). Its images: a folder, a
// document, and a picture for the raster image formats. Type names: "Folder" for folders, the
// upper-cased extension followed by " File" for files ("UDF File"), "File" for a file without
// one; this platform keeps no registry of document types to name them otherwise.
#pragma once

#include "ui/ImageList.h"

struct SHFILEINFO
{
    HICON hIcon;
    int iIcon;
    DWORD dwAttributes;
    WCHAR szDisplayName[260];
    WCHAR szTypeName[80];
};

#define SHGFI_SMALLICON 0x000000001
#define SHGFI_USEFILEATTRIBUTES 0x000000010
#define SHGFI_DISPLAYNAME 0x000000200
#define SHGFI_TYPENAME 0x000000400
#define SHGFI_ATTRIBUTES 0x000000800
#define SHGFI_SYSICONINDEX 0x000004000

// Information on a device path. The path must exist unless SHGFI_USEFILEATTRIBUTES is given, in
// which case dwFileAttributes says whether it is a folder (FILE_ATTRIBUTE_DIRECTORY). With
// SHGFI_SYSICONINDEX the result is the small system image list (an HIMAGELIST) and iIcon the
// index of the path's icon; otherwise the result is non-zero on success. SHGFI_TYPENAME fills
// szTypeName, SHGFI_DISPLAYNAME szDisplayName (the name's last part), SHGFI_ATTRIBUTES
// dwAttributes (the path's file attributes). 0 when the path cannot be found.
DWORD_PTR SHGetFileInfo(LPCTSTR pszPath, DWORD dwFileAttributes, SHFILEINFO* psfi, UINT cbFileInfo,
                        UINT uFlags);
