// Starting programs.
//
// Programs are started with an argument vector (posix_spawn), never through a shell, so no text
// of a caller or of project data is ever read as shell syntax. Program and folder names are
// handheld paths (core/DevicePath.h): only programs inside the device root can be started, plus
// the programs that the user's settings name for opening documents (below). The child gets no
// open file of this process other than standard input, output and error; it starts in the
// folder given, else in its program's folder.
//
// A process handle is waitable with the core's waits (signalled when the program has ended),
// reports its exit code and is closed with CloseHandle. A program that exits reports its exit
// status; one ended by TerminateProcess reports the code given there; one ended by another
// signal reports 128 + the signal number.
#pragma once

#include "core/KernelObject.h"

#include <string>
#include <vector>

#ifndef ERROR_BAD_EXE_FORMAT
#define ERROR_BAD_EXE_FORMAT 193L
#endif
#ifndef ERROR_NO_ASSOCIATION
#define ERROR_NO_ASSOCIATION 1155L
#endif

struct STARTUPINFO
{
    DWORD cb;
    DWORD dwFlags;
    WORD wShowWindow;
};
using LPSTARTUPINFO = STARTUPINFO*;

struct PROCESS_INFORMATION
{
    HANDLE hProcess; // waitable; close with CloseHandle
    HANDLE hThread;  // a second handle on the same process (the program has no separate thread)
    DWORD dwProcessId;
    DWORD dwThreadId; // the process id
};
using LPPROCESS_INFORMATION = PROCESS_INFORMATION*;

// Splits a command line into arguments: blanks and tabs separate arguments; a double quote
// starts or ends a quoted part, in which blanks are kept; 2n backslashes before a double quote
// give n backslashes and the quote acts as above; 2n+1 backslashes before a double quote give n
// backslashes and a literal quote; other backslashes are kept as they stand.
std::vector<std::wstring> AfxSplitCommandLine(LPCTSTR commandLine);

// Starts program (a handheld path) with the arguments args (argv[0] is the program's path);
// folder null: the program's folder. Returns the process handle, or null with the last error
// set (ERROR_FILE_NOT_FOUND, ERROR_ACCESS_DENIED for a path leaving the device root or a file
// that is not executable, ERROR_BAD_EXE_FORMAT for a file the host cannot run).
HANDLE AfxStartProgram(LPCTSTR program, const std::vector<std::wstring>& args, LPCTSTR folder,
                       DWORD* processId);

// The handheld's form: applicationName is the program; commandLine holds only the arguments
// (split as above). With applicationName null, the first argument of commandLine is the program.
// Security attributes, inheritance and creation flags are accepted and ignored; an environment
// block is not supported (must be null).
BOOL CreateProcess(LPCTSTR applicationName, LPCTSTR commandLine, LPSECURITY_ATTRIBUTES processAttributes,
                   LPSECURITY_ATTRIBUTES threadAttributes, BOOL inheritHandles, DWORD creationFlags,
                   LPVOID environment, LPCTSTR currentDirectory, LPSTARTUPINFO startupInfo,
                   LPPROCESS_INFORMATION processInformation);

// STILL_ACTIVE while the program runs, then its exit code.
BOOL GetExitCodeProcess(HANDLE process, LPDWORD exitCode);
// Ends the program (SIGKILL); its exit code becomes exitCode. FALSE when it has already ended.
BOOL TerminateProcess(HANDLE process, UINT exitCode);
DWORD GetProcessId(HANDLE process);

// The shell's execute operation.
#define SEE_MASK_CLASSNAME 0x00000001
#define SEE_MASK_NOCLOSEPROCESS 0x00000040
#define SEE_MASK_FLAG_NO_UI 0x00000400
// This platform's own flag: the file is a document whatever its mode bits say. It is opened with
// its extension's program and never started itself (cards mounted FAT mark every file as
// executable, so the mode says nothing about what a file is).
#define SEE_MASK_DOCUMENT_ONLY 0x80000000
#define SE_ERR_FNF 2
#define SE_ERR_PNF 3
#define SE_ERR_ACCESSDENIED 5
#define SE_ERR_NOASSOC 31

struct SHELLEXECUTEINFO
{
    DWORD cbSize;
    ULONG fMask;
    HWND hwnd;
    LPCTSTR lpVerb;
    LPCTSTR lpFile;
    LPCTSTR lpParameters;
    LPCTSTR lpDirectory;
    int nShow;
    HINSTANCE hInstApp; // > 32 on success, else an SE_ERR_ code
    LPVOID lpIDList;
    LPCTSTR lpClass;
    HANDLE hkeyClass;
    DWORD dwHotKey;
    HANDLE hIcon;
    HANDLE hProcess; // with SEE_MASK_NOCLOSEPROCESS: the started program (close it)
};
using LPSHELLEXECUTEINFO = SHELLEXECUTEINFO*;

// Verb null or "open" (any letter case); lpFile a handheld path. A file the host can execute is
// started with lpParameters split into arguments (unless SEE_MASK_DOCUMENT_ONLY is set). Any other
// file is a document: it is opened with
// the program that the setting HKEY_CURRENT_USER\Software\Orva\Open With, value named after the
// file's extension (".txt"), names as an absolute host path, with the document's host path as its
// only argument; without such a setting the call fails with ERROR_NO_ASSOCIATION. With
// SEE_MASK_CLASSNAME, lpClass (".txt") names the type whose program opens the document in place of
// the file's own extension.
// cbSize must be sizeof(SHELLEXECUTEINFO) or the handheld's 60.
BOOL ShellExecuteEx(LPSHELLEXECUTEINFO info);
