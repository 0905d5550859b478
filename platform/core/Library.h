// Libraries that the program loads by name at run time (a resource library of symbols, for
// instance) rather than linking. "orvasymbols.dll" names the shared library
// "liborvasymbols.so" (the folder part and the ".dll" ending of the name are dropped, the rest is
// lower-cased). It is looked for in the folders set with AfxSetLibraryFolders, then in the
// folder of the running program file, then in "../lib" beside that folder (the installed layout).
//
// A loaded library is a module of the same name (core/Resources.h). When it exports
//   extern "C" BOOL DllMain(HMODULE module, DWORD reason, LPVOID reserved)
// that function is called with DLL_PROCESS_ATTACH after loading, which is where the library
// registers its resources; FALSE refuses the load. The last FreeLibrary calls it with
// DLL_PROCESS_DETACH and unloads the library; the module is then unknown until loaded again.
// A library that is linked into the program (in the process before it was asked for) is its
// module as it is, and FreeLibrary leaves it alone.
//
// The module of every library found gets a version resource (when it has none) from the library
// the process holds: "FileVersion" is the text the library exports as "<name>_version" (its
// build's version), "OriginalFilename" the name of the file it was loaded from.
#pragma once

#include "core/WinTypes.h"

#include <string>
#include <vector>

#define DLL_PROCESS_DETACH 0
#define DLL_PROCESS_ATTACH 1
#ifndef ERROR_MOD_NOT_FOUND
#define ERROR_MOD_NOT_FOUND 126L
#endif
#ifndef ERROR_DLL_INIT_FAILED
#define ERROR_DLL_INIT_FAILED 1114L
#endif

using PFN_DLLMAIN = BOOL (*)(HMODULE module, DWORD reason, LPVOID reserved);

// The module of the library, loaded when needed (each call counts one load); null with
// ERROR_MOD_NOT_FOUND when no such library is found or it cannot be loaded.
HMODULE LoadLibrary(LPCWSTR name);
// Ends one load; the last unloads the library. FALSE for a handle that is no module.
BOOL FreeLibrary(HMODULE module);
// Host folders searched first, before the program's own (tests name the build folder of a
// library with it); an empty list restores the plain search.
void AfxSetLibraryFolders(const std::vector<std::string>& folders);
