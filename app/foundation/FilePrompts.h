// One-call prompts for a file to open, a name to save under or a folder, through the program's
// own file dialog and Choose Directory dialog; and the storage folder where files the program
// must find again are kept.
#pragma once

#include "core/CString.h"
#include "core/Collections.h"

class CWnd;

bool PromptSaveFileName(CString& path, const CString& initialFolder, const CString& defaultExtension,
                        const CString& title, int filterIndex, const CString& filter);
bool PromptOpenFileName(CString& fileName, CString& folder, int& filterIndex, const CString& filter,
                        const CString& title);
bool PromptOpenFileList(CStringList& files, CString& folder, int& filterIndex, const CString& filter,
                        const CString& title);
bool ChooseFolder(CString& folder, bool option = false);
bool ChooseFolderEx(CWnd* pParent, CString& folder, bool option = false);

// The application's storage folder (its data folder, ending with "\").
CString GetStorageFolder();
bool EnsureStorageFolder();
bool IsInStorageFolder(const CString& path);
// Moves a file into the storage folder after asking; path becomes the file name alone.
bool MoveFileToStorageFolder(CString& path);
